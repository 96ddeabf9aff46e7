#include <QPointer>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QtEndian>
#include <memory>

#include "KConnectionShare.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkServer.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "SessionSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "config.h"
#include "net/KBlowFish.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KCnxVpn.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"

using net::ConnectionState;
using testsupport::vanish;
using testsupport::xmlElement;

Q_DECLARE_METATYPE(KCnxVpn::PeerActivity)

namespace {
const QString MY_KEY = QStringLiteral("00112233445566778899aabbccddeeff");
const QString BOB_KEY = QStringLiteral("ffeeddccbbaa99887766554433221100");
const QString CID_ME = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5A1");
const QString CID_BOB = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5B2");
const QString CID_NEW = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5C3");
const QString CID_BELOW_ME = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5A0");
constexpr qint32 ME = 3;
constexpr qint32 BOB = 12;
const quint32 VERSION = proto::unmarshallVersion(QStringLiteral("3.08.022"));

ulid::ULID cid(const QString& text)
{
    return proto::unmarshallULID(text);
}

// What bob's computer says of itself, addressed to the given receiver ids.
KCnxMsgOut* bobIdentification(bool answer, qint32 sender, const QString& senderCid, qint32 receiver,
                              const QString& receiverCid, const QString& deviceName = QStringLiteral("bobpc"),
                              const QString& publicIp = QStringLiteral("127.0.0.1"))
{
    auto* msg = new KCnxMsgOut;
    if (answer)
        *msg << NETWORKMSG_IDENTIFICATIONOK;
    else
        *msg << NETWORKMSG_IDENTIFICATION << sender;
    KUserAddress address(VERSION);
    address.set(0, QString(), publicIp, QString(), 4000, BOB_KEY, QString());
    *msg << NETWORK_NEWPROTOCOL << VERSION << cid(senderCid) << deviceName << QStringLiteral("beta")
         << QStringLiteral("linux") << qint32(USERGENDER_FEMALE) << qint32(0) << qint32(USERSTATUS_BUSY)
         << QStringLiteral("hi") << address << receiver << cid(receiverCid);
    return msg;
}

// A loopback peer that keeps every message its one accepted socket receives.
class Peer : public QTcpServer {
public:
    explicit Peer(const QString& key)
        : _key(key)
    {
        listen(QHostAddress::LocalHost);
    }
    QPointer<KCnxVpn> socket;
    std::vector<std::unique_ptr<KCnxMsgIn>> received;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        socket = new KCnxVpn(this);
        socket->setSocketDescriptor(descriptor);
        socket->SetupConnection(_key);
        connect(socket, &KCnxVpn::MsgReadyRead, this, [this] {
            while (KCnxMsgIn* msg = socket->nextPendingMsg())
                received.emplace_back(msg);
        });
    }

private:
    QString _key;
};

// The fields of an identification or its answer that tell who speaks and to whom.
struct Heard {
    quint16 type = 0;
    qint32 sender = 0;
    qint32 protocol = 0;
    quint32 version = 0;
    ulid::ULID senderCid = 0;
    QString deviceName, channel, platform;
    qint32 receiver = 0;
    ulid::ULID receiverCid = 0;
};

Heard hear(KCnxMsgIn& msg)
{
    Heard h;
    msg >> h.type;
    if (h.type == NETWORKMSG_IDENTIFICATION)
        msg >> h.sender;
    msg >> h.protocol >> h.version >> h.senderCid >> h.deviceName >> h.channel >> h.platform;
    qint32 ignored = 0;
    QString text;
    KUserAddress address(0);
    msg >> ignored >> ignored >> ignored >> text >> address >> h.receiver >> h.receiverCid;
    return h;
}

// The frame a link keyed with that key puts on the wire for the message: its length, counting
// itself, then the enciphered payload.
QByteArray onTheWire(const QString& key, const KCnxMsgOut& message)
{
    QByteArray payload = message.toByteArray();
    KBlowFish cipher;
    cipher.setKey(key);
    cipher.encode(payload);
    char length[2];
    qToLittleEndian(quint16(payload.size() + 2), length);
    return QByteArray(length, 2) + payload;
}

quint16 typeOf(const KCnxMsgIn& msg)
{
    KCnxMsgIn copy(msg);
    quint16 type = 0;
    copy >> type;
    return type;
}

// Bob's computer of that id as the relay announces it, at those addresses.
bool announceBobComputer(const QString& computerId, const QString& publicIp, const QString& privateIp)
{
    KUserAddress address(VERSION);
    address.set(1, QStringLiteral("127.0.0.2"), publicIp, privateIp, 4000, BOB_KEY, QString());
    KCnxMsgOut announcement;
    announcement << BOB << cid(computerId) << qint32(1) << qint32(VERSION) << qint32(0) << address
                 << QStringLiteral("beta") << QStringLiteral("linux");
    KCnxMsgIn in(announcement.toByteArray());
    return KUserConnection::createFromTunnelIdentification(&in) != nullptr;
}

// What the accepting side makes of that computer's identification, addressed to mine, on a
// socket from `peer`.
KUserConnection* identifiedFrom(qint32 sender, const QString& senderCid, const QString& peer,
                                KUserConnection::Introduction* said = nullptr)
{
    const std::unique_ptr<KCnxMsgOut> sent(bobIdentification(false, sender, senderCid, ME, CID_ME));
    KCnxMsgIn msg(sent->toByteArray());
    qint16 type = 0;
    msg >> type;
    return KUserConnection::createFromDirectIdentification(&msg, QHostAddress(peer), said);
}

// A computer's dial of the listener, from that address: its first message, then whatever comes
// back, whose types are kept in `heard` (the socket releases itself once closed).
QPointer<KCnxVpn> dialListener(KCnxMsgOut* first, QList<quint16>& heard,
                               const QHostAddress& from = QHostAddress::LocalHost)
{
    const QPointer<KCnxVpn> dial = new KCnxVpn(MY_KEY);
    QObject::connect(dial, &KCnxVpn::MsgReadyRead, dial, [dial = dial.data(), &heard] {
        while (const std::unique_ptr<KCnxMsgIn> msg{dial->nextPendingMsg()})
            heard << typeOf(*msg);
    });
    dial->bind(from);
    dial->connectToHost(QHostAddress::LocalHost, App->network->networkServer()->serverPort());
    if (!dial->waitForConnected(5000)) {
        delete first;
        return dial;
    }
    dial->sendMsg(first, true);
    return dial;
}
} // namespace

// Contact computers: the link choice, the identification handshake on both sides over real
// loopback sockets through the listening server, and the routing of what links receive.
class tst_KUserConnection : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void computeState_data();
    void computeState();
    void names_data();
    void names();
    void acceptedIdentificationConnectsAndAnswers_data();
    void acceptedIdentificationConnectsAndAnswers();
    void answerGoesFirst();
    void directIdentificationOnlyOfKnownComputers_data();
    void directIdentificationOnlyOfKnownComputers();
    void privateAddressOnlyOfComputerOnMyNetwork_data();
    void privateAddressOnlyOfComputerOnMyNetwork();
    void refusedConnections_data();
    void refusedConnections();
    void callerHandshake_data();
    void callerHandshake();
    void crossedDialsKeepOneLink_data();
    void crossedDialsKeepOneLink();
    void dialGivingWaySendsNoIdentification();
    void claimOfDirectlyLinkedComputer_data();
    void claimOfDirectlyLinkedComputer();
    void linkCheckVerdict_data();
    void linkCheckVerdict();
    void addressOfAnIdentificationIsOnlyShown();
    void strictPeerReadsNothingBeforeTheAnswer();
    void directConnectLimits();
    void tunnelConnectWaitsForTheRelay();
    void presenceOnlineWithPrimaryDropsLinks();
    void routing_data();
    void routing();

private:
    KUserConnection* bobComputer() const { return _bob->connections()->connections().at(0); }
    // Bob's computer of the service's records, as the relay then announced it: seen by the relay
    // at the loopback address, which its dials come from (and no public address, so that the
    // session does not dial it).
    KUserConnection* announcedBobComputer() const
    {
        KUserAddress address(VERSION);
        address.set(1, QStringLiteral("127.0.0.2"), QString(), QString(), 0, QString(), QStringLiteral("127.0.0.1"));
        bobComputer()->setAddress(address, QStringLiteral("beta"), QStringLiteral("linux"));
        return bobComputer();
    }
    // Bob's computer of that id, known to listen on that loopback port.
    KUserConnection* dialableComputer(const QString& connectionId, quint16 port) const
    {
        KUserConnection* computer = KUserConnection::createFromXML(
            xmlElement(QStringLiteral("<connection connectionId='%1' version='3.08.022' platform='linux'/>")
                           .arg(connectionId)),
            _bob);
        KUserAddress address(VERSION);
        address.set(0, QString(), QStringLiteral("127.0.0.1"), QString(), port, BOB_KEY, QString());
        computer->setAddress(address, QStringLiteral("beta"), QStringLiteral("linux"));
        return computer;
    }
    KUserAccepted* _bob = nullptr;
};

void tst_KUserConnection::init()
{
    App->network->createSessionModel();
    QVERIFY(testsupport::createMe(CID_ME, MY_KEY));
    _bob = qobject_cast<KUserAccepted*>(App->network->users()->createUserFromXml(
        xmlElement(QStringLiteral("<accepteduser id='12' name='bob'><connection connectionId='%1' version='3.08.022'"
                                  " platform='linux' deviceName='old'/></accepteduser>")
                       .arg(CID_BOB)),
        true));
    QVERIFY(_bob);
    App->network->setState(NETWORK_OPENED);
}

void tst_KUserConnection::cleanup()
{
    App->network->setState(NETWORK_CLOSED);
    App->network->deleteSessionModel();
}

void tst_KUserConnection::computeState_data()
{
    QTest::addColumn<int>("direct");
    QTest::addColumn<int>("relay");
    QTest::addColumn<int>("combined");
    QTest::newRow("direct connecting, relay connected") << 1 << 3 << 3;
    QTest::newRow("direct connected, relay negotiating") << 3 << 2 << 3;
    QTest::newRow("connecting ranks above negotiating") << 2 << 1 << 1;
    QTest::newRow("disconnecting") << 0 << 4 << 4;
    QTest::newRow("unconnected and unreachable") << 0 << 5 << 0;
    QTest::newRow("both unconnected") << 0 << 0 << 0;
}

void tst_KUserConnection::computeState()
{
    QFETCH(int, direct);
    QFETCH(int, relay);
    QFETCH(int, combined);
    QCOMPARE(bobComputer()->computeState(ConnectionState(direct), ConnectionState(relay)), ConnectionState(combined));
}

void tst_KUserConnection::names_data()
{
    QTest::addColumn<QString>("deviceName");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("device name wins") << "desk" << "android" << "desk";
    QTest::newRow("phone") << "" << "android" << "Phone ";
    QTest::newRow("platform compared exactly") << "" << "Android" << "Computer ";
    QTest::newRow("computer") << "" << "linux" << "Computer ";
}

void tst_KUserConnection::names()
{
    QFETCH(QString, deviceName);
    QFETCH(QString, platform);
    QFETCH(QString, prefix);
    const ulid::ULID id = cid(CID_NEW);
    const QString name = KUserConnection::connectionName(id, deviceName, platform);
    QCOMPARE(name, deviceName.isEmpty() ? prefix + proto::shortId(id) : prefix);
}

// The callee side: the listener sorts the socket, the identification updates the contact and
// its computer, the link is accepted and the answer names this computer and the caller. The
// identification may come in pieces, as the network delivers it: cut after the first byte of its
// length, and within its payload.
void tst_KUserConnection::acceptedIdentificationConnectsAndAnswers_data()
{
    QTest::addColumn<QList<int>>("cuts");
    QTest::newRow("whole") << QList<int>{};
    QTest::newRow("in three pieces") << QList<int>{1, 9};
}

void tst_KUserConnection::acceptedIdentificationConnectsAndAnswers()
{
    QFETCH(QList<int>, cuts);
    // Only the answer is looked for: not the folder list the computer is asked for once linked.
    KConnectionShare::requestDelayMs = KConnectionShare::retryDelayMs = 3600000;
    KUserConnection* computer = announcedBobComputer();
    QSignalSpy connected(_bob, &KUserAccepted::connected);
    const std::unique_ptr<KCnxMsgOut> identification(bobIdentification(false, BOB, CID_BOB, ME, CID_ME));
    const QByteArray frame = onTheWire(MY_KEY, *identification);
    auto* peer = new KCnxVpn(MY_KEY);
    peer->connectToHost(QHostAddress::LocalHost, App->network->networkServer()->serverPort());
    QVERIFY(QTest::qWaitFor([peer] { return peer->state() == QAbstractSocket::ConnectedState; }));
    qsizetype from = 0;
    for (const int cut : cuts) {
        peer->write(frame.mid(from, cut - from));
        from = cut;
        QTest::qWait(100);
        QCOMPARE(peer->state(), QAbstractSocket::ConnectedState);
        QVERIFY(connected.isEmpty());
    }
    peer->write(frame.mid(from));
    QTRY_COMPARE(connected.size(), 1);
    QCOMPARE(_bob->connections()->size(), 1);
    QCOMPARE(computer->direct()->state(), ConnectionState::connected);
    QVERIFY(computer->isIncoming());
    QCOMPARE(computer->connectionMethod(), 1);
    QCOMPARE(computer->presenceState(), PresenceState::online);
    QCOMPARE(computer->deviceName(), QStringLiteral("bobpc"));
    // Shown as the computer told it, but it is reached only as the relay says.
    QCOMPARE(computer->toldAddress()._key, BOB_KEY);
    QCOMPARE(computer->address()._key, QString());
    QCOMPARE(_bob->status(), USERSTATUS_BUSY);
    QCOMPARE(_bob->gender(), USERGENDER_FEMALE);

    QTRY_COMPARE(peer->pendingMsgCount(), 1);
    std::unique_ptr<KCnxMsgIn> answer(peer->nextPendingMsg());
    const Heard heard = hear(*answer);
    QCOMPARE(heard.type, quint16(NETWORKMSG_IDENTIFICATIONOK));
    QCOMPARE(heard.protocol, NETWORK_NEWPROTOCOL);
    QCOMPARE(heard.version, proto::unmarshallVersion(config::VERSION));
    QCOMPARE(heard.senderCid, cid(CID_ME));
    QCOMPARE(heard.receiver, BOB);
    QCOMPARE(heard.receiverCid, cid(CID_BOB));
    delete peer;
}

// Whoever starts sending as the computer comes up (a download waiting for it, a picture being
// fetched) sends after the answer: the caller reads nothing before it.
void tst_KUserConnection::answerGoesFirst()
{
    KConnectionShare::requestDelayMs = KConnectionShare::retryDelayMs = 3600000;
    KUserConnection* computer = announcedBobComputer();
    connect(computer, &KUserConnection::connected, this,
            [computer] { computer->sendMessage(NETWORKMSG_STATUSCHANGED, qint32(USERSTATUS_AWAY)); });
    QList<quint16> heard;
    const QPointer<KCnxVpn> dial = dialListener(bobIdentification(false, BOB, CID_BOB, ME, CID_ME), heard);
    const auto release = qScopeGuard([&dial] { delete dial.data(); });
    QTRY_COMPARE(heard.size(), 2);
    QCOMPARE(heard, (QList<quint16>{NETWORKMSG_IDENTIFICATIONOK, NETWORKMSG_STATUSCHANGED}));
}

// A direct link proves no identity: only a computer already known from the service's records
// or announced by the relay is taken, from where the relay says it is (from nowhere while it has
// said nothing), and nothing is changed or created for any other.
void tst_KUserConnection::directIdentificationOnlyOfKnownComputers_data()
{
    QTest::addColumn<qint32>("sender");
    QTest::addColumn<QString>("senderCid");
    QTest::addColumn<QString>("announcedAt"); // public address of a relay announcement first; "" for none
    QTest::addColumn<QString>("peer");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("computer of the service's records, not announced") << BOB << CID_BOB << "" << "127.0.0.1" << false;
    QTest::newRow("announced computer, from its address") << BOB << CID_NEW << "127.0.0.1" << "127.0.0.1" << true;
    QTest::newRow("announced computer, address mapped to IPv6") << BOB << CID_NEW << "127.0.0.1" << "::ffff:127.0.0.1"
                                                                 << true;
    QTest::newRow("announced computer, from elsewhere") << BOB << CID_NEW << "10.1.2.3" << "127.0.0.1" << false;
    QTest::newRow("computer nobody told of") << BOB << CID_NEW << "" << "127.0.0.1" << false;
    QTest::newRow("new computer of the signed-in user") << ME << CID_NEW << "" << "127.0.0.1" << false;
    QTest::newRow("this very computer") << ME << CID_ME << "" << "127.0.0.1" << false;
}

void tst_KUserConnection::directIdentificationOnlyOfKnownComputers()
{
    QFETCH(qint32, sender);
    QFETCH(QString, senderCid);
    QFETCH(QString, announcedAt);
    QFETCH(QString, peer);
    QFETCH(bool, accepted);
    if (!announcedAt.isEmpty())
        QVERIFY(announceBobComputer(CID_NEW, announcedAt, QString()));
    const qsizetype bobComputers = _bob->connections()->size();
    const qsizetype myComputers = KUserMe::me()->connections()->size();

    KUserConnection::Introduction said;
    KUserConnection* computer = identifiedFrom(sender, senderCid, peer, &said);
    QCOMPARE(computer != nullptr, accepted);
    QCOMPARE(_bob->connections()->size(), bobComputers);
    QCOMPARE(KUserMe::me()->connections()->size(), myComputers);
    if (accepted) {
        QCOMPARE(computer, _bob->connections()->connectionById(cid(senderCid)));
        QCOMPARE(said.deviceName, QStringLiteral("bobpc"));
        QCOMPARE(said.profile.status, qint32(USERSTATUS_BUSY));
        QCOMPARE(said.address._key, BOB_KEY);
    }
    // What the sender says is taken in only with the link.
    QCOMPARE(bobComputer()->deviceName(), QStringLiteral("old"));
    QCOMPARE(_bob->status(), USERSTATUS_AVAILABLE);
}

// The private address a computer announces is its own word, in numbers that every home and office
// reuses: a dial from it is taken only from a computer behind my public address and on my /24,
// the one whose private address I dial myself.
void tst_KUserConnection::privateAddressOnlyOfComputerOnMyNetwork_data()
{
    QTest::addColumn<QString>("myPublic");
    QTest::addColumn<QString>("myPrivate");
    QTest::addColumn<QString>("herPublic");
    QTest::addColumn<QString>("herPrivate");
    QTest::addColumn<QString>("peer");
    QTest::addColumn<bool>("accepted");
    const QString router = QStringLiteral("198.51.100.7");
    const QString hotel = QStringLiteral("203.0.113.9");
    QTest::newRow("on my network, from her private address")
        << router << "192.168.1.6" << router << "192.168.1.5" << "192.168.1.5" << true;
    QTest::newRow("behind another public address, from her private address")
        << hotel << "192.168.1.6" << router << "192.168.1.5" << "192.168.1.5" << false;
    QTest::newRow("behind my public address on another /24, from her private address")
        << router << "192.168.2.6" << router << "192.168.1.5" << "192.168.1.5" << false;
    QTest::newRow("I have no private address, from hers")
        << router << "" << router << "192.168.1.5" << "192.168.1.5" << false;
    QTest::newRow("no public address of hers, from her private address")
        << router << "192.168.1.6" << "" << "192.168.1.5" << "192.168.1.5" << false;
    QTest::newRow("behind another public address, from it")
        << hotel << "192.168.1.6" << router << "192.168.1.5" << router << true;
    QTest::newRow("on my network, from elsewhere on it")
        << router << "192.168.1.6" << router << "192.168.1.5" << "192.168.1.9" << false;
}

void tst_KUserConnection::privateAddressOnlyOfComputerOnMyNetwork()
{
    QFETCH(QString, myPublic);
    QFETCH(QString, myPrivate);
    QFETCH(QString, herPublic);
    QFETCH(QString, herPrivate);
    QFETCH(QString, peer);
    QFETCH(bool, accepted);
    KUserAddress* mine = KUserMe::me()->address();
    mine->_publicIp = QHostAddress(myPublic);
    mine->_privateIp = QHostAddress(myPrivate);
    QVERIFY(announceBobComputer(CID_NEW, herPublic, herPrivate));
    QCOMPARE(identifiedFrom(BOB, CID_NEW, peer) != nullptr, accepted);
}

// Every refusal aborts the caller's socket and changes nothing of the contact.
void tst_KUserConnection::refusedConnections_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("reason");
    auto framed = [](KCnxMsgOut* msg) {
        QByteArray payload = msg->toByteArray();
        delete msg;
        return payload;
    };
    const QString refused = QStringLiteral("Abort connection: wrong data (cannot create connection).");
    QTest::newRow("unknown user") << framed(bobIdentification(false, 77, CID_BOB, ME, CID_ME)) << true << refused;
    QTest::newRow("not my user id") << framed(bobIdentification(false, BOB, CID_BOB, 4, CID_ME)) << true << refused;
    QTest::newRow("not my connection id") << framed(bobIdentification(false, BOB, CID_BOB, ME, CID_NEW)) << true
                                          << refused;
    QTest::newRow("unknown computer of a contact") << framed(bobIdentification(false, BOB, CID_NEW, ME, CID_ME))
                                                   << true << refused;
    QTest::newRow("computer the relay told no address of")
        << framed(bobIdentification(false, BOB, CID_BOB, ME, CID_ME)) << true << refused;
    QTest::newRow("new computer of the signed-in user") << framed(bobIdentification(false, ME, CID_NEW, ME, CID_ME))
                                                        << true << refused;
    QTest::newRow("first message no identification")
        << framed(&(*new KCnxMsgOut << NETWORKMSG_STATUSCHANGED << qint32(1))) << true
        << "Abort connection: wrong data (msgID does not match).";
    QTest::newRow("signed out") << framed(bobIdentification(false, BOB, CID_BOB, ME, CID_ME)) << false << "";
    QTest::newRow("first word 0x2000") << QByteArray() << true << "Abort connection: Unknown data (> 0x2000)";
}

void tst_KUserConnection::refusedConnections()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, opened);
    QFETCH(QString, reason);
    if (!opened)
        App->network->setState(NETWORK_CLOSED);
    if (!reason.isEmpty())
        QTest::ignoreMessage(QtInfoMsg, qPrintable(reason));
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, App->network->networkServer()->serverPort());
    QVERIFY(peer.waitForConnected(5000));
    if (frame.isEmpty()) {
        peer.write(QByteArray("\x00\x20", 2) + QByteArray(64, 'x'));
    } else {
        // The listener keys accepted sockets with this computer's key.
        KBlowFish cipher;
        cipher.setKey(MY_KEY);
        cipher.encode(frame);
        const quint16 length = quint16(frame.size() + 2);
        peer.write(QByteArray(reinterpret_cast<const char*>(&length), 2) + frame);
    }
    QTRY_COMPARE(peer.state(), QAbstractSocket::UnconnectedState);
    if (!opened)
        return;
    QCOMPARE(_bob->connections()->size(), 1);
    QCOMPARE(KUserMe::me()->connections()->size(), 0);
    QCOMPARE(bobComputer()->state(), ConnectionState::unconnected);
    QCOMPARE(bobComputer()->deviceName(), QStringLiteral("old"));
    QCOMPARE(_bob->status(), USERSTATUS_AVAILABLE);
    // Every socket the listener refused is released.
    QTRY_VERIFY(App->network->networkServer()->listener().findChildren<KCnxVpn*>().isEmpty());
}

// The caller side: the first message on the new link is the identification; a good answer
// makes the link connected, an answer from another computer aborts it.
void tst_KUserConnection::callerHandshake_data()
{
    QTest::addColumn<QString>("answerCid");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right computer") << CID_BOB << true;
    QTest::newRow("other computer") << CID_NEW << false;
}

void tst_KUserConnection::callerHandshake()
{
    QFETCH(QString, answerCid);
    QFETCH(bool, accepted);
    Peer peer(BOB_KEY);
    KUserConnection* computer = bobComputer();
    KUserAddress address(VERSION);
    address.set(0, QString(), QStringLiteral("127.0.0.1"), QString(), peer.serverPort(), BOB_KEY, QString());
    computer->setAddress(address, QStringLiteral("beta"), QStringLiteral("linux"));
    QSignalSpy states(computer, &KUserConnection::stateChanged);
    QVERIFY(computer->tryConnect());
    QCOMPARE(computer->state(), ConnectionState::connecting);
    QVERIFY(computer->connectionTryCount());
    QTRY_COMPARE(peer.received.size(), size_t(1));
    const Heard heard = hear(*peer.received.front());
    QCOMPARE(heard.type, quint16(NETWORKMSG_IDENTIFICATION));
    QCOMPARE(heard.sender, ME);
    QCOMPARE(heard.senderCid, cid(CID_ME));
    QCOMPARE(heard.channel, config::RELEASE_CHANNEL);
    QCOMPARE(heard.platform, config::PLATEFORM);
    QCOMPARE(heard.receiver, BOB);
    QCOMPARE(heard.receiverCid, cid(CID_BOB));

    peer.socket->sendMsg(bobIdentification(true, BOB, answerCid, ME, CID_ME), true);
    const ConnectionState expected = accepted ? ConnectionState::connected : ConnectionState::unconnected;
    QTRY_COMPARE(computer->direct()->state(), expected);
    // What the answer says of the computer is kept only when it comes from that computer, and its
    // address only shown: the computer is still dialled where the relay said.
    QCOMPARE(computer->deviceName(), accepted ? QStringLiteral("bobpc") : QStringLiteral("old"));
    QCOMPARE(computer->toldAddress()._port, accepted ? quint16(4000) : peer.serverPort());
    QCOMPARE(computer->address()._port, peer.serverPort());
    QCOMPARE(_bob->status(), accepted ? USERSTATUS_BUSY : USERSTATUS_AVAILABLE);
    QCOMPARE(computer->direct()->tryCount(), quint32(accepted ? 0 : 1));
    QCOMPARE(states.last().at(0).value<ConnectionState>(), expected);
}

// Two computers that dial each other at once: each gets the other's identification while its own
// dial awaits the answer. Both keep the dial of the computer with the lower connection id, so
// that one link stays up. The contact's side is played here as every client plays it when it
// takes a dial: it answers it and drops its own. A peer that does only what the protocol makes it
// do takes the contact's dial whatever the ids.
void tst_KUserConnection::crossedDialsKeepOneLink_data()
{
    QTest::addColumn<QString>("contactCid");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<bool>("ownDialKept");
    QTest::newRow("this computer's id lower: its own dial kept") << CID_BOB << false << true;
    QTest::newRow("this computer's id higher: the contact's dial taken") << CID_BELOW_ME << false << false;
    QTest::newRow("a strict peer takes the contact's dial") << CID_BOB << true << false;
}

void tst_KUserConnection::crossedDialsKeepOneLink()
{
    QFETCH(QString, contactCid);
    QFETCH(bool, strict);
    QFETCH(bool, ownDialKept);
    KUserConnection::strictPeer = strict;
    const auto restore = qScopeGuard([] { KUserConnection::strictPeer = false; });
    // Only the link is looked at: not the folder list the computer is asked for once linked.
    KConnectionShare::requestDelayMs = KConnectionShare::retryDelayMs = 3600000;
    Peer peer(BOB_KEY);
    KUserConnection* computer = dialableComputer(contactCid, peer.serverPort());
    const qsizetype computers = _bob->connections()->size();
    const int attempts = net::DirectConnection::_connectingCount;
    QVERIFY(computer->directConnect());
    // This computer's dial is up and has identified itself: it awaits the answer.
    QTRY_COMPARE(peer.received.size(), size_t(1));
    QCOMPARE(computer->direct()->state(), ConnectionState::negotiating);

    // A closed socket releases itself.
    const QPointer<KCnxVpn> dial = new KCnxVpn(MY_KEY);
    const auto release = qScopeGuard([&dial] { delete dial.data(); });
    dial->connectToHost(QHostAddress::LocalHost, App->network->networkServer()->serverPort());
    QVERIFY(dial->waitForConnected(5000));
    dial->sendMsg(bobIdentification(false, BOB, contactCid, ME, CID_ME), true);
    const auto closed = [](const QPointer<KCnxVpn>& socket) {
        return !socket || socket->state() == QAbstractSocket::UnconnectedState;
    };
    QPointer<KCnxVpn> link;
    if (ownDialKept) {
        // The contact's dial is closed unanswered; the contact takes this computer's.
        QTRY_VERIFY(closed(dial));
        QVERIFY(!dial || dial->pendingMsgCount() == 0);
        QCOMPARE(computer->direct()->state(), ConnectionState::negotiating);
        peer.socket->sendMsg(bobIdentification(true, BOB, contactCid, ME, CID_ME), true);
        link = peer.socket;
    } else {
        // The contact's dial is answered, and this computer's own goes.
        QTRY_COMPARE(dial->pendingMsgCount(), 1);
        const std::unique_ptr<KCnxMsgIn> answer(dial->nextPendingMsg());
        QCOMPARE(hear(*answer).type, quint16(NETWORKMSG_IDENTIFICATIONOK));
        QTRY_VERIFY(closed(peer.socket));
        link = dial;
    }
    QTRY_COMPARE(computer->direct()->state(), ConnectionState::connected);
    QCOMPARE(computer->isIncoming(), !ownDialKept);
    QCOMPARE(_bob->connections()->size(), computers);
    QCOMPARE(net::DirectConnection::_connectingCount, attempts);
    // The socket the listener refused is released; the one it handed over is the link's.
    QTRY_COMPARE(App->network->networkServer()->listener().findChildren<KCnxVpn*>().size(), ownDialKept ? 0 : 1);

    // The one link stays up, and carries a message each way.
    QSignalSpy states(computer->direct(), &net::Connection::stateChanged);
    computer->sendMessage(NETWORKMSG_STATUSCHANGED, qint32(USERSTATUS_AWAY));
    bool statusArrived = false;
    const auto hearStatus = [&] {
        if (ownDialKept)
            return peer.received.size() == 2 && typeOf(*peer.received.back()) == NETWORKMSG_STATUSCHANGED;
        const std::unique_ptr<KCnxMsgIn> msg(link ? link->nextPendingMsg() : nullptr);
        statusArrived = statusArrived || (msg && typeOf(*msg) == NETWORKMSG_STATUSCHANGED);
        return statusArrived;
    };
    QTRY_VERIFY(hearStatus());
    QVERIFY(link);
    auto* status = new KCnxMsgOut;
    *status << NETWORKMSG_STATUSCHANGED << qint32(USERSTATUS_AWAY);
    link->sendMsg(status, true);
    QTRY_COMPARE(_bob->status(), USERSTATUS_AWAY);
    QTest::qWait(1000);
    QVERIFY(states.isEmpty());
    QVERIFY(link && link->state() == QAbstractSocket::ConnectedState);
}

// The dial gives way to the contact's in the very turn it came up, before its identification
// went: the identification is the dial's alone, and the contact's link gets only the answer.
void tst_KUserConnection::dialGivingWaySendsNoIdentification()
{
    KConnectionShare::requestDelayMs = KConnectionShare::retryDelayMs = 3600000;
    // The contact's dial, on this computer's side as the listener hands it over.
    Peer contactSide(MY_KEY);
    const QPointer<KCnxVpn> dial = new KCnxVpn(MY_KEY);
    const auto release = qScopeGuard([&dial] { delete dial.data(); });
    dial->connectToHost(QHostAddress::LocalHost, contactSide.serverPort());
    QTRY_VERIFY(contactSide.socket && dial->state() == QAbstractSocket::ConnectedState);
    // Known only now, so that the session's own attempts to link its computers, which a wait
    // lets in, do not dial it first.
    Peer peer(BOB_KEY);
    KUserConnection* computer = dialableComputer(CID_BELOW_ME, peer.serverPort());
    const QMetaObject::Connection giveWay = connect(computer->direct(), &net::Connection::stateChanged, this,
                                                    [&](ConnectionState state) {
                                                        if (state == ConnectionState::negotiating)
                                                            QVERIFY(computer->directAcceptRelay(contactSide.socket));
                                                    });
    QVERIFY(computer->directConnect());
    QTRY_COMPARE(computer->direct()->state(), ConnectionState::connected);
    disconnect(giveWay);
    QVERIFY(computer->isIncoming());
    computer->sendMessage(NETWORKMSG_STATUSCHANGED, qint32(USERSTATUS_AWAY));
    QList<quint16> types;
    QTRY_VERIFY(([&] {
        while (const std::unique_ptr<KCnxMsgIn> msg{dial ? dial->nextPendingMsg() : nullptr})
            types << typeOf(*msg);
        return types.contains(quint16(NETWORKMSG_STATUSCHANGED));
    }()));
    QCOMPARE(types, (QList<quint16>{NETWORKMSG_IDENTIFICATIONOK, NETWORKMSG_STATUSCHANGED}));
    QVERIFY(peer.received.empty());
}

// A socket that claims a computer whose direct link is up, as anyone behind the computer's address
// could: the link is looked at without asking the claimant or the computer anything, and the
// socket gets the answer first and nothing before it, or nothing at all. A link whose peer is still
// there is kept, whatever the claim says; one whose peer vanished without a word (a restarted
// computer's old link) fails its keep-alive and gives way within the check's time, as does one its
// peer closed. A peer that stopped reading what the computer sends it, its window shut, is there
// as long as its system answers the window's probes, however far apart they come; it is gone once
// it leaves one unanswered.
void tst_KUserConnection::claimOfDirectlyLinkedComputer_data()
{
    QTest::addColumn<QString>("oldPeer");
    QTest::addColumn<int>("checkMs");
    QTest::addColumn<bool>("taken");
    // Only a link that stays silent waits the check out: the others' outcome comes as soon as the
    // system tells, however long the check may last.
    QTest::newRow("old link's peer still there") << "there" << 60000 << false;
    QTest::newRow("old link's peer vanished") << "vanished" << 1000 << true;
    QTest::newRow("old link closed by its peer") << "closed" << 60000 << true;
    // Checked between two probes.
    QTest::newRow("old link's peer stopped reading") << "stalled" << 200 << false;
    QTest::newRow("old link's peer stopped reading, then vanished") << "stalled, vanished" << 1000 << true;
}

void tst_KUserConnection::claimOfDirectlyLinkedComputer()
{
    QFETCH(QString, oldPeer);
    QFETCH(int, checkMs);
    QFETCH(bool, taken);
    KConnectionShare::requestDelayMs = KConnectionShare::retryDelayMs = 3600000;
    const int usualCheckMs = KUserConnection::claimCheckMs;
    KUserConnection::claimCheckMs = checkMs;
    const auto restore = qScopeGuard([usualCheckMs] { KUserConnection::claimCheckMs = usualCheckMs; });
    KUserConnection* computer = announcedBobComputer();
    QList<quint16> oldHeard;
    const QPointer<KCnxVpn> old = dialListener(bobIdentification(false, BOB, CID_BOB, ME, CID_ME), oldHeard);
    const auto releaseOld = qScopeGuard([&old] { delete old.data(); });
    QTRY_COMPARE(oldHeard, QList<quint16>{NETWORKMSG_IDENTIFICATIONOK});
    QCOMPARE(computer->direct()->state(), ConnectionState::connected);
    const QPointer<KCnxVpn> link = computer->direct()->socket();
    if (oldPeer.startsWith(QLatin1String("stalled"))) {
        // The peer reads what its socket holds no more, and the computer sends it more than the
        // two systems hold on the way.
        QObject::disconnect(old.data(), &QTcpSocket::readyRead, old.data(), &KCnxVpn::OnReadBytes);
        for (int sent = 0; sent < 128; ++sent) {
            KCnxMsgOut* block = computer->newOut();
            *block << NETWORKMSG_STILLALIVE << QByteArray(32 * 1024, 'b');
            computer->direct()->sendMessage(block, false);
        }
        const auto activity = [&link] { return link ? link->peerActivity() : std::nullopt; };
        // Probes now come further apart than a second, and a check of 200 ms falls between two.
        // The probe that went 0.4 s after the last answer may be waiting for the next one.
        QTRY_VERIFY_WITH_TIMEOUT(
            activity() && activity()->windowShut && activity()->lastAcknowledgedAgoMs >= 1000, 20000);
        if (oldPeer.endsWith(QLatin1String("vanished"))) {
            QVERIFY(vanish(*old));
            QTRY_VERIFY_WITH_TIMEOUT(activity() && activity()->unansweredProbes > 0, 20000);
        }
    } else if (oldPeer == "vanished") {
        QVERIFY(vanish(*old));
    } else if (oldPeer == "closed") {
        old->abort();
    }

    QList<quint16> heard;
    const QPointer<KCnxVpn> claimant =
        dialListener(bobIdentification(false, BOB, CID_BOB, ME, CID_ME, QStringLiteral("claimpc")), heard);
    const auto releaseClaimant = qScopeGuard([&claimant] { delete claimant.data(); });
    if (taken) {
        QTRY_VERIFY_WITH_TIMEOUT(!heard.isEmpty(), 20000);
        QCOMPARE(heard.constFirst(), quint16(NETWORKMSG_IDENTIFICATIONOK));
        QCOMPARE(computer->direct()->state(), ConnectionState::connected);
        QVERIFY(computer->direct()->socket() != link);
        QCOMPARE(computer->deviceName(), QStringLiteral("claimpc"));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!claimant || claimant->state() == QAbstractSocket::UnconnectedState, 20000);
        QCOMPARE(heard, QList<quint16>{});
        QCOMPARE(computer->direct()->socket(), link.data());
        QCOMPARE(computer->deviceName(), QStringLiteral("bobpc"));
        // The link carries the computer's messages still; it heard nothing but a keep-alive.
        auto* status = new KCnxMsgOut;
        *status << NETWORKMSG_STATUSCHANGED << qint32(USERSTATUS_AWAY);
        old->sendMsg(status, true);
        QTRY_COMPARE(_bob->status(), USERSTATUS_AWAY);
        if (oldPeer == "there")
            QCOMPARE(oldHeard, (QList<quint16>{NETWORKMSG_IDENTIFICATIONOK, NETWORKMSG_STILLALIVE}));
    }
    QCOMPARE(computer->claimCount(), 0);
}

// What the system saw of the link's peer when the keep-alive went, and a look later. The check
// lasts 3 s. The answer to a window probe may come late (a peer's system answers a probe that
// comes soon after the last one only at the next): it is waited for 1.5 s, counted from the
// check's end for a probe that went during the check.
void tst_KUserConnection::linkCheckVerdict_data()
{
    using Verdict = KUserConnection::LinkVerdict;
    QTest::addColumn<KCnxVpn::PeerActivity>("before");
    QTest::addColumn<KCnxVpn::PeerActivity>("now");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<int>("verdict");
    const auto seen = [](quint64 acknowledged, quint64 received, qint64 lastAcknowledgedAgoMs, bool windowShut = false,
                         int unansweredProbes = 0) {
        return KCnxVpn::PeerActivity{acknowledged, received, lastAcknowledgedAgoMs, windowShut, unansweredProbes};
    };
    const KCnxVpn::PeerActivity flowing = seen(1000, 500, 10);
    QTest::newRow("keep-alive acknowledged") << flowing << seen(1020, 500, 0) << qint64(5) << int(Verdict::alive);
    QTest::newRow("peer sent something") << flowing << seen(1000, 540, 30) << qint64(20) << int(Verdict::alive);
    QTest::newRow("nothing yet") << flowing << seen(1000, 500, 1010) << qint64(1000) << int(Verdict::undecided);
    QTest::newRow("silent through the check") << flowing << seen(1000, 500, 3010) << qint64(3000) << int(Verdict::gone);

    const KCnxVpn::PeerActivity shut = seen(1000, 500, 2000, true);
    QTest::newRow("shut window, probe answered")
        << shut << seen(1000, 500, 100, true) << qint64(400) << int(Verdict::alive);
    QTest::newRow("shut window, every probe answered")
        << shut << seen(1000, 500, 5000, true) << qint64(3000) << int(Verdict::alive);
    QTest::newRow("shut window, probe out at the end")
        << shut << seen(1000, 500, 5000, true, 1) << qint64(3000) << int(Verdict::undecided);
    QTest::newRow("shut window, probe unanswered past the end")
        << shut << seen(1000, 500, 6500, true, 1) << qint64(4500) << int(Verdict::gone);
    QTest::newRow("shut window, probe unanswered through the check")
        << seen(1000, 500, 2000, true, 1) << seen(1000, 500, 5000, true, 1) << qint64(3000) << int(Verdict::gone);
    QTest::newRow("shut window, probe answered after the end")
        << seen(1000, 500, 2000, true, 1) << seen(1000, 500, 50, true) << qint64(3050) << int(Verdict::alive);
}

void tst_KUserConnection::linkCheckVerdict()
{
    QFETCH(KCnxVpn::PeerActivity, before);
    QFETCH(KCnxVpn::PeerActivity, now);
    QFETCH(qint64, elapsedMs);
    QFETCH(int, verdict);
    QCOMPARE(KUserConnection::claimCheckMs, 3000);
    QCOMPARE(int(KUserConnection::judgeLink(before, now, elapsedMs)), verdict);
}

// Where a computer is reached comes from the relay: an identification taken for it, from where the
// relay knows it, is shown with the address it claims, but that address is neither dialled nor
// trusted. Once that link is gone, a claim from the claimed address is refused.
void tst_KUserConnection::addressOfAnIdentificationIsOnlyShown()
{
    KConnectionShare::requestDelayMs = KConnectionShare::retryDelayMs = 3600000;
    KUserAddress announced(VERSION);
    announced.set(1, QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.1"), QString(), 4100, BOB_KEY, QString());
    KCnxMsgOut announcement;
    announcement << BOB << cid(CID_NEW) << qint32(1) << qint32(VERSION) << qint32(0) << announced
                 << QStringLiteral("beta") << QStringLiteral("linux");
    KCnxMsgIn in(announcement.toByteArray());
    KUserConnection* computer = KUserConnection::createFromTunnelIdentification(&in);
    QVERIFY(computer);

    const QString elsewhere = QStringLiteral("127.0.0.5");
    const auto claim = [&](const QString& from, QList<quint16>& heard) {
        return dialListener(bobIdentification(false, BOB, CID_NEW, ME, CID_ME, QStringLiteral("bobpc"), elsewhere),
                            heard, QHostAddress(from));
    };
    QList<quint16> heard;
    QPointer<KCnxVpn> first = claim(QStringLiteral("127.0.0.1"), heard);
    const auto releaseFirst = qScopeGuard([&first] { delete first.data(); });
    QTRY_COMPARE(heard, QList<quint16>{NETWORKMSG_IDENTIFICATIONOK});
    QCOMPARE(computer->toldAddress()._publicIp, QHostAddress(elsewhere));
    QCOMPARE(computer->toldAddress()._port, quint16(4000));
    QCOMPARE(computer->address()._publicIp, QHostAddress(QStringLiteral("127.0.0.1")));
    QCOMPARE(computer->address()._port, quint16(4100));
    QString host;
    quint16 port = 0;
    KUserAddress dialled = computer->address();
    QVERIFY(dialled.GetDirectIpIfPossible(host, port));
    QCOMPARE(host, QStringLiteral("127.0.0.1"));
    QCOMPARE(port, quint16(4100));
    first->abort();
    QTRY_COMPARE(computer->direct()->state(), ConnectionState::unconnected);

    QList<quint16> heardElsewhere;
    QTest::ignoreMessage(QtInfoMsg, "Abort connection: wrong data (cannot create connection).");
    const QPointer<KCnxVpn> second = claim(elsewhere, heardElsewhere);
    const auto releaseSecond = qScopeGuard([&second] { delete second.data(); });
    QVERIFY(second);
    QTRY_VERIFY(!second || second->state() == QAbstractSocket::UnconnectedState);
    QCOMPARE(heardElsewhere, QList<quint16>{});
    QVERIFY(computer->direct()->state() != ConnectionState::connected);
}

// A peer that does only what the protocol makes it do reads nothing on its own dial before the
// answer to its identification: what comes earlier is logged unread and has no effect.
void tst_KUserConnection::strictPeerReadsNothingBeforeTheAnswer()
{
    KConnectionShare::requestDelayMs = KConnectionShare::retryDelayMs = 3600000;
    KUserConnection::strictPeer = true;
    const auto restore = qScopeGuard([] { KUserConnection::strictPeer = false; });
    Peer peer(BOB_KEY);
    KUserConnection* computer = dialableComputer(CID_NEW, peer.serverPort());
    QSignalSpy texts(_bob, &KUserAccepted::statusTextModified);
    QVERIFY(computer->directConnect());
    QTRY_COMPARE(peer.received.size(), size_t(1));
    QCOMPARE(computer->direct()->state(), ConnectionState::negotiating);
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^CNX_RCVD_ERR unread before the "
                                                                      "identification's answer: 111 ")));
    const auto statusText = [](const QString& text) {
        auto* message = new KCnxMsgOut;
        *message << NETWORKMSG_STATUSTEXTCHANGED << text;
        return message;
    };
    peer.socket->sendMsg(statusText(QStringLiteral("early")), true);
    peer.socket->sendMsg(bobIdentification(true, BOB, CID_NEW, ME, CID_ME), true);
    peer.socket->sendMsg(statusText(QStringLiteral("late")), true);
    QTRY_COMPARE(texts.size(), 2);
    QCOMPARE(texts.at(0).at(0).toString(), QStringLiteral("hi"));
    QCOMPARE(texts.at(1).at(0).toString(), QStringLiteral("late"));
    QCOMPARE(computer->direct()->state(), ConnectionState::connected);
}

// Until the relay has identified this client there is nothing to link through: the session's
// own attempts and an explicit one leave the relay link untried.
void tst_KUserConnection::tunnelConnectWaitsForTheRelay()
{
    KUserConnection* computer = bobComputer();
    QVERIFY(!App->network->isTunnelConnected());
    QVERIFY(!computer->tunnelConnect());
    QCOMPARE(computer->tunnelLink()->tryCount(), 0u);
    QCOMPARE(computer->tunnelLink()->state(), net::ConnectionState::unconnected);
}

void tst_KUserConnection::directConnectLimits()
{
    KUserConnection* computer = bobComputer();
    QVERIFY(!computer->directConnect()); // no public address known
    KUserAddress address(VERSION);
    address.set(0, QString(), QStringLiteral("127.0.0.1"), QString(), 1, BOB_KEY, QString());
    computer->setAddress(address, QString(), QString());
    const int running = net::DirectConnection::_connectingCount;
    net::DirectConnection::_connectingCount = KUserConnection::MAX_DIRECT_CONNECTING + 1;
    QVERIFY(!computer->directConnect());
    net::DirectConnection::_connectingCount = KUserConnection::MAX_DIRECT_CONNECTING;
    QVERIFY(computer->directConnect());
    net::DirectConnection::_connectingCount -= KUserConnection::MAX_DIRECT_CONNECTING - running;
    // The attempt just made postpones the next one.
    computer->direct()->abort();
    QVERIFY(!computer->directConnect());
}

void tst_KUserConnection::presenceOnlineWithPrimaryDropsLinks()
{
    KUserConnection* computer = bobComputer();
    computer->direct()->accept(new KCnxVpn(nullptr));
    QVERIFY(computer->isConnected());
    QSignalSpy disconnected(computer, &KUserConnection::disconnected);
    computer->setPresenceState(PresenceState::onlineWithPrimary);
    QCOMPARE(computer->presenceState(), PresenceState::onlineWithPrimary);
    QCOMPARE(disconnected.size(), 1);
    QCOMPARE(_bob->connections()->presenceState(), PresenceState::onlineWithPrimary);
}

void tst_KUserConnection::routing_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("keep-alive") << quint16(NETWORKMSG_STILLALIVE) << true << "";
    QTest::newRow("profile to the contact") << quint16(NETWORKMSG_STATUSCHANGED) << true << "";
    QTest::newRow("sharing to the share node") << quint16(0x0301) << true << "";
    QTest::newRow("family 0x0800") << quint16(0x0805) << true << "";
    QTest::newRow("answer while connected is dropped") << quint16(NETWORKMSG_IDENTIFICATIONOK) << true << "";
    QTest::newRow("family 0x0700") << quint16(0x0702) << false << "CNX_RCVD_ERR unknown message mask: 700 / 702";
    QTest::newRow("relay type") << quint16(0xF00B) << false << "CNX_RCVD_ERR unknown message mask: -1000 / -FF5";
}

void tst_KUserConnection::routing()
{
    QFETCH(quint16, type);
    QFETCH(bool, handled);
    QFETCH(QString, logLine);
    KUserConnection* computer = bobComputer();
    computer->direct()->accept(new KCnxVpn(nullptr));
    if (!logLine.isEmpty())
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^" + QRegularExpression::escape(logLine)));
    KCnxMsgIn msg((KCnxMsgOut() << qint32(USERSTATUS_AWAY)).toByteArray());
    QCOMPARE(computer->onMessage(qint16(type), &msg, *computer->direct()), handled);
    QCOMPARE(msg.connection(), computer);
    QCOMPARE(computer->direct()->state(), ConnectionState::connected);
    if (type == NETWORKMSG_STATUSCHANGED)
        QCOMPARE(_bob->status(), USERSTATUS_AWAY);
    // A request to disconnect drops the link at once.
    KCnxMsgIn request{QByteArray()};
    computer->onMessage(NETWORKMSG_DISCONNECTREQUEST, &request, *computer->direct());
    QCOMPARE(computer->direct()->state(), ConnectionState::unconnected);
}

QUILLMESH_TEST_MAIN(tst_KUserConnection)
#include "tst_KUserConnection.moc"
