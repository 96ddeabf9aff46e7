#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KSharedDirectory.h"
#include "KSharedFolderMe.h"
#include "KUserAccepted.h"
#include "PeerComputer.h"
#include "SessionSupport.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KCnxVpn.h"
#include "net/KUserConnection.h"

using testsupport::computerOf;

namespace {
enum Requests { FOLDER_LISTINGS, REFUSED_RENAMES };

quint16 typeOf(const KCnxMsgIn& message)
{
    KCnxMsgIn copy(message);
    quint16 type = 0;
    copy >> type;
    return type;
}
} // namespace

Q_DECLARE_METATYPE(Requests)

// A contact that keeps asking while it reads nothing of what it is sent, over a real link: what
// waits for it on this side stays bounded. Large answers (here whole folder listings) wait until
// the link drains and then all go, complete and in order; a contact that asks for more than may
// wait, or whose small answers pile up past the limit, loses its link, and what waited goes.
class tst_UnreadLink : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void boundedWhileTheContactDoesNotRead_data();
    void boundedWhileTheContactDoesNotRead();
    void unreadBytesHaveNotLeft();

private:
    KUserAccepted* _bob = nullptr;
    std::unique_ptr<QTemporaryDir> _disk;
};

void tst_UnreadLink::init()
{
    App->network->enterAccount(3);
    App->network->createSessionModel();
    QVERIFY(testsupport::createMe(QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5Z9"), QStringLiteral("00aa")));
    _bob = testsupport::createContact(12, QStringLiteral("bob"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5A1"));
    QVERIFY(_bob);
    _disk = std::make_unique<QTemporaryDir>();
}

void tst_UnreadLink::cleanup()
{
    App->network->deleteSessionModel();
    App->GetSettings()->remove(QStringLiteral("3"));
    _disk.reset();
}

void tst_UnreadLink::boundedWhileTheContactDoesNotRead_data()
{
    QTest::addColumn<Requests>("requests");
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("closing"); // what the link is closed with, if it is
    const qint64 limit = KCnxVpn::queueLimitBytes;
    QTest::newRow("folder listings wait until it reads") << FOLDER_LISTINGS << 60 << limit << QString();
    QTest::newRow("more listings waiting than allowed") << FOLDER_LISTINGS << KUserConnection::MAX_WAITING_OUTPUT + 60
                                                        << limit << "asks for more than it reads";
    QTest::newRow("small answers past the limit") << REFUSED_RENAMES << 1000 << qint64(256 * 1024)
                                                  << "does not read what it is sent";
}

void tst_UnreadLink::boundedWhileTheContactDoesNotRead()
{
    QFETCH(Requests, requests);
    QFETCH(int, count);
    QFETCH(qint64, limit);
    QFETCH(QString, closing);
    const qint64 defaultLimit = KCnxVpn::queueLimitBytes;
    KCnxVpn::queueLimitBytes = limit;
    const auto restore = qScopeGuard([defaultLimit] { KCnxVpn::queueLimitBytes = defaultLimit; });

    // A folder of ten directories of fifty files: each listing of it is some 40 KB.
    const QString source = _disk->filePath(QStringLiteral("films/films"));
    QVERIFY(QDir().mkpath(source));
    KSharedFolderMe* films = testsupport::shareFolder(testsupport::folderSettings(
        QStringLiteral("films"), source, 7, QStringLiteral("<forallgroups>1</forallgroups>")));
    QVERIFY(films);
    for (int d = 0; d < 10; ++d) {
        KSharedItem* directory = testsupport::addDirectory(films, QStringLiteral("directory %1").arg(d));
        for (int f = 0; f < 50; ++f)
            testsupport::addFile(directory, QStringLiteral("a file of the directory %1.bin").arg(f), 1000);
    }
    const QString folderPath = films->path();
    const QString filePath = films->children().first()->children().first()->path();
    // A real file of another folder: a request for it makes an upload, which shows it was read.
    const QString markerSource = _disk->filePath(QStringLiteral("marker"));
    QVERIFY(QDir().mkpath(markerSource));
    QFile markerFile(markerSource + QStringLiteral("/m.bin"));
    QVERIFY(markerFile.open(QIODevice::WriteOnly) && markerFile.write("marker") == 6);
    markerFile.close();
    KSharedFolderMe* markerFolder = testsupport::shareFolder(testsupport::folderSettings(
        QStringLiteral("marker"), markerSource, 7, QStringLiteral("<forallgroups>1</forallgroups>")));
    QVERIFY(markerFolder);
    QVERIFY(markerFolder->searchChild(QStringLiteral("m.bin")));
    const QString markerPath = markerFolder->searchChild(QStringLiteral("m.bin"))->path();

    KUserConnection* computer = computerOf(_bob);
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(computer));
    peer.stopReading();
    if (!closing.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^link closed: .*") + closing));
    for (qint32 id = 1; id <= count; ++id) {
        KCnxMsgOut* request = computer->newOut();
        if (requests == FOLDER_LISTINGS)
            *request << TRAFFICMSG_REQUESTDIRECTORY << id << folderPath << QString();
        else
            *request << SHARINGMSG_RENAMEOBJECT << filePath << QString() << QStringLiteral("no/such/name").repeated(40);
        peer.send(request);
    }
    if (!closing.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(!computer->isConnected(), 60000);
        QCOMPARE(computer->queuedBytes(), qint64(0));
        return;
    }
    // Requests are handled in order: once the last one made its upload, all have been read.
    KCnxMsgOut* marker = computer->newOut();
    *marker << TRAFFICMSG_REQUESTOBJECT << qint32(0) << qint32(999) << markerPath << QString();
    peer.send(marker);
    QTRY_VERIFY_WITH_TIMEOUT(!App->network->networkTraffic()->items().isEmpty(), 60000);
    QVERIFY(computer->isConnected());
    QVERIFY2(computer->queuedBytes() <= KCnxVpn::backlogBytes + 64 * 1024, qPrintable(QString::number(computer->queuedBytes())));

    // Reading again, it gets every listing whole, each followed by its confirmation.
    peer.readAgain();
    QList<quint16> types;
    QList<qint32> confirmed;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
        QList<std::shared_ptr<KCnxMsgIn>> sent;
        if (peer.takeSent(sent)) {
            for (const std::shared_ptr<KCnxMsgIn>& message : sent) {
                const quint16 type = typeOf(*message);
                if (type == TRAFFICMSG_REQUESTDIRECTORYOK) {
                    KCnxMsgIn copy(*message);
                    quint16 skipped = 0;
                    qint32 id = 0;
                    copy >> skipped >> id;
                    confirmed << id;
                }
                if (type == SHARINGMSG_OBJECTLIST || type == TRAFFICMSG_REQUESTDIRECTORYOK)
                    types << type;
            }
        }
        return confirmed.size() >= count;
    }()), 120000);
    QList<qint32> expected;
    for (qint32 id = 1; id <= count; ++id)
        expected << id;
    QCOMPARE(confirmed, expected);
    const qsizetype perListing = types.indexOf(TRAFFICMSG_REQUESTDIRECTORYOK) + 1;
    QVERIFY(perListing > 50);
    QCOMPARE(types.size(), perListing * count);
    for (qsizetype at = 0; at < types.size(); ++at)
        QCOMPARE(types.at(at), at % perListing == perListing - 1 ? quint16(TRAFFICMSG_REQUESTDIRECTORYOK)
                                                                 : quint16(SHARINGMSG_OBJECTLIST));
}

// What is sent to a computer that reads nothing has not left this client, however much the link
// took of it: it leaves as the computer reads again.
void tst_UnreadLink::unreadBytesHaveNotLeft()
{
    KUserConnection* computer = computerOf(_bob);
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(computer));
    QTRY_COMPARE(computer->takenBytes(), computer->sentBytes());
    peer.stopReading();
    const qint64 before = computer->sentBytes();
    constexpr int COUNT = 64;
    for (int i = 0; i < COUNT; ++i) {
        KCnxMsgOut* message = computer->newOut();
        *message << NETWORKMSG_STATUSCHANGED << QByteArray(30000, 'x');
        computer->sendMsg(message, false);
    }
    const qint64 sent = computer->sentBytes() - before;
    QVERIFY(sent >= COUNT * 30000);
    // The link writes what the systems on the way take, which is little: nothing is read.
    QTRY_VERIFY(computer->queuedBytes() < sent);
    QVERIFY2(computer->takenBytes() - before < sent / 2, qPrintable(QString::number(computer->takenBytes() - before)));

    peer.readAgain();
    qsizetype arrived = 0;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
        QList<std::shared_ptr<KCnxMsgIn>> sent;
        arrived += peer.takeSent(sent) ? sent.size() : 0;
        return arrived >= COUNT;
    }()), 60000);
    QTRY_COMPARE(computer->takenBytes(), computer->sentBytes());
}

QUILLMESH_TEST_MAIN(tst_UnreadLink)
#include "tst_UnreadLink.moc"
