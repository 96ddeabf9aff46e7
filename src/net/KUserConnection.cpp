#include "net/KUserConnection.h"

#include <QDomElement>
#include <algorithm>
#include <utility>

#include "KConnectionShare.h"
#include "KListingBudget.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxVpn.h"
#include "net/KUserConnectionList.h"
#include "utils/assert_log.h"
#include "utils/log.h"

using net::ConnectionState;

namespace {
const QString DEFAULT_CHANNEL = QStringLiteral("release");
const QString DEFAULT_PLATFORM = QStringLiteral("win64");
const QString ANDROID = QStringLiteral("android");

// A signed 16-bit number in upper-case hexadecimal, as the reception log writes types.
QString signedHex(qint16 value)
{
    const QString digits = QString::number(qAbs(int(value)), 16).toUpper();
    return value < 0 ? u'-' + digits : digits;
}

void readProtocol(KCnxMsgIn* msg, quint32& version)
{
    qint32 protocol = 0;
    *msg >> protocol >> version;
    ASSERT_LOG(protocol == NETWORK_NEWPROTOCOL);
}

// Whether a sender of that version names the computer it writes to.
bool readsIds(quint32 version)
{
    return proto::sharesMultiConnections(version) && !proto::isOldAlpha(version);
}

// The receiver's ids as the sender knows them must be this computer's.
bool checkMyIds(KCnxMsgIn* msg)
{
    qint32 userId = 0;
    ulid::ULID connectionId = 0;
    *msg >> userId >> connectionId;
    const KUserMe* me = KUserMe::me();
    if (!me)
        return false;
    if (userId != me->id()) {
        qCDebug(utils::log::recieved) << "my user id does not match" << me->id() << "!=" << userId;
        return false;
    }
    if (connectionId != me->connectionId()) {
        qCDebug(utils::log::recieved).noquote() << "my connection id does not match"
                                                << proto::marshallULID(me->connectionId()) << "!="
                                                << proto::marshallULID(connectionId);
        return false;
    }
    return true;
}

// How often the direct link is looked at while sockets claim its computer.
constexpr int CLAIM_LOOK_MS = 50;
// An acknowledgement counts as new when it came this much after the last one known before the
// keep-alive, which is more than the system's clock step.
constexpr qint64 KEEPALIVE_ACK_SLACK_MS = 20;

// How long the answer to a probe of a shut window may be late: the probe may have gone just
// before, to a peer far away, or too soon after the last one for the peer's system to answer it
// (Linux answers such probes at most twice a second); the next probe comes at least twice as late
// as that one, and is answered.
constexpr qint64 PROBE_ANSWER_MS = 1500;

// The peer's system acknowledged something, or the peer sent something, since the keep-alive went
// `elapsedMs` ago: it is there.
bool keepAliveAnswered(const KCnxVpn::PeerActivity& before, const KCnxVpn::PeerActivity& now, qint64 elapsedMs)
{
    if (now.acknowledged > before.acknowledged || now.received > before.received)
        return true;
    return elapsedMs - now.lastAcknowledgedAgoMs > KEEPALIVE_ACK_SLACK_MS - before.lastAcknowledgedAgoMs;
}

void dropSocket(KCnxVpn* socket)
{
    socket->abort();
    socket->deleteLater();
}

bool checkMessage(KCnxMsgIn* msg)
{
    ASSERT_LOG(msg != nullptr);
    if (!msg)
        return false;
    ASSERT_LOG(!msg->AtEnd());
    return true;
}
} // namespace

int KUserConnection::claimCheckMs = 3000;

// A peer whose program stopped reading shut its window: the keep-alive cannot leave, and its
// system is heard only when the window is probed, at intervals that soon outgrow the check. Its
// system answered every probe so far: it is there. A probe it leaves unanswered for long, and the
// silence of a link with bytes on the way, tell that it is gone.
KUserConnection::LinkVerdict KUserConnection::judgeLink(const KCnxVpn::PeerActivity& before,
                                                        const KCnxVpn::PeerActivity& now, qint64 elapsedMs)
{
    if (keepAliveAnswered(before, now, elapsedMs))
        return LinkVerdict::alive;
    if (elapsedMs < claimCheckMs)
        return LinkVerdict::undecided;
    if (!now.windowShut)
        return LinkVerdict::gone;
    if (now.unansweredProbes == 0)
        return LinkVerdict::alive;
    // The probe is unanswered since the check began, or went during it.
    const qint64 answerDueMs = before.unansweredProbes > 0 ? PROBE_ANSWER_MS : claimCheckMs + PROBE_ANSWER_MS;
    return elapsedMs < answerDueMs ? LinkVerdict::undecided : LinkVerdict::gone;
}

bool KUserConnection::strictPeer = false;

void KUserConnection::Profile::read(KCnxMsgIn* msg)
{
    *msg >> gender >> avatarVersion >> status;
    msg->ReadString(statusText);
}

// A socket that claims this computer while its direct link is up.
struct KUserConnection::Claim {
    QPointer<KCnxVpn> socket;
    KUserConnection::Introduction said;
};

void KUserConnection::applyProfile(const Profile& profile)
{
    static_cast<KUser*>(_user)->setGender(EUserGender(profile.gender));
    _user->setAvatarVersion(profile.avatarVersion);
    _user->reportStatus(this, EUserStatus(profile.status));
    _user->setStatusText(profile.statusText);
}

KUserConnection::KUserConnection(KUserAccepted* user, const KUserAddress& address, const QString& channel,
                                 const QString& platform, quint32 tunnelId, ulid::ULID connectionId,
                                 const QString& deviceName)
    : QObject(user)
    , _user(user)
    , _connectionId(connectionId)
    , _tunnelId(tunnelId)
    , _address(address)
    , _told(address)
    , _channel(channel)
    , _platform(platform)
    , _deviceName(deviceName)
    , _direct(this)
    , _tunnel(std::make_unique<net::TunnelConnection>(this, quint32(user->id()), connectionId))
    , _share(new KConnectionShare(this))
{
    user->connections()->addConnection(this);
    // A new computer is a change of the user's tree that contacts may ask about.
    user->userShare()->addChild(_share);
    _share->raiseVersions();
    // Views of the user's shares follow the root, which stands for all the user's computers.
    connect(_share, &KConnectionShare::rootChildNeedRequest, user->userShare(), &KUserShare::rootChildNeedRequest);
    watchLink(&_direct);
    watchLink(_tunnel.get());
    connect(this, &KUserConnection::readyWrite, this, &KUserConnection::scheduleWaitingOutput);
    // A link that comes up (the direct one replacing the relay) has room; one that went down
    // leaves nobody to answer: the contact asks again once linked.
    connect(this, &KUserConnection::stateChanged, this, &KUserConnection::scheduleWaitingOutput);
    connect(this, &KUserConnection::disconnected, this, [this] { _waitingOutput.clear(); });
    _claimTimer.setInterval(CLAIM_LOOK_MS);
    connect(&_claimTimer, &QTimer::timeout, this, &KUserConnection::checkClaims);
}

KConnectionShare* KUserConnection::connectionShare() const
{
    return _share;
}

net::TunnelConnection* KUserConnection::tunnelLink() const
{
    return static_cast<net::TunnelConnection*>(_tunnel.get());
}

// The links go with the computer without telling it.
KUserConnection::~KUserConnection()
{
    QObject::disconnect(&_direct, nullptr, this, nullptr);
    if (_tunnel)
        QObject::disconnect(_tunnel.get(), nullptr, this, nullptr);
    for (const std::unique_ptr<Claim>& claim : _claims) {
        if (claim->socket) {
            claim->socket->disconnect(this);
            dropSocket(claim->socket);
        }
    }
}

void KUserConnection::watchLink(net::Connection* link)
{
    connect(link, &net::Connection::stateChanged, this,
            [this, link](ConnectionState newState, ConnectionState oldState) {
                onStateChanged(link, newState, oldState);
            });
    connect(link, &net::Connection::readyWrite, this, &KUserConnection::readyWrite);
}

QString KUserConnection::connectionName(ulid::ULID id, const QString& deviceName, const QString& platform)
{
    if (!deviceName.isEmpty())
        return deviceName;
    if (platform == ANDROID)
        return QObject::tr("Phone %1").arg(proto::shortId(id));
    return QObject::tr("Computer %1").arg(proto::shortId(id));
}

QString KUserConnection::name() const
{
    return connectionName(_connectionId, _deviceName, _platform);
}

QString KUserConnection::iconName() const
{
    if (_platform == ANDROID)
        return QStringLiteral(":/devices/phone.svg");
    return proto::hasMultiConnections(version()) ? QStringLiteral(":/devices/computer.svg")
                                                 : QStringLiteral(":/devices/old-computer.png");
}

void KUserConnection::setAddress(const KUserAddress& address, const QString& channel, const QString& platform)
{
    _address.set(address);
    _told.set(address);
    _channel = channel;
    _platform = platform;
}

KUserConnection* KUserConnection::createFromXML(const QDomElement& element, KUserAccepted* user)
{
    const ulid::ULID id = proto::unmarshallULID(element.attribute(QStringLiteral("connectionId")));
    if (KUserConnection* known = user->connections()->connectionById(id))
        return known;
    if (!user->connections()->makeRoom())
        return nullptr;
    const quint32 version = proto::unmarshallVersion(element.attribute(QStringLiteral("version")));
    return new KUserConnection(user, KUserAddress(version), element.attribute(QStringLiteral("channel")),
                               element.attribute(QStringLiteral("platform")), 0, id,
                               element.attribute(QStringLiteral("deviceName")));
}

// The accepting side takes only a computer it already knows of that contact, from the service's
// records or the relay's announcement: the claimed ids are all a direct link proves, so nothing
// new is made of them. The link must come from where the relay says the computer is (isReachedFrom),
// and the message must be meant for this computer. Nothing is changed here: the computer takes in
// what the message says once it takes the link, which it may refuse still (claimDirect).
KUserConnection* KUserConnection::createFromDirectIdentification(KCnxMsgIn* msg, const QHostAddress& peer,
                                                                 Introduction* said)
{
    if (!checkMessage(msg))
        return nullptr;
    qint32 userId = 0;
    *msg >> userId;
    KUserAccepted* user = App->network->userAcceptedById(quint32(userId));
    if (!user)
        return nullptr;
    quint32 version = 0;
    readProtocol(msg, version);
    const bool multi = proto::sharesMultiConnections(version);
    const ulid::ULID id = proto::readConnectionId(*msg, quint32(userId), version);
    Introduction told;
    told.channel = DEFAULT_CHANNEL;
    told.platform = DEFAULT_PLATFORM;
    if (multi) {
        if (!proto::isOldAlpha(version))
            msg->ReadString(told.deviceName);
        msg->ReadString(told.channel).ReadString(told.platform);
    }
    told.profile.read(msg);
    told.address = KUserAddress(version);
    told.address.read(msg, version);
    if (readsIds(version) && !checkMyIds(msg))
        return nullptr;
    KUserConnection* computer = user->connections()->connectionById(id);
    if (!computer) {
        qCDebug(utils::log::recieved).noquote() << "unknown computer" << userId << proto::marshallULID(id);
        return nullptr;
    }
    if (!computer->isReachedFrom(peer)) {
        qCDebug(utils::log::recieved).noquote() << "computer" << userId << proto::marshallULID(id)
                                                << "is not known at" << peer.toString();
        return nullptr;
    }
    if (said)
        *said = std::move(told);
    return computer;
}

// A computer known only from the service's records has no address: none is taken from them. Its
// dial is no more than ids every contact of the user knows, so it is not taken from anywhere: the
// caller, announced by the relay before it dials, dials again once the relay has told where it is.
// The private address is only what the computer says of itself, in numbers that every home and
// office reuses: from it, a dial is this computer's only when it shares this one's network, as
// when this one dials it there; otherwise it is anyone on whatever network this one is in.
bool KUserConnection::isReachedFrom(const QHostAddress& peer) const
{
    const QHostAddress privateIp = _address.isLocal() ? _address._privateIp : QHostAddress();
    for (const QHostAddress& place : {_address._publicIp, privateIp, _address._contactIp}) {
        // A contact address that is the relay's is where the relay is, not the computer.
        if (!place.isNull() && place != _address._relayIp && place.isEqual(peer, QHostAddress::TolerantConversion))
            return true;
    }
    return false;
}

// The calling side keeps what the answer says of the computer only once it has checked that the
// answer comes from that computer and is meant for this one. An older version of this client
// (played by test peers) that knows one computer per user finds no computer named to check.
bool KUserConnection::directReadIdentification(KCnxMsgIn* msg)
{
    if (!checkMessage(msg))
        return false;
    quint32 version = 0;
    readProtocol(msg, version);
    const bool multi = proto::sharesMultiConnections(version);
    const bool oldAlpha = proto::isOldAlpha(version);
    const ulid::ULID id = proto::readConnectionId(*msg, quint32(_user->id()), version);
    QString deviceName = _deviceName;
    QString channel = _channel;
    QString platform = _platform;
    if (multi && !oldAlpha)
        msg->ReadString(deviceName).ReadString(channel).ReadString(platform);
    if (proto::hasMultiConnections(proto::ownVersion()) && !(multi && oldAlpha) && id != _connectionId) {
        qCDebug(utils::log::recieved).noquote() << "other connection id does not match"
                                                << proto::marshallULID(_connectionId) << "!="
                                                << proto::marshallULID(id);
        return false;
    }
    Profile profile;
    profile.read(msg);
    KUserAddress address = _told;
    address.read(msg, version);
    if (readsIds(version) && !checkMyIds(msg))
        return false;
    _deviceName = deviceName;
    _channel = channel;
    _platform = platform;
    applyProfile(profile);
    tell(address);
    return true;
}

// Two computers that dial each other at once each get the other's socket while their own dial
// awaits its answer. Taking it would abort their own dial, which is the very socket the other
// side takes, and both links would go. So the dial of the computer with the lower connection id
// is the one kept: that computer refuses the other's socket, and the other takes the dial as it
// takes any. A dial not yet up (perhaps to an address that is gone) still gives way to the new
// socket. A peer that does only what the protocol makes it do takes the socket.
bool KUserConnection::keepsOwnDial() const
{
    const KUserMe* me = KUserMe::me();
    return !strictPeer && me && _direct.state() == ConnectionState::negotiating
        && ulid::CompareULIDs(me->connectionId(), _connectionId) < 0;
}

bool KUserConnection::directAcceptRelay(KCnxVpn* socket)
{
    if (keepsOwnDial()) {
        qCDebug(utils::log::connection).noquote()
            << "crossed dials: the computer's refused, this one's kept" << proto::marshallULID(_connectionId);
        return false;
    }
    // The answer goes before anything else: the link coming up has others send on it at once,
    // and the caller reads nothing before the answer.
    if (const KUserMe* me = KUserMe::me())
        socket->sendMsg(me->createIdentificationOk(_user->id(), _connectionId, version()), true);
    _direct.accept(socket);
    return true;
}

// Where the computer is reached comes from the relay alone: what an identification says of it is
// shown, and its version used, but nobody is dialled there nor taken from there for it.
void KUserConnection::tell(const KUserAddress& address)
{
    _told.set(address);
    _address._version = address._version;
}

// The computer is online now: setting it so may start a dial, which the socket replaces at once.
void KUserConnection::take(KCnxVpn* socket, const Introduction& said)
{
    applyProfile(said.profile);
    tell(said.address);
    _channel = said.channel;
    _platform = said.platform;
    _deviceName = said.deviceName;
    setPresenceState(PresenceState::online);
    if (!directAcceptRelay(socket))
        dropSocket(socket);
}

void KUserConnection::claimDirect(KCnxVpn* socket, Introduction said)
{
    if (strictPeer || _direct.state() != ConnectionState::connected) {
        take(socket, said);
        return;
    }
    // A caller speaks only once answered: a socket that speaks first is no computer's dial.
    if (socket->pendingMsgCount() > 0) {
        dropSocket(socket);
        return;
    }
    if (_claims.size() >= std::size_t(MAX_CLAIMS))
        refuseClaim(_claims.front().get(), "too many sockets claim the computer");
    if (_claims.empty())
        startLinkCheck();
    auto claim = std::make_unique<Claim>();
    claim->socket = socket;
    claim->said = std::move(said);
    Claim* held = claim.get();
    _claims.push_back(std::move(claim));
    qCInfo(utils::log::connection).noquote()
        << "a socket claims a computer whose direct link is up: the link is looked at"
        << proto::marshallULID(_connectionId) << socket->peerAddress().toString();
    connect(socket, &KCnxVpn::MsgReadyRead, this, [this, held] { refuseClaim(held, "it spoke before it was answered"); });
    connect(socket, &QAbstractSocket::disconnected, this, [this, held] { refuseClaim(held, nullptr); });
}

// A keep-alive on the direct link, watched by what the system sees of the peer: the peer sends
// nothing back for it, but its system acknowledges it.
void KUserConnection::startLinkCheck()
{
    _claimClock.start();
    _claimTimer.start();
    _keepAliveBase = _direct.socket() ? _direct.socket()->peerActivity() : std::nullopt;
    KCnxMsgOut* keepAlive = newOut();
    *keepAlive << NETWORKMSG_STILLALIVE;
    _direct.sendMessage(keepAlive, true);
}

void KUserConnection::checkClaims()
{
    std::erase_if(_claims, [](const std::unique_ptr<Claim>& claim) { return !claim->socket; });
    if (_claims.empty()) {
        _claimTimer.stop();
        return;
    }
    const qint64 elapsed = _claimClock.elapsed();
    const std::optional<KCnxVpn::PeerActivity> activity =
        _direct.state() == ConnectionState::connected && _direct.socket() ? _direct.socket()->peerActivity()
                                                                          : std::nullopt;
    if (activity && _keepAliveBase) {
        switch (judgeLink(*_keepAliveBase, *activity, elapsed)) {
        case LinkVerdict::alive:
            while (!_claims.empty())
                refuseClaim(_claims.front().get(), "the computer's direct link is alive");
            return;
        case LinkVerdict::undecided:
            return;
        case LinkVerdict::gone:
            break;
        }
    }
    // The link failed, or its peer's system answered nothing in time: it is gone, and the newest
    // socket is the likeliest to be the computer's.
    if (_direct.state() == ConnectionState::connected) {
        qCInfo(utils::log::connection).noquote()
            << "direct link dropped: its keep-alive was not acknowledged" << proto::marshallULID(_connectionId);
        _direct.abort();
    }
    grant(_claims.back().get());
}

// The claim leaves the waiting ones, and its socket is no longer watched here; none when it had
// left already (a signal of its socket may come after).
std::unique_ptr<KUserConnection::Claim> KUserConnection::takeClaim(Claim* claim)
{
    const auto found = std::find_if(_claims.begin(), _claims.end(),
                                    [claim](const std::unique_ptr<Claim>& held) { return held.get() == claim; });
    if (found == _claims.end())
        return nullptr;
    std::unique_ptr<Claim> taken = std::move(*found);
    _claims.erase(found);
    if (_claims.empty())
        _claimTimer.stop();
    if (taken->socket)
        taken->socket->disconnect(this);
    return taken;
}

void KUserConnection::grant(Claim* claim)
{
    const std::unique_ptr<Claim> granted = takeClaim(claim);
    if (!granted)
        return;
    while (!_claims.empty())
        refuseClaim(_claims.front().get(), "another socket was the computer's");
    if (!granted->socket)
        return;
    qCInfo(utils::log::connection).noquote()
        << "a socket was shown to be the computer's" << proto::marshallULID(_connectionId);
    take(granted->socket, granted->said);
}

void KUserConnection::refuseClaim(Claim* claim, const char* why)
{
    const std::unique_ptr<Claim> refused = takeClaim(claim);
    if (!refused || !refused->socket)
        return;
    if (why)
        qCInfo(utils::log::connection).noquote() << "a socket that claims a computer refused:" << why
                                                 << proto::marshallULID(_connectionId);
    dropSocket(refused->socket);
}

void KUserConnection::directConnectedRelay(net::Connection& link, KCnxMsgIn* msg)
{
    if (directReadIdentification(msg))
        link.setConnectionIdentified();
    else
        link.abort();
}

ConnectionState KUserConnection::tunnelState() const
{
    return _tunnel ? _tunnel->state() : ConnectionState::unconnected;
}

ConnectionState KUserConnection::computeState(ConnectionState direct, ConnectionState relay) const
{
    for (ConnectionState ranked : {ConnectionState::connected, ConnectionState::connecting,
                                   ConnectionState::negotiating, ConnectionState::disconnecting}) {
        if (direct == ranked || relay == ranked)
            return ranked;
    }
    if (direct == ConnectionState::unconnected || relay == ConnectionState::unconnected)
        return ConnectionState::unconnected;
    return ConnectionState::unreachable;
}

ConnectionState KUserConnection::state() const
{
    return computeState(_direct.state(), tunnelState());
}

int KUserConnection::connectionMethod() const
{
    if (_direct.state() == ConnectionState::connected)
        return 1;
    return tunnelState() == ConnectionState::connected ? 2 : 0;
}

bool KUserConnection::isIncoming() const
{
    switch (connectionMethod()) {
    case 1:
        return _direct.isIncoming();
    case 2:
        return _tunnel->isIncoming();
    default:
        return false;
    }
}

bool KUserConnection::connectionTryCount() const
{
    return _direct.tryCount() != 0 || (_tunnel && _tunnel->tryCount() != 0);
}

void KUserConnection::onStateChanged(net::Connection* link, ConnectionState newState, ConnectionState oldState)
{
    if (newState == oldState)
        return;
    if (newState == ConnectionState::negotiating)
        QMetaObject::invokeMethod(this, [this, link] { identify(link); }, Qt::QueuedConnection);
    const ConnectionState previous = link == &_direct ? computeState(oldState, tunnelState())
                                                      : computeState(_direct.state(), oldState);
    const ConnectionState current = state();
    if (previous == current)
        return;
    emit stateChanged(current);
    qCDebug(utils::log::connection).noquote() << "new state:" << link->stateStr()
                                              << (link->isTunnel() ? "tunnel" : "direct")
                                              << proto::marshallULID(_connectionId);
    if (previous == ConnectionState::connected)
        emit disconnected();
    else if (current == ConnectionState::connected)
        emit connected();
}

// A relay link is identified by the relay; a direct one by the identification exchange.
void KUserConnection::identify(net::Connection* link)
{
    if (link->isTunnel()) {
        link->setConnectionIdentified();
        return;
    }
    // The dial may have given way to the computer's own link since it came up: the identification
    // belongs on the dial alone.
    if (link->state() != ConnectionState::negotiating)
        return;
    const KUserMe* me = KUserMe::me();
    ASSERT_LOG(me != nullptr);
    if (me)
        link->sendMessage(me->createIdentificationMessage(_user->id(), _connectionId, version()), true);
}

// The direct link is always preferred: once it is up, the relay link goes.
bool KUserConnection::tryConnect()
{
    const ConnectionState relay = tunnelState();
    switch (_direct.state()) {
    case ConnectionState::connected:
        if (relay == ConnectionState::connecting || relay == ConnectionState::negotiating) {
            _tunnel->abort();
            return true;
        }
        if (relay == ConnectionState::connected) {
            _tunnel->disconnect();
            return true;
        }
        return false;
    case ConnectionState::unconnected:
        if (relay == ConnectionState::unconnected || relay == ConnectionState::unreachable)
            return directConnectFallbackTunnel();
        if (relay == ConnectionState::connected)
            return directConnect();
        return false;
    default:
        return false;
    }
}

bool KUserConnection::directConnectFallbackTunnel()
{
    if (!_address.isRelayed() && directConnect())
        return true;
    return tunnelConnect();
}

void KUserConnection::logAttempt(const char* what, const QString& host, quint16 port) const
{
    qCDebug(utils::log::user).noquote() << _user->id() << proto::marshallULID(_connectionId) << what << host << port
                                        << proto::marshallVersion(version());
}

// While sockets claim the computer, one of them may become its direct link: a dial of ours would
// cross it.
bool KUserConnection::directConnect()
{
    if (!_claims.empty() || _direct.shouldConnectionAttemptBePostponed()
        || _direct.connectingCount() > MAX_DIRECT_CONNECTING)
        return false;
    QString host;
    quint16 port = 0;
    if (!_address.GetDirectIpIfPossible(host, port))
        return false;
    logAttempt("trying to directConnect", host, port);
    _direct.connect(std::move(host), port, QString(_address._key), quint32(_user->id()), _connectionId, version());
    tryConnect();
    return true;
}

// The relay connection that identifies this client comes with the relay link; until then no
// computer is tried through the relay.
bool KUserConnection::tunnelConnect()
{
    if (!_tunnel || !App->network->isTunnelConnected())
        return false;
    const ConnectionState relay = _tunnel->state();
    if (relay == ConnectionState::connecting || relay == ConnectionState::negotiating
        || _tunnel->shouldConnectionAttemptBePostponed() || _tunnel->connectingCount() > MAX_TUNNEL_CONNECTING)
        return false;
    QString host;
    quint16 port = 0;
    quint32 relayId = 0;
    _address.GetTunnelIp(host, port, relayId);
    logAttempt("trying to tunnelConnect", host, port);
    _tunnel->connect(std::move(host), port, QString(_address._key), quint32(_user->id()), _connectionId, version());
    tryConnect();
    return true;
}

void KUserConnection::setPresenceState(PresenceState presence)
{
    qCDebug(utils::log::user).noquote() << _user->id() << proto::marshallULID(_connectionId)
                                        << (presence == PresenceState::offline ? "is now offline" : "is now online")
                                        << (_presence == PresenceState::offline ? "(was offline)" : "(was online)");
    _presence = presence;
    switch (presence) {
    case PresenceState::offline:
        if (_tunnel)
            _tunnel->disconnect();
        break;
    case PresenceState::onlineWithPrimary:
        if (_tunnel)
            _tunnel->disconnect();
        _direct.disconnect();
        break;
    case PresenceState::online:
        if (_tunnel && _tunnel->state() == ConnectionState::unreachable)
            _tunnel->reset();
        tryConnect();
        break;
    }
}

KCnxMsgOut* KUserConnection::newOut() const
{
    return new KCnxMsgOut(quint32(_user->id()), _connectionId, version(), false);
}

void KUserConnection::sendMsg(const KCnxMsgOut* msg, bool priority)
{
    const qint64 length = msg->length();
    if (_answering) {
        _answering->sendMessage(msg, priority);
    } else if (_direct.state() == ConnectionState::connected) {
        _direct.sendMessage(msg, priority);
    } else if (tunnelState() == ConnectionState::connected) {
        _tunnel->sendMessage(msg, priority);
    } else {
        delete msg;
        return;
    }
    _sentBytes += length;
}

const net::Connection* KUserConnection::connectedLink() const
{
    if (_direct.state() == ConnectionState::connected)
        return &_direct;
    if (tunnelState() == ConnectionState::connected)
        return _tunnel.get();
    return nullptr;
}

qint64 KUserConnection::queuedBytes() const
{
    const net::Connection* link = connectedLink();
    return link ? link->queuedBytes() : 0;
}

qint64 KUserConnection::takenBytes() const
{
    const net::Connection* link = connectedLink();
    return _sentBytes - (link ? link->unsentBytes() : 0);
}

bool KUserConnection::hasRoom() const
{
    return queuedBytes() < KCnxVpn::backlogBytes;
}

void KUserConnection::whenRoom(std::function<bool()> step)
{
    if (_waitingOutput.empty() && hasRoom() && step())
        return;
    if (!isConnected())
        return;
    if (_waitingOutput.size() >= std::size_t(MAX_WAITING_OUTPUT)) {
        qCWarning(utils::log::connection).noquote()
            << "link closed: the computer asks for more than it reads" << proto::marshallULID(_connectionId);
        _waitingOutput.clear();
        // Not while its request is being handled: on the next pass of the event loop.
        QMetaObject::invokeMethod(this, &KUserConnection::abordConnection, Qt::QueuedConnection);
        return;
    }
    _waitingOutput.push_back(std::move(step));
}

void KUserConnection::scheduleWaitingOutput()
{
    if (_outputScheduled || _waitingOutput.empty())
        return;
    _outputScheduled = true;
    QMetaObject::invokeMethod(this, &KUserConnection::produceWaitingOutput, Qt::QueuedConnection);
}

void KUserConnection::produceWaitingOutput()
{
    _outputScheduled = false;
    while (!_waitingOutput.empty() && isConnected() && hasRoom()) {
        std::function<bool()> step = std::move(_waitingOutput.front());
        _waitingOutput.pop_front();
        if (!step()) {
            _waitingOutput.push_front(std::move(step));
            return;
        }
    }
}

bool KUserConnection::sendStillAlive()
{
    return _direct.sendStillAlive(quint32(_user->id()), _connectionId, version());
}

void KUserConnection::abordConnection()
{
    _direct.abort();
    if (_tunnel)
        _tunnel->abort();
}

void KUserConnection::disconnect()
{
    _direct.disconnect();
    if (_tunnel)
        _tunnel->disconnect();
}

void KUserConnection::resetTransitingMessageCount()
{
    tunnelLink()->resetTransitingMessageCount();
}

KUserConnection* KUserConnection::createFromTunnelIdentification(KCnxMsgIn* msg)
{
    qint32 userId = 0;
    ulid::ULID id = 0;
    qint32 tunnelId = 0;
    qint32 version = 0;
    qint32 unused = 0;
    *msg >> userId >> id >> tunnelId >> version >> unused;
    KUserAccepted* user = App->network->userAcceptedById(quint32(userId));
    if (!user)
        return nullptr;
    KUserAddress address {quint32(version)};
    address.read(msg, quint32(version));
    QString channel = DEFAULT_CHANNEL;
    QString platform = DEFAULT_PLATFORM;
    if (proto::hasMultiConnections(quint32(version)) && !msg->AtEnd())
        msg->ReadString(channel).ReadString(platform);
    if (KUserConnection* known = user->connections()->connectionById(id)) {
        known->setAddress(address, channel, platform);
        known->setTunnelId(quint32(tunnelId));
        return known;
    }
    if (!user->connections()->makeRoom())
        return nullptr;
    return new KUserConnection(user, address, channel, platform, quint32(tunnelId), id, QString());
}

void KUserConnection::tunnelAcceptRelay()
{
    _tunnel->accept(_connectionId, _tunnelId);
}

void KUserConnection::tunnelConnectedRelay()
{
    tunnelLink()->setNegociating();
}

bool KUserConnection::onTunnelMessage(qint16 type, KCnxMsgIn* msg)
{
    tunnelLink()->onMessage(quint16(type), msg);
    return true;
}

qint64 KUserConnection::readHeldMs() const
{
    return _user ? _user->listingBudget().readHoldMs() : 0;
}

bool KUserConnection::onMessage(qint16 type, KCnxMsgIn* msg, net::Connection& link)
{
    msg->setConnection(this);
    qCDebug(utils::log::recieved).noquote() << KCnxMsgOut::messageName(quint16(type))
                                            << proto::marshallULID(_connectionId) << _user->id();
    if (!strictPeer)
        return route(type, msg, link);
    if (&link == &_direct && quint16(type) != NETWORKMSG_IDENTIFICATIONOK
        && (link.state() == ConnectionState::negotiating || link.state() == ConnectionState::connecting)) {
        qInfo().noquote() << "CNX_RCVD_ERR unread before the identification's answer: " + signedHex(type)
                          << proto::marshallULID(_connectionId) << "false";
        return false;
    }
    net::Connection* const outer = std::exchange(_answering, &link);
    const bool handled = route(type, msg, link);
    _answering = outer;
    return handled;
}

bool KUserConnection::route(qint16 type, KCnxMsgIn* msg, net::Connection& link)
{
    const qint16 family = qint16(type & 0xFF00);
    switch (family) {
    case 0x0100:
        switch (quint16(type)) {
        case NETWORKMSG_IDENTIFICATION:
            // An identification is only read as the first message of an accepted socket.
            ASSERT_LOG(false);
            return true;
        case NETWORKMSG_IDENTIFICATIONOK:
            if (link.state() == ConnectionState::negotiating || link.state() == ConnectionState::connecting)
                directConnectedRelay(link, msg);
            return true;
        case NETWORKMSG_DISCONNECTREQUEST:
            link.disconnectNow();
            return true;
        case NETWORKMSG_STILLALIVE:
            return true;
        default:
            return _user->msgEvent(type, msg, this);
        }
    case 0x0300:
        return _share ? _share->msgEvent(type, msg) : false;
    case 0x0800:
        return true;
    case 0x0200:
    case 0x0400:
    case 0x0500:
    case 0x0600:
    case 0x0900:
        return _user->msgEvent(type, msg, this);
    default:
        qInfo().noquote()
            << "CNX_RCVD_ERR unknown message mask: " + signedHex(family) + " / " + signedHex(type)
            << proto::marshallULID(_connectionId) << (link.isTunnel() ? "true" : "false");
        return false;
    }
}
