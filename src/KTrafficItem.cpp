#include "KTrafficItem.h"

#include "IconCache.h"
#include "KMain.h"
#include "KNetworkTraffic.h"
#include "net/KCnxMsgIn.h"
#include "net/KUserConnection.h"
#include "net/messageTypes.h"
#include "utils/assert_log.h"

int KTrafficItem::nextId = 1;

KTrafficItem::KTrafficItem(int kind, bool controlledByMe, const QString& path, KUserConnection* connection,
                           KNetworkTraffic* traffic)
    : KItem(nextId++, traffic)
    , _traffic(traffic)
    , _path(path)
    , _kind(kind)
    , _controlledByMe(controlledByMe)
    , _connection(connection)
{
    setObjectName(path);
    clearSpeed();
}

KTrafficItem::~KTrafficItem()
{
    emit aboutToBeDeleted(this);
}

KUserConnection* KTrafficItem::connection() const
{
    return _connection;
}

KUserAccepted* KTrafficItem::user() const
{
    return _connection ? _connection->user() : nullptr;
}

QIcon KTrafficItem::icon() const
{
    return App->iconCache.iconFromName(_path);
}

QString KTrafficItem::path() const
{
    return _path;
}

QString KTrafficItem::prettyPath() const
{
    return _path;
}

void KTrafficItem::setState(int state, int error)
{
    if (state == _state) {
        if (state != TRAFFICSTATE_ABORTED || error == _error)
            return;
        _error = error;
        emit actionsChanged(this);
        emit_modified();
        return;
    }
    const int previous = _state;
    _state = state;
    _error = error;
    if ((previous & STATE_BUSY_BIT) && !isBusy())
        clearSpeed();
    onStateChanged(previous);
    if (!(state & (STATE_QUEUED_BIT | STATE_BUSY_BIT)))
        _remoteId = 0;
    emit stateChanged(this, previous);
    emit actionsChanged(this);
    emit_modified();
    if (state == TRAFFICSTATE_COMPLETED)
        emit completed();
}

void KTrafficItem::standby()
{
    if (!isCompleted())
        setState(TRAFFICSTATE_STANDBY, TRAFFICERROR_NONE);
}

void KTrafficItem::abort(int error)
{
    if (isCompleted() || (_state == TRAFFICSTATE_ABORTED && _error == TRAFFICERROR_PAUSED))
        return;
    setState(TRAFFICSTATE_ABORTED, error);
}

void KTrafficItem::raiseError(int error)
{
    if (isCompleted())
        return;
    if (_remoteId)
        _traffic->sendErrorToUser(_connection, _remoteId, error);
    setState(TRAFFICSTATE_ABORTED, error);
}

bool KTrafficItem::tryStart()
{
    return false;
}

void KTrafficItem::onStateChanged(int)
{
}

void KTrafficItem::queue()
{
    ASSERT_LOG(!isDownload() && !isDirectory());
    if (!isBusy() && _state != TRAFFICSTATE_REMOTEQUEUED && _state != TRAFFICSTATE_STANDBY)
        return;
    if (_remoteId)
        KNetworkTraffic::sendTrafficMsg(_connection, TRAFFICMSG_OBJECTQUEUED, {_remoteId, id()});
    setState(TRAFFICSTATE_QUEUED, TRAFFICERROR_NONE);
}

void KTrafficItem::msgEvent(short type, KCnxMsgIn* message)
{
    switch (quint16(type)) {
    case TRAFFICMSG_OBJECTQUEUED:
        onMsgObjectQueued(message);
        break;
    case TRAFFICMSG_ERROR:
        onMsgError(message);
        break;
    default:
        break;
    }
}

void KTrafficItem::onMsgObjectQueued(KCnxMsgIn* message)
{
    ASSERT_LOG(isDownload() == false && isDirectory() == false);
    qint32 senderId = 0;
    *message >> senderId;
    if (!isBusy() && _state != TRAFFICSTATE_REMOTEQUEUED) {
        replyState(senderId);
        return;
    }
    _remoteId = senderId;
    setState(TRAFFICSTATE_REMOTEQUEUED, TRAFFICERROR_NONE);
}

void KTrafficItem::onMsgError(KCnxMsgIn* message)
{
    qint32 error = 0;
    *message >> error;
    if (!isCompleted())
        abort(error | TRAFFICERROR_REMOTE);
}

void KTrafficItem::replyState(int peerItemId)
{
    switch (_state) {
    case TRAFFICSTATE_ABORTED:
        KNetworkTraffic::sendTrafficMsg(_connection, TRAFFICMSG_ERROR, {peerItemId, _error});
        break;
    case TRAFFICSTATE_QUEUED:
        KNetworkTraffic::sendTrafficMsg(_connection, TRAFFICMSG_OBJECTQUEUED, {peerItemId, id()});
        break;
    case TRAFFICSTATE_COMPLETED:
        KNetworkTraffic::sendTrafficMsg(_connection, TRAFFICMSG_COMPLETED, {peerItemId});
        break;
    default:
        break;
    }
}

void KTrafficItem::addSpeedSample(qint64 bytes)
{
    _speedSamples.last() += bytes;
    _speedSum += bytes;
}

void KTrafficItem::nextSpeedSample()
{
    if (_speedSamples.size() >= SPEED_WINDOW)
        _speedSum -= _speedSamples.takeFirst();
    const qsizetype samples = _speedSamples.size();
    if (samples >= 3) {
        const double speed = double(_speedSum) / double(samples) / 1024.0;
        if (_speed < 0 || qAbs(speed - _speed) >= _speed / 20) {
            _speed = speed;
            // Nothing moving gives no estimate rather than a division by zero.
            _remainingTime = speed > 0 ? int(double(size() - sizeTransfered()) / (1024.0 * speed)) : -1;
        } else {
            _remainingTime = qMax(0, _remainingTime - 1);
        }
    }
    _speedSamples.append(0);
}

void KTrafficItem::clearSpeed()
{
    _speedSamples = {0};
    _speedSum = 0;
    _remainingTime = 0;
    _speed = -1.0;
}

void KTrafficItem::emit_modified()
{
    emit modified(this);
}
