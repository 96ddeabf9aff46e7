#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KSharePath.h"
#include "KSharedFile.h"
#include "KSharedFolderMe.h"
#include "KTrafficPace.h"
#include "KTrafficUpload.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "PeerComputer.h"
#include "SessionSupport.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"

using testsupport::computerOf;

namespace {
constexpr qint64 FILE_SIZE = 20000;
const QString MY_FILE = QStringLiteral("\\\\alice\\01HZX5K7Q8R9S0T1V2W3X4Y5Z9\\films\\clip.avi");

struct Answer {
    quint16 type = 0;
    qint32 first = 0;
    qint64 offset = 0;
    QByteArray data;
    qint32 error = 0;
};

// DATABLOCK: id, offset, bytes; ERROR: id, error; other answers: type and their first field.
QList<Answer> read(const QList<std::shared_ptr<KCnxMsgIn>>& messages)
{
    QList<Answer> answers;
    for (const auto& message : messages) {
        Answer answer;
        *message >> answer.type >> answer.first;
        if (answer.type == TRAFFICMSG_DATABLOCK)
            *message >> answer.offset >> answer.data;
        else if (answer.type == TRAFFICMSG_ERROR)
            *message >> answer.error;
        answers << answer;
    }
    return answers;
}
} // namespace

// Serving a contact's request for one of my files: the answer to the request, the blocks sent as
// asked and as the allowance permits, and the refusals of what must not be read.
class tst_KTrafficUpload : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void servesTheFile();
    void refusals_data();
    void refusals();
    void aFileChangedInPlaceIsNotServed_data();
    void aFileChangedInPlaceIsNotServed();
    void allowanceCutsBlocks();
    void allowanceLetOutWithinTheSecond();
    void waitsAgainWhenTheNewSecondGivesNothing();
    void askedAgainForAnotherFile();
    void oneUploadPerFileAndComputer();
    void uploadsPerComputerCapped();
    void slowUploadGivesItsSlotBack_data();
    void slowUploadGivesItsSlotBack();

private:
    // The options' upload limit at so many KiB a second, applying whether the user is idle or not;
    // the seconds start only when the test starts them.
    void limitUploads(int kib);
    // Bob asks the upload for its data from the offset on, having received nothing.
    void askData(const KTrafficUpload* upload, qint64 offset = 0);
    void fromBob(KCnxMsgOut* message);
    // Everything sent to bob's computer until nothing more comes.
    QList<Answer> sentToBob();
    KTrafficUpload* requestFile(int requesterId, const QString& path = MY_FILE, const QString& password = {});

    QTemporaryDir _disk;
    QByteArray _content;
    KNetworkTraffic* _traffic = nullptr;
    KUserAccepted* _bob = nullptr;
    std::unique_ptr<testsupport::PeerComputer> _peer;
};

void tst_KTrafficUpload::init()
{
    App->network->enterAccount(3);
    App->network->createSessionModel();
    testsupport::createMe(QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5Z9"), QStringLiteral("00aa"));
    _traffic = App->network->networkTraffic();
    _bob = testsupport::createContact(12, QStringLiteral("bob"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5A1"));
    QVERIFY(_bob);
    _content = QByteArray(int(FILE_SIZE), Qt::Uninitialized);
    for (int i = 0; i < _content.size(); ++i)
        _content[i] = char(i * 31 + i / 7);
    QFile file(_disk.filePath(QStringLiteral("clip.avi")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(_content);
    file.close();
    QFile other(_disk.filePath(QStringLiteral("other.avi")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write(_content.left(100));
    other.close();
    const QString all = QStringLiteral("<forallgroups>1</forallgroups>");
    QVERIFY(testsupport::shareFolder(testsupport::folderSettings(QStringLiteral("films"), _disk.path(), 3, all)));
    QVERIFY(testsupport::shareFolder(testsupport::folderSettings(
        QStringLiteral("secret"), _disk.path(), 3, all + QStringLiteral("<password>pw</password>"))));
    _peer = std::make_unique<testsupport::PeerComputer>();
    QVERIFY(_peer->attach(computerOf(_bob)));
}

void tst_KTrafficUpload::cleanup()
{
    _peer.reset();
    App->network->deleteSessionModel();
    App->GetSettings()->remove(QStringLiteral("3"));
}

void tst_KTrafficUpload::limitUploads(int kib)
{
    _TNetworkTrafficSettings settings = _traffic->settings();
    settings.limitUploadSpeed = true;
    settings.limitUploadSpeedWhileIdle = true;
    settings.uploadSpeedLimit = kib;
    _traffic->setSettings(settings);
    _traffic->newSecondTimer()->stop();
}

void tst_KTrafficUpload::askData(const KTrafficUpload* upload, qint64 offset)
{
    auto* need = new KCnxMsgOut;
    *need << TRAFFICMSG_NEEDDATABLOCK << qint32(upload->id()) << offset << qint64(0);
    fromBob(need);
}

void tst_KTrafficUpload::fromBob(KCnxMsgOut* message)
{
    _peer->send(message);
}

QList<Answer> tst_KTrafficUpload::sentToBob()
{
    QList<std::shared_ptr<KCnxMsgIn>> sent;
    _peer->takeSent(sent);
    return read(sent);
}

KTrafficUpload* tst_KTrafficUpload::requestFile(int requesterId, const QString& path, const QString& password)
{
    auto* request = new KCnxMsgOut;
    *request << TRAFFICMSG_REQUESTOBJECT << qint32(0) << qint32(requesterId) << path << password;
    fromBob(request);
    // Answered once something came back.
    if (!_peer->waitForSent())
        return nullptr;
    for (KTrafficItem* item : _traffic->items()) {
        if (auto* upload = qobject_cast<KTrafficUpload*>(item); upload && upload->remoteId() == requesterId)
            return upload;
    }
    return nullptr;
}

void tst_KTrafficUpload::servesTheFile()
{
    KTrafficUpload* upload = requestFile(5);
    QVERIFY(upload);
    QCOMPARE(upload->state(), int(TRAFFICSTATE_PREPARE));
    QCOMPARE(upload->size(), FILE_SIZE);
    QList<Answer> answers = sentToBob();
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.first().type, quint16(TRAFFICMSG_REQUESTOBJECTOK));
    QCOMPARE(answers.first().first, 5);

    auto* need = new KCnxMsgOut;
    *need << TRAFFICMSG_NEEDDATABLOCK << qint32(upload->id()) << qint64(4000) << qint64(4000);
    fromBob(need);
    QTRY_COMPARE(upload->offset(), FILE_SIZE);
    answers = sentToBob();
    QByteArray received;
    qint64 next = 4000;
    for (const Answer& answer : answers) {
        QCOMPARE(answer.type, quint16(TRAFFICMSG_DATABLOCK));
        QCOMPARE(answer.first, 5);
        QCOMPARE(answer.offset, next);
        QVERIFY(answer.data.size() <= 8192);
        next += answer.data.size();
        received += answer.data;
    }
    QCOMPARE(received, _content.mid(4000));
    QCOMPARE(upload->state(), int(TRAFFICSTATE_UPLOAD));
    QCOMPARE(_traffic->uploadedTotal(), 15); // whole kibibytes of each block: 7 + 7 + 1

    auto* done = new KCnxMsgOut;
    *done << TRAFFICMSG_COMPLETED << qint32(upload->id());
    fromBob(done);
    QTRY_VERIFY(upload->isCompleted());
}

void tst_KTrafficUpload::refusals_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("maxUploads");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QList<qint32>>("answers");
    const qint32 error = TRAFFICMSG_ERROR;
    const QString me = QStringLiteral("\\\\alice\\01HZX5K7Q8R9S0T1V2W3X4Y5Z9\\");
    QTest::newRow("offset past the end") << MY_FILE << QString() << 4 << FILE_SIZE + 1
                                         << QList<qint32>{TRAFFICMSG_REQUESTOBJECTOK, error};
    QTest::newRow("negative offset") << MY_FILE << QString() << 4 << -8192LL
                                     << QList<qint32>{TRAFFICMSG_REQUESTOBJECTOK, error};
    QTest::newRow("no upload slot") << MY_FILE << QString() << 0 << 0LL << QList<qint32>{TRAFFICMSG_OBJECTQUEUED};
    QTest::newRow("wrong password") << me + QStringLiteral("secret\\clip.avi") << QStringLiteral("guess") << 4 << 0LL
                                    << QList<qint32>{error};
    QTest::newRow("a folder") << me + QStringLiteral("films") << QString() << 4 << 0LL << QList<qint32>{error};
}

// What must not be read is refused with an error; a contact waiting for a slot is told so, and
// a block request outside the file never reads nor feeds the shared allowance.
void tst_KTrafficUpload::refusals()
{
    QFETCH(QString, path);
    QFETCH(QString, password);
    QFETCH(int, maxUploads);
    QFETCH(qint64, offset);
    QFETCH(QList<qint32>, answers);
    const qint32 error = TRAFFICMSG_ERROR;
    _TNetworkTrafficSettings settings = _traffic->settings();
    settings.maxUploads = maxUploads;
    _traffic->setSettings(settings);
    KTrafficUpload* upload = requestFile(5, path, password);
    if (upload && upload->state() == TRAFFICSTATE_PREPARE) {
        askData(upload, offset);
        QTRY_COMPARE(upload->state(), int(TRAFFICSTATE_ABORTED));
        QCOMPARE(upload->error(), int(TRAFFICERROR_READ));
    }
    QList<qint32> types;
    for (const Answer& answer : sentToBob())
        types << answer.type;
    QCOMPARE(types, answers);
    QCOMPARE(_traffic->uploadedTotal(), 0);
    // A request refused outright leaves no upload behind.
    QCOMPARE(_traffic->items().isEmpty(), answers == QList<qint32>{error});
}

void tst_KTrafficUpload::aFileChangedInPlaceIsNotServed_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("error");
    QTest::newRow("dated again") << QStringLiteral("date") << int(TRAFFICERROR_FILEMODIFIED);
    QTest::newRow("written on in place") << QStringLiteral("append") << int(TRAFFICERROR_FILEMODIFIED);
    QTest::newRow("removed") << QStringLiteral("remove") << int(TRAFFICERROR_FILENOTFOUND);
}

// The directory watch does not report a file dated or written again in place. Bob, told the file's
// size and date when his request was taken, is not sent bytes of another file: his next ask is
// answered with the change, and the folder looks again, so that the file is offered with its own.
void tst_KTrafficUpload::aFileChangedInPlaceIsNotServed()
{
    QFETCH(QString, change);
    QFETCH(int, error);
    KTrafficUpload* upload = requestFile(5);
    QVERIFY(upload);
    QCOMPARE(sentToBob().size(), 1);
    QFile file(_disk.filePath(QStringLiteral("clip.avi")));
    const QDateTime earlier = QDateTime::currentDateTimeUtc().addSecs(-3600);
    if (change == QStringLiteral("remove")) {
        QVERIFY(file.remove());
    } else {
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Append));
        if (change == QStringLiteral("append"))
            QVERIFY(file.write("more") == 4 && file.flush());
        QVERIFY(file.setFileTime(earlier, QFileDevice::FileModificationTime));
        file.close();
    }
    askData(upload, 0);
    QTRY_COMPARE(upload->state(), int(TRAFFICSTATE_ABORTED));
    QCOMPARE(upload->error(), error);
    // No byte, and one error; the folder's own notices of a change its watch saw may come beside.
    QList<Answer> answers = sentToBob();
    answers.removeIf([](const Answer& answer) { return answer.type != TRAFFICMSG_ERROR && answer.type != TRAFFICMSG_DATABLOCK; });
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.first().type, quint16(TRAFFICMSG_ERROR));
    QCOMPARE(answers.first().error, error);
    QCOMPARE(_traffic->uploadedTotal(), 0);
    if (error == TRAFFICERROR_FILENOTFOUND) {
        QTRY_VERIFY(!KSharePath(MY_FILE, nullptr).target());
        return;
    }
    auto* node = qobject_cast<KSharedFile*>(KSharePath(MY_FILE, nullptr).target());
    QVERIFY(node);
    QTRY_COMPARE(node->fileDate().toSecsSinceEpoch(), earlier.toSecsSinceEpoch());
    QCOMPARE(node->size(), FILE_SIZE + (change == QStringLiteral("append") ? 4 : 0));
    // Asked again, the file is served as it is now.
    // Bob is told that the folder changed.
    sentToBob();
    KTrafficUpload* again = requestFile(6);
    QVERIFY(again);
    QCOMPARE(again->size(), node->size());
    sentToBob();
    askData(again, 0);
    QTRY_COMPARE(again->offset(), node->size());
    QCOMPARE(again->state(), int(TRAFFICSTATE_UPLOAD));
}

// With the limit applying, a second's allowance of 10240 bytes gives one whole block and one of
// 2048 bytes; the rest waits for the next second.
void tst_KTrafficUpload::allowanceCutsBlocks()
{
    limitUploads(10);
    _traffic->startNewSecond();
    KTrafficUpload* upload = requestFile(5);
    QVERIFY(upload);
    sentToBob();
    askData(upload);
    QTRY_VERIFY(upload->isWaitingForAllowance());
    QList<qsizetype> sizes;
    for (const Answer& answer : sentToBob())
        sizes << answer.data.size();
    QCOMPARE(sizes, (QList<qsizetype>{8192, 2048}));
    _traffic->startNewSecond();
    QVERIFY(!upload->isWaitingForAllowance());
    QTRY_COMPARE(upload->offset(), FILE_SIZE);
}

// A second's allowance of 100 KiB goes out in parts: with the first part taken by another upload,
// this one is served from the later parts of the same second, without waiting for the next.
void tst_KTrafficUpload::allowanceLetOutWithinTheSecond()
{
    limitUploads(100);
    KTrafficUpload* upload = requestFile(5);
    QVERIFY(upload);
    sentToBob();
    _traffic->startNewSecond();
    qint64 taken = 0;
    for (qint64 granted = 1; granted > 0; taken += granted)
        granted = _traffic->allowedSizeForUpload(KNetworkTraffic::MAX_UPLOAD_BLOCK);
    QVERIFY(taken < 100 * 1024);
    askData(upload);
    QTRY_COMPARE(upload->offset(), FILE_SIZE);
}

// An upload waiting for the next second finds its first part taken by an upload served before it:
// it waits for the next part of that second, not for a block request the contact sends only
// after seconds of silence.
void tst_KTrafficUpload::waitsAgainWhenTheNewSecondGivesNothing()
{
    limitUploads(100);
    // Served first at the new second: takes all of its first part.
    QObject other;
    bool takeFirstPart = false;
    connect(_traffic, &KNetworkTraffic::newSecondStarted, &other, [&] {
        while (takeFirstPart && _traffic->allowedSizeForUpload(KNetworkTraffic::MAX_UPLOAD_BLOCK) > 0) {
        }
        takeFirstPart = false;
    });
    KTrafficUpload* upload = requestFile(5);
    QVERIFY(upload);
    sentToBob();
    askData(upload);
    // Nothing is granted before the first second.
    QTRY_VERIFY(upload->isWaitingForAllowance());
    takeFirstPart = true;
    _traffic->startNewSecond();
    QTRY_COMPARE(upload->offset(), FILE_SIZE);
}

// The contact asks its upload again, by the upload's id, for another file: the upload serves that
// one from now on and is found under its path.
void tst_KTrafficUpload::askedAgainForAnotherFile()
{
    KTrafficUpload* upload = requestFile(5);
    QVERIFY(upload);
    sentToBob();
    const QString otherPath = QStringLiteral("\\\\alice\\01HZX5K7Q8R9S0T1V2W3X4Y5Z9\\films\\other.avi");
    auto* again = new KCnxMsgOut;
    *again << TRAFFICMSG_REQUESTOBJECT << qint32(upload->id()) << qint32(5) << otherPath << QString();
    fromBob(again);
    QTRY_COMPARE(upload->size(), 100);
    QCOMPARE(upload->path(), otherPath);
    QCOMPARE(upload->state(), int(TRAFFICSTATE_PREPARE));
    QCOMPARE(_traffic->items(), QList<KTrafficItem*>{upload});
    // Found by its new path: a new request for it from the same contact takes it up again.
    upload->setState(TRAFFICSTATE_STANDBY, TRAFFICERROR_NONE);
    auto* fresh = new KCnxMsgOut;
    *fresh << TRAFFICMSG_REQUESTOBJECT << qint32(0) << qint32(6) << otherPath << QString();
    fromBob(fresh);
    QTRY_COMPARE(upload->remoteId(), 6);
    QCOMPARE(_traffic->items().size(), 1);
}

// However often a contact computer asks for a file, it has one upload of it: a new request takes
// the upload over (its former requester hears that it is over), and a finished upload makes room
// for the next.
void tst_KTrafficUpload::oneUploadPerFileAndComputer()
{
    KTrafficUpload* upload = requestFile(5);
    QVERIFY(upload);
    sentToBob();
    constexpr int REQUESTS = 300;
    for (int i = 1; i <= REQUESTS; ++i) {
        auto* request = new KCnxMsgOut;
        *request << TRAFFICMSG_REQUESTOBJECT << qint32(0) << qint32(100 + i) << MY_FILE << QString();
        fromBob(request);
    }
    QTRY_COMPARE(upload->remoteId(), 100 + REQUESTS);
    QCOMPARE(_traffic->items(), QList<KTrafficItem*>{upload});
    const QList<Answer> answers = sentToBob();
    QCOMPARE(answers.size(), 2 * REQUESTS);
    for (int i = 0; i < REQUESTS; ++i) {
        QCOMPARE(answers.at(2 * i).type, quint16(TRAFFICMSG_ERROR));
        QCOMPARE(answers.at(2 * i).first, i == 0 ? 5 : 100 + i);
        QCOMPARE(answers.at(2 * i).error, int(TRAFFICERROR_DELETED));
        QCOMPARE(answers.at(2 * i + 1).type, quint16(TRAFFICMSG_REQUESTOBJECTOK));
        QCOMPARE(answers.at(2 * i + 1).first, 101 + i);
    }

    auto* done = new KCnxMsgOut;
    *done << TRAFFICMSG_COMPLETED << qint32(upload->id());
    fromBob(done);
    QTRY_VERIFY(upload->isCompleted());
    KTrafficUpload* again = requestFile(7);
    QVERIFY(again);
    QCOMPARE(_traffic->items(), QList<KTrafficItem*>{again});
    QCOMPARE(again->state(), int(TRAFFICSTATE_PREPARE));
}

// A contact computer is served only so many files at a time: a further request is refused with
// "Quota reached" and leaves nothing behind.
void tst_KTrafficUpload::uploadsPerComputerCapped()
{
    const int cap = KNetworkTraffic::servedUploadsPerComputer;
    KNetworkTraffic::servedUploadsPerComputer = 1;
    const auto restore = qScopeGuard([cap] { KNetworkTraffic::servedUploadsPerComputer = cap; });
    KTrafficUpload* upload = requestFile(5);
    QVERIFY(upload);
    sentToBob();
    QVERIFY(!requestFile(6, QStringLiteral("\\\\alice\\01HZX5K7Q8R9S0T1V2W3X4Y5Z9\\films\\other.avi")));
    const QList<Answer> answers = sentToBob();
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.first().type, quint16(TRAFFICMSG_ERROR));
    QCOMPARE(answers.first().first, 6);
    QCOMPARE(answers.first().error, int(TRAFFICERROR_QUOTAREACHED));
    QCOMPARE(_traffic->items(), QList<KTrafficItem*>{upload});
}

void tst_KTrafficUpload::slowUploadGivesItsSlotBack_data()
{
    QTest::addColumn<int>("stallMs");
    QTest::addColumn<bool>("otherWaits");
    QTest::addColumn<int>("perComputer");
    QTest::addColumn<bool>("givesItBack");
    // The whole file, 20000 bytes, is less than the floor asks for.
    QTest::newRow("below the floor, another waits") << 0 << true << 2 << true;
    QTest::newRow("below the floor, none waits") << 0 << false << 2 << false;
    // The two uploads go to one computer: the one waiting could not take the slot.
    QTest::newRow("below the floor, another waits for its computer") << 0 << true << 1 << false;
    QTest::newRow("within its first period") << KTrafficPace::STALL_MS << true << 2 << false;
}

// One upload slot: the upload that moves less than the floor of progress is queued again, told
// to its peer, when another waits for the slot, which that one then takes.
void tst_KTrafficUpload::slowUploadGivesItsSlotBack()
{
    QFETCH(int, stallMs);
    QFETCH(bool, otherWaits);
    QFETCH(int, perComputer);
    QFETCH(bool, givesItBack);
    KTrafficPace::stallMs = stallMs;
    const auto restore = qScopeGuard([] { KTrafficPace::stallMs = KTrafficPace::STALL_MS; });
    _traffic->newSecondTimer()->stop();
    _TNetworkTrafficSettings settings = _traffic->settings();
    settings.maxUploads = 1;
    settings.maxUploadsPerUser = perComputer;
    _traffic->setSettings(settings);
    KTrafficUpload* slow = requestFile(5);
    QVERIFY(slow);
    askData(slow);
    QTRY_COMPARE(slow->offset(), FILE_SIZE);
    sentToBob();
    KTrafficUpload* waiting = nullptr;
    if (otherWaits) {
        waiting = requestFile(6, QStringLiteral("\\\\alice\\01HZX5K7Q8R9S0T1V2W3X4Y5Z9\\films\\other.avi"));
        QVERIFY(waiting);
        QCOMPARE(waiting->state(), int(TRAFFICSTATE_QUEUED));
        sentToBob();
    }

    _traffic->startNewSecond();
    _traffic->startNextQueuedItem();
    const QList<Answer> answers = sentToBob();
    using Told = QList<QPair<quint16, qint32>>;
    Told told;
    for (const Answer& answer : answers)
        told << qMakePair(answer.type, answer.first);
    if (givesItBack) {
        QCOMPARE(told, (Told{{quint16(TRAFFICMSG_OBJECTQUEUED), 5}, {quint16(TRAFFICMSG_UPLOADFREE), 6}}));
        QCOMPARE(slow->state(), int(TRAFFICSTATE_QUEUED));
        QCOMPARE(waiting->state(), int(TRAFFICSTATE_PREPARE));
        return;
    }
    QCOMPARE(told, Told{});
    QCOMPARE(slow->state(), int(TRAFFICSTATE_UPLOAD));
    if (waiting)
        QCOMPARE(waiting->state(), int(TRAFFICSTATE_QUEUED));
}

QUILLMESH_TEST_MAIN(tst_KTrafficUpload)
#include "tst_KTrafficUpload.moc"
