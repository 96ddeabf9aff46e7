#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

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
} // namespace

// Real processes: bob's test peer shares a file that it serves slowly, and alice's, linked to bob
// directly, downloads it; this process is signed in as mallory, a contact of both, on alice's
// address (loopback). Mallory claims alice's computer on a socket of her own to bob's port, as
// anyone behind alice's address could: alice's link is alive, and bob keeps sending alice's
// download to alice. And a computer linked through the relay gets its direct link at once when it
// dials: mallory's own.
class tst_LinkClaims : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void claimOfLinkedComputerRefused();
    void relayLinkedComputerStillGoesDirect();

private:
    testsupport::StandInService _service;
    QTemporaryDir _root;
    std::unique_ptr<TestPeerProcess> _bob;
    std::unique_ptr<TestPeerProcess> _alice;
    QByteArray _digest;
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
    QByteArray bytes(FILE_SIZE, Qt::Uninitialized);
    QRandomGenerator(45).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    QFile file(docs + QStringLiteral("/slow.bin"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    _digest = testsupport::fileDigest(file.fileName());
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

QUILLMESH_TEST_MAIN(tst_LinkClaims)
#include "tst_LinkClaims.moc"
