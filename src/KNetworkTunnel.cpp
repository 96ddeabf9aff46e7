/*
 * Keeps the link to a relay server and carries messages to contacts' computers through it.
 * Outgoing messages wait in a priority and a normal queue; the writer takes them with
 * dequeueMsgToWrite, which wraps and pads those meant for a computer, and encipherPayloads then
 * enciphers the wrapped payloads in place. Incoming payloads pass decipherPayloads first, then
 * enqueueMsgToRead, and handleMessage sorts them by type. The server list must be read and a
 * server selected before start can connect. When the link ends, the next server is selected and a
 * timer tries again while the session is open.
 */
#include "KNetworkTunnel.h"

#include <QDomElement>
#include <QPointer>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <memory>

#include "KListingBudget.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkUpdate.h"
#include "KUserAccepted.h"
#include "KUserAddress.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "config.h"
#include "net/KBlowFish.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "net/TunnelAddress.h"
#include "utils/assert_log.h"
#include "utils/log.h"

namespace {
constexpr quint32 CONTACT_ADDED = 1;
constexpr quint32 CONTACT_REMOVED = 2;
// Presence values of the relay's state reports.
constexpr qint32 RELAY_OFFLINE = 0;
constexpr qint32 RELAY_ONLINE = 1;
constexpr qint32 RELAY_NEEDS_REFRESH = 2;
// Presence numbers not listed here are ignored by onStateChanged, which leaves the computer's
// presence as it was.
constexpr qint32 RELAY_ONLINE_WITH_PRIMARY = 3;
// Type, sender user id, sender connection id, byte count: then the enciphered peer payload.
constexpr int ROUTED_HEADER_BYTES = 24;
constexpr int ROUTED_USER_AT = 2;
constexpr quint8 STALL_BIT = 0x01;
constexpr quint8 TRAFFIC_FROM_RELAY = 0x80;

quint32 buildNumber()
{
    bool ok = false;
    const quint32 build = config::PRIVATE_BUILD.toUInt(&ok);
    return ok ? build : 0;
}

bool isRoutedData(quint16 type)
{
    return type == RELAYMSG_MESSAGEFROM || type == RELAYMSG_DATAFROM;
}

// The cipher keyed with the key, keyed again only when the key differs from the last one.
const KBlowFish& keyed(KBlowFish& cipher, QString& lastKey, const QString& key)
{
    // Setting up a Blowfish key is costly, so a run of messages with one key reuses the cipher.
    // The caller must always pass the same cipher and lastKey together, because lastKey is the
    // record of what that cipher holds.
    if (key != lastKey) {
        cipher = KBlowFish();
        cipher.setKey(key);
        lastKey = key;
    }
    return cipher;
}
} // namespace

KNetworkTunnel::KNetworkTunnel()
    : KCnxVpn(static_cast<QObject*>(nullptr))
{
    // The interval is drawn once for each tunnel object, so clients that lose a server together do
    // not all come back at the same moment.
    _retryTimer.setInterval(KNetwork::randInt(RETRY_MIN_MS, RETRY_MAX_MS));
    _stillAliveTimer.setInterval(KEEP_ALIVE_MS);
    _connectionTimeout.setSingleShot(true);
    connect(&_retryTimer, &QTimer::timeout, this, &KNetworkTunnel::OnTimeoutRetry);
    connect(&_stillAliveTimer, &QTimer::timeout, this, &KNetworkTunnel::OnTimeoutStillAlive);
    connect(&_connectionTimeout, &QTimer::timeout, this, &KNetworkTunnel::OnConnectionTimeout);
    // The session signals are wired only here: a tunnel built while App has no network is not
    // started or stopped by the session later.
    if (KNetwork* session = network()) {
        connect(session, &KNetwork::opened, this, &KNetworkTunnel::start);
        connect(session, &KNetwork::closed, this, &KNetworkTunnel::stop);
    }
    // No cipher on the relay link itself: peer payloads are enciphered one by one.
    SetupConnection(QString());
}

KNetworkTunnel::~KNetworkTunnel()
{
    // Messages taken in but not yet handled belong to this object.
    qDeleteAll(_received);
}

KNetwork* KNetworkTunnel::network() const
{
    return App ? App->network : nullptr;
}

QString KNetworkTunnel::serverText() const
{
    if (!_address)
        return QStringLiteral("(no server)");
    return QStringLiteral("%1 %2:%3").arg(_address->id).arg(_address->ip).arg(_address->port);
}

void KNetworkTunnel::ReadTunnelsFromXml(const QDomElement& element)
{
    // _address points into _tunnels, so it is cleared before the entries are deleted. It stays
    // null, and start does nothing, until SelectPreferredTunnel runs again.
    _address = nullptr;
    qDeleteAll(_tunnels);
    _tunnels.clear();
    for (QDomElement tunnel = element.firstChildElement(QStringLiteral("tunnel")); !tunnel.isNull();
         tunnel = tunnel.nextSiblingElement(QStringLiteral("tunnel")))
        _tunnels.append(TunnelAddress::fromXml(tunnel, this));
}

void KNetworkTunnel::SetConnectionInfos(KUserMe* me)
{
    // 0 stands for no preference, which makes SelectPreferredTunnel fall back to the first server
    // of the list.
    _preferredTunnelId = me && me->address() ? quint32(me->address()->_relayId) : 0;
    SelectPreferredTunnel();
}

void KNetworkTunnel::SelectPreferredTunnel()
{
    ASSERT_LOG(_preferredTunnelId != 0);
    auto it = std::find_if(_tunnels.cbegin(), _tunnels.cend(),
        [this](const TunnelAddress* tunnel) { return tunnel->id == _preferredTunnelId; });
    // An unknown id falls back to the first server, but _preferredTunnelId keeps its value. With
    // an empty list cbegin equals cend, and _address becomes null below.
    if (it == _tunnels.cend())
        it = _tunnels.cbegin();
    ASSERT_LOG(it != _tunnels.end());
    _address = it != _tunnels.cend() ? *it : nullptr;
    emit tunnelChanged(_address);
}

// Only begins the connection. The identification follows from OnStateChanged once the socket is
// connected.
void KNetworkTunnel::start()
{
    ASSERT_LOG(_address != nullptr);
    if (!_address)
        return;
    ASSERT_LOG(_address->ip.isEmpty() == false);
    ASSERT_LOG(_address->id != 0);
    qCInfo(utils::log::tunnel).noquote() << "connecting to tunnel" << serverText();
    connectToHost(_address->ip, _address->port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void KNetworkTunnel::stop()
{
    qCInfo(utils::log::tunnel).noquote() << "stopping tunnel service" << serverText();
    _retryTimer.stop();
    _stillAliveTimer.stop();
    dropLink();
}

// An established link is closed in the orderly way, which lets the socket write out what it
// already holds; an attempt still under way is cut at once.
void KNetworkTunnel::dropLink()
{
    if (state() == ConnectedState)
        disconnectFromHost();
    else
        abort();
}

void KNetworkTunnel::OnStateChanged(QAbstractSocket::SocketState socketState)
{
    qCInfo(utils::log::tunnel).noquote() << "tunnel socket state changed to: " << socketState << serverText();
    if (socketState == ConnectedState) {
        if (network() && network()->isOpened()) {
            qCInfo(utils::log::tunnel) << "Sending Identification to Tunnel";
            sendIdentification();
            // The relay has this long to send something. The first message handled restarts the
            // same timer with the longer-term inactivity limit, so one timer serves both phases.
            _connectionTimeout.start(IDENTIFY_TIMEOUT_MS);
            watchContacts(true);
        }
        _retryTimer.stop();
    } else if (socketState == UnconnectedState) {
        qCInfo(utils::log::tunnel).noquote() << "tunnel is disconnected: " << error() << serverText();
        emit identifiedChanged(false);
        _identified = false;
        _stillAliveTimer.stop();
        // Selected before the retry timer starts, so that the next attempt goes to another server
        // when the list has one. This branch also runs after a deliberate stop; the check in
        // OnTimeoutRetry decides whether a new attempt is made.
        advanceTunnel();
        qCDebug(utils::log::tunnel) << "starting tunnel retry timeout";
        _retryTimer.start();
        _connectionTimeout.stop();
        watchContacts(false);
    }
}

// The next server of the list, after the preferred one; a preferred id no server has stays.
void KNetworkTunnel::advanceTunnel()
{
    for (qsizetype i = 0; i < _tunnels.size(); ++i) {
        if (_tunnels.at(i)->id == _preferredTunnelId) {
            // The modulo leads from the last server back to the first: with ids 3, 5 and 8 and 8
            // preferred, i is 2, (2 + 1) % 3 is 0, and 3 is chosen.
            _preferredTunnelId = _tunnels.at((i + 1) % _tunnels.size())->id;
            SelectPreferredTunnel();
            // Without this return the loop would meet the id just chosen at the next index and
            // move on again.
            return;
        }
    }
}

// Contacts added or removed during the link are told to the relay at once.
void KNetworkTunnel::watchContacts(bool on)
{
    KUserList* users = network() ? network()->users() : nullptr;
    if (!users)
        return;
    if (on) {
        // UniqueConnection keeps a repeated call from connecting twice, which would report each
        // contact change to the relay twice.
        connect(users, &KUserList::AddContact, this, &KNetworkTunnel::OnNewContact, Qt::UniqueConnection);
        connect(users, &KUserList::RemoveContact, this, &KNetworkTunnel::OnDeleteContact, Qt::UniqueConnection);
    } else {
        disconnect(users, &KUserList::AddContact, this, &KNetworkTunnel::OnNewContact);
        disconnect(users, &KUserList::RemoveContact, this, &KNetworkTunnel::OnDeleteContact);
    }
}

void KNetworkTunnel::OnTimeoutRetry()
{
    // The timer repeats, so it may fire while an attempt is still running or after the session has
    // closed. Neither may start a connection.
    if (state() != UnconnectedState || !network() || !network()->isOpened())
        return;
    qCInfo(utils::log::tunnel).noquote() << "waiting is over, we try to connect to the tunnel now" << serverText();
    start();
}

void KNetworkTunnel::OnConnectionTimeout()
{
    qCInfo(utils::log::tunnel).noquote() << "OnConnectionTimeout: disconnecting from tunnel" << serverText();
    _connectionTimeout.stop();
    dropLink();
}

// The queued messages and their byte counts go together: counts left behind would be charged to
// the computers on the next link. The held payload addresses are forgotten too, since they point
// into buffers of the link that ended.
void KNetworkTunnel::OnDisconnected()
{
    _connectionTimeout.stop();
    clearQueues();
    _heldPayloads.clear();
    _queuedFor.clear();
}

void KNetworkTunnel::OnTimeoutStillAlive()
{
    auto* message = new KCnxMsgOut;
    *message << RELAYMSG_STILLALIVE;
    sendMsg(message, true);
}

void KNetworkTunnel::OnNewContact(unsigned int id)
{
    sendContactOperation(CONTACT_ADDED, id);
}

void KNetworkTunnel::OnDeleteContact(unsigned int id)
{
    sendContactOperation(CONTACT_REMOVED, id);
}

void KNetworkTunnel::sendContactOperation(quint32 operation, unsigned int id)
{
    auto* message = new KCnxMsgOut;
    *message << RELAYMSG_CONTACTS << operation << quint32(id);
    sendMsg(message, true);
}

// Who this computer is, proven by the session id of the sign-in; the log line leaves it out.
void KNetworkTunnel::sendIdentification()
{
    KUserMe* me = KUserMe::me();
    if (!me || !network())
        return;
    // The order and the integer widths of the fields written below are the wire format; changing
    // either changes what the relay reads.
    const quint32 version = proto::ownVersion();
    auto* message = new KCnxMsgOut;
    *message << RELAYMSG_IDENTIFICATION << qint32(me->id()) << network()->sid().toLatin1() << version << qint32(0)
             << me->connectionId() << *me->address() << buildNumber();
    qCDebug(utils::log::tunnel).noquote() << "identification: user" << me->id() << "version" << Qt::hex << version
                                          << Qt::dec << proto::marshallULID(me->connectionId()) << "address version"
                                          << me->address()->_version << "build" << buildNumber();
    sendMsg(message, true);
}

// Takes ownership of the message on every path: it is either queued or deleted here, so the caller
// must not touch it afterwards. Refusals are only logged, not reported back.
void KNetworkTunnel::sendMsg(const KCnxMsgOut* message, bool priority)
{
    // Without a receiver only ids above 0xEFFF may pass, the range of the relay's own messages. A
    // peer message with no computer named could not be wrapped.
    if (!message->hasReceiver() && message->messageId() <= 0xEFFF) {
        qCWarning(utils::log::send).noquote() << "SendMsg to tunnel without receiver" << message->messageType();
        delete message;
        return;
    }
    if (message->hasReceiver() && !message->isOversize() && !message->fitsEveryLink()) {
        qCCritical(utils::log::send).noquote() << "message" << message->messageType() << "of" << message->length()
                                               << "bytes refused: wrapped for the relay, it does not fit in one frame";
        delete message;
        return;
    }
    // Nothing is kept for a later link: a message sent while the socket is not connected is lost.
    // Oversize messages end here too, whatever the state.
    if (state() != ConnectedState || message->isOversize()) {
        qCDebug(utils::log::send).noquote() << "message not sent because tunnel state is:" << state()
                                            << message->messageType() << message->toUserId()
                                            << proto::marshallULID(message->toConnectionId());
        delete message;
        return;
    }
    if (message->hasReceiver()) {
        const quint32 userId = message->toUserId();
        const ulid::ULID computer = message->toConnectionId();
        // Creates the count at 0 for a computer with nothing queued. dropComputer erases this
        // entry, so the reference must not be used after that call.
        qint64& queued = _queuedFor[{userId, computer}];
        // Reaching the limit exactly is allowed: with 900 bytes queued and 200 more, a limit of
        // 1100 accepts the message and 1099 closes the computer's link.
        if (queued + message->length() > queueLimitBytes) {
            delete message;
            dropComputer(userId, computer);
            return;
        }
        queued += message->length();
    }
    (priority ? _priorityQueue : _normalQueue).push_back(message);
    // Traffic of its own keeps the link alive, so the timer starts over and a still-alive message
    // goes out only after a quiet interval.
    if (scheduleWrite())
        _stillAliveTimer.start(KEEP_ALIVE_MS);
}

qint64 KNetworkTunnel::queuedBytesFor(quint32 userId, ulid::ULID connectionId) const
{
    const auto found = _queuedFor.find({userId, connectionId});
    return found == _queuedFor.end() ? 0 : found->second;
}

// The counterpart of the counting in sendMsg, and it must run once for each message taken from a
// queue. An entry that falls to 0 is erased, so the map holds just the computers with messages
// waiting.
void KNetworkTunnel::uncount(const KCnxMsgOut& message)
{
    if (!message.hasReceiver())
        return;
    const auto found = _queuedFor.find({message.toUserId(), message.toConnectionId()});
    if (found == _queuedFor.end())
        return;
    found->second -= message.length();
    if (found->second <= 0)
        _queuedFor.erase(found);
}

void KNetworkTunnel::dropComputer(quint32 userId, ulid::ULID connectionId)
{
    qCWarning(utils::log::tunnel).noquote() << "relayed link closed: the computer does not read what it is sent"
                                            << userId << proto::marshallULID(connectionId);
    dropQueuedFor(userId, connectionId);
    // Whoever is sending may be walking something the closing would change: the link goes on
    // the next pass of the event loop, with what was queued for it meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this, userId, connectionId] {
            dropQueuedFor(userId, connectionId);
            // The computer is looked up again by its ids rather than captured as a pointer,
            // because it may be gone by the time this runs.
            if (KUserConnection* computer = connectionById(userId, connectionId); computer && computer->tunnel())
                computer->tunnel()->abort();
        },
        Qt::QueuedConnection);
}

// Removes the messages of one computer from both queues and then its whole count, which is right
// only because none of its messages remain.
void KNetworkTunnel::dropQueuedFor(quint32 userId, ulid::ULID connectionId)
{
    for (auto* queue : {&_priorityQueue, &_normalQueue}) {
        std::erase_if(*queue, [userId, connectionId](const KCnxMsgOut* message) {
            if (!message->hasReceiver() || message->toUserId() != userId || message->toConnectionId() != connectionId)
                return false;
            delete message;
            return true;
        });
    }
    _queuedFor.erase({userId, connectionId});
}

// True means that the request was handed to sendMsg, not that the computer is linked. The relay
// announces linked computers in messages of their own, which end in onComputerAnnounced.
bool KNetworkTunnel::LinkToHost(quint32 userId, ulid::ULID connectionId)
{
    ASSERT_LOG(_address != nullptr);
    ASSERT_LOG_AS(_address == nullptr || _address->id != 0, "_address->id != 0");
    ASSERT_LOG(userId != 0);
    if (state() != ConnectedState)
        return false;
    auto* message = new KCnxMsgOut;
    *message << RELAYMSG_CONNECTTO << userId << connectionId;
    sendMsg(message, true);
    return true;
}

KUserConnection* KNetworkTunnel::connectionById(quint32 userId, ulid::ULID connectionId) const
{
    KUserAccepted* user = network() ? network()->userAcceptedById(userId) : nullptr;
    // Null when the user is not an accepted contact or has no such computer. Callers treat both
    // cases alike.
    return user ? user->connections()->connectionById(connectionId) : nullptr;
}

bool KNetworkTunnel::isHeldBack(const KCnxMsgOut& message) const
{
    if (!message.hasReceiver())
        return false;
    const KUserConnection* computer = connectionById(message.toUserId(), message.toConnectionId());
    // A message whose computer is gone counts as not held back. It is then taken from the queue
    // and trashed in wrapForComputer instead of waiting there for good.
    if (!computer || !computer->tunnelLink()->isAtTransitLimit())
        return false;
    qCDebug(utils::log::send).noquote() << "Message skiped due to tunnel flux control" << message.messageType()
                                        << message.toUserId() << proto::marshallULID(message.toConnectionId());
    return true;
}

// Returns the first message that may go now, priority queue first, and hands its ownership to the
// caller. Null means that the queues are empty or that everything left is held back.
const KCnxMsgOut* KNetworkTunnel::GetNextMessage()
{
    for (auto* queue : {&_priorityQueue, &_normalQueue}) {
        for (auto it = queue->begin(); it != queue->end(); ++it) {
            // A held back message keeps its place while those behind it may overtake. Later
            // messages for the same computer meet the same limit, so their order within a queue is
            // kept.
            if (isHeldBack(**it))
                continue;
            const KCnxMsgOut* message = *it;
            queue->erase(it);
            uncount(*message);
            return message;
        }
    }
    return nullptr;
}

// Emits readyWrite on the computer when neither queue holds a message for it, so that its sender
// can supply more. Returns false, without a signal, while something still waits.
bool KNetworkTunnel::CheckMsgStockID(KUserConnection* computer)
{
    for (const auto* queue : {&_priorityQueue, &_normalQueue}) {
        for (const KCnxMsgOut* message : *queue) {
            if (message->hasReceiver() && message->toUserId() == quint32(computer->user()->id())
                && message->toConnectionId() == computer->connectionId())
                return false;
        }
    }
    emit computer->readyWrite();
    return true;
}

// Messages skipped by flow control stay queued, and a call here sets the writer going again. It
// does nothing when the link is down or nothing is pending.
void KNetworkTunnel::writeHeldBack()
{
    if (state() == ConnectedState && pendingWriteCount() > 0)
        scheduleWrite();
}

// A message whose computer is gone is dropped and the next one taken, so that it does not leave
// the writer idle with messages still queued.
QByteArray KNetworkTunnel::dequeueMsgToWrite()
{
    for (;;) {
        // The message is deleted at the end of each pass, whether it was written or trashed.
        const std::unique_ptr<const KCnxMsgOut> message(GetNextMessage());
        if (!message) {
            qCDebug(utils::log::send) << "empty message: nothing to send to the tunnel";
            return QByteArray();
        }
        qCDebug(utils::log::send).noquote() << "Sending message" << message->messageType() << message->toUserId()
                                            << proto::marshallULID(message->toConnectionId()) << QThread::currentThread();
        if (!message->hasReceiver()) {
            // The message is already out of its queue here, so empty queues mean that it was the
            // last one.
            if (_priorityQueue.empty() && _normalQueue.empty())
                announceDrained();
            return message->toByteArray();
        }
        const QByteArray wrapped = wrapForComputer(*message);
        if (!wrapped.isEmpty())
            return wrapped;
    }
}

// The peer payload, in clear and padded for the receiving computer's key, in a relay message
// naming that computer.
QByteArray KNetworkTunnel::wrapForComputer(const KCnxMsgOut& message)
{
    const EMessageType wrapper = message.isUploadData() ? RELAYMSG_DATATO : RELAYMSG_MESSAGETO;
    KUserConnection* computer = connectionById(message.toUserId(), message.toConnectionId());
    if (!computer) {
        qCDebug(utils::log::send).noquote() << "Message trashed (no connection)" << message.messageType()
                                            << message.toUserId() << proto::marshallULID(message.toConnectionId());
        return QByteArray();
    }
    // Counts the length before padding and wrapping, on the same link whose transit limit
    // isHeldBack asks about.
    computer->tunnelLink()->countTransiting(message.length());
    // Padded here, enciphered with the rest of the write (encipherPayloads).
    QByteArray data = message.toByteArray();
    const KBlowFish& cipher = keyed(_sendCipher, _sendKey, computer->address()._key);
    // Padding has to come before the data is written into the wrapper: encipherPayloads works on
    // the bytes in place and cannot lengthen them later.
    cipher.pad(data);
    ASSERT_LOG_AS(!cipher.HasKey() || data.size() % KBlowFish::BLOCK == 0,
                  "Encrypter.HasKey() == false || (msgData.length() % 8) == 0");
    KCnxMsgOut relayed;
    relayed << wrapper << message.toUserId() << message.toConnectionId() << data;
    // Called after the message has left its queue, otherwise the message itself would keep the
    // computer from being told that it may send again.
    CheckMsgStockID(computer);
    return relayed.toByteArray();
}

// Relies on decipherPayloads having seen the same payload before: a payload not marked as held is
// taken to be in clear.
void KNetworkTunnel::enqueueMsgToRead(QByteArray& payload)
{
    KNetwork* session = network();
    if (!session || !session->users())
        return;
    // The mark is the address of the bytes, so the payload must still point at the buffer
    // decipherPayloads saw; a copy would not be recognised. Removing the mark keeps it from
    // matching a later payload at the same address.
    if (_heldPayloads.remove(payload.constData())) {
        // A dropped payload still proves that the relay is there, so it counts as activity.
        _connectionTimeout.start(INACTIVITY_TIMEOUT_MS);
        dropHeld(payload);
        return;
    }
    _received.append(new KCnxMsgIn(payload));
    OnMsgReadyToRead();
}

// Peer payloads come enciphered with my own key, whoever sent them.
void KNetworkTunnel::decipherPayloads(std::span<const KBlowFish::Stretch> payloads)
{
    if (!KUserMe::me())
        return;
    const KBlowFish& cipher = keyed(_receiveCipher, _receiveKey, KUserMe::me()->address()->_key);
    std::vector<KBlowFish::Stretch> carried;
    carried.reserve(payloads.size());
    for (const KBlowFish::Stretch& payload : payloads) {
        // Read straight from the raw bytes: 05 00 00 00 at offset 2 gives user 5. The size test
        // comes first so that nothing is read past a short payload, and 0 marks one to skip.
        const qint32 sender = payload.size > ROUTED_HEADER_BYTES ? qFromLittleEndian<qint32>(payload.data + ROUTED_USER_AT) : 0;
        // The relay's own messages carry no enciphered part and must be left untouched.
        if (sender <= 0 || !isRoutedData(qFromLittleEndian<quint16>(payload.data)))
            continue;
        // Decided here, once for each: what is deciphered is handed on, what is not is dropped.
        if (KUserAccepted* user = network() ? network()->userAcceptedById(quint32(sender)) : nullptr;
            user && user->listingBudget().readHoldMs() > 0) {
            // Left enciphered, which spares the work for a contact over her budget.
            // enqueueMsgToRead finds the mark and drops the payload.
            _heldPayloads.insert(payload.data);
            continue;
        }
        const qsizetype size = payload.size - ROUTED_HEADER_BYTES;
        // Not whole blocks: passed on as it came, for the computer's link to refuse.
        if (cipher.HasKey() && size % KBlowFish::BLOCK != 0) {
            // With blocks of 8 bytes, 20 carried bytes leave 4 over and are not deciphered.
            ASSERT_LOG_AS(size % KBlowFish::BLOCK == 0, "Clear.count() == nSize");
            continue;
        }
        carried.push_back({payload.data + ROUTED_HEADER_BYTES, size});
    }
    cipher.decodeAll(carried);
}

// Each peer payload with its computer's key; those of one key together, so that the key schedule
// runs once per key and a run of file blocks is shared with a helper thread.
void KNetworkTunnel::encipherPayloads(std::span<const KBlowFish::Stretch> payloads)
{
    std::vector<std::pair<QString, std::vector<KBlowFish::Stretch>>> byKey;
    for (const KBlowFish::Stretch& payload : payloads) {
        if (payload.size <= ROUTED_HEADER_BYTES)
            continue;
        // Only the header is copied, to read the ids. The payload itself is changed in place, in
        // the buffer about to be written.
        KCnxMsgIn header(QByteArray(payload.data, ROUTED_HEADER_BYTES));
        quint16 type = 0;
        quint32 userId = 0;
        ulid::ULID connectionId = 0;
        header >> type >> userId >> connectionId;
        if (type != RELAYMSG_MESSAGETO && type != RELAYMSG_DATATO)
            continue;
        const KBlowFish::Stretch carried {payload.data + ROUTED_HEADER_BYTES, payload.size - ROUTED_HEADER_BYTES};
        const KUserConnection* computer = connectionById(userId, connectionId);
        // The length stays as it is, so the byte count in the header still holds.
        if (!computer) {
            // Gone since it was wrapped: its payload never leaves in clear.
            std::memset(carried.data, 0, std::size_t(carried.size));
            continue;
        }
        const QString& key = computer->address()._key;
        // Payloads for keys A, B, A form two groups, A with two stretches and B with one. Grouping
        // does not reorder the messages, since each stretch stays where it is in the buffer.
        auto group = std::find_if(byKey.begin(), byKey.end(), [&key](const auto& each) { return each.first == key; });
        if (group == byKey.end())
            group = byKey.insert(byKey.end(), {key, {}});
        group->second.push_back(carried);
    }
    for (const auto& [key, carried] : byKey)
        keyed(_sendCipher, _sendKey, key).encodeAll(carried);
}

void KNetworkTunnel::OnMsgReadyToRead()
{
    // Handling a message can lead to this object being destroyed, so the guard is tested before
    // _received is touched again.
    const QPointer<KNetworkTunnel> alive(this);
    while (alive && !_received.isEmpty()) {
        // Taken off the list before it is handled, so that a nested call goes on with the next
        // message and does not handle this one twice.
        const std::unique_ptr<KCnxMsgIn> message(_received.takeFirst());
        qint16 type = 0;
        *message >> type;
        // Checked again for each message, because the one before may have closed the session. The
        // handlers below use network() without a check of their own and depend on this one.
        if (!network() || !network()->users()) {
            qDeleteAll(_received);
            _received.clear();
            return;
        }
        _connectionTimeout.start(INACTIVITY_TIMEOUT_MS);
        handleMessage(type, message.get());
    }
}

void KNetworkTunnel::dropHeld(const QByteArray& payload)
{
    // Just the header is read, as the rest is still enciphered.
    KCnxMsgIn header(payload.left(ROUTED_HEADER_BYTES));
    quint16 type = 0;
    qint32 userId = 0;
    ulid::ULID connectionId = 0;
    header >> type >> userId >> connectionId;
    KUserConnection* computer = connectionById(quint32(userId), connectionId);
    // Once the link is no longer connected, further held payloads of the same computer end here
    // without another warning or disconnect.
    if (!computer || computer->tunnel()->state() != net::ConnectionState::connected)
        return;
    qCWarning(utils::log::tunnel).noquote() << "relayed link dropped: the contact sends more unasked than she may"
                                            << computer->user()->name() << proto::marshallULID(connectionId);
    computer->tunnel()->disconnectNow();
}

void KNetworkTunnel::handleMessage(qint16 type, KCnxMsgIn* message)
{
    const QString name = KCnxMsgOut::messageName(quint16(type));
    // The unsigned cast matters: ids from 0x8000 up are negative as qint16, so 0xF00D would arrive
    // as -4083 and match no case.
    switch (quint16(type)) {
    case RELAYMSG_ACCEPTED:
    case RELAYMSG_CONNECTED:
        onComputerAnnounced(quint16(type), message);
        break;
    case RELAYMSG_LISTTOSENDEMPTY:
    case RELAYMSG_ERROR:
    case RELAYMSG_MESSAGEFROM:
    case RELAYMSG_DATAFROM:
        routeToComputer(quint16(type), message);
        break;
    case RELAYMSG_NEEDGETLISTCOMPUTERS:
        onNeedGetListComputers(message);
        break;
    case RELAYMSG_ABORTRELAY:
        qCInfo(utils::log::recieved).noquote() << "recieved from tunnel" << name;
        network()->close();
        break;
    case RELAYMSG_STILLALIVE:
        qCDebug(utils::log::recieved).noquote() << name;
        break;
    case RELAYMSG_IDENTIFICATIONOK:
        onIdentificationOk(message);
        break;
    // Known but needs no action; the case keeps it out of the warning for unknown ids.
    case RELAYMSG_OBJECTNEEDUPDATE:
        break;
    case RELAYMSG_STATECHANGED:
        onStateChanged(message);
        break;
    case 0xF00D:
        qCDebug(utils::log::recieved).noquote() << name + QStringLiteral("\ttunnel");
        break;
    case RELAYMSG_CTRLTRAFFIC:
        onControlTraffic(message);
        break;
    default:
        qCWarning(utils::log::recieved).noquote() << "recieved broken message from tunnel: Unknow message ID"
                                                  << QString::number(quint16(type), 16);
        break;
    }
}

// Only computers of accepted contacts are linked; the relay's word for others is ignored.
void KNetworkTunnel::onComputerAnnounced(quint16 type, KCnxMsgIn* message)
{
    KUserConnection* computer = KUserConnection::createFromTunnelIdentification(message);
    if (!computer)
        return;
    if (type == RELAYMSG_ACCEPTED)
        computer->tunnelAcceptRelay();
    else
        computer->tunnelConnectedRelay();
}

void KNetworkTunnel::routeToComputer(quint16 type, KCnxMsgIn* message)
{
    qint32 userId = 0;
    ulid::ULID connectionId = 0;
    *message >> userId >> connectionId;
    KUserConnection* computer = userId != 0 ? connectionById(quint32(userId), connectionId) : nullptr;
    // The order of the tests matters: computer must be known not to be null before its user is
    // asked for.
    const char* broken = userId == 0      ? "recieved broken message from tunnel: user id is 0"
        : computer == nullptr              ? "recieved broken message from tunnel: connection not found"
        : computer->user()->id() != userId ? "recieved broken message from tunnel: userId in connection does not match"
                                           : nullptr;
    const QString name = KCnxMsgOut::messageName(type);
    if (broken) {
        qCWarning(utils::log::recieved).noquote() << broken << name << userId
                                                  << proto::marshallULID(connectionId);
        return;
    }
    qCDebug(utils::log::recieved).noquote() << "recieved from tunnel" << name << userId << proto::marshallULID(connectionId);
    // The two ids have been read off, so the computer goes on reading right behind them.
    computer->onTunnelMessage(qint16(type), message);
}

// The relay has accepted the identification. The version it reports is kept with the selected
// server, and the keep-alive interval starts afresh.
void KNetworkTunnel::onIdentificationOk(KCnxMsgIn* message)
{
    qint32 version = 0;
    *message >> version;
    if (_address)
        _address->version = quint32(version);
    _stillAliveTimer.start(KEEP_ALIVE_MS);
    _identified = true;
    emit identifiedChanged(true);
    qCInfo(utils::log::tunnel) << "Tunnel connection OK (identified)" << (_address ? _address->id : 0);
}

void KNetworkTunnel::onNeedGetListComputers(KCnxMsgIn* message)
{
    qint32 userId = 0;
    *message >> userId;
    KNetworkUpdate* update = network()->networkUpdate();
    // User id 0 asks for everything to be refreshed. Without an update object both branches do
    // nothing, since queueUserRefresh makes the same check.
    if (userId == 0 && update)
        update->addAllToUpdate();
    else
        queueUserRefresh(userId);
}

void KNetworkTunnel::queueUserRefresh(qint32 userId)
{
    if (KNetworkUpdate* update = network()->networkUpdate())
        update->addObjectToUpdate(OBJECTTYPE_USER, userId, 'T');
}

// Entries of presence for the computers of one user; a request to refresh the user ends them.
void KNetworkTunnel::onStateChanged(KCnxMsgIn* message)
{
    qint32 userId = 0;
    *message >> userId;
    // May be null for a user who is not accepted. The entries are still walked, because a refresh
    // request among them counts for such a user too.
    KUserAccepted* user = network()->userAcceptedById(quint32(userId));
    while (!message->AtEnd() && message->status() == QDataStream::Ok) {
        qint32 relayState = 0;
        ulid::ULID connectionId = 0;
        *message >> relayState >> connectionId;
        if (relayState == RELAY_NEEDS_REFRESH) {
            queueUserRefresh(userId);
            return;
        }
        KUserConnection* computer = user ? user->connections()->connectionById(connectionId) : nullptr;
        // Both fields of the entry are already read, so skipping it leaves the stream at the start
        // of the next one.
        if (!computer)
            continue;
        if (relayState == RELAY_OFFLINE)
            computer->setPresenceState(PresenceState::offline);
        else if (relayState == RELAY_ONLINE)
            computer->setPresenceState(PresenceState::online);
        else if (relayState == RELAY_ONLINE_WITH_PRIMARY)
            computer->setPresenceState(PresenceState::onlineWithPrimary);
    }
}

void KNetworkTunnel::onControlTraffic(KCnxMsgIn* message)
{
    qint32 userId = 0;
    quint8 flags = 0;
    qint32 value = 0;
    *message >> userId >> flags >> value;
    qCDebug(utils::log::recieved) << "RELAYMSG_CTRLTRAFFIC" << userId << flags << value;
    KUserAccepted* user = network()->userAcceptedById(quint32(userId));
    if (!user)
        return;
    qCInfo(utils::log::tunnel) << "Stall trafic" << (_address ? _address->id : 0);
    // Just the lowest bit of the flags is passed on, with the mark that the relay sent it: 0x03
    // becomes 0x81 and 0x02 becomes 0x80. The value field is only logged.
    user->StallTraffic(quint8((flags & STALL_BIT) | TRAFFIC_FROM_RELAY));
}
