/*
 * Runs one peer's link over the shared relay instead of a socket of its own. doConnect asks the
 * relay for a link and waits in connecting; doAccept moves to connected, either as the answer to
 * that request or for a link begun by the other side. Outgoing messages are handed to the relay,
 * while onMessage handles what the relay reports and passes carried messages to the receiver.
 * Dropping the slots also zeroes the transit counters, so they describe the current link.
 */
#include "net/TunnelConnection.h"

#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTunnel.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "utils/assert_log.h"
#include "utils/log.h"

namespace net {
int TunnelConnection::_connectingCount = 0;

TunnelConnection::TunnelConnection(MsgReciever* receiver, quint32 userId, ulid::ULID connectionId)
    : Connection(receiver)
    , _userId(userId)
    , _connectionId(connectionId)
{
    // A relay that is lost or regained makes every relayed link start afresh, at once.
    if (KNetworkTunnel* tunnel = relay()) {
        // Made once and kept until destruction, unlike _writeConnection, which is renewed with
        // each link. The slots go first, so the counters are already zero when reset() runs.
        _identifiedConnection = QObject::connect(tunnel, &KNetworkTunnel::identifiedChanged, this, [this] {
            disconnectSlots();
            reset();
        });
    }
}

// The count of connecting links is shared by the whole program, so a link destroyed in that state
// must give its place back. It is done here because a base destructor can no longer reach this
// class's incConnectingCount.
TunnelConnection::~TunnelConnection()
{
    QObject::disconnect(_identifiedConnection);
    disconnectSlots();
    if (state() == ConnectionState::connecting)
        incConnectingCount(-1);
}

KNetworkTunnel* TunnelConnection::relay()
{
    return App && App->network ? App->network->tunnel() : nullptr;
}

bool TunnelConnection::relayIdentified()
{
    return App && App->network && App->network->isTunnelConnected();
}

qint64 TunnelConnection::queuedBytes() const
{
    const KNetworkTunnel* tunnel = relay();
    return tunnel ? tunnel->queuedBytesFor(_userId, _connectionId) : 0;
}

// With 300 bytes still queued for this computer and 500 written since the relay last reported its
// list empty, the result is 800.
qint64 TunnelConnection::unsentBytes() const
{
    return queuedBytes() + _transitingBytes;
}

void TunnelConnection::countTransiting(qint64 bytes)
{
    ++_transitingMessageCount;
    _transitingBytes += bytes;
}

void TunnelConnection::forgetTransiting()
{
    _transitingMessageCount = 0;
    _transitingBytes = 0;
}

void TunnelConnection::doConnect(QString&&, quint16, QString&&, quint32 userId, ulid::ULID connectionId, quint32)
{
    ASSERT_LOG_AS(relayIdentified(), "App->GetNetwork()->isTunnelConnected()");
    ASSERT_LOG_AS(ulid::CompareULIDs(connectionId, ulid::ULID {}) != 0, "ulid::CompareULIDs(connectionId, ulid::ULID{}) != 0");
    ASSERT_LOG(ulid::CompareULIDs(_connectionId, connectionId) == 0);
    forgetTransiting();
    KNetworkTunnel* tunnel = relay();
    // A refused link leaves the state as it was and subscribes to nothing.
    if (!tunnel || !tunnel->LinkToHost(userId, connectionId))
        return;
    connectSlots();
    setState(ConnectionState::connecting);
}

void TunnelConnection::doAccept(KCnxVpn*)
{
    ASSERT_LOG(false);
}

void TunnelConnection::doAccept(ulid::ULID connectionId, quint32)
{
    ASSERT_LOG(relayIdentified());
    const bool same = ulid::CompareULIDs(_connectionId, connectionId) == 0;
    // A repeated accept of a live link must not zero its counters.
    if (same && state() == ConnectionState::connected)
        return;
    // This answers our own doConnect, which has already connected the slots and zeroed the
    // counters.
    if (same && state() == ConnectionState::connecting) {
        setState(ConnectionState::connected);
        return;
    }
    // An accept that does not fit the link in progress ends that link first, so the new one starts
    // with fresh slots and counters.
    if (state() == ConnectionState::connecting || state() == ConnectionState::negotiating
        || state() == ConnectionState::connected)
        abort();
    connectSlots();
    ASSERT_LOG(same);
    forgetTransiting();
    setState(ConnectionState::connected);
}

// Takes over the message: it goes to the relay, or is deleted here when there is no relay or the
// link is not yet negotiating or connected. Callers must not touch it afterwards.
void TunnelConnection::doSendMessage(const KCnxMsgOut* msg, bool priority)
{
    KNetworkTunnel* tunnel = relay();
    if (tunnel && (state() == ConnectionState::negotiating || state() == ConnectionState::connected)) {
        tunnel->sendMsg(msg, priority);
        return;
    }
    delete msg;
}

void TunnelConnection::doAbort()
{
    disconnectNow();
}

void TunnelConnection::doDisconnect()
{
    disconnectNow();
}

void TunnelConnection::doDisconnectNow()
{
    disconnectSlots();
}

void TunnelConnection::connectSlots()
{
    KNetworkTunnel* tunnel = relay();
    ASSERT_LOG_AS(tunnel != nullptr, "App->GetNetwork()->tunnel() != nullptr");
    ASSERT_LOG_AS(relayIdentified(), "App->GetNetwork()->isTunnelConnected()");
    // Without dropping the earlier subscription, a second call would make each relay signal emit
    // readyWrite twice.
    QObject::disconnect(_writeConnection);
    if (tunnel)
        _writeConnection = QObject::connect(tunnel, &KCnxVpn::MsgReadyWrite, this, &TunnelConnection::onRelayReadyWrite);
}

void TunnelConnection::disconnectSlots()
{
    QObject::disconnect(_writeConnection);
    forgetTransiting();
}

// The counters are cleared before writeHeldBack, since a link still at its limit of 8 would have
// its messages held back again.
void TunnelConnection::resetTransitingMessageCount()
{
    forgetTransiting();
    if (KNetworkTunnel* tunnel = relay())
        tunnel->writeHeldBack();
}

void TunnelConnection::onRelayReadyWrite()
{
    switch (state()) {
    case ConnectionState::connected:
    case ConnectionState::connecting:
    case ConnectionState::negotiating:
    case ConnectionState::disconnecting:
        emit readyWrite();
        break;
    default:
        qCWarning(utils::log::connection).noquote() << "TUN_ERR: readyWrite not emited: not connected" << stateStr();
        break;
    }
}

void TunnelConnection::onMessage(quint16 type, KCnxMsgIn* msg)
{
    switch (type) {
    case RELAYMSG_ERROR:
        disconnectNow();
        break;
    case RELAYMSG_LISTTOSENDEMPTY:
        resetTransitingMessageCount();
        emit readyWrite();
        break;
    case RELAYMSG_MESSAGEFROM:
    case RELAYMSG_DATAFROM: {
        // Both header fields must be read, in this order, to leave the message positioned at the
        // carried content; size itself is not used.
        quint16 size = 0;
        qint16 carried = 0;
        *msg >> size >> carried;
        if (receiver())
            receiver()->onMessage(carried, msg, *this);
        break;
    }
    default:
        ASSERT_LOG(false);
        break;
    }
}
} // namespace net
