#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "ContactFlooder.h"
#include "FileTree.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkServer.h"
#include "KUserAccepted.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "TestPeerProcess.h"
#include "net/DirectConnection.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxVpn.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"
#include "net/messageTypes.h"

using testsupport::ContactFlooder;
using testsupport::TestPeerProcess;

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
// Served at 64 KiB/s: the download lasts well beyond the claim's check (3 s), however loaded the
// machine; a computer whose download ended is no longer linked, and is taken at once.
constexpr qint64 FILE_SIZE = 1024 * 1024;
constexpr int LINK_MS = 90000;
// How long alice's program stands still, and how often a socket claims her computer meanwhile.
constexpr int STALL_MS = 20000;
constexpr int CLAIM_EVERY_MS = 250;

bool writeRandomFile(const QString& path, quint32 seed)
{
    QByteArray bytes(FILE_SIZE, Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

// Real processes: bob's test peer shares a file that it serves slowly, and alice's, linked to bob
// directly, downloads it; this process is signed in as mallory, a contact of both, on alice's
// address (loopback). Mallory claims alice's computer on a socket of her own to bob's port, as
// anyone behind alice's address could: alice's link is alive, and bob keeps sending alice's
// download to alice. And a computer linked through the relay gets its direct link at once when it
// dials: mallory's own. Nor does a computer whose program stands still (stopped, or too busy to
// read) lose its link to claims while its system still answers for it.
class tst_LinkClaims : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void claimOfLinkedComputerRefused();
    void relayLinkedComputerStillGoesDirect();
    void claimsOfAStalledComputerRefused();

private:
    testsupport::StandInService _service;
    QTemporaryDir _root;
    std::unique_ptr<TestPeerProcess> _bob;
    std::unique_ptr<TestPeerProcess> _alice;
    QByteArray _digest;
    QByteArray _stalledDigest;
};

void tst_LinkClaims::initTestCase()
{
    QVERIFY(_root.isValid());
    for (const char* name : {"alice", "bob", "mallory"})
        QVERIFY(_service.addUser(QString::fromLatin1(name), PASSWORD));
    QVERIFY(_service.addContact(QStringLiteral("bob"), QStringLiteral("alice"), QStringLiteral("accepted")));
    QVERIFY(_service.addContact(QStringLiteral("bob"), QStringLiteral("mallory"), QStringLiteral("accepted")));
    QVERIFY(_service.addContact(QStringLiteral("mallory"), QStringLiteral("alice"), QStringLiteral("accepted")));
    QVERIFY(_service.start());
    _service.useForClient();

    const QString docs = _root.filePath(QStringLiteral("Docs"));
    QVERIFY(QDir().mkpath(docs));
    QVERIFY(writeRandomFile(docs + QStringLiteral("/slow.bin"), 45));
    _digest = testsupport::fileDigest(docs + QStringLiteral("/slow.bin"));
    QVERIFY(writeRandomFile(docs + QStringLiteral("/stalled.bin"), 46));
    _stalledDigest = testsupport::fileDigest(docs + QStringLiteral("/stalled.bin"));
    _bob = std::make_unique<TestPeerProcess>(_root.filePath(QStringLiteral("bob")));
    QVERIFY(_bob->start(testsupport::sharingArguments(QStringLiteral("bob"), docs)
                            + QStringList{QStringLiteral("--upload-limit"), QStringLiteral("64")},
                        PASSWORD));
    // Signed in before mallory, whose sign-in answer then names alice's computer.
    _alice = std::make_unique<TestPeerProcess>(_root.filePath(QStringLiteral("alice")));
    QVERIFY(_alice->start(testsupport::downloadingArguments(QStringLiteral("alice"), QStringLiteral("bob:Docs/slow.bin"),
                                                            _root.filePath(QStringLiteral("into")))
                              + QStringList{QStringLiteral("--wait-direct")},
                          PASSWORD));
    QVERIFY(testsupport::signIn(QStringLiteral("mallory"), PASSWORD));
}

void tst_LinkClaims::cleanupTestCase()
{
    testsupport::signOut();
    _alice.reset();
    _bob.reset();
}

void tst_LinkClaims::claimOfLinkedComputerRefused()
{
    QString rest;
    QVERIFY2(_alice->waitFor(QStringLiteral("link slow.bin "), &rest), qPrintable(_alice->story()));
    QVERIFY2(rest.endsWith(QStringLiteral("direct")), qPrintable(rest));
    KUserConnection* bob = testsupport::linkedComputer(_service, QStringLiteral("bob"), LINK_MS);
    QVERIFY(bob);
    KUserAccepted* alice = App->network->userAcceptedById(quint32(_service.accountId(QStringLiteral("alice"))));
    QVERIFY(alice && alice->connections()->size() == 1);

    QList<quint16> heard;
    const QPointer<KCnxVpn> claimant = ContactFlooder::claim(bob, alice->connections()->connections().constFirst());
    QVERIFY(claimant);
    const auto release = qScopeGuard([&claimant] { delete claimant.data(); });
    connect(claimant, &KCnxVpn::MsgReadyRead, this, [&heard, socket = claimant.data()] {
        while (KCnxMsgIn* message = socket->nextPendingMsg()) {
            quint16 type = 0;
            *message >> type;
            heard << type;
            delete message;
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(!claimant || claimant->state() == QAbstractSocket::UnconnectedState, 60000);
    QVERIFY2(!heard.contains(NETWORKMSG_IDENTIFICATIONOK), qPrintable(_bob->story()));
    QVERIFY(!heard.contains(TRAFFICMSG_DATABLOCK));

    QVERIFY2(_alice->waitFor(QStringLiteral("complete slow.bin")), qPrintable(_alice->story()));
    QVERIFY2(!_alice->lines().join(u'\n').contains(QStringLiteral("left slow.bin")), qPrintable(_alice->story()));
    QCOMPARE(testsupport::fileDigest(_root.filePath(QStringLiteral("into/slow.bin"))), _digest);
}

// Nobody reaches this computer directly and it dials nobody for a while, so that it is linked to
// bob through the relay only; then it dials bob again. Bob takes the dial at once.
void tst_LinkClaims::relayLinkedComputerStillGoesDirect()
{
    KUserConnection* bob = testsupport::linkedComputer(_service, QStringLiteral("bob"), LINK_MS);
    QVERIFY(bob);
    KNetworkServer* server = App->network->networkServer();
    server->listener().close();
    const auto listenAgain = qScopeGuard([server] { server->Start(); });
    // As many dials running as are ever allowed: none starts.
    constexpr int noDials = 1000;
    net::DirectConnection::_connectingCount += noDials;
    bob->abordConnection();
    const bool relayed = QTest::qWaitFor([bob] { return bob->connectionMethod() == 2; }, LINK_MS);
    net::DirectConnection::_connectingCount -= noDials;
    QVERIFY2(relayed, qPrintable(_bob->story()));
    QTRY_VERIFY_WITH_TIMEOUT(bob->connectionMethod() == 1, LINK_MS);
    QVERIFY(!bob->isIncoming());
}

// Alice's program is stopped while bob sends her a download: it reads nothing, her receive window
// shuts, and only her system is heard from, answering bob's window probes, which come further and
// further apart. Meanwhile mallory claims her computer from her address again and again. Bob keeps
// her link: every claim is refused, and once she goes on, the download ends over that same link,
// byte-exact, neither cut nor resumed.
void tst_LinkClaims::claimsOfAStalledComputerRefused()
{
    // Her first run ended with its download.
    QCOMPARE(_alice->waitForExit(), 0);
    const QString into = _root.filePath(QStringLiteral("into-stalled"));
    QVERIFY(_alice->start(
        testsupport::downloadingArguments(QStringLiteral("alice"), QStringLiteral("bob:Docs/stalled.bin"), into)
            + QStringList{QStringLiteral("--wait-direct")},
        PASSWORD));
    QString rest;
    QVERIFY2(_alice->waitFor(QStringLiteral("link stalled.bin "), &rest), qPrintable(_alice->story()));
    QVERIFY2(rest.endsWith(QStringLiteral("direct")), qPrintable(rest));
    QVERIFY2(_alice->waitFor(QStringLiteral("progress stalled.bin ")), qPrintable(_alice->story()));
    KUserConnection* bob = testsupport::linkedComputer(_service, QStringLiteral("bob"), LINK_MS);
    QVERIFY(bob);
    KUserAccepted* alice = App->network->userAcceptedById(quint32(_service.accountId(QStringLiteral("alice"))));
    QVERIFY(alice && alice->connections()->size() == 1);
    const KUserConnection* claimed = alice->connections()->connections().constFirst();

    QList<quint16> heard;
    std::vector<QPointer<KCnxVpn>> claimants;
    const auto release = qScopeGuard([&claimants] {
        for (const QPointer<KCnxVpn>& claimant : claimants)
            delete claimant.data();
    });
    // Whichever of them dialled, neither dials again while her run lasts. (Once it ends, bob
    // dials her at once, as any link lost: those dials come after his "unlinked" line.)
    const auto dials = [](const QStringList& lines, const QString& contact) {
        return lines.filter(QStringLiteral("dialled %1 ").arg(contact)).size();
    };
    const QString bobUnlinked = QStringLiteral("unlinked alice");
    const qsizetype alicesDials = dials(_alice->lines(), QStringLiteral("bob"));
    const qsizetype bobsDials = dials(_bob->lines(), QStringLiteral("alice"));
    const qsizetype bobsUnlinks = _bob->lines().count(bobUnlinked);
    _alice->pause();
    auto resume = qScopeGuard([this] { _alice->resume(); });
    QElapsedTimer stalled;
    stalled.start();
    while (stalled.elapsed() < STALL_MS) {
        if (const QPointer<KCnxVpn> claimant = ContactFlooder::claim(bob, claimed)) {
            connect(claimant, &KCnxVpn::MsgReadyRead, this, [&heard, socket = claimant.data()] {
                while (const std::unique_ptr<KCnxMsgIn> message{socket->nextPendingMsg()}) {
                    quint16 type = 0;
                    *message >> type;
                    heard << type;
                }
            });
            claimants.push_back(claimant);
        }
        QTest::qWait(CLAIM_EVERY_MS);
    }
    resume.dismiss();
    _alice->resume();
    QVERIFY(claimants.size() > std::size_t(STALL_MS / CLAIM_EVERY_MS / 2));
    QVERIFY2(!heard.contains(NETWORKMSG_IDENTIFICATIONOK), qPrintable(_bob->story()));
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(claimants.cbegin(), claimants.cend(),
                                         [](const QPointer<KCnxVpn>& claimant) {
                                             return !claimant || claimant->state() == QAbstractSocket::UnconnectedState;
                                         }),
                             LINK_MS);
    QVERIFY2(heard.isEmpty(), qPrintable(_bob->story()));

    QVERIFY2(_alice->waitFor(QStringLiteral("complete stalled.bin")), qPrintable(_alice->story()));
    // The source's own last lines follow the download's: counted once her run has ended.
    QVERIFY2(_alice->waitForExit() == 0, qPrintable(_alice->story()));
    const QStringList lines = _alice->lines();
    // Said as the source starts and as it ends.
    const QStringList links = lines.filter(QStringLiteral("link stalled.bin "));
    QVERIFY2(links.size() == 2 && links.filter(QStringLiteral(" direct")).size() == 2, qPrintable(lines.join(u'\n')));
    QVERIFY2(dials(lines, QStringLiteral("bob")) == alicesDials, qPrintable(lines.join(u'\n')));
    QTRY_VERIFY_WITH_TIMEOUT(_bob->lines().count(bobUnlinked) > bobsUnlinks, LINK_MS);
    const QStringList bobs = _bob->lines();
    QVERIFY2(bobs.count(bobUnlinked) == bobsUnlinks + 1, qPrintable(_bob->story()));
    QVERIFY2(dials(bobs.first(bobs.lastIndexOf(bobUnlinked)), QStringLiteral("alice")) == bobsDials,
             qPrintable(_bob->story()));
    QVERIFY2(lines.filter(QStringLiteral("left stalled.bin")).isEmpty(), qPrintable(lines.join(u'\n')));
    QVERIFY2(lines.filter(QStringLiteral("resumed stalled.bin")).isEmpty(), qPrintable(lines.join(u'\n')));
    QCOMPARE(testsupport::fileDigest(into + QStringLiteral("/stalled.bin")), _stalledDigest);
}

QUILLMESH_TEST_MAIN(tst_LinkClaims)
#include "tst_LinkClaims.moc"
