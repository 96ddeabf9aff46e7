#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <limits>
#include <memory>

#include "KActionList.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KSharedItem.h"
#include "KSharedFolderMe.h"
#include "KTrafficDownloadFileFromUpload.h"
#include "KTrafficDownloadSource.h"
#include "KTrafficPace.h"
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
using testsupport::PeerComputer;

namespace {
const QString ME = QStringLiteral("\\\\alice\\01HZX5K7Q8R9S0T1V2W3X4Y5Z9\\");
const QDateTime PUSHED(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC);

// A transfer message as the contact's computer read it: its type and its first two fields.
struct Reply {
    quint16 type = 0;
    qint32 first = 0;
    qint32 second = 0;
};

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}
} // namespace

// Files that contacts push into my writable folders, over real links: each push writes files of
// its own, takes its room in the folder's quota when it starts and gives it up while it stalls,
// stops, leaving nothing, as soon as its folder no longer takes it, and is stored beside a file of
// its name that appeared meanwhile unless its contact may replace files.
class tst_KTrafficDownloadFileFromUpload : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void streamingPushStopsWhenItsFolderChanges_data();
    void streamingPushStopsWhenItsFolderChanges();
    void pushesOfOneNameWriteFilesOfTheirOwn();
    void roomCheckedAsThePushStarts_data();
    void roomCheckedAsThePushStarts();
    void stalledPushGivesItsRoomUp_data();
    void stalledPushGivesItsRoomUp();
    void fileThatAppearedIsKept_data();
    void fileThatAppearedIsKept();
    void cutPushShowsAndResumes();

private:
    // "drop", open to the group of bob and carol for writing (or at the access level given), with
    // a quota when given; it holds one file of 40 bytes.
    KSharedFolderMe* shareDrop(qint64 quota = 0, int access = SHAREDACCESS_READWRITE);
    QString drop(const QString& name = QString()) const { return _disk->filePath(QStringLiteral("drop/") + name); }
    void send(KUserAccepted* from, quint16 type, const std::function<void(KCnxMsgOut&)>& body);
    void announce(KUserAccepted* from, qint32 senderId, const QString& name, qint64 size);
    // The transfer messages the contact's computer received since the last look.
    QList<Reply> replies(PeerComputer& computer);
    // Waits for my request for the pushed file, answers it as the sender and sends the first bytes;
    // the id of the push's source.
    qint32 startStreaming(PeerComputer& computer, KUserAccepted* from, qint32 senderId, qint64 size,
                          const QByteArray& bytes);
    KTrafficDownloadFileFromUpload* pushFrom(const KUserAccepted* contact) const;

    std::unique_ptr<QTemporaryDir> _disk;
    KNetworkTraffic* _traffic = nullptr;
    KUserAccepted* _bob = nullptr;
    KUserAccepted* _carol = nullptr;
    KGroup* _friends = nullptr;
    std::unique_ptr<PeerComputer> _bobsComputer;
    std::unique_ptr<PeerComputer> _carolsComputer;
};

void tst_KTrafficDownloadFileFromUpload::init()
{
    App->network->enterAccount(3);
    App->network->createSessionModel();
    QVERIFY(testsupport::createMe(QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5Z9"), QStringLiteral("00aa")));
    _traffic = App->network->networkTraffic();
    _bob = testsupport::createContact(12, QStringLiteral("bob"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5A1"));
    _carol = testsupport::createContact(13, QStringLiteral("carol"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5B2"));
    QVERIFY(_bob && _carol);
    _friends = App->network->groups()->createGroupFromXml(
        testsupport::xmlElement(QStringLiteral("<group id='4' name='Friends'/>")), true);
    QVERIFY(_friends);
    _friends->addUser(_bob);
    _friends->addUser(_carol);
    _bobsComputer = std::make_unique<PeerComputer>();
    QVERIFY(_bobsComputer->attach(computerOf(_bob)));
    _carolsComputer = std::make_unique<PeerComputer>();
    QVERIFY(_carolsComputer->attach(computerOf(_carol)));
    _disk = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(drop()));
    QFile existing(drop(QStringLiteral("b.txt")));
    QVERIFY(existing.open(QIODevice::WriteOnly) && existing.write(QByteArray(40, 'b')) == 40);
}

void tst_KTrafficDownloadFileFromUpload::cleanup()
{
    KTrafficPace::stallMs = KTrafficPace::STALL_MS;
    _bobsComputer.reset();
    _carolsComputer.reset();
    App->network->deleteSessionModel();
    App->GetSettings()->remove(QStringLiteral("3"));
    _disk.reset();
}

KSharedFolderMe* tst_KTrafficDownloadFileFromUpload::shareDrop(qint64 quota, int access)
{
    const QString more = QStringLiteral("<group>4</group>")
        + (quota > 0 ? QStringLiteral("<quota>%1</quota>").arg(quota) : QString());
    return testsupport::shareFolder(testsupport::folderSettings(QStringLiteral("drop"), drop(), access, more));
}

void tst_KTrafficDownloadFileFromUpload::send(KUserAccepted* from, quint16 type,
                                              const std::function<void(KCnxMsgOut&)>& body)
{
    KCnxMsgOut sent;
    sent << type;
    body(sent);
    QVERIFY(testsupport::deliverFrom(from, sent));
}

void tst_KTrafficDownloadFileFromUpload::announce(KUserAccepted* from, qint32 senderId, const QString& name, qint64 size)
{
    send(from, TRAFFICMSG_UPLOADOBJECT, [&](KCnxMsgOut& m) {
        m << senderId << qint32(1) << name << size << PUSHED << ME + QStringLiteral("drop") << QString();
    });
}

QList<Reply> tst_KTrafficDownloadFileFromUpload::replies(PeerComputer& computer)
{
    QList<std::shared_ptr<KCnxMsgIn>> sent;
    computer.takeSent(sent);
    QList<Reply> found;
    for (const auto& message : sent) {
        Reply reply;
        *message >> reply.type >> reply.first >> reply.second;
        // The folder's own notices to its contacts are not what these tests look at.
        if ((reply.type & 0xFF00) == TRAFFICMSG_MASK)
            found << reply;
    }
    return found;
}

qint32 tst_KTrafficDownloadFileFromUpload::startStreaming(PeerComputer& computer, KUserAccepted* from, qint32 senderId,
                                                          qint64 size, const QByteArray& bytes)
{
    qint32 sourceId = 0;
    const bool asked = QTest::qWaitFor([&] {
        for (const Reply& reply : replies(computer)) {
            if (reply.type == TRAFFICMSG_REQUESTOBJECT && reply.first == senderId)
                sourceId = reply.second;
        }
        return sourceId != 0;
    });
    if (!asked)
        return 0;
    send(from, TRAFFICMSG_REQUESTOBJECTOK, [&](KCnxMsgOut& m) { m << sourceId << senderId << size << PUSHED; });
    send(from, TRAFFICMSG_DATABLOCK, [&](KCnxMsgOut& m) { m << sourceId << qint64(0) << bytes; });
    return sourceId;
}

KTrafficDownloadFileFromUpload* tst_KTrafficDownloadFileFromUpload::pushFrom(const KUserAccepted* contact) const
{
    for (KTrafficItem* item : _traffic->items()) {
        auto* push = qobject_cast<KTrafficDownloadFileFromUpload*>(item);
        if (push && push->user() == contact)
            return push;
    }
    return nullptr;
}

void tst_KTrafficDownloadFileFromUpload::streamingPushStopsWhenItsFolderChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("error");
    QTest::newRow("password set") << QStringLiteral("password") << int(TRAFFICERROR_PROTECTED);
    QTest::newRow("access lowered") << QStringLiteral("access") << int(TRAFFICERROR_ACCESSDENIED);
    QTest::newRow("contact left the group") << QStringLiteral("group") << int(TRAFFICERROR_NODESTINATION);
    QTest::newRow("folder unshared") << QStringLiteral("unshare") << int(TRAFFICERROR_NODESTINATION);
}

// The folder changes while bob's bytes stream in: bob hears at once why the push stopped, and the
// partial and state files go with it.
void tst_KTrafficDownloadFileFromUpload::streamingPushStopsWhenItsFolderChanges()
{
    QFETCH(QString, change);
    QFETCH(int, error);
    KSharedFolderMe* folder = shareDrop();
    QVERIFY(folder);
    announce(_bob, 5, QStringLiteral("a.bin"), 100000);
    QVERIFY(startStreaming(*_bobsComputer, _bob, 5, 100000, QByteArray(8192, 'a')));
    KTrafficDownloadFileFromUpload* push = pushFrom(_bob);
    QVERIFY(push);
    QTRY_COMPARE(push->sizeTransfered(), qint64(8192));
    QCOMPARE(push->state(), int(TRAFFICSTATE_DOWNLOAD));
    QTRY_VERIFY(QFileInfo::exists(push->statePath()));
    QVERIFY(QFileInfo::exists(push->partialPath()));
    replies(*_bobsComputer);

    if (change == QLatin1String("unshare")) {
        QVERIFY(folder->doAction(SHAREDITEMACTION_UNSHARE, nullptr));
    } else if (change == QLatin1String("group")) {
        _friends->removeUser(_bob);
    } else {
        const bool password = change == QLatin1String("password");
        folder->changeSettings(testsupport::xmlElement(testsupport::folderSettings(
            QStringLiteral("drop"), drop(), password ? SHAREDACCESS_READWRITE : SHAREDACCESS_READ,
            QStringLiteral("<group>4</group>") + (password ? QStringLiteral("<password>new-one</password>") : QString()))));
    }
    QList<Reply> told;
    QTRY_VERIFY((told += replies(*_bobsComputer), !told.isEmpty()));
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().type, quint16(TRAFFICMSG_ERROR));
    QCOMPARE(told.first().first, 5);
    QCOMPARE(told.first().second, error);
    QTRY_VERIFY(!pushFrom(_bob));
    QCOMPARE(entries(drop()), QStringList{QStringLiteral("b.txt")});
}

// Two contacts push a file of one name into one folder while my own download of that name runs
// there: each writes files of its own, and one finishing leaves the others' bytes alone.
void tst_KTrafficDownloadFileFromUpload::pushesOfOneNameWriteFilesOfTheirOwn()
{
    QVERIFY(shareDrop());
    auto* mine = new KTrafficDownloadFile(drop(QStringLiteral("same.bin")),
                                          KSharePath(QStringLiteral("\\\\carol\\01HZX5K7Q8R9S0T1V2W3X4Y5B2\\f\\same.bin"),
                                                     computerOf(_carol)),
                                          computerOf(_carol), 100, PUSHED, QString(), _traffic);
    _traffic->addTrafficItem(mine);
    announce(_bob, 5, QStringLiteral("same.bin"), 6);
    announce(_carol, 7, QStringLiteral("same.bin"), 6);
    KTrafficDownloadFileFromUpload* bobs = pushFrom(_bob);
    KTrafficDownloadFileFromUpload* carols = pushFrom(_carol);
    QVERIFY(bobs && carols);
    const QStringList targets{mine->targetPath(), bobs->targetPath(), carols->targetPath()};
    QCOMPARE(targets, (QStringList{drop(QStringLiteral("same.bin")), drop(QStringLiteral("same (2).bin")),
                                   drop(QStringLiteral("same (3).bin"))}));
    QVERIFY(bobs->destinationKey().endsWith(QStringLiteral("\\drop\\same (2).bin.downloading.state")));

    // Bob's bytes arrive first and whole; carol's, whole too, go into her own file.
    QVERIFY(startStreaming(*_bobsComputer, _bob, 5, 6, QByteArrayLiteral("BBBBBB")));
    QTRY_VERIFY(bobs->isCompleted());
    QVERIFY(startStreaming(*_carolsComputer, _carol, 7, 6, QByteArrayLiteral("CCCCCC")));
    QTRY_VERIFY(carols->isCompleted());
    QCOMPARE(contents(drop(QStringLiteral("same (2).bin"))), QByteArrayLiteral("BBBBBB"));
    QCOMPARE(contents(drop(QStringLiteral("same (3).bin"))), QByteArrayLiteral("CCCCCC"));
    QVERIFY(!mine->isCompleted());
    QVERIFY(!QFileInfo::exists(drop(QStringLiteral("same.bin"))));
    // Bob pushes the name again: the file is there, and he may not replace it.
    replies(*_bobsComputer);
    announce(_bob, 6, QStringLiteral("same (2).bin"), 6);
    const QList<Reply> told = replies(*_bobsComputer);
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().second, int(TRAFFICERROR_FILEEXISTS));
    _traffic->deleteTrafficItem(mine);
}

void tst_KTrafficDownloadFileFromUpload::roomCheckedAsThePushStarts_data()
{
    QTest::addColumn<qint64>("carolsSize");
    QTest::addColumn<bool>("fits");
    // 100 bytes: 40 taken by b.txt, 30 by bob's push under way.
    QTest::newRow("fits beside bob's") << qint64(30) << true;
    QTest::newRow("too large with bob's") << qint64(31) << false;
    QTest::newRow("larger than the quota") << qint64(101) << false;
    QTest::newRow("largest size") << std::numeric_limits<qint64>::max() << false;
}

// Carol's push waits in my queue like any other (she hears that it is queued) and takes its room
// in the folder's quota when it starts, beside the files there and the pushes under way; a push
// that does not fit is refused then, and leaves nothing in the folder.
void tst_KTrafficDownloadFileFromUpload::roomCheckedAsThePushStarts()
{
    QFETCH(qint64, carolsSize);
    QFETCH(bool, fits);
    QVERIFY(shareDrop(100));
    announce(_bob, 5, QStringLiteral("bob.bin"), 30);
    QVERIFY(startStreaming(*_bobsComputer, _bob, 5, 30, QByteArray(10, 'b')));
    announce(_carol, 7, QStringLiteral("carol.bin"), carolsSize);
    QList<Reply> told;
    QTRY_VERIFY((told += replies(*_carolsComputer), told.size() >= 2));
    QCOMPARE(told.first().type, quint16(TRAFFICMSG_OBJECTQUEUED));
    QCOMPARE(told.first().first, 7);
    QCOMPARE(told.at(1).type, quint16(fits ? TRAFFICMSG_REQUESTOBJECT : TRAFFICMSG_ERROR));
    QCOMPARE(told.at(1).first, 7);
    if (fits)
        return;
    QCOMPARE(told.at(1).second, int(TRAFFICERROR_QUOTAOVERFLOW));
    QTRY_VERIFY(!pushFrom(_carol));
    QVERIFY(pushFrom(_bob));
    QCOMPARE(entries(drop()).filter(QStringLiteral("carol")), QStringList());
}

enum class Stall { ContactGone, NoBlock, Trickle };
Q_DECLARE_METATYPE(Stall)

void tst_KTrafficDownloadFileFromUpload::stalledPushGivesItsRoomUp_data()
{
    QTest::addColumn<Stall>("stall");
    QTest::newRow("contact gone") << Stall::ContactGone;
    QTest::newRow("no block for a while") << Stall::NoBlock;
    // A byte now and then, far more often than the time a push may go without any.
    QTest::newRow("kept barely alive") << Stall::Trickle;
}

// Bob's push of 50 bytes into a folder of 100 (40 taken) stalls with 10 bytes written: carol's
// push of 40 fits beside what he wrote and arrives whole. When bob's push goes on (his next block,
// or his client back and announcing it again) it needs its room again, which has gone: he is told
// "Quota overflow" and what he wrote goes.
void tst_KTrafficDownloadFileFromUpload::stalledPushGivesItsRoomUp()
{
    QFETCH(Stall, stall);
    const bool contactGone = stall == Stall::ContactGone;
    QVERIFY(shareDrop(100));
    announce(_bob, 5, QStringLiteral("bob.bin"), 50);
    const qint32 bobsSource = startStreaming(*_bobsComputer, _bob, 5, 50, QByteArray(10, 'b'));
    QVERIFY(bobsSource);
    KTrafficDownloadFileFromUpload* bobs = pushFrom(_bob);
    QVERIFY(bobs);
    QTRY_COMPARE(bobs->sizeTransfered(), qint64(10));
    qint64 offset = 10;
    QTimer trickle;
    const auto sendByte = [&] {
        send(_bob, TRAFFICMSG_DATABLOCK, [&](KCnxMsgOut& m) { m << bobsSource << offset << QByteArray(1, 'b'); });
        ++offset;
    };
    if (contactGone) {
        _bobsComputer.reset();
        QTRY_VERIFY(!bobs->isBusy());
    } else if (stall == Stall::NoBlock) {
        // Any time at all since his block is long enough now.
        KTrafficPace::stallMs = 0;
    } else {
        KTrafficPace::stallMs = 1000;
        connect(&trickle, &QTimer::timeout, this, sendByte);
        trickle.start(100);
        // Each byte lands before the next goes, and a push that asks for nothing more is no pace.
        QTRY_VERIFY_WITH_TIMEOUT(bobs->roomTaken() < 50, 10000);
        trickle.stop();
        QVERIFY(bobs->sizeTransfered() > 10);
    }

    announce(_carol, 7, QStringLiteral("carol.bin"), 40);
    QVERIFY(startStreaming(*_carolsComputer, _carol, 7, 40, QByteArray(40, 'c')));
    KTrafficDownloadFileFromUpload* carols = pushFrom(_carol);
    QVERIFY(carols);
    QTRY_VERIFY(carols->isCompleted());
    QCOMPARE(contents(drop(QStringLiteral("carol.bin"))), QByteArray(40, 'c'));

    PeerComputer* bobsComputer = _bobsComputer.get();
    if (contactGone) {
        _bobsComputer = std::make_unique<PeerComputer>();
        QVERIFY(_bobsComputer->attach(computerOf(_bob)));
        bobsComputer = _bobsComputer.get();
        announce(_bob, 5, QStringLiteral("bob.bin"), 50);
    } else {
        replies(*bobsComputer);
        QTRY_COMPARE(bobs->sizeTransfered(), offset);
        sendByte();
    }
    QList<Reply> told;
    QTRY_VERIFY((told += replies(*bobsComputer), !told.isEmpty() && told.last().type == TRAFFICMSG_ERROR));
    QCOMPARE(told.last().first, 5);
    QCOMPARE(told.last().second, int(TRAFFICERROR_QUOTAOVERFLOW));
    QTRY_VERIFY(!pushFrom(_bob));
    QCOMPARE(entries(drop()), (QStringList{QStringLiteral("b.txt"), QStringLiteral("carol.bin")}));
}

void tst_KTrafficDownloadFileFromUpload::fileThatAppearedIsKept_data()
{
    QTest::addColumn<int>("access");
    QTest::addColumn<QString>("stored");
    QTest::newRow("contact who may write") << int(SHAREDACCESS_READWRITE) << QStringLiteral("report (2).pdf");
    QTest::newRow("contact who may replace files") << int(SHAREDACCESS_FULL) << QStringLiteral("report.pdf");
}

// I save a report.pdf of my own into the folder while bob pushes one: mine stays, and his is
// stored beside it under the next free name, unless he may replace my files.
void tst_KTrafficDownloadFileFromUpload::fileThatAppearedIsKept()
{
    QFETCH(int, access);
    QFETCH(QString, stored);
    QVERIFY(shareDrop(0, access));
    announce(_bob, 5, QStringLiteral("report.pdf"), 6);
    const qint32 source = startStreaming(*_bobsComputer, _bob, 5, 6, QByteArrayLiteral("BOB"));
    QVERIFY(source);
    KTrafficDownloadFileFromUpload* push = pushFrom(_bob);
    QVERIFY(push);
    QTRY_COMPARE(push->sizeTransfered(), qint64(3));
    QCOMPARE(push->targetPath(), drop(QStringLiteral("report.pdf")));
    QFile mine(drop(QStringLiteral("report.pdf")));
    QVERIFY(mine.open(QIODevice::WriteOnly) && mine.write("my own report") == 13);
    mine.close();

    send(_bob, TRAFFICMSG_DATABLOCK, [&](KCnxMsgOut& m) { m << source << qint64(3) << QByteArrayLiteral("BOB"); });
    QTRY_VERIFY(push->isCompleted());
    QCOMPARE(push->targetPath(), drop(stored));
    QVERIFY(push->destinationKey().endsWith(QStringLiteral("\\drop\\") + stored));
    QCOMPARE(contents(drop(stored)), QByteArrayLiteral("BOBBOB"));
    if (stored != QLatin1String("report.pdf"))
        QCOMPARE(contents(drop(QStringLiteral("report.pdf"))), QByteArrayLiteral("my own report"));
    QStringList expected{QStringLiteral("b.txt"), QStringLiteral("report.pdf"), stored};
    expected.removeDuplicates();
    expected.sort();
    QCOMPARE(entries(drop()), expected);
}

// A push cut off leaves its partial file and its state file in my folder: the folder lists the
// state file as the file arriving, an incomplete file without a transfer. Announced again by its
// sender, the push takes the received part up from them and shows on that node.
void tst_KTrafficDownloadFileFromUpload::cutPushShowsAndResumes()
{
    QFile partial(drop(QStringLiteral("cut.bin.downloading")));
    QVERIFY(partial.open(QIODevice::WriteOnly) && partial.write(QByteArray(600, 'c')) == 600);
    partial.close();
    QFile state(drop(QStringLiteral("cut.bin.downloading.state")));
    QVERIFY(state.open(QIODevice::WriteOnly));
    QDataStream stream(&state);
    stream.setVersion(QDataStream::Qt_4_6);
    stream << qint32(1) << qint64(1000) << PUSHED << QMap<qint64, qint64>{{0, 600}} << qint32(0x12345678);
    state.close();
    KSharedFolderMe* folder = shareDrop();
    QVERIFY(folder);
    KSharedItem* arriving = folder->searchChild(QStringLiteral("cut.bin.downloading.state"));
    QVERIFY(arriving && arriving->testState(SHAREDSTATE_INCOMPLETE));
    QVERIFY(arriving->trafficItems().isEmpty());
    QVERIFY(!folder->searchChild(QStringLiteral("cut.bin.downloading")));

    announce(_bob, 77, QStringLiteral("cut.bin"), 1000);
    KTrafficDownloadFileFromUpload* push = nullptr;
    QTRY_VERIFY((push = pushFrom(_bob)));
    QCOMPARE(push->sizeTransfered(), qint64(600));
    QCOMPARE(arriving->trafficItems(), QList<KTrafficItem*>{push});
    _traffic->deleteTrafficItem(push);
}

QUILLMESH_TEST_MAIN(tst_KTrafficDownloadFileFromUpload)
#include "tst_KTrafficDownloadFileFromUpload.moc"
