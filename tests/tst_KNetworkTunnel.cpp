#include <QDomElement>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <numeric>

#include "FakeRelay.h"
#include "KConnectionShare.h"
#include "KListingBudget.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTunnel.h"
#include "KNetworkUpdate.h"
#include "KServerCommand.h"
#include "KUserAccepted.h"
#include "KUserAcceptedList.h"
#include "KUserAddress.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "RefreshWatcher.h"
#include "RelayPeer.h"
#include "RelayServer.h"
#include "RelayWire.h"
#include "SessionSupport.h"
#include "ShareSupport.h"
#include "StandInService.h"
#include "Store.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "config.h"
#include "net/KBlowFish.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "net/TunnelAddress.h"
#include "net/connectionId.h"

using namespace standin::relay;

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
const QString BOB_COMPUTER = QStringLiteral("01HZX0000000000000000000B0");
const QString BOB_OTHER_COMPUTER = QStringLiteral("01HZX0000000000000000000B1");
constexpr int WAIT_MS = 15000;
const QByteArray BOB_KEY = QByteArray::fromHex("1122334455667788");

using Entries = QList<QPair<qint32, QString>>;

KNetworkTunnel* tunnel()
{
    return App->network->tunnel();
}

// Messages from the relay are handled in order: once a refresh request sent behind others has
// been made, those before it have been handled.
void sendMarkerAndWait(testsupport::FakeRelay& relay, testsupport::RefreshWatcher& refreshes)
{
    static qint32 marker = 900;
    ++marker;
    relay.send(Writer(NEEDGETLISTCOMPUTERS).i32(marker));
    QVERIFY(refreshes.waitFor(QStringLiteral("USER"), marker, WAIT_MS));
}

// The peer messages the relay was given for one computer.
int messagesFor(const testsupport::FakeRelay& relay, const QString& computer)
{
    int count = 0;
    for (const QByteArray& payload : relay.received(MESSAGETO)) {
        Reader reader(payload);
        reader.u16();
        reader.u32();
        count += reader.id() == testsupport::connectionIdBytes(computer) ? 1 : 0;
    }
    return count;
}

// A link's backlog and queue bound made small, so that a few messages fill them; as they were
// again when the guard goes.
auto smallLinkQueues()
{
    const qint64 backlog = KCnxVpn::backlogBytes;
    const qint64 limit = KCnxVpn::queueLimitBytes;
    KCnxVpn::backlogBytes = 64 * 1024;
    KCnxVpn::queueLimitBytes = 256 * 1024;
    return qScopeGuard([backlog, limit] {
        KCnxVpn::backlogBytes = backlog;
        KCnxVpn::queueLimitBytes = limit;
    });
}
} // namespace

// The session's relay connection against the stand-in relay, and against a relay under the
// test's control where the bytes matter.
class tst_KNetworkTunnel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void identifiesWithItsSession();
    void presenceReachesTheContactsComputers();
    void identificationMessage();
    void contactListAndChanges();
    void stateReports_data();
    void stateReports();
    void refreshRequestsFromTheRelay_data();
    void refreshRequestsFromTheRelay();
    void trafficControl_data();
    void trafficControl();
    void unknownMessagesAreRefused();
    void keepAlive();
    void unansweredIdentificationMovesOn();
    void lossMovesToTheNextServer_data();
    void lossMovesToTheNextServer();
    void relayedLinkCarriesWrappedMessages();
    void fullReadBufferEndingInALength_data();
    void fullReadBufferEndingInALength();
    void unaskedPagesDropTheRelayedLink();
    void pacingPerComputer();
    void relayedBytesLeaveWithTheRelaysReport();
    void computerThatDoesNotDrainIsBounded();
    void twinComputerIdOfAnotherContact();
    void routedMessagesAreChecked_data();
    void routedMessagesAreChecked();
    void linkAskedForThroughTheRelay();
    void refusedIdentificationSignsOut();
    void abortFromTheRelaySignsOut();
    // Last: the client still answers bob's news on the links it drops, which would reach the
    // relay of a test after it.
    void relayedKeysFollowEachComputer();
    void relayedMessagesFitOneFrame();

private:
    void prepareRelays(const QString& tunnelsXml, int assignedId);
    void useRelays(const QString& tunnelsXml, int assignedId);
    void useStandInRelay();
    KUserAccepted* bob() const;
    KUserConnection* bobComputer(const QString& id) const;
    // Bob's computer as the relay announces it, with the key others encipher for it.
    QByteArray announcement(quint16 type, const QString& computer, const QByteArray& key = BOB_KEY,
                            qint64 userId = 0) const;
    KUserConnection* acceptRelayedLink(testsupport::FakeRelay& relay, const QString& computer,
                                       const QByteArray& key = BOB_KEY, KUserAccepted* user = nullptr);

    testsupport::StandInService _service;
    qint64 _bobId = 0;
    QString _bobSid;
};

void tst_KNetworkTunnel::initTestCase()
{
    // The folder list a computer is asked for once linked would be counted among what the tests
    // read off the relay, whenever they ran slower than the request's delay.
    KConnectionShare::requestDelayMs = KConnectionShare::retryDelayMs = 3600000;
    QVERIFY(_service.addUser(QStringLiteral("alice"), PASSWORD));
    QVERIFY(_service.addUser(QStringLiteral("bob"), PASSWORD));
    QVERIFY(_service.addUser(QStringLiteral("carol"), PASSWORD));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("accepted")));
    {
        // Bob's computers and a session of his, as his own sign-in would have left them.
        standin::Store store;
        QVERIFY(store.open(_service.storeFile()));
        _bobId = store.accountByName(QStringLiteral("bob"))->id;
        for (const QString& computer : {BOB_COMPUTER, BOB_OTHER_COMPUTER}) {
            standin::Device device;
            device.connectionId = computer;
            device.version = QStringLiteral("3.08.022");
            QVERIFY(store.saveDevice(_bobId, device));
        }
        _bobSid = store.createSession(_bobId, BOB_COMPUTER).value_or(QString());
        QVERIFY(!_bobSid.isEmpty());
    }
    QVERIFY(_service.start());
    QVERIFY(_service.relayPort() != 0);
    _service.useForClient();
}

// Every test starts signed in, identified at the stand-in relay.
void tst_KNetworkTunnel::init()
{
    if (!App->network->isOpened())
        QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    if (tunnel()->currentTunnel()->port != _service.relayPort() || !App->network->isTunnelConnected())
        useStandInRelay();
    QTRY_VERIFY_WITH_TIMEOUT(App->network->isTunnelConnected(), WAIT_MS);
}

void tst_KNetworkTunnel::cleanup()
{
    QVERIFY(testsupport::backgroundCommandsDone(WAIT_MS));
}

KUserAccepted* tst_KNetworkTunnel::bob() const
{
    return App->network->userAcceptedById(quint32(_bobId));
}

KUserConnection* tst_KNetworkTunnel::bobComputer(const QString& id) const
{
    return bob()->connections()->connectionById(proto::unmarshallULID(id));
}

QByteArray tst_KNetworkTunnel::announcement(quint16 type, const QString& computer, const QByteArray& key,
                                            qint64 userId) const
{
    const QByteArray address = Writer(0).u32(1).u32(0x0200007F).u32(0).u32(0).u32(0).u16(0).bytes(key).payload().mid(2);
    return Writer(type)
        .i32(qint32(userId ? userId : _bobId))
        .id(testsupport::connectionIdBytes(computer))
        .i32(1)
        .i32(0x030816)
        .i32(0)
        .raw(address)
        .text(QStringLiteral("beta"))
        .text(QStringLiteral("linux"))
        .payload();
}

KUserConnection* tst_KNetworkTunnel::acceptRelayedLink(testsupport::FakeRelay& relay, const QString& computer,
                                                       const QByteArray& key, KUserAccepted* user)
{
    user = user ? user : bob();
    relay.send(announcement(ACCEPTED, computer, key, user->id()));
    KUserConnection* linked = user->connections()->connectionById(proto::unmarshallULID(computer));
    if (!QTest::qWaitFor([linked] { return linked->tunnel()->state() == net::ConnectionState::connected; }, WAIT_MS))
        return nullptr;
    return linked;
}

// Drops the link and takes the given servers, the one assigned to this computer first.
void tst_KNetworkTunnel::prepareRelays(const QString& tunnelsXml, int assignedId)
{
    tunnel()->stop();
    QTRY_COMPARE_WITH_TIMEOUT(tunnel()->state(), QAbstractSocket::UnconnectedState, WAIT_MS);
    tunnel()->ReadTunnelsFromXml(testsupport::xmlElement(QStringLiteral("<tunnels>%1</tunnels>").arg(tunnelsXml)));
    KUserMe::me()->address()->_relayId = assignedId;
    tunnel()->SetConnectionInfos(KUserMe::me());
}

void tst_KNetworkTunnel::useRelays(const QString& tunnelsXml, int assignedId)
{
    prepareRelays(tunnelsXml, assignedId);
    tunnel()->OnTimeoutRetry();
}

void tst_KNetworkTunnel::useStandInRelay()
{
    useRelays(QStringLiteral(R"(<tunnel id="1" version="1" ip="%1" port="%2"/>)")
                  .arg(_service.relayAddress().toString())
                  .arg(_service.relayPort()),
        1);
}

void tst_KNetworkTunnel::identifiesWithItsSession()
{
    // The sign-in answer names the stand-in relay and assigns it to this computer.
    const QList<TunnelAddress*> servers = tunnel()->tunnels();
    QCOMPARE(servers.size(), 1);
    QCOMPARE(servers.first()->ip, _service.relayAddress().toString());
    QCOMPARE(KUserMe::me()->address()->_relayId, int(standin::RelayServer::RELAY_ID));
    QCOMPARE(KUserMe::me()->address()->_relayIp, _service.relayAddress());
    // Identified: the server's own version replaces the listed one, the keep-alive runs and the
    // link is dropped only after a long silence.
    QCOMPARE(tunnel()->currentTunnel()->version, standin::RelayServer::RELAY_VERSION);
    QVERIFY(tunnel()->keepAliveTimer().isActive());
    QCOMPARE(tunnel()->keepAliveTimer().interval(), KNetworkTunnel::KEEP_ALIVE_MS);
    QCOMPARE(tunnel()->connectionTimeout().interval(), KNetworkTunnel::INACTIVITY_TIMEOUT_MS);
    QVERIFY(!tunnel()->retryTimer().isActive());
    QVERIFY(tunnel()->retryTimer().interval() >= KNetworkTunnel::RETRY_MIN_MS);
    QVERIFY(tunnel()->retryTimer().interval() <= KNetworkTunnel::RETRY_MAX_MS);
    // Small frames awaited by the other side leave at once: no coalescing on the relay link.
    QCOMPARE(tunnel()->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
}

void tst_KNetworkTunnel::presenceReachesTheContactsComputers()
{
    KUserConnection* computer = bob()->connections()->connectionById(proto::unmarshallULID(BOB_COMPUTER));
    KUserConnection* other = bob()->connections()->connectionById(proto::unmarshallULID(BOB_OTHER_COMPUTER));
    QVERIFY(computer && other);
    QCOMPARE(int(computer->presenceState()), int(::PresenceState::offline));

    testsupport::RelayPeer bobComputer;
    QVERIFY(bobComputer.connectTo(_service.relayAddress(), _service.relayPort()));
    bobComputer.identify(_bobId, _bobSid, BOB_COMPUTER);
    QTRY_COMPARE_WITH_TIMEOUT(int(computer->presenceState()), int(::PresenceState::online), WAIT_MS);
    QCOMPARE(int(other->presenceState()), int(::PresenceState::offline));

    bobComputer.close();
    QTRY_COMPARE_WITH_TIMEOUT(int(computer->presenceState()), int(::PresenceState::offline), WAIT_MS);
}

void tst_KNetworkTunnel::identificationMessage()
{
    testsupport::FakeRelay relay;
    useRelays(relay.tunnelXml(1), 1);
    const QByteArray identification = relay.waitFor(IDENTIFICATION);
    QVERIFY(!identification.isEmpty());
    QCOMPARE(relay.payloads.first(), identification);

    KUserMe* me = KUserMe::me();
    Reader reader(identification);
    reader.u16();
    QCOMPARE(reader.i32(), me->id());
    QCOMPARE(reader.bytes(), App->network->sid().toLatin1());
    QCOMPARE(reader.u32(), proto::unmarshallVersion(config::VERSION));
    QCOMPARE(reader.i32(), 0);
    QCOMPARE(reader.id(), testsupport::connectionIdBytes(proto::marshallULID(me->connectionId())));
    const QByteArray address = reader.addressRecord();
    QCOMPARE(qFromLittleEndian<quint32>(address.constData()), quint32(me->address()->_relayId));
    QCOMPARE(address.mid(24).toHex(), me->address()->_key.toLatin1());
    QCOMPARE(reader.u32(), config::PRIVATE_BUILD.toUInt());
    QVERIFY(reader.ok() && reader.atEnd());
    QTRY_VERIFY_WITH_TIMEOUT(App->network->isTunnelConnected(), WAIT_MS);
    QCOMPARE(tunnel()->currentTunnel()->version, 7u);
}

void tst_KNetworkTunnel::contactListAndChanges()
{
    testsupport::FakeRelay relay;
    const auto record = [](const QString& tag, int id) {
        return testsupport::xmlElement(QStringLiteral(R"(<%1 id="%2" name="user%2" gender="M" avatar="0"/>)").arg(tag).arg(id));
    };
    useRelays(relay.tunnelXml(1), 1);
    // On identification: every contact in list order, after the operation, without count.
    QByteArray contacts = relay.waitFor(CONTACTS);
    QCOMPARE(contacts, Writer(CONTACTS).u32(CONTACTS_ALL).i32(qint32(_bobId)).payload());

    // Contacts that come and go while the link is up are told one by one.
    for (int id : {12, 7, 40})
        QVERIFY(App->network->updateObjectFromXml(record(QStringLiteral("accepteduser"), id), true));
    for (int id : {12, 7, 40})
        QCOMPARE(relay.waitFor(CONTACTS), Writer(CONTACTS).u32(CONTACTS_ADD).u32(id).payload());
    QVERIFY(App->network->updateObjectFromXml(record(QStringLiteral("usernotfound"), 7), true));
    QCOMPARE(relay.waitFor(CONTACTS), Writer(CONTACTS).u32(CONTACTS_REMOVE).u32(7).payload());

    // A new link sends the whole list again.
    relay.dropClient();
    QTRY_COMPARE_WITH_TIMEOUT(tunnel()->state(), QAbstractSocket::UnconnectedState, WAIT_MS);
    tunnel()->OnTimeoutRetry();
    contacts = relay.waitFor(CONTACTS);
    QCOMPARE(contacts, Writer(CONTACTS).u32(CONTACTS_ALL).i32(qint32(_bobId)).i32(12).i32(40).payload());
    for (int id : {12, 40})
        QVERIFY(App->network->updateObjectFromXml(record(QStringLiteral("usernotfound"), id), true));
}

void tst_KNetworkTunnel::stateReports_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<int>("presence");
    QTest::addColumn<int>("otherPresence");
    QTest::addColumn<bool>("refresh");
    const int online = int(::PresenceState::online);
    const int offline = int(::PresenceState::offline);
    QTest::newRow("offline and online") << Entries {{0, BOB_COMPUTER}, {1, BOB_OTHER_COMPUTER}} << offline << online << false;
    QTest::newRow("online with my other device")
        << Entries {{3, BOB_COMPUTER}} << int(::PresenceState::onlineWithPrimary) << offline << false;
    QTest::newRow("unknown state") << Entries {{9, BOB_COMPUTER}} << offline << offline << false;
    QTest::newRow("unknown computer") << Entries {{1, QStringLiteral("01HZX00000000000000000000Z")}} << offline << offline
                                      << false;
    QTest::newRow("refresh ends the report") << Entries {{2, BOB_COMPUTER}, {1, BOB_OTHER_COMPUTER}} << offline
                                             << offline << true;
}

void tst_KNetworkTunnel::stateReports()
{
    QFETCH(Entries, entries);
    QFETCH(int, presence);
    QFETCH(int, otherPresence);
    QFETCH(bool, refresh);
    testsupport::FakeRelay relay;
    useRelays(relay.tunnelXml(1), 1);
    QTRY_VERIFY_WITH_TIMEOUT(App->network->isTunnelConnected(), WAIT_MS);
    KUserConnection* computer = bob()->connections()->connectionById(proto::unmarshallULID(BOB_COMPUTER));
    KUserConnection* other = bob()->connections()->connectionById(proto::unmarshallULID(BOB_OTHER_COMPUTER));

    testsupport::RefreshWatcher refreshes;
    Writer report(STATECHANGED);
    report.i32(qint32(_bobId));
    for (const auto& [state, id] : entries)
        report.i32(state).id(testsupport::connectionIdBytes(id));
    relay.send(report);
    sendMarkerAndWait(relay, refreshes);
    QCOMPARE(int(computer->presenceState()), presence);
    QCOMPARE(int(other->presenceState()), otherPresence);
    QCOMPARE(refreshes.seen(QStringLiteral("USER"), qint32(_bobId)), refresh);
}

void tst_KNetworkTunnel::refreshRequestsFromTheRelay_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("type");
    QTest::addColumn<qint32>("id");
    QTest::newRow("everything") << Writer(NEEDGETLISTCOMPUTERS).i32(0).payload() << "UNKNOWN" << 0;
    QTest::newRow("one user") << Writer(NEEDGETLISTCOMPUTERS).i32(77).payload() << "USER" << 77;
    QTest::newRow("state 2") << Writer(STATECHANGED).i32(78).i32(2).id(testsupport::connectionIdBytes(BOB_COMPUTER)).payload() << "USER" << 78;
}

void tst_KNetworkTunnel::refreshRequestsFromTheRelay()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, type);
    QFETCH(qint32, id);
    testsupport::FakeRelay relay;
    useRelays(relay.tunnelXml(1), 1);
    QTRY_VERIFY_WITH_TIMEOUT(App->network->isTunnelConnected(), WAIT_MS);
    testsupport::RefreshWatcher refreshes;
    relay.send(message);
    QVERIFY(refreshes.waitFor(type, id, WAIT_MS));
}

void tst_KNetworkTunnel::trafficControl_data()
{
    QTest::addColumn<bool>("contact");
    QTest::addColumn<quint8>("flags");
    QTest::addColumn<QList<int>>("codes");
    QTest::newRow("stall") << true << quint8(0x01) << QList<int> {0x81};
    QTest::newRow("release") << true << quint8(0x00) << QList<int> {0x80};
    QTest::newRow("other bits ignored") << true << quint8(0xFE) << QList<int> {0x80};
    QTest::newRow("unknown user") << false << quint8(0x01) << QList<int> {};
}

void tst_KNetworkTunnel::trafficControl()
{
    QFETCH(bool, contact);
    QFETCH(quint8, flags);
    QFETCH(QList<int>, codes);
    testsupport::FakeRelay relay;
    useRelays(relay.tunnelXml(1), 1);
    QTRY_VERIFY_WITH_TIMEOUT(App->network->isTunnelConnected(), WAIT_MS);
    QList<int> stalled;
    connect(bob(), &KUserAccepted::TrafficStalled, this, [&stalled](uchar code) { stalled.append(code); });
    testsupport::RefreshWatcher refreshes;
    relay.send(Writer(RELAYMSG_CTRLTRAFFIC).i32(contact ? qint32(_bobId) : 4242).raw(QByteArray(1, char(flags))).i32(5));
    sendMarkerAndWait(relay, refreshes);
    QCOMPARE(stalled, codes);
    bob()->disconnect(this);
}

void tst_KNetworkTunnel::unknownMessagesAreRefused()
{
    testsupport::FakeRelay relay;
    useRelays(relay.tunnelXml(1), 1);
    QTRY_VERIFY_WITH_TIMEOUT(App->network->isTunnelConnected(), WAIT_MS);
    testsupport::RefreshWatcher refreshes;
    for (quint16 type : {quint16(0x0201), quint16(IDENTIFICATION), quint16(MESSAGETO), quint16(0xF00A)}) {
        QTest::ignoreMessage(QtWarningMsg,
            qPrintable(QStringLiteral("recieved broken message from tunnel: Unknow message ID %1").arg(type, 0, 16)));
        relay.send(Writer(type).i32(1));
    }
    sendMarkerAndWait(relay, refreshes);
    QVERIFY(App->network->isTunnelConnected());
}

void tst_KNetworkTunnel::keepAlive()
{
    testsupport::FakeRelay relay;
    useRelays(relay.tunnelXml(1), 1);
    QTRY_VERIFY_WITH_TIMEOUT(App->network->isTunnelConnected(), WAIT_MS);
    QCOMPARE(tunnel()->keepAliveTimer().interval(), KNetworkTunnel::KEEP_ALIVE_MS);
    QVERIFY(tunnel()->keepAliveTimer().isActive());
    tunnel()->OnTimeoutStillAlive();
    QCOMPARE(relay.waitFor(STILLALIVE), Writer(STILLALIVE).payload());
    // A peer message with no receiver never goes to the relay.
    auto* stray = new KCnxMsgOut;
    *stray << NETWORKMSG_STILLALIVE;
    QTest::ignoreMessage(QtWarningMsg, "SendMsg to tunnel without receiver NETWORKMSG_STILLALIVE");
    tunnel()->sendMsg(stray, true);
    tunnel()->OnTimeoutStillAlive();
    QCOMPARE(relay.waitFor(STILLALIVE), Writer(STILLALIVE).payload());
    QCOMPARE(relay.received(0x0107).size(), 0);
}

void tst_KNetworkTunnel::unansweredIdentificationMovesOn()
{
    testsupport::FakeRelay silent(false);
    testsupport::FakeRelay next;
    useRelays(silent.tunnelXml(1) + next.tunnelXml(2), 1);
    QVERIFY(!silent.waitFor(IDENTIFICATION).isEmpty());
    QVERIFY(tunnel()->connectionTimeout().isActive());
    QCOMPARE(tunnel()->connectionTimeout().interval(), KNetworkTunnel::IDENTIFY_TIMEOUT_MS);
    QVERIFY(!App->network->isTunnelConnected());

    // The time-out is driven here, not waited for.
    tunnel()->OnConnectionTimeout();
    QTRY_COMPARE_WITH_TIMEOUT(tunnel()->state(), QAbstractSocket::UnconnectedState, WAIT_MS);
    QCOMPARE(tunnel()->currentTunnel()->id, 2u);
    QVERIFY(tunnel()->retryTimer().isActive());
    tunnel()->OnTimeoutRetry();
    QVERIFY(!next.waitFor(IDENTIFICATION).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(App->network->isTunnelConnected(), WAIT_MS);
}

void tst_KNetworkTunnel::lossMovesToTheNextServer_data()
{
    QTest::addColumn<int>("assigned");
    QTest::addColumn<QList<quint32>>("order");
    QTest::newRow("assigned server in the list") << 2 << QList<quint32> {2, 3, 1, 2};
    QTest::newRow("assigned server not in the list") << 9 << QList<quint32> {1, 1, 1};
}

void tst_KNetworkTunnel::lossMovesToTheNextServer()
{
    QFETCH(int, assigned);
    QFETCH(QList<quint32>, order);
    // Servers that refuse connections: a port that nobody listens on.
    const quint16 deadPort = testsupport::freePort();
    QString servers;
    for (int id = 1; id <= 3; ++id)
        servers += QStringLiteral(R"(<tunnel id="%1" ip="127.0.0.1" port="%2"/>)").arg(id).arg(deadPort);
    const int interval = tunnel()->retryTimer().interval();

    prepareRelays(servers, assigned);
    QSignalSpy states(tunnel(), &QAbstractSocket::stateChanged);
    const QVariantList unconnected {QVariant::fromValue(QAbstractSocket::UnconnectedState)};
    // Each failure moves on to the next server; the retry tick is driven here, not waited for.
    for (quint32 expected : order) {
        QCOMPARE(tunnel()->currentTunnel()->id, expected);
        states.clear();
        tunnel()->OnTimeoutRetry();
        QTRY_VERIFY_WITH_TIMEOUT(states.contains(unconnected), WAIT_MS);
        QVERIFY(tunnel()->retryTimer().isActive());
        QCOMPARE(tunnel()->retryTimer().interval(), interval);
    }
}

void tst_KNetworkTunnel::relayedLinkCarriesWrappedMessages()
{
    testsupport::FakeRelay relay;
    useRelays(relay.tunnelXml(1), 1);
    QTRY_VERIFY_WITH_TIMEOUT(App->network->isTunnelConnected(), WAIT_MS);
    KUserConnection* computer = acceptRelayedLink(relay, BOB_COMPUTER);
    QVERIFY(computer);
    QVERIFY(computer->isConnected());
    QCOMPARE(computer->connectionMethod(), 2);
    QCOMPARE(computer->channel(), QStringLiteral("beta"));
    QCOMPARE(computer->address()._key, QString::fromLatin1(BOB_KEY.toHex()));

    // Out: a 5-byte payload, enciphered with bob's key into 8 bytes.
    KCnxMsgOut* message = computer->newOut();
    *message << NETWORKMSG_STATUSCHANGED << quint8(7) << quint8(9) << quint8(1);
    const QByteArray clear = message->toByteArray();
    QCOMPARE(clear.size(), 5);
    computer->sendMsg(message, false);
    Reader wrapped(relay.waitFor(MESSAGETO));
    QCOMPARE(wrapped.u16(), quint16(MESSAGETO));
    QCOMPARE(wrapped.u32(), quint32(_bobId));
    QCOMPARE(wrapped.id(), testsupport::connectionIdBytes(BOB_COMPUTER));
    const QByteArray enciphered = wrapped.bytes();
    QCOMPARE(enciphered.size(), 8);
    KBlowFish bobCipher;
    bobCipher.setKey(QString::fromLatin1(BOB_KEY.toHex()));
    QCOMPARE(bobCipher.decode(enciphered), clear + QByteArray(3, '\0'));
    // Upload data goes as data.
    auto* data = new KCnxMsgOut(quint32(_bobId), proto::unmarshallULID(BOB_COMPUTER), 0x030816, true);
    *data << NETWORKMSG_STATUSCHANGED;
    computer->sendMsg(data, false);
    QVERIFY(!relay.waitFor(DATATO).isEmpty());

    // In: bob's message, enciphered with this computer's key, reaches his contact object.
    KCnxMsgOut inner;
    inner << NETWORKMSG_STATUSTEXTCHANGED << QStringLiteral("relayed hello");
    QByteArray payload = inner.toByteArray();
    KBlowFish myCipher;
    myCipher.setKey(KUserMe::me()->address()->_key);
    myCipher.encode(payload);
    relay.send(Writer(MESSAGEFROM).i32(qint32(_bobId)).id(testsupport::connectionIdBytes(BOB_COMPUTER)).bytes(payload));
    QTRY_COMPARE_WITH_TIMEOUT(bob()->statusText(), QStringLiteral("relayed hello"), WAIT_MS);

    // The relay's error for that computer drops the relayed link at once.
    relay.send(Writer(ERROR).i32(qint32(_bobId)).id(testsupport::connectionIdBytes(BOB_COMPUTER)));
    QTRY_VERIFY_WITH_TIMEOUT(!computer->isConnected(), WAIT_MS);
}

// A round of frame sizes whose sum is one byte short of the relay socket's read buffer: each time a
// slow reader finds that buffer full, it ends with the first byte of a frame's length alone.
void tst_KNetworkTunnel::fullReadBufferEndingInALength_data()
{
    QTest::addColumn<QList<int>>("round");
    QTest::newRow("frames of one odd size") << QList<int>(63, 4161);
    QTest::newRow("largest frames and short ones") << QList<int> {65535, 65535, 65535, 64718} + QList<int>(20, 41);
}

// The relay far ahead of a reader that takes a millisecond a message: every message bob's computer
// sent through it comes, in order.
void tst_KNetworkTunnel::fullReadBufferEndingInALength()
{
    QFETCH(QList<int>, round);
    testsupport::FakeRelay relay;
    useRelays(relay.tunnelXml(1), 1);
    QTRY_VERIFY_WITH_TIMEOUT(App->network->isTunnelConnected(), WAIT_MS);
    KUserConnection* computer = acceptRelayedLink(relay, BOB_COMPUTER);
    QVERIFY(computer);
    QCOMPARE(std::accumulate(round.cbegin(), round.cend(), qint64(0)), tunnel()->readBufferSize() - 1);
    // Unenciphered, a payload may have any length.
    const QString myKey = KUserMe::me()->address()->_key;
    KUserMe::me()->address()->_key = QStringLiteral("NoKey");
    QStringList texts;
    const QMetaObject::Connection reader = connect(bob(), &KUserAccepted::statusTextModified, this,
                                                   [&texts](const QString& text) {
                                                       texts << text;
                                                       QThread::msleep(1);
                                                   });
    const auto restore = qScopeGuard([myKey, reader] {
        KUserMe::me()->address()->_key = myKey;
        disconnect(reader);
    });
    // The frame's length, the relay's header and the payload's byte count.
    constexpr int routedFrameBytes = 26;
    QList<QByteArray> frames;
    QStringList sent;
    for (int n = 0; n < 3 * round.size(); ++n) {
        KCnxMsgOut inner;
        inner << NETWORKMSG_STATUSTEXTCHANGED << QString::number(n);
        const QByteArray payload = inner.toByteArray();
        const QByteArray filler(round[n % round.size()] - routedFrameBytes - payload.size(), 'f');
        frames << Writer(MESSAGEFROM).i32(qint32(_bobId)).id(testsupport::connectionIdBytes(BOB_COMPUTER)).bytes(payload + filler).payload();
        sent << QString::number(n);
    }
    // Room in the system for all of it, twice over.
    tunnel()->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 2 * 3 * tunnel()->readBufferSize());
    relay.sendAtOnce(frames);
    QTRY_COMPARE_WITH_TIMEOUT(texts.size(), sent.size(), 30000);
    QCOMPARE(texts, sent);
    relay.send(Writer(ERROR).i32(qint32(_bobId)).id(testsupport::connectionIdBytes(BOB_COMPUTER)));
    QTRY_VERIFY_WITH_TIMEOUT(!computer->isConnected(), WAIT_MS);
}

// Pages of bob's folder list nobody asked for, past the burst, through the relay: the relay link,
// read for every contact, cannot hold his messages back, so his relayed link is dropped and said
// so, and what he sends until he has paid back is dropped unread. Once he has, his messages are
// read again.
void tst_KNetworkTunnel::unaskedPagesDropTheRelayedLink()
{
    testsupport::FakeRelay relay;
    useRelays(relay.tunnelXml(1), 1);
    QTRY_VERIFY_WITH_TIMEOUT(App->network->isTunnelConnected(), WAIT_MS);
    KUserConnection* computer = acceptRelayedLink(relay, BOB_COMPUTER);
    QVERIFY(computer);
    const auto restore = qScopeGuard([] {
        KListingBudget::burstMs = 500;
        KListingBudget::timeSharePerMille = 10;
    });
    // Paid back never, for now.
    KListingBudget::burstMs = 1;
    KListingBudget::timeSharePerMille = 0;
    KBlowFish myCipher;
    myCipher.setKey(KUserMe::me()->address()->_key);
    const auto fromBob = [&](const KCnxMsgOut& message) {
        QByteArray payload = message.toByteArray();
        myCipher.encode(payload);
        relay.send(Writer(MESSAGEFROM).i32(qint32(_bobId)).id(testsupport::connectionIdBytes(BOB_COMPUTER)).bytes(payload));
    };
    const auto statusText = [](const QString& text) {
        KCnxMsgOut message;
        message << NETWORKMSG_STATUSTEXTCHANGED << text;
        return message;
    };
    const QString bobsComputer = QStringLiteral("\\\\bob\\") + BOB_COMPUTER;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("listing nobody asked for dropped"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("relayed link dropped: the contact sends more unasked than she may bob"));
    for (int page = 0; page < 500; ++page)
        fromBob(testsupport::objectList(bobsComputer, 1, {{9000 + page, SHAREDTYPE_SHAREDFOLDER, QStringLiteral("unasked")}}));
    fromBob(statusText(QStringLiteral("while held")));
    testsupport::RefreshWatcher refreshes;
    sendMarkerAndWait(relay, refreshes);
    QVERIFY(!computer->isConnected());
    QVERIFY(bob()->statusText() != QStringLiteral("while held"));

    KListingBudget::timeSharePerMille = 1000;
    QTRY_COMPARE(bob()->listingBudget().readHoldMs(), 0);
    fromBob(statusText(QStringLiteral("paid back")));
    QTRY_COMPARE_WITH_TIMEOUT(bob()->statusText(), QStringLiteral("paid back"), WAIT_MS);
}

// The relay wraps a peer message, padded for the receiver's key, in a message of its own: the
// largest message that still fits one frame goes, one byte more is refused before it is framed,
// and the link stays up for what follows.
void tst_KNetworkTunnel::relayedMessagesFitOneFrame()
{
    testsupport::FakeRelay relay;
    useRelays(relay.tunnelXml(1), 1);
    QTRY_VERIFY_WITH_TIMEOUT(App->network->isTunnelConnected(), WAIT_MS);
    KUserConnection* computer = acceptRelayedLink(relay, BOB_COMPUTER);
    QVERIFY(computer);
    const auto sized = [computer](int bytes, char fill) {
        KCnxMsgOut* message = computer->newOut();
        *message << NETWORKMSG_STATUSCHANGED << QByteArray(bytes - 4, fill);
        return message;
    };
    KCnxMsgOut* largest = sized(KCnxMsgOut::MAX_RELAYED_PAYLOAD, 'a');
    QCOMPARE(largest->length(), 65504);
    QVERIFY(largest->fitsEveryLink());
    computer->sendMsg(largest, false);
    Reader first(relay.waitFor(MESSAGETO));
    QCOMPARE(first.u16(), quint16(MESSAGETO));
    QCOMPARE(first.u32(), quint32(_bobId));
    QCOMPARE(first.id(), testsupport::connectionIdBytes(BOB_COMPUTER));
    QCOMPARE(first.bytes().size(), 65504);

    KCnxMsgOut* tooLong = sized(KCnxMsgOut::MAX_RELAYED_PAYLOAD + 1, 'b');
    QVERIFY(!tooLong->fitsEveryLink() && !tooLong->isOversize());
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("refused: wrapped for the relay, it does not fit in one frame"));
    computer->sendMsg(tooLong, false);
    KCnxMsgOut* after = computer->newOut();
    *after << NETWORKMSG_STATUSCHANGED << quint8(1) << quint8(2) << quint8(3);
    computer->sendMsg(after, false);
    Reader next(relay.waitFor(MESSAGETO));
    QCOMPARE(next.u16(), quint16(MESSAGETO));
    next.u32();
    next.id();
    QCOMPARE(next.bytes().size(), 8);
    QVERIFY(computer->isConnected());
    QVERIFY(App->network->isTunnelConnected());
}

// Messages to computers of different keys, one after the other, and from this computer's key
// once it changed: each enciphered with the key it is meant for.
void tst_KNetworkTunnel::relayedKeysFollowEachComputer()
{
    testsupport::FakeRelay relay;
    useRelays(relay.tunnelXml(1), 1);
    QTRY_VERIFY_WITH_TIMEOUT(App->network->isTunnelConnected(), WAIT_MS);
    const QByteArray otherKey = QByteArray::fromHex("99aabbccddeeff00");
    KUserConnection* first = acceptRelayedLink(relay, BOB_COMPUTER);
    KUserConnection* second = acceptRelayedLink(relay, BOB_OTHER_COMPUTER, otherKey);
    QVERIFY(first && second);
    const QList<std::pair<KUserConnection*, QByteArray>> sends = {
        {first, BOB_KEY}, {second, otherKey}, {first, BOB_KEY}, {second, otherKey}};
    for (int n = 0; n < sends.size(); ++n) {
        KCnxMsgOut* message = sends[n].first->newOut();
        *message << NETWORKMSG_STATUSCHANGED << quint8(n) << quint8(n) << quint8(n);
        const QByteArray clear = message->toByteArray() + QByteArray(3, '\0');
        sends[n].first->sendMsg(message, false);
        Reader wrapped(relay.waitFor(MESSAGETO));
        QCOMPARE(wrapped.u16(), quint16(MESSAGETO));
        QCOMPARE(wrapped.u32(), quint32(_bobId));
        QCOMPARE(wrapped.id(),
                 testsupport::connectionIdBytes(sends[n].first == first ? BOB_COMPUTER : BOB_OTHER_COMPUTER));
        KBlowFish cipher;
        cipher.setKey(QString::fromLatin1(sends[n].second.toHex()));
        QCOMPARE(cipher.decode(wrapped.bytes()), clear);
    }
    // The relay has delivered them: nothing is left in transit for the tests after this one.
    for (const QString& computer : {BOB_COMPUTER, BOB_OTHER_COMPUTER})
        relay.send(Writer(LISTTOSENDEMPTY).i32(qint32(_bobId)).id(testsupport::connectionIdBytes(computer)));
    QTRY_COMPARE_WITH_TIMEOUT(first->tunnelLink()->transitingMessageCount(), 0u, WAIT_MS);
    QTRY_COMPARE_WITH_TIMEOUT(second->tunnelLink()->transitingMessageCount(), 0u, WAIT_MS);

    const QString myKey = KUserMe::me()->address()->_key;
    for (const QString& key : {myKey, QStringLiteral("0f1e2d3c4b5a6978"), myKey}) {
        KUserMe::me()->address()->_key = key;
        const QString text = QStringLiteral("keyed with ") + key;
        KCnxMsgOut inner;
        inner << NETWORKMSG_STATUSTEXTCHANGED << text;
        QByteArray payload = inner.toByteArray();
        KBlowFish cipher;
        cipher.setKey(key);
        cipher.encode(payload);
        relay.send(Writer(MESSAGEFROM).i32(qint32(_bobId)).id(testsupport::connectionIdBytes(BOB_COMPUTER)).bytes(payload));
        QTRY_COMPARE_WITH_TIMEOUT(bob()->statusText(), text, WAIT_MS);
    }
    // What the client sends back to bob's news is dropped with the link, not left for later tests.
    relay.send(Writer(ERROR).i32(qint32(_bobId)).id(testsupport::connectionIdBytes(BOB_COMPUTER)));
    QTRY_VERIFY_WITH_TIMEOUT(!first->isConnected(), WAIT_MS);
}

void tst_KNetworkTunnel::pacingPerComputer()
{
    testsupport::FakeRelay relay;
    useRelays(relay.tunnelXml(1), 1);
    QTRY_VERIFY_WITH_TIMEOUT(App->network->isTunnelConnected(), WAIT_MS);
    KUserConnection* busy = acceptRelayedLink(relay, BOB_COMPUTER);
    KUserConnection* other = acceptRelayedLink(relay, BOB_OTHER_COMPUTER);
    QVERIFY(busy && other);
    QSignalSpy busyReady(busy, &KUserConnection::readyWrite);
    const auto send = [](KUserConnection* computer, quint8 tag) {
        KCnxMsgOut* message = computer->newOut();
        *message << NETWORKMSG_STATUSCHANGED << tag;
        computer->sendMsg(message, false);
    };
    const auto writtenFor = [&relay](const QString& computer) { return messagesFor(relay, computer); };
    // Ten at once for one computer: eight go, two wait; a message for another computer, queued
    // behind them, goes at once.
    for (quint8 tag = 0; tag < 10; ++tag)
        send(busy, tag);
    send(other, 100);
    QTRY_COMPARE_WITH_TIMEOUT(writtenFor(BOB_OTHER_COMPUTER), 1, WAIT_MS);
    QCOMPARE(writtenFor(BOB_COMPUTER), 8);
    QCOMPARE(busy->tunnelLink()->transitingMessageCount(), 8u);
    QCOMPARE(busyReady.size(), 0);

    // The relay reports bob's list empty: the two held back leave at once, with nothing else
    // sent to wake the writer, and the computer hears it may send more.
    relay.send(Writer(LISTTOSENDEMPTY).i32(qint32(_bobId)).id(testsupport::connectionIdBytes(BOB_COMPUTER)));
    QTRY_COMPARE_WITH_TIMEOUT(writtenFor(BOB_COMPUTER), 10, WAIT_MS);
    QCOMPARE(busy->tunnelLink()->transitingMessageCount(), 2u);
    // Once the last queued message for it has gone, the computer may send more.
    QTRY_COMPARE_WITH_TIMEOUT(busyReady.size(), 2, WAIT_MS);

    // A stalled or released contact's computers start counting afresh, and what was held back
    // for them leaves as well.
    for (quint8 tag = 10; tag < 18; ++tag)
        send(busy, tag);
    QTRY_COMPARE_WITH_TIMEOUT(writtenFor(BOB_COMPUTER), 16, WAIT_MS);
    QCOMPARE(busy->tunnelLink()->transitingMessageCount(), 8u);
    bob()->StallTraffic(0x80);
    QCOMPARE(busy->tunnelLink()->transitingMessageCount(), 0u);
    QTRY_COMPARE_WITH_TIMEOUT(writtenFor(BOB_COMPUTER), 18, WAIT_MS);
}

// What is sent to a relayed computer has left this client once the relay reports its list for
// that computer empty, not before: neither what waits here nor what was written to the relay.
void tst_KNetworkTunnel::relayedBytesLeaveWithTheRelaysReport()
{
    testsupport::FakeRelay relay;
    useRelays(relay.tunnelXml(1), 1);
    QTRY_VERIFY_WITH_TIMEOUT(App->network->isTunnelConnected(), WAIT_MS);
    KUserConnection* computer = acceptRelayedLink(relay, BOB_COMPUTER);
    QVERIFY(computer);
    const auto listEmpty = [this, &relay] {
        relay.send(Writer(LISTTOSENDEMPTY).i32(qint32(_bobId)).id(testsupport::connectionIdBytes(BOB_COMPUTER)));
    };
    QCOMPARE(computer->takenBytes(), computer->sentBytes());
    const qint64 before = computer->sentBytes();
    qint64 length = 0;
    for (int i = 0; i < 10; ++i) {
        KCnxMsgOut* message = computer->newOut();
        *message << NETWORKMSG_STATUSCHANGED << QByteArray(1000, 'x');
        length = message->length();
        computer->sendMsg(message, false);
    }
    QCOMPARE(computer->sentBytes(), before + 10 * length);
    QTRY_COMPARE_WITH_TIMEOUT(messagesFor(relay, BOB_COMPUTER), 8, WAIT_MS);
    QCOMPARE(computer->takenBytes(), before);
    // Eight have left; the two held back go to the relay and wait for its next report.
    listEmpty();
    QTRY_COMPARE_WITH_TIMEOUT(messagesFor(relay, BOB_COMPUTER), 10, WAIT_MS);
    QCOMPARE(computer->takenBytes(), before + 8 * length);
    listEmpty();
    QTRY_COMPARE_WITH_TIMEOUT(computer->takenBytes(), before + 10 * length, WAIT_MS);
}

// The relay never reports one computer's list empty: what waits for that computer is held to the
// bounds of a direct link. Past the backlog it has no room for large answers; past the limit what
// waits for it goes and so does its relayed link, while the relay link and the other computer
// carry on.
void tst_KNetworkTunnel::computerThatDoesNotDrainIsBounded()
{
    testsupport::FakeRelay relay;
    useRelays(relay.tunnelXml(1), 1);
    QTRY_VERIFY_WITH_TIMEOUT(App->network->isTunnelConnected(), WAIT_MS);
    KUserConnection* stuck = acceptRelayedLink(relay, BOB_COMPUTER);
    KUserConnection* other = acceptRelayedLink(relay, BOB_OTHER_COMPUTER);
    QVERIFY(stuck && other);
    const auto restore = smallLinkQueues();
    const auto send = [](KUserConnection* computer) {
        KCnxMsgOut* message = computer->newOut();
        *message << NETWORKMSG_STATUSCHANGED << QByteArray(30000, 'x');
        computer->sendMsg(message, false);
    };
    for (int i = 0; i < 3; ++i)
        send(stuck);
    QVERIFY(!stuck->hasRoom());
    QVERIFY(other->hasRoom());
    for (int i = 0; i < 20; ++i)
        send(stuck);
    QTRY_VERIFY_WITH_TIMEOUT(stuck->tunnel()->state() != net::ConnectionState::connected, WAIT_MS);
    QCOMPARE(tunnel()->queuedBytesFor(quint32(_bobId), proto::unmarshallULID(BOB_COMPUTER)), qint64(0));
    QVERIFY(App->network->isTunnelConnected());
    send(other);
    QTRY_COMPARE_WITH_TIMEOUT(messagesFor(relay, BOB_OTHER_COMPUTER), 1, WAIT_MS);
}

// Carol signs in with bob's computer id as her own, which every contact of his may learn, and
// reads nothing of what is relayed to her. What waits for her twin is hers alone: bob's computer
// keeps its room, hears it may send more once its own messages are gone, and keeps what waits for
// it when too much piles up for hers and her relayed link goes.
void tst_KNetworkTunnel::twinComputerIdOfAnotherContact()
{
    testsupport::FakeRelay relay;
    useRelays(relay.tunnelXml(1), 1);
    QTRY_VERIFY_WITH_TIMEOUT(App->network->isTunnelConnected(), WAIT_MS);
    const qint64 carolId = _service.accountId(QStringLiteral("carol"));
    auto* carol = qobject_cast<KUserAccepted*>(App->network->users()->createUserFromXml(
        testsupport::xmlElement(QStringLiteral("<accepteduser id='%1' name='carol'><connection connectionId='%2'"
                                               " version='3.08.022' platform='linux'/></accepteduser>")
                                    .arg(carolId)
                                    .arg(BOB_COMPUTER)),
        true));
    QVERIFY(carol);
    const auto forget = qScopeGuard([carol] { App->network->users()->deleteUser(carol); });
    KUserConnection* bobs = acceptRelayedLink(relay, BOB_COMPUTER);
    KUserConnection* twin = acceptRelayedLink(relay, BOB_COMPUTER, BOB_KEY, carol);
    QVERIFY(bobs && twin && bobs != twin);
    const auto restore = smallLinkQueues();
    const auto send = [](KUserConnection* computer, int size) {
        KCnxMsgOut* message = computer->newOut();
        *message << NETWORKMSG_STATUSCHANGED << QByteArray(size, 'x');
        computer->sendMsg(message, false);
    };
    const auto writtenFor = [&relay](qint64 userId) {
        int count = 0;
        for (const QByteArray& payload : relay.received(MESSAGETO)) {
            Reader reader(payload);
            reader.u16();
            count += reader.u32() == quint32(userId) ? 1 : 0;
        }
        return count;
    };
    // Carol's twin at its transit limit, with four held back.
    for (int i = 0; i < 12; ++i)
        send(twin, 1);
    QTRY_COMPARE_WITH_TIMEOUT(writtenFor(carolId), 8, WAIT_MS);
    QSignalSpy bobReady(bobs, &KUserConnection::readyWrite);
    send(bobs, 1);
    QTRY_COMPARE_WITH_TIMEOUT(writtenFor(_bobId), 1, WAIT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(!bobReady.isEmpty(), WAIT_MS);

    for (int i = 0; i < 3; ++i)
        send(twin, 30000);
    QVERIFY(!twin->hasRoom());
    QVERIFY(bobs->hasRoom());
    QCOMPARE(tunnel()->queuedBytesFor(quint32(_bobId), bobs->connectionId()), qint64(0));

    // Bob's computer at its limit too, two of his held back, while too much piles up for carol's.
    for (int i = 0; i < 9; ++i)
        send(bobs, 1);
    QTRY_COMPARE_WITH_TIMEOUT(writtenFor(_bobId), 8, WAIT_MS);
    for (int i = 0; i < 20; ++i)
        send(twin, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(twin->tunnel()->state() != net::ConnectionState::connected, WAIT_MS);
    QVERIFY(bobs->isConnected());
    QCOMPARE(tunnel()->queuedBytesFor(quint32(carolId), twin->connectionId()), qint64(0));
    relay.send(Writer(LISTTOSENDEMPTY).i32(qint32(_bobId)).id(testsupport::connectionIdBytes(BOB_COMPUTER)));
    QTRY_COMPARE_WITH_TIMEOUT(writtenFor(_bobId), 10, WAIT_MS);
    relay.send(Writer(ERROR).i32(qint32(_bobId)).id(testsupport::connectionIdBytes(BOB_COMPUTER)));
    QTRY_VERIFY_WITH_TIMEOUT(!bobs->isConnected(), WAIT_MS);
}

void tst_KNetworkTunnel::routedMessagesAreChecked_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("warning");
    const QByteArray bobId = Writer(0).i32(qint32(_bobId)).payload().mid(2);
    QTest::newRow("user id 0") << Writer(MESSAGEFROM).i32(0).id(testsupport::connectionIdBytes(BOB_COMPUTER)).bytes("12345678").payload()
                               << "recieved broken message from tunnel: user id is 0 RELAYMSG_MESSAGEFROM 0 "
                                      + BOB_COMPUTER;
    QTest::newRow("computer of another contact")
        << Writer(LISTTOSENDEMPTY).i32(4242).id(testsupport::connectionIdBytes(BOB_COMPUTER)).payload()
        << "recieved broken message from tunnel: connection not found RELAYMSG_LISTTOSENDEMPTY 4242 " + BOB_COMPUTER;
    QTest::newRow("announcement of a stranger") << Writer(ACCEPTED).i32(4242).payload() << QString();
}

void tst_KNetworkTunnel::routedMessagesAreChecked()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, warning);
    testsupport::FakeRelay relay;
    useRelays(relay.tunnelXml(1), 1);
    QTRY_VERIFY_WITH_TIMEOUT(App->network->isTunnelConnected(), WAIT_MS);
    const qsizetype computers = bob()->connections()->size();
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    testsupport::RefreshWatcher refreshes;
    relay.send(message);
    sendMarkerAndWait(relay, refreshes);
    QCOMPARE(bob()->connections()->size(), computers);
    QVERIFY(!bobComputer(BOB_COMPUTER)->isConnected());
}

void tst_KNetworkTunnel::linkAskedForThroughTheRelay()
{
    testsupport::FakeRelay relay;
    useRelays(relay.tunnelXml(1), 1);
    QTRY_VERIFY_WITH_TIMEOUT(App->network->isTunnelConnected(), WAIT_MS);
    KUserConnection* computer = bobComputer(BOB_COMPUTER);
    computer->tunnel()->connect(QString(), 0, QString(), quint32(_bobId), computer->connectionId(), computer->version());
    QCOMPARE(relay.waitFor(CONNECTTO),
        Writer(CONNECTTO).u32(quint32(_bobId)).id(testsupport::connectionIdBytes(BOB_COMPUTER)).payload());
    QCOMPARE(computer->tunnel()->state(), net::ConnectionState::connecting);
    // The relay reached it: negotiating, then connected on the next pass, with no peer handshake.
    relay.send(announcement(CONNECTED, BOB_COMPUTER));
    QTRY_COMPARE_WITH_TIMEOUT(computer->tunnel()->state(), net::ConnectionState::connected, WAIT_MS);
    QCOMPARE(relay.received(MESSAGETO).size(), 0);
    // A relay that comes back resets every relayed link.
    relay.dropClient();
    QTRY_COMPARE_WITH_TIMEOUT(computer->tunnel()->state(), net::ConnectionState::unconnected, WAIT_MS);
    QCOMPARE(computer->tunnel()->tryCount(), 0u);
}

void tst_KNetworkTunnel::refusedIdentificationSignsOut()
{
    // A refresh still asked of the service would meet the lost session first and sign out on its
    // own, with its own error.
    KNetworkUpdate* update = App->network->networkUpdate();
    QTRY_VERIFY_WITH_TIMEOUT(update->queue().isEmpty() && !update->command(), WAIT_MS);
    {
        standin::Store store;
        QVERIFY(store.open(_service.storeFile()));
        QVERIFY(store.deleteSession(App->network->sid()));
    }
    tunnel()->OnConnectionTimeout();
    QTRY_COMPARE_WITH_TIMEOUT(tunnel()->state(), QAbstractSocket::UnconnectedState, WAIT_MS);
    QSignalSpy closed(App->network, &KNetwork::closed);
    tunnel()->OnTimeoutRetry();
    QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, WAIT_MS);
    QCOMPARE(App->network->error(), SERVERERROR_OK);
    QCOMPARE(App->network->tunnel(), nullptr);
}

void tst_KNetworkTunnel::abortFromTheRelaySignsOut()
{
    testsupport::FakeRelay relay;
    useRelays(relay.tunnelXml(1), 1);
    QTRY_VERIFY_WITH_TIMEOUT(App->network->isTunnelConnected(), WAIT_MS);
    QSignalSpy closed(App->network, &KNetwork::closed);
    // The closing state may pass between two polls: record each state as it is entered.
    QList<int> states;
    QObject context;
    connect(App->network, &KNetwork::stateChanged, &context, [&states] { states << KNetwork::state(); });
    relay.send(Writer(ABORTRELAY));
    QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, WAIT_MS);
    QCOMPARE(states, (QList<int>{int(NETWORK_CLOSING), int(NETWORK_CLOSED)}));
    QCOMPARE(App->network->error(), SERVERERROR_OK);
}

QUILLMESH_TEST_MAIN(tst_KNetworkTunnel)
#include "tst_KNetworkTunnel.moc"
