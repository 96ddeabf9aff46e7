#include "KTrafficDownloadSource.h"

#include "KNetworkTraffic.h"
#include "KTrafficDownloadBlocks.h"
#include "KTrafficDownloadFile.h"
#include "KUserAccepted.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"
#include "utils/assert_log.h"
#include "utils/log.h"

#include <numeric>

KTrafficDownloadSource::KTrafficDownloadSource(const KSharePath& path, KUserConnection* connection,
                                               const QDateTime& date, const QString& password,
                                               KTrafficDownloadFile* download)
    : KTrafficItem(TRAFFICTYPE_SOURCE, download->isControlledByMe(), path, connection, download->traffic())
    , _download(download)
{
    setDate(date);
    setPassword(password);
    _blockTimer.setSingleShot(true);
    _blockTimer.setInterval(blockTimeoutMs);
    connect(&_blockTimer, &QTimer::timeout, this, &KTrafficDownloadSource::onBlockTimeout);
    _sampleTimer.setSingleShot(true);
    _sampleTimer.setInterval(SAMPLE_ASK_MS);
    connect(&_sampleTimer, &QTimer::timeout, this, &KTrafficDownloadSource::onSampleTimeout);
    connect(this, &KTrafficItem::UserConnected, this, &KTrafficDownloadSource::onUserConnected);
    connect(this, &KTrafficItem::UserDisconnected, this, &KTrafficDownloadSource::onUserDisconnected);
}

qint64 KTrafficDownloadSource::size() const
{
    return _download->size();
}

const KTrafficItem* KTrafficDownloadSource::fileDownload() const
{
    return _download;
}

QString KTrafficDownloadSource::openedFile() const
{
    return _download->dataFile();
}

void KTrafficDownloadSource::initFromDownload()
{
    const int error = _download->error();
    if (_download->isCompleted())
        setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    else if (_download->state() == TRAFFICSTATE_ABORTED
             && (error == TRAFFICERROR_PAUSED || error == TRAFFICERROR_FILEEXISTS || error == TRAFFICERROR_WRITE))
        setState(TRAFFICSTATE_ABORTED, error);
}

bool KTrafficDownloadSource::isAbortedAndNeedSearch() const
{
    const int remote = TRAFFICERROR_REMOTE;
    return state() == TRAFFICSTATE_ABORTED
        && (error() == (remote | TRAFFICERROR_FILENOTFOUND) || error() == (remote | TRAFFICERROR_PROTECTED)
            || error() == (remote | TRAFFICERROR_ACCESSDENIED));
}

void KTrafficDownloadSource::drop(bool sentOtherBytes)
{
    // Marked first: the download's state, which follows this change, no longer counts it.
    _dropped = true;
    // Nothing says that her file is not the one: her uploader is told the file is complete here.
    if (!sentOtherBytes) {
        setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    } else if (isCompleted()) {
        // Let go once every byte was here, she was told the file is complete: she is told now, as
        // while she sent, that it is not the one.
        if (_toldCompleteId)
            traffic()->sendErrorToUser(connection(), _toldCompleteId, TRAFFICERROR_FILEMODIFIED);
        setState(TRAFFICSTATE_ABORTED, TRAFFICERROR_FILEMODIFIED);
    } else {
        KTrafficItem::raiseError(TRAFFICERROR_FILEMODIFIED);
    }
}

void KTrafficDownloadSource::takeUpAgain()
{
    if (!isCompleted() || _dropped)
        return;
    setState(TRAFFICSTATE_STANDBY, TRAFFICERROR_NONE);
    tryQueue();
}

void KTrafficDownloadSource::standby()
{
    if (!_dropped)
        KTrafficItem::standby();
}

void KTrafficDownloadSource::abort(int error)
{
    if (!_dropped)
        KTrafficItem::abort(error);
}

void KTrafficDownloadSource::raiseError(int error)
{
    if (!_dropped)
        KTrafficItem::raiseError(error);
}

void KTrafficDownloadSource::tryQueue()
{
    ASSERT_LOG(isStandby() == true);
    const KUserAccepted* contact = user();
    if (contact && contact->connections()->isConnected() && !_download->isHeldBack())
        queue();
}

void KTrafficDownloadSource::onUserConnected()
{
    const bool paused = state() == TRAFFICSTATE_ABORTED && error() == TRAFFICERROR_PAUSED;
    if (isControlledByMe() && !paused && !isCompleted() && !_download->isHeldBack())
        queue();
}

void KTrafficDownloadSource::onUserDisconnected()
{
    const bool paused = state() == TRAFFICSTATE_ABORTED && error() == TRAFFICERROR_PAUSED;
    if (!paused && !isCompleted())
        standby();
}

bool KTrafficDownloadSource::tryStart()
{
    ASSERT_LOG(state() == TRAFFICSTATE_QUEUED);
    KNetworkTraffic* scheduler = traffic();
    if (scheduler->busySources(nullptr) >= scheduler->maxDownloads()
        || scheduler->busySources(connection()) >= scheduler->maxDownloadsPerUser())
        return false;
    _download->verifyDestination();
    if (state() != TRAFFICSTATE_QUEUED)
        return false;
    sendRequest();
    setState(TRAFFICSTATE_REQUEST, TRAFFICERROR_NONE);
    _blockTimer.start(blockTimeoutMs);
    return true;
}

void KTrafficDownloadSource::sendRequest()
{
    KUserConnection* computer = connection();
    if (!computer)
        return;
    KCnxMsgOut* message = computer->newOut();
    *message << TRAFFICMSG_REQUESTOBJECT << qint32(remoteId()) << qint32(id()) << sharePath() << password();
    computer->sendMsg(message, true);
}

void KTrafficDownloadSource::msgEvent(short type, KCnxMsgIn* message)
{
    switch (quint16(type)) {
    case TRAFFICMSG_REQUESTOBJECTOK:
        onMsgRequestObjectOk(message);
        break;
    case TRAFFICMSG_UPLOADFREE:
        onMsgUploadFree(message);
        break;
    case TRAFFICMSG_DATABLOCK:
        onMsgDataBlock(message);
        break;
    default:
        KTrafficItem::msgEvent(type, message);
        break;
    }
}

void KTrafficDownloadSource::onMsgRequestObjectOk(KCnxMsgIn* message)
{
    qint32 uploaderId = 0;
    *message >> uploaderId;
    if (state() != TRAFFICSTATE_REQUEST) {
        replyState(uploaderId);
        return;
    }
    setRemoteId(uploaderId);
    qint64 fileSize = 0;
    QDateTime fileDate;
    *message >> fileSize >> fileDate;
    if (fileSize != _download->size()) {
        if (_download->size() != -1 || fileSize < 0) {
            raiseError(TRAFFICERROR_FILEMODIFIED);
            return;
        }
        _download->setSize(fileSize);
    }
    if (fileDate != date()) {
        if (_transferred > 0) {
            raiseError(TRAFFICERROR_FILEMODIFIED);
            return;
        }
        setDate(fileDate);
        if (_download->sources().value(0) == this)
            _download->setDate(fileDate);
    }
    setState(TRAFFICSTATE_DOWNLOAD, TRAFFICERROR_NONE);
    _offset = -1;
    _runFrom = -1;
    OnChangeOffset();
}

void KTrafficDownloadSource::onMsgUploadFree(KCnxMsgIn* message)
{
    qint32 uploaderId = 0;
    *message >> uploaderId;
    if (state() != TRAFFICSTATE_REMOTEQUEUED) {
        replyState(uploaderId);
        return;
    }
    if (uploaderId != remoteId()) {
        qCInfo(utils::log::debug) << "remoteid are different: " << uploaderId << remoteId();
        return;
    }
    setState(TRAFFICSTATE_QUEUED, TRAFFICERROR_NONE);
    tryStart();
    if (state() == TRAFFICSTATE_QUEUED)
        KNetworkTraffic::sendTrafficMsg(connection(), TRAFFICMSG_OBJECTQUEUED, {uploaderId, id()});
}

void KTrafficDownloadSource::OnChangeOffset()
{
    requestOffset(false);
}

// Nothing came for a while: blocks lost with a link that was replaced never come, so the request
// goes out again even for the same offset. A request for the file lost that way is never answered
// either: it is made again. A new request goes under a new id, since the uploader starts a new
// exchange for it and a late answer to the old one must not reach the source; one made through the
// uploader's id (a push, or a slot the uploader freed) is taken up by the same exchange.
void KTrafficDownloadSource::onBlockTimeout()
{
    if (state() == TRAFFICSTATE_REQUEST) {
        if (!remoteId())
            traffic()->changeItemId(this);
        sendRequest();
        _blockTimer.start(blockTimeoutMs);
        return;
    }
    const qint64 quiet = _sinceActivity.isValid() ? _sinceActivity.elapsed() : blockTimeoutMs;
    if (quiet < blockTimeoutMs) {
        _blockTimer.start(int(blockTimeoutMs - quiet));
        return;
    }
    // The run ended here, not at the source: an uploader that a shared upload limit left waiting
    // resumes only when it is asked again. Such a run says nothing of what the source brings.
    _runFrom = -1;
    requestOffset(true);
}

void KTrafficDownloadSource::requestOffset(bool again)
{
    if (state() != TRAFFICSTATE_DOWNLOAD)
        return;
    // A turn of samples ends with its blocks, or once they were asked enough.
    if (!_turn.isEmpty())
        return;
    if (_download->isFirstSource(this) && _download->samplesDue() && startSampleTurn())
        return;
    streamOn(again);
}

void KTrafficDownloadSource::streamOn(bool again)
{
    // Every byte received while samples are still checked: nothing to read, which is no fault.
    if (_download->blocks()->blocksSize() > 0 && _download->blocks()->isComplete(size()))
        return;
    const qint64 offset = _download->blocks()->blockToDownloadForSource(this);
    if (offset < 0 || offset > size()) {
        ASSERT_LOG_AS(offset >= 0 && offset <= size(), "qwOffset >= 0 && qwOffset <= size()");
        return;
    }
    if (offset == _offset && !again)
        return;
    if (again && !keepsUpAfterStoppedRun())
        return;
    // A new run does not close the stretch the last one wrote: one that goes on where that one
    // stopped extends it, one elsewhere starts another (KTrafficSourceCheck). So the samples follow
    // the bytes a source sends, not how many times it makes itself be asked again.
    _offset = offset;
    _runFrom = offset;
    sendNeed(_offset);
}

bool KTrafficDownloadSource::keepsUpAfterStoppedRun()
{
    // Only a run that stopped where bytes are still missing, not one that met bytes another source
    // brought, or the end of the file.
    if (_runFrom < 0 || _download->isFirstSource(this) || _offset >= size()
        || _download->blocks()->addBlock(_offset, _offset + 1, true) == 0)
        return true;
    _stoppedRuns[std::size_t(_stoppedCount++ % STOPPED_RUNS)] = _offset - _runFrom;
    _runFrom = -1;
    if (_stoppedCount < STOPPED_RUNS
        || std::accumulate(_stoppedRuns.cbegin(), _stoppedRuns.cend(), qint64(0)) >= STOPPED_RUNS * MIN_RUN_BYTES)
        return true;
    _download->dropSource(this, KTrafficDownloadFile::Drop::TooLittle);
    return false;
}

void KTrafficDownloadSource::sendNeed(qint64 offset)
{
    KUserConnection* computer = connection();
    if (!computer)
        return;
    KCnxMsgOut* message = computer->newOut();
    *message << TRAFFICMSG_NEEDDATABLOCK << qint32(remoteId()) << offset << _transferred;
    computer->sendMsg(message, true);
    _requestUnanswered = true;
    _sinceActivity.start();
    _blockTimer.start(blockTimeoutMs);
}

void KTrafficDownloadSource::askSamples()
{
    if (state() == TRAFFICSTATE_DOWNLOAD && _turn.isEmpty() && _download->isFirstSource(this)
        && _download->samplesDue())
        startSampleTurn();
}

bool KTrafficDownloadSource::startSampleTurn()
{
    const QList<qint64> offsets = _download->askSamples();
    if (offsets.isEmpty())
        return false;
    _turn = QSet<qint64>(offsets.cbegin(), offsets.cend());
    _turnAsks = 0;
    askTurnSamples();
    return true;
}

// The uploader answers a request with the block at its offset only while its allowance and its
// link have room, and streams on from there until the next request: each sample is followed by a
// request for the end of the file, which stops the stream without a block. So the samples cost
// their own blocks, the stream pauses for the turn (an uploader's allowance that is left meanwhile
// goes into the stream after), and a request that found no room is simply asked again.
void KTrafficDownloadSource::askTurnSamples()
{
    ++_turnAsks;
    for (qint64 offset : std::as_const(_turn)) {
        sendNeed(offset);
        sendNeed(size());
    }
    _sampleTimer.start();
}

void KTrafficDownloadSource::onSampleTimeout()
{
    if (_turn.isEmpty() || state() != TRAFFICSTATE_DOWNLOAD)
        return;
    if (_turnAsks < SAMPLE_ASKS)
        askTurnSamples();
    else
        endSampleTurn();
}

void KTrafficDownloadSource::endSampleTurn()
{
    closeSampleTurn();
    if (state() != TRAFFICSTATE_DOWNLOAD)
        return;
    // Every byte here: only samples are left to read.
    if (_download->blocks()->isComplete(size()) && _download->samplesDue() && startSampleTurn())
        return;
    streamOn(true);
}

void KTrafficDownloadSource::closeSampleTurn()
{
    _sampleTimer.stop();
    _turn.clear();
    _download->samplesUnanswered();
}

void KTrafficDownloadSource::onMsgDataBlock(KCnxMsgIn* message)
{
    if (state() != TRAFFICSTATE_DOWNLOAD)
        return;
    qint64 offset = 0;
    *message >> offset;
    if (_turn.remove(offset)) {
        // A sample of the turn, compared with what a further source wrote there.
        QByteArray data;
        *message >> data;
        _requestUnanswered = false;
        _sinceActivity.start();
        _download->sampleRead(offset, data);
        if (_turn.isEmpty())
            endSampleTurn();
        return;
    }
    // During a turn, the blocks of the stream still on their way are taken; a sample's block that
    // came again is not.
    if (!_turn.isEmpty() && offset != _offset)
        return;
    if (offset != _offset) {
        // A block beyond the expected one while the uploader streams on means the blocks between
        // were overtaken (still on the relay when the direct link took over) or lost: every later
        // block would be dropped as well until the block timer fires, so ask again at once. Once
        // per request, so that the rest of the overtaking stream does not ask again.
        if (offset > _offset && !_requestUnanswered)
            requestOffset(true);
        return;
    }
    QByteArray data;
    *message >> data;
    // With samples out, their blocks are still awaited.
    const bool sampling = !_turn.isEmpty();
    if (data.isEmpty()) {
        if (!sampling)
            _blockTimer.stop();
        return;
    }
    // Nothing past the end of the file is ever recorded or written.
    const qint64 fileSize = size();
    if (offset + data.size() > fileSize)
        data.truncate(qMax<qint64>(0, fileSize - offset));
    const qint64 end = data.isEmpty() ? 0 : _download->blocks()->addBlock(offset, offset + data.size(), true);
    if (end == 0) {
        if (!sampling) {
            _blockTimer.stop();
            QMetaObject::invokeMethod(this, &KTrafficDownloadSource::OnChangeOffset, Qt::QueuedConnection);
        }
        return;
    }
    if (end < offset + data.size()) {
        data.truncate(end - offset);
        QMetaObject::invokeMethod(this, &KTrafficDownloadSource::OnChangeOffset, Qt::QueuedConnection);
    } else if (end == fileSize) {
        QMetaObject::invokeMethod(this, &KTrafficDownloadSource::OnChangeOffset, Qt::QueuedConnection);
    }
    ASSERT_LOG_AS(data.size() == end - offset, "size == Data.length()");
    const qint64 length = data.size();
    _requestUnanswered = false;
    _sinceActivity.start();
    if (!_blockTimer.isActive())
        _blockTimer.start(blockTimeoutMs);
    _offset += length;
    _transferred += length;
    addSpeedSample(length);
    traffic()->addDownloadedBytes(length);
    _download->writeData(offset, data, this);
}

void KTrafficDownloadSource::onStateChanged(int previousState)
{
    if (state() == TRAFFICSTATE_COMPLETED && remoteId())
        KNetworkTraffic::sendTrafficMsg(connection(), TRAFFICMSG_COMPLETED, {remoteId()});
    // The uploader's id is forgotten with the exchange, but a source told the file is complete
    // may still have to tell her that it is not hers.
    _toldCompleteId = state() == TRAFFICSTATE_COMPLETED ? remoteId() : 0;
    if (!isBusy())
        _blockTimer.stop();
    if (previousState == TRAFFICSTATE_DOWNLOAD && state() != TRAFFICSTATE_DOWNLOAD) {
        // A run ends with the stream; a batch of samples out is asked again later.
        if (!_turn.isEmpty())
            closeSampleTurn();
        if (!isCompleted())
            _download->furtherRunEnded(this);
    }
}

void KTrafficDownloadSource::deleteByUser()
{
    _download->deleteByUser();
}
