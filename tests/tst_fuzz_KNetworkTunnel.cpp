#include <QRandomGenerator>
#include <QTest>

#include "FakeRelay.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTunnel.h"
#include "KUserAddress.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "RefreshWatcher.h"
#include "RelayWire.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "TestSupport.h"

using namespace standin::relay;

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
constexpr int WAIT_MS = 30000;
constexpr int FRAMES = 600;

// Every type the relay link knows, and some it does not; the abort is left out, since it ends
// the session on purpose.
const QList<quint16> TYPES = {IDENTIFICATION, ACCEPTED, CONNECTED, LISTTOSENDEMPTY, ERROR, NEEDGETLISTCOMPUTERS,
    STILLALIVE, IDENTIFICATIONOK, 0xF009, 0xF00A, CONTACTS, STATECHANGED, 0xF00D, CONNECTTO, MESSAGETO, MESSAGEFROM,
    DATATO, DATAFROM, 0xF105, 0xF106, 0x0201, 0x0104};
} // namespace

// Random and truncated relay messages written to the session's relay connection: none may
// crash it or make it read outside the received bytes (AddressSanitizer watches), and the link
// stays usable afterwards.
class tst_fuzz_KNetworkTunnel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup() { QVERIFY(testsupport::backgroundCommandsDone(WAIT_MS)); }
    void randomAndTruncatedMessages_data();
    void randomAndTruncatedMessages();

private:
    testsupport::StandInService _service;
};

void tst_fuzz_KNetworkTunnel::initTestCase()
{
    QVERIFY(_service.addUser(QStringLiteral("alice"), PASSWORD));
    QVERIFY(_service.addUser(QStringLiteral("bob"), PASSWORD));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("accepted")));
    QVERIFY(_service.start());
    _service.useForClient();
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD, WAIT_MS));
}

void tst_fuzz_KNetworkTunnel::randomAndTruncatedMessages_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("knownSender");
    QTest::newRow("random senders") << 11u << false;
    QTest::newRow("the contact as sender") << 29u << true;
}

void tst_fuzz_KNetworkTunnel::randomAndTruncatedMessages()
{
    QFETCH(quint32, seed);
    QFETCH(bool, knownSender);
    testsupport::FakeRelay relay;
    KNetworkTunnel* tunnel = App->network->tunnel();
    tunnel->stop();
    QTRY_COMPARE_WITH_TIMEOUT(tunnel->state(), QAbstractSocket::UnconnectedState, WAIT_MS);
    tunnel->ReadTunnelsFromXml(testsupport::xmlElement(QStringLiteral("<tunnels>%1</tunnels>").arg(relay.tunnelXml(1))));
    KUserMe::me()->address()->_relayId = 1;
    tunnel->SetConnectionInfos(KUserMe::me());
    tunnel->OnTimeoutRetry();
    QTRY_VERIFY_WITH_TIMEOUT(App->network->isTunnelConnected(), WAIT_MS);

    const qint32 bob = qint32(App->network->users()->userFromName(QStringLiteral("bob"))->id());
    QRandomGenerator random = testsupport::fuzzRandom(seed);
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    for (int i = 0, rounds = testsupport::fuzzRounds(FRAMES); i < rounds; ++i) {
        Writer message(TYPES.at(random.bounded(TYPES.size())));
        // A sender id that routes to a known contact now and then, so that deeper readers run.
        message.i32(knownSender && random.bounded(2) ? bob : qint32(random.generate()));
        QByteArray payload = message.payload() + testsupport::randomBytes(random, random.bounded(80));
        // Truncated anywhere, down to a lone type word or less.
        if (random.bounded(3) == 0)
            payload.truncate(random.bounded(payload.size() + 1));
        if (!payload.isEmpty())
            relay.send(payload);
        if (i % 50 == 0)
            QTest::qWait(1);
    }
    testsupport::RefreshWatcher refreshes;
    relay.send(Writer(NEEDGETLISTCOMPUTERS).i32(qint32(seed)));
    // Handled in order: once this last request is made, every frame before it has been read.
    const bool handled = refreshes.waitFor(QStringLiteral("USER"), qint32(seed), WAIT_MS);
    qInstallMessageHandler(previous);
    QVERIFY(handled);
    QVERIFY(App->network->isOpened());
    QVERIFY(relay.connected());
}

QUILLMESH_TEST_MAIN(tst_fuzz_KNetworkTunnel)
#include "tst_fuzz_KNetworkTunnel.moc"
