#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "TestPeerProcess.h"
#include "TestTrafficItem.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "net/connectionId.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
constexpr int LINK_MS = 90000;
constexpr qint64 QUOTA = 1024 * 1024;
} // namespace

// Real processes: alice's test peer shares a folder for writing up to 1 MiB, holding a file; this
// process, signed in as her contact bob, announces over the real link a push of a size no client
// of a real file would: alice queues it, refuses it as it would start, and stays up (her
// sanitizer build ends at the first undefined operation), with nothing written.
class tst_PushSizesEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { testsupport::signOut(); }
    void hugePushRefusedWithinTheQuota();

private:
    testsupport::StandInService _service;
    QTemporaryDir _root;
};

void tst_PushSizesEndToEnd::initTestCase()
{
    QVERIFY(_root.isValid());
    QVERIFY(_service.startWithAliceAndBob(PASSWORD));
}

void tst_PushSizesEndToEnd::hugePushRefusedWithinTheQuota()
{
    const QString inbox = _root.filePath(QStringLiteral("Inbox"));
    QVERIFY(QDir().mkpath(inbox));
    QFile existing(inbox + QStringLiteral("/a.txt"));
    QVERIFY(existing.open(QIODevice::WriteOnly) && existing.write("existing\n") == 9);
    existing.close();
    testsupport::TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    QVERIFY(alice.start({QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--share-writable"),
                         inbox + QStringLiteral(":%1").arg(QUOTA)},
                        PASSWORD));
    QVERIFY(testsupport::signIn(QStringLiteral("bob"), PASSWORD));
    KUserConnection* computer = testsupport::linkedComputer(_service, QStringLiteral("alice"), LINK_MS);
    QVERIFY2(computer, qPrintable(alice.story()));

    // The answers come to this item, as to a push upload of mine.
    KNetworkTraffic* traffic = App->network->networkTraffic();
    auto* push = new testsupport::TestTrafficItem(TRAFFICTYPE_UPLOAD, computer, traffic);
    traffic->addTrafficItem(push);
    const QString destination =
        QStringLiteral("\\\\alice\\%1\\Inbox").arg(proto::marshallULID(computer->connectionId()));
    KCnxMsgOut* announcement = computer->newOut();
    *announcement << TRAFFICMSG_UPLOADOBJECT << qint32(push->id()) << qint32(1) << QStringLiteral("ovf.bin")
                  << std::numeric_limits<qint64>::max() << QDateTime::currentDateTimeUtc() << destination << QString();
    computer->sendMsg(announcement, true);
    QTRY_VERIFY2_WITH_TIMEOUT(push->routed.size() >= 2, qPrintable(alice.story()), LINK_MS);
    QCOMPARE(push->routed, (QList<quint16>{TRAFFICMSG_OBJECTQUEUED, TRAFFICMSG_ERROR}));
    QCOMPARE(push->state(), int(TRAFFICSTATE_ABORTED));
    QCOMPARE(push->error(), TRAFFICERROR_REMOTE | TRAFFICERROR_QUOTAOVERFLOW);
    QCOMPARE(QDir(inbox).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("a.txt")});
    traffic->deleteTrafficItem(push);
}

QUILLMESH_TEST_MAIN(tst_PushSizesEndToEnd)
#include "tst_PushSizesEndToEnd.moc"
