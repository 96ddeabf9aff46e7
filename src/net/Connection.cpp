/*
 * Runs the life of one link as a state machine and leaves the transport work to the do... methods
 * of a subclass. The public calls note what kind of attempt it is and hand over; the subclass
 * reports progress through setState, which keeps the number of links being connected, the attempt
 * count, the time of the last attempt and the timer in step with the state. When the timer runs
 * out the link is aborted, so doAbort has to bring it back to a state without a time limit.
 */
#include "net/Connection.h"

#include "utils/assert_log.h"

namespace net {
Connection::Connection(MsgReciever* receiver)
    : _receiver(receiver)
{
    _timer.setSingleShot(true);
    QObject::connect(&_timer, &QTimer::timeout, this, &Connection::onTimeout);
}

void Connection::connect(QString&& host, quint16 port, QString&& key, quint32 userId, ulid::ULID connectionId,
                         quint32 version)
{
    ASSERT_LOG(_state == ConnectionState::unconnected || _state == ConnectionState::unreachable);
    // Counted before doConnect, because setState reads the count and the subclass may change the
    // state during that call.
    ++_tryCount;
    _incoming = false;
    _lastConnection = QDateTime::currentDateTimeUtc();
    doConnect(std::move(host), port, std::move(key), userId, connectionId, version);
}

void Connection::accept(KCnxVpn* socket)
{
    _incoming = true;
    doAccept(socket);
}

void Connection::accept(ulid::ULID connectionId, quint32 tunnelId)
{
    _incoming = true;
    doAccept(connectionId, tunnelId);
}

void Connection::sendMessage(const KCnxMsgOut* msg, bool priority)
{
    doSendMessage(msg, priority);
}

void Connection::disconnect()
{
    doDisconnect();
}

void Connection::abort()
{
    doAbort();
}

void Connection::disconnectNow()
{
    // A subclass may report the end of the link from inside doDisconnectNow; the last call then
    // finds nothing to change.
    setState(ConnectionState::disconnecting);
    doDisconnectNow();
    setState(ConnectionState::unconnected);
}

void Connection::setConnectionIdentified()
{
    setState(ConnectionState::connected);
}

void Connection::reset()
{
    setState(ConnectionState::unconnected);
    _timer.stop();
    _lastConnection = QDateTime();
    _tryCount = 0;
}

QString Connection::getStateStr(ConnectionState state)
{
    switch (state) {
    case ConnectionState::unconnected:
        return QStringLiteral("unconnected");
    case ConnectionState::connecting:
        return QStringLiteral("connecting");
    case ConnectionState::negotiating:
        return QStringLiteral("negotiating");
    case ConnectionState::connected:
        return QStringLiteral("connected");
    case ConnectionState::disconnecting:
        return QStringLiteral("disconnecting");
    case ConnectionState::unreachable:
        return QStringLiteral("unreachable");
    }
    ASSERT_LOG(false);
    return QString();
}

bool Connection::shouldConnectionAttemptBePostponed() const
{
    return shouldConnectionAttemptBePostponed(QDateTime::currentDateTimeUtc());
}

// A link that keeps failing through the relay waits longer after each try.
bool Connection::shouldConnectionAttemptBePostponed(const QDateTime& now) const
{
    if (!_lastConnection.isValid())
        return false;
    // A relay link given up at its third try waits (3 + 1) * 150 = 600 seconds, and 750 after a
    // fourth.
    const qint64 delay = _state == ConnectionState::unreachable ? qint64(_tryCount + 1) * UNREACHABLE_DELAY_SECONDS
                                                                 : RETRY_DELAY_SECONDS;
    return now <= _lastConnection.addSecs(delay);
}

void Connection::setState(ConnectionState state)
{
    if (state == _state)
        return;
    // Done before the signal goes out, so that receivers asking for connectingCount see the new
    // number.
    if (state == ConnectionState::connecting)
        incConnectingCount(+1);
    else if (_state == ConnectionState::connecting)
        incConnectingCount(-1);
    // The third try without success turns unconnected into unreachable. An unreachable link asked
    // to become unconnected is thereby mapped back to its present state, and the second comparison
    // keeps it from being announced again.
    if (state == ConnectionState::unconnected && _tryCount >= 3 && isTunnel())
        state = ConnectionState::unreachable;
    if (state == _state)
        return;
    if (state == ConnectionState::connecting)
        _lastConnection = QDateTime::currentDateTimeUtc();
    else if (state == ConnectionState::connected)
        _tryCount = 0;
    const ConnectionState old = _state;
    _state = state;
    emit stateChanged(state, old);
    // A receiver that moved the link on has set the timer for the newer state already.
    if (_state != state)
        return;
    switch (state) {
    case ConnectionState::connecting:
        _timer.start(CONNECTING_TIMEOUT);
        break;
    case ConnectionState::negotiating:
        _timer.start(NEGOTIATING_TIMEOUT);
        break;
    case ConnectionState::disconnecting:
        _timer.start(DISCONNECTING_TIMEOUT);
        break;
    // These states may last without limit, so a timer left from an earlier one has to stop;
    // onTimeout asserts if it fires here.
    default:
        _timer.stop();
        break;
    }
}

void Connection::onTimeout()
{
    switch (_state) {
    case ConnectionState::connecting:
    case ConnectionState::negotiating:
    case ConnectionState::disconnecting:
        abort();
        break;
    default:
        ASSERT_LOG(false);
        break;
    }
}
} // namespace net
