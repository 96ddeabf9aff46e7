#include "KTrafficUploadAbstract.h"

#include <QScopedValueRollback>
#include <utility>

#include "KNetworkTraffic.h"
#include "KUserAccepted.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"

KTrafficUploadAbstract::KTrafficUploadAbstract(bool controlledByMe, const KSharePath& path,
                                               KUserConnection* connection, KNetworkTraffic* traffic)
    : KTrafficItem(TRAFFICTYPE_UPLOAD, controlledByMe, path, connection, traffic)
{
    connect(this, &KTrafficItem::UserConnected, this, &KTrafficUploadAbstract::onUserConnected);
    connect(this, &KTrafficItem::UserDisconnected, this, &KTrafficUploadAbstract::onUserDisconnected);
}

void KTrafficUploadAbstract::tryStartFromRequest(const KSharePath&, int, const QString&)
{
}

void KTrafficUploadAbstract::takeRequest(const KSharePath& path, int requesterId, const QString& password)
{
    const QScopedValueRollback<bool> keep(_keepPace, isBusy());
    tryStartFromRequest(path, requesterId, password);
}

bool KTrafficUploadAbstract::underLimits() const
{
    const KNetworkTraffic* scheduler = traffic();
    if (scheduler->busyUploads(nullptr) >= scheduler->maxUploads()
        || scheduler->busyUploads(connection()) >= scheduler->maxUploadsPerUser())
        return false;
    const KUserAccepted* contact = user();
    return !contact || scheduler->busyUploadsOfContact(contact) < scheduler->maxUploadsPerUser()
        || !scheduler->anotherContactWaits(contact);
}

void KTrafficUploadAbstract::acceptRequest()
{
    if (KUserConnection* computer = connection()) {
        KCnxMsgOut* message = computer->newOut();
        *message << TRAFFICMSG_REQUESTOBJECTOK << qint32(remoteId()) << qint32(id()) << size() << date();
        computer->sendMsg(message, true);
    }
    setState(TRAFFICSTATE_PREPARE, TRAFFICERROR_NONE);
}

void KTrafficUploadAbstract::onUserConnected()
{
    if (!isCompleted() && !isPaused() && isControlledByMe())
        queue();
}

void KTrafficUploadAbstract::onUserDisconnected()
{
    if (!isCompleted() && !isPaused())
        standby();
}

void KTrafficUploadAbstract::msgEvent(short type, KCnxMsgIn* message)
{
    switch (quint16(type)) {
    case TRAFFICMSG_NEEDDATABLOCK:
        onMsgNeedDataBlock(message);
        break;
    case TRAFFICMSG_COMPLETED:
        onMsgCompleted(message);
        break;
    default:
        KTrafficItem::msgEvent(type, message);
        break;
    }
}

void KTrafficUploadAbstract::onMsgNeedDataBlock(KCnxMsgIn* message)
{
    if (state() != TRAFFICSTATE_PREPARE && state() != TRAFFICSTATE_UPLOAD)
        return;
    qint64 offset = 0;
    qint64 received = 0;
    *message >> offset >> received;
    // An offset outside the file would read nothing, or make a negative block that feeds the
    // shared allowance.
    if (offset < 0 || offset > _size || received < 0) {
        raiseError(TRAFFICERROR_READ);
        return;
    }
    if (!fileStillServed())
        return;
    _offset = offset;
    // What the contact says it received counts up from here, and never past the file: the count,
    // the progress and the time left stay numbers whatever the contact says.
    _transferred = qMin(received, _size);
    if (state() != TRAFFICSTATE_UPLOAD) {
        // Unbuffered: blocks are read at the offsets asked, several at a time into a buffer of
        // this upload's own (readBlock); the toolkit's buffer would only copy each once more.
        if (!_reader.isOpen() && !_reader.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            raiseError(TRAFFICERROR_READ);
            return;
        }
        if (KUserConnection* computer = connection())
            _readyWrite = connect(computer, &KUserConnection::readyWrite, this, &KTrafficUploadAbstract::sendNextDataBlock);
        setState(TRAFFICSTATE_UPLOAD, TRAFFICERROR_NONE);
    }
    if (!_reader.seek(offset)) {
        raiseError(TRAFFICERROR_READ);
        return;
    }
    _readAhead.clear();
    _readAheadAt = offset;
    sendNextDataBlock();
}

QByteArray KTrafficUploadAbstract::readBlock(qint64 length)
{
    const qint64 skip = _offset - _readAheadAt;
    if (skip < 0 || skip + length > _readAhead.size()) {
        if (_reader.pos() != _offset && !_reader.seek(_offset))
            return QByteArray();
        _readAhead = _reader.read(qMin(qMax(length, READ_AHEAD_BYTES), _size - _offset));
        _readAheadAt = _offset;
        if (_readAhead.size() < length)
            return QByteArray();
        return QByteArray::fromRawData(_readAhead.constData(), length);
    }
    return QByteArray::fromRawData(_readAhead.constData() + skip, length);
}

// However often the contact asks, a block goes only while the link has room: the next follows
// when it drains (readyWrite).
void KTrafficUploadAbstract::sendNextDataBlock()
{
    KUserConnection* computer = connection();
    if (state() != TRAFFICSTATE_UPLOAD || _offset >= _size || !computer || !computer->hasRoom())
        return;
    KNetworkTraffic* scheduler = traffic();
    const qint64 wanted = qMin(scheduler->uploadBlockSize(), _size - _offset);
    if (wanted <= 0)
        return;
    const qint64 granted = scheduler->allowedSizeForUpload(wanted);
    if (granted <= 0) {
        waitForAllowance();
        return;
    }
    const QByteArray data = readBlock(granted);
    if (data.size() != granted) {
        raiseError(TRAFFICERROR_READ);
        return;
    }
    KCnxMsgOut* message = computer->newOut();
    *message << TRAFFICMSG_DATABLOCK << qint32(remoteId()) << _offset << data;
    computer->sendMsg(message, true);
    _untakenBlocks.push_back({computer->sentBytes(), granted});
    _untakenBytes += granted;
    _offset += granted;
    _transferred = qMin(_size, _transferred + granted);
    addSpeedSample(granted);
    scheduler->addUploadedBytes(granted);
}

// A block has left once everything still unsent on the link was sent after it. A block is
// counted only then: a contact that reads slowly, or not at all, takes nothing for a long while
// of what fills the buffers on the way (megabytes of the system's own).
void KTrafficUploadAbstract::countTakenBlocks()
{
    const KUserConnection* computer = connection();
    if (!computer)
        return;
    const qint64 taken = computer->takenBytes();
    while (!_untakenBlocks.empty() && _untakenBlocks.front().sentUpTo <= taken) {
        _pace.add(_untakenBlocks.front().length);
        _untakenBytes -= _untakenBlocks.front().length;
        _untakenBlocks.pop_front();
    }
}

void KTrafficUploadAbstract::waitForAllowance()
{
    if (!_waitingForAllowance) {
        countTakenBlocks();
        if (_untakenBytes <= traffic()->uploadSpeedLimit())
            _pace.hold();
    }
    _waitingForAllowance = true;
}

// More allowance is out, at a new second or within the second. What left meanwhile is counted
// first: the scheduler looks at the floor right after the new second starts. The mark goes next:
// an upload that still gets nothing (uploads served before it took this part) waits for the next
// part, rather than for a block request that its contact sends only after seconds of silence.
void KTrafficUploadAbstract::startNewSecond()
{
    if (state() != TRAFFICSTATE_UPLOAD)
        return;
    countTakenBlocks();
    if (!_waitingForAllowance)
        return;
    _waitingForAllowance = false;
    _pace.release();
    sendNextDataBlock();
    // A peer that does only what the protocol makes it do forgets that the upload still waits: it
    // resumes on its link's next readiness to write or on its contact's next ask.
    if (KUserConnection::strictPeer) {
        if (std::exchange(_waitingForAllowance, false))
            _pace.release();
        return;
    }
    // Each part goes to the uploads in the order they wait: one that got some goes behind those
    // still waiting. In a fixed order, under a low limit, the first few would take every part and
    // the others would send nothing at all.
    if (!_waitingForAllowance)
        waitLastForAllowance();
}

void KTrafficUploadAbstract::waitLastForAllowance()
{
    disconnect(_newSecond);
    disconnect(_allowanceReleased);
    _newSecond = connect(traffic(), &KNetworkTraffic::newSecondStarted, this, &KTrafficUploadAbstract::startNewSecond);
    _allowanceReleased = connect(traffic(), &KNetworkTraffic::uploadAllowanceReleased, this,
                                 &KTrafficUploadAbstract::startNewSecond);
}

void KTrafficUploadAbstract::onMsgCompleted(KCnxMsgIn*)
{
    if (isBusy() || state() == TRAFFICSTATE_REMOTEQUEUED || state() == TRAFFICSTATE_QUEUED)
        setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
}

void KTrafficUploadAbstract::onStateChanged(int previousState)
{
    if (isBusy() && !(previousState & STATE_BUSY_BIT) && !_keepPace) {
        _pace.restart();
        _untakenBlocks.clear();
        _untakenBytes = 0;
    }
    if (state() == TRAFFICSTATE_UPLOAD) {
        waitLastForAllowance();
    } else if (previousState == TRAFFICSTATE_UPLOAD) {
        disconnect(_newSecond);
        disconnect(_allowanceReleased);
        disconnect(_readyWrite);
        _reader.close();
        _readAhead.clear();
        _waitingForAllowance = false;
        _pace.release();
    }
}
