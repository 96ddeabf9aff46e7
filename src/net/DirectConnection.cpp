/*
 * Carries a link over one socket and translates the socket's state changes into those of the link.
 * An outgoing link goes from connecting to negotiating when the socket connects, and to connected
 * once it is identified from outside; an accepted socket makes the link connected at once.
 * Received messages go to the receiver in small batches. connectSlots and disconnectSlots bind and
 * release the socket as a pair, and each path that gives a socket up goes through the latter.
 */
#include "net/DirectConnection.h"

#include <QHostAddress>

#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KCnxVpn.h"
#include "net/messageTypes.h"
#include "utils/assert_log.h"
#include "utils/log.h"

namespace net {
int DirectConnection::_connectingCount = 0;

DirectConnection::DirectConnection(MsgReciever* receiver)
    : Connection(receiver)
{
}

// A link that goes while still attempting must not hold a place among the running attempts,
// and its socket goes with it.
DirectConnection::~DirectConnection()
{
    if (state() == ConnectionState::connecting)
        incConnectingCount(-1);
    // Kept aside because disconnectSlots clears _cnx. The slots go first, so that the abort cannot
    // call back into a link being destroyed; the socket is still there, as its deletion is
    // deferred.
    KCnxVpn* socket = _cnx;
    disconnectSlots();
    if (socket)
        socket->abort();
}

void DirectConnection::doConnect(QString&& host, quint16 port, QString&& key, quint32, ulid::ULID connectionId,
                                 quint32)
{
    ASSERT_LOG(ulid::CompareULIDs(ulid::ULID{}, connectionId) != 0);
    // Signals of a socket from an earlier attempt must not be taken for those of the new one.
    disconnectSlots();
    _cnx = new KCnxVpn(key, host);
    connectSlots();
    qCDebug(utils::log::connection).noquote()
        << "connectToHost" << host << port << '\t' + proto::marshallULID(connectionId);
    _cnx->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    setState(ConnectionState::connecting);
}

void DirectConnection::doAccept(KCnxVpn* socket)
{
    ASSERT_LOG(socket != nullptr);
    // Ending the old link first also leaves the connected state, without which the setState below
    // would see no change and announce nothing.
    if (_cnx)
        abort();
    _cnx = socket;
    setState(ConnectionState::connected);
    connectSlots();
}

void DirectConnection::doAccept(ulid::ULID, quint32)
{
    ASSERT_LOG(false);
}

void DirectConnection::doSendMessage(const KCnxMsgOut* msg, bool priority)
{
    if (_cnx && (state() == ConnectionState::negotiating || state() == ConnectionState::connected)) {
        _cnx->sendMsg(msg, priority);
        return;
    }
    delete msg;
}

void DirectConnection::doAbort()
{
    // The abort can run onSocketStateChanged at once, which already clears _cnx and sets the
    // state. The two calls after it then change nothing, but are needed when there was no socket
    // or no signal.
    if (_cnx)
        _cnx->abort();
    disconnectSlots();
    setState(ConnectionState::unconnected);
}

void DirectConnection::doDisconnect()
{
    if (!_cnx) {
        disconnectSlots();
        setState(ConnectionState::unconnected);
        return;
    }
    switch (state()) {
    case ConnectionState::connecting:
    case ConnectionState::negotiating:
    case ConnectionState::connected:
        // Set before the socket is told: with nothing left to write it can close within the call,
        // and the handler then moves the link on to unconnected. In the reverse order the link
        // would end up disconnecting with no socket.
        setState(ConnectionState::disconnecting);
        _cnx->disconnectFromHost();
        break;
    default:
        break;
    }
}

void DirectConnection::doDisconnectNow()
{
    if (_cnx)
        _cnx->abort();
    disconnectSlots();
}

bool DirectConnection::sendStillAlive(quint32 userId, ulid::ULID connectionId, quint32 version)
{
    // Nothing is sent while other messages wait to be written; false tells the caller that no
    // message was queued.
    if (state() != ConnectionState::connected || !_cnx || _cnx->pendingWriteCount() != 0)
        return false;
    auto* message = new KCnxMsgOut(userId, connectionId, version, false);
    *message << NETWORKMSG_STILLALIVE;
    _cnx->sendMsg(message, true);
    return true;
}

void DirectConnection::connectSlots()
{
    ASSERT_LOG(_cnx != nullptr);
    if (!_cnx)
        return;
    // Dropping the old bindings first keeps a repeated call from delivering each signal twice.
    QObject::disconnect(_stateConnection);
    QObject::disconnect(_readConnection);
    QObject::disconnect(_writeConnection);
    _stateConnection = QObject::connect(_cnx, &QAbstractSocket::stateChanged, this,
                                        [this](QAbstractSocket::SocketState s) { onSocketStateChanged(s); });
    _readConnection = QObject::connect(_cnx, &KCnxVpn::MsgReadyRead, this, &DirectConnection::onMessageReadyRead);
    _writeConnection = QObject::connect(_cnx, &KCnxVpn::MsgReadyWrite, this, &DirectConnection::onSocketReadyWrite);
    // The socket may outlive the link until its deferred deletion, hence the guarded pointer;
    // without a link or receiver nothing is held.
    _cnx->setReadHold([link = QPointer<DirectConnection>(this)] {
        return link && link->receiver() ? link->receiver()->readHeldMs() : 0;
    });
}

void DirectConnection::disconnectSlots()
{
    QObject::disconnect(_stateConnection);
    QObject::disconnect(_readConnection);
    QObject::disconnect(_writeConnection);
    if (_cnx) {
        _cnx->setReadHold({});
        // Deferred, because this also runs inside the socket's own stateChanged signal.
        _cnx->deleteLater();
    }
    _cnx = nullptr;
}

void DirectConnection::onSocketStateChanged(int socketState)
{
    if (socketState == QAbstractSocket::ConnectedState) {
        setState(ConnectionState::negotiating);
        return;
    }
    if (socketState != QAbstractSocket::UnconnectedState)
        return;
    // The socket is released before the state changes, so receivers of stateChanged already find
    // the link without one.
    disconnectSlots();
    switch (state()) {
    case ConnectionState::connecting:
    case ConnectionState::negotiating:
    case ConnectionState::connected:
    case ConnectionState::disconnecting:
        setState(ConnectionState::unconnected);
        break;
    default:
        break;
    }
}

bool DirectConnection::canWrite() const
{
    return state() == ConnectionState::connected || state() == ConnectionState::connecting
        || state() == ConnectionState::negotiating;
}

void DirectConnection::onSocketReadyWrite()
{
    if (canWrite())
        emit readyWrite();
    else
        qCInfo(utils::log::connection) << "DIR_ERR: readyWrite not emited: not connected";
}

void DirectConnection::onMessageReadyRead()
{
    if (state() == ConnectionState::disconnecting)
        return;
    ASSERT_LOG(_cnx != nullptr);
    if (!_cnx)
        return;
    const KCnxVpn* socket = _cnx;
    for (int delivered = 0; delivered < MESSAGES_PER_PASS; ++delivered) {
        KCnxMsgIn* message = _cnx->nextPendingMsg();
        if (!message)
            return;
        qint16 type = 0;
        *message >> type;
        receiver()->onMessage(type, message, *this);
        delete message;
        // The receiver may have closed the link: what is still waiting stays undelivered.
        if (_cnx != socket || _cnx->pendingMsgCount() == 0)
            return;
    }
    // With 20 messages waiting, passes deliver 8, 8 and 4. Going back through the event loop lets
    // other links and timers run in between; exactly 8 need no second pass, as the count is 0
    // after the last.
    QMetaObject::invokeMethod(this, &DirectConnection::onMessageReadyRead, Qt::QueuedConnection);
}
} // namespace net
