#include "net/KCnxVpn.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QHostAddress>
#include <QPointer>
#include <QTimer>
#include <QtEndian>
#include <limits>
#include <cstddef>
#include <utility>
#include <vector>

#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "utils/assert_log.h"
#include "utils/log.h"

namespace {
constexpr int kLengthBytes = 2;
// Priority frames taken in one pass are handed to the socket as one write, up to about this
// size: a stream of file blocks then costs one system call and one pass of the event loop per
// several blocks instead of per block. It is small beside the kernel's own send buffer, so a
// message queued meanwhile waits no noticeably longer than behind a single frame.
constexpr qsizetype kWriteBatchBytes = 64 * 1024;
// While the system takes each write whole, a batch waits in no buffer on this side of the link,
// and a larger one holds back nothing queued after it that the system's own buffer would not: the
// batch grows to this, and the cipher's helper thread, woken once per batch, is woken a quarter as
// often on a fast link (and the system called a quarter as often). A write the system does not
// take whole (a slow link) brings the batch back to the size above.
constexpr qsizetype kFastWriteBatchBytes = 256 * 1024;
// Bytes the socket takes from the system at most before its frames are read. Unbounded, a
// receiver that falls behind a fast sender pulls in all the system holds for the connection
// (tens of megabytes on loopback) at once; bounded, the rest waits in the system and TCP slows
// the sender down. It holds several of the largest frames.
constexpr qint64 kReadBufferBytes = 256 * 1024;
// Frames deciphered together at most: enough of the largest to keep the helper thread busy.
constexpr qsizetype kReadBatchFrames = 64;
// What a pass of the event loop spends handing on received messages, over all links, at most:
// with the other work a pass may hold (a queue pass of the transfers, a slice of a folder's new
// downloads) it stays within a frame.
constexpr qint64 kReadTurnMs = 5;
constexpr qint64 kReadTurnNs = kReadTurnMs * 1000 * 1000;
// What a turn may still spend once the budget is spent: enough for a link with a few requests.
constexpr qint64 kReadLeftoverNs = 1000 * 1000;
// A pause between two turns this long: the thread waited, or did a turn's worth of other work.
constexpr qint64 kReadPauseNs = kReadTurnNs;
// The system's state of an established TCP connection (its headers for the connection details
// leave the states out).
constexpr std::uint8_t kTcpEstablishedState = 1;

// What the links of a thread spend handing on messages back to back. All links draw on one budget
// of kReadTurnMs: links that have messages at hand in the same pass of the event loop (contacts
// whose uploads come in bursts at the start of each second) would otherwise each take a turn's
// time, one after the other, before anything else runs.
struct ReadChain {
    ReadChain() { clock.start(); }
    QElapsedTimer clock;
    qint64 endedNs = -kReadPauseNs;
    qint64 spentNs = 0;
    // Counts the budgets; 0 names none.
    quint64 generation = 1;
};
thread_local ReadChain readChain;
}

qint64 KCnxVpn::backlogBytes = 1024 * 1024;
qint64 KCnxVpn::queueLimitBytes = 16 * 1024 * 1024;

KCnxVpn::KCnxVpn(QObject* parent)
    : QTcpSocket(parent)
{
}

KCnxVpn::KCnxVpn(const QString& key, const QString& host)
    : QTcpSocket(nullptr)
{
    SetupConnection(key);
    if (!host.isEmpty())
        _peerIp = QHostAddress(host).toIPv4Address();
}

KCnxVpn::~KCnxVpn()
{
    disconnect(this, nullptr, this, nullptr);
    if (state() != UnconnectedState)
        abort();
    clearQueues();
}

void KCnxVpn::SetupConnection(const QString& key)
{
    _cipher.setKey(key);
    _peerIp = peerAddress().toIPv4Address();
    _writeScheduled = false;
    _frameRemaining = 0;
    _lengthFirstByte = -1;
    setReadBufferSize(kReadBufferBytes);
    turnOnOptions();
    // Options set before the connection exists are lost: an outgoing link sets them again.
    connect(this, &QTcpSocket::connected, this, &KCnxVpn::turnOnOptions);
    connect(this, &QTcpSocket::readyRead, this, &KCnxVpn::OnReadBytes);
    connect(this, &QTcpSocket::bytesWritten, this, [this] {
        const QScopedValueRollback<bool> within(_inBytesWritten, true);
        OnWriteBytes();
    });
    connect(this, &QTcpSocket::stateChanged, this, &KCnxVpn::OnStateChanged);
    connect(this, &QTcpSocket::disconnected, this, &KCnxVpn::OnDisconnected);
    connect(this, &QTcpSocket::errorOccurred, this, &KCnxVpn::OnError);
    // Handed on at once: the listener reads a new link's identification right after setting it up.
    if (bytesAvailable() > 0)
        readTurn();
}

void KCnxVpn::sendMsg(const KCnxMsgOut* message, bool priority)
{
    if (state() != ConnectedState || _refused) {
        delete message;
        return;
    }
    if (message->isOversize() || _cipher.encodedSize(message->length()) > KCnxMsgOut::MAX_PAYLOAD) {
        qCCritical(utils::log::send).noquote() << "message" << message->messageType() << "of" << message->length()
                                               << "bytes refused: it does not fit in one frame";
        delete message;
        return;
    }
    if (_queuedBytes + message->length() > queueLimitBytes) {
        qCWarning(utils::log::connection).noquote()
            << "link closed: its peer does not read what it is sent" << QHostAddress(_peerIp).toString()
            << _queuedBytes << "bytes waiting";
        delete message;
        // Whoever is sending may be walking something the closing would change: it closes on the
        // next pass of the event loop. What waits is freed now.
        _refused = true;
        dropSendQueues();
        QMetaObject::invokeMethod(this, &QAbstractSocket::abort, Qt::QueuedConnection);
        return;
    }
    qCDebug(utils::log::send).noquote() << "enqueue message" << message->messageType() << message->toUserId()
                                        << proto::marshallULID(message->toConnectionId());
    _queuedBytes += message->length();
    (priority ? _priorityQueue : _normalQueue).push_back(message);
    scheduleWrite();
}

// One write asked for at a time: only that call clears the mark. A write run from within the
// socket's own bytesWritten (nested in a flush) that cleared it too would ask for a second, and
// each pass of the event loop would then run twice as many writes as the pass before, holding the
// interface for as long as the peer keeps reading (a second at a time on a fast upload).
bool KCnxVpn::scheduleWrite()
{
    if (_writeScheduled)
        return false;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _writeScheduled = false;
            OnWriteBytes();
        },
        Qt::QueuedConnection);
    _writeScheduled = true;
    return true;
}

KCnxMsgIn* KCnxVpn::nextPendingMsg()
{
    if (_pending.empty())
        return nullptr;
    KCnxMsgIn* message = _pending.front();
    _pending.pop_front();
    return message;
}

// The frames at hand are taken a batch at a time and each batch deciphered together (shared with
// a helper thread when there are many), then handed on one by one in order. A consumer may close
// or delete the socket on any message: what follows it is then dropped, as unread bytes would be.
// So messages are handed on from a turn of the link's own, asked for on the event loop, never
// from within the socket's readyRead: Qt still reads the socket once that signal's slots return,
// and a socket deleted by one of them would have it read freed memory. Only a link just set up
// hands on at once, called by its owner. A turn of the event loop hands on messages for at most kReadTurnMs, counted message by message:
// one batch of listing pages alone takes several frames' time to take in. What is left of a
// batch waits deciphered, the rest in the socket's buffer, for the turn asked for on the next
// pass of the event loop, so that a burst of thousands of small messages (a long folder listing)
// never holds the interface for more than a frame. Bytes that come meanwhile wait for that turn
// too: the socket's signal asks for no second one, which would hold the pass twice as long.
// Every turn hands on at least one message,
// however long taking in its batch took on a busy machine: a link that was just set up with a
// message at hand (the listener's new link) hands it on at once, and every turn gets on.
// The time is shared with the other links' turns that run back to back with this one (see
// ReadChain): a turn that finds part of it spent has what is left, or kReadLeftoverNs when that is
// less, and is held back if it has more to hand on. A new budget starts once the thread has paused
// between turns, or when a turn held back comes round on the next pass of the event loop (its
// timers and painting ran in between) and no other held-back turn has started one since: the
// budget goes round the links that wait, so that a link that always has messages (a flood, a fast
// source) takes no more of the thread than any other, and a link with a few requests is not kept
// waiting behind it.
void KCnxVpn::OnReadBytes()
{
    if (!_readScheduled)
        scheduleRead(0);
}

void KCnxVpn::scheduleRead(quint64 heldBackIn)
{
    _readScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this, heldBackIn] {
            _readScheduled = false;
            readTurn(heldBackIn);
        },
        Qt::QueuedConnection);
}

void KCnxVpn::readTurn(quint64 heldBackIn)
{
    ReadChain& chain = readChain;
    const qint64 start = chain.clock.nsecsElapsed();
    if (start - chain.endedNs >= kReadPauseNs || heldBackIn == chain.generation) {
        chain.spentNs = 0;
        ++chain.generation;
    }
    const qint64 spentBefore = chain.spentNs;
    const qint64 allowance = qMax(kReadTurnNs - spentBefore, kReadLeftoverNs);
    const auto ended = qScopeGuard([&chain, start, spentBefore] {
        chain.endedNs = chain.clock.nsecsElapsed();
        chain.spentNs = spentBefore + (chain.endedNs - start);
    });
    const QPointer<KCnxVpn> alive(this);
    bool handedOn = false;
    while (alive && isOpen() && !_refused) {
        if (readingHeld())
            return;
        if (_received.empty()) {
            // A frame length that cannot be ends the link once the frames before it are handed on.
            if (_badFrame) {
                abort();
                return;
            }
            if (bytesAvailable() <= 0 || !takeFrames())
                return;
            continue;
        }
        if (handedOn && chain.clock.nsecsElapsed() - start >= allowance) {
            scheduleRead(spentBefore > 0 ? chain.generation : 0);
            return;
        }
        QByteArray payload = std::move(_received.front());
        _received.pop_front();
        enqueueMsgToRead(payload);
        handedOn = true;
    }
}

bool KCnxVpn::readingHeld()
{
    const qint64 hold = _readHold ? _readHold() : 0;
    if (hold <= 0)
        return false;
    if (!std::exchange(_holdEndScheduled, true)) {
        QTimer::singleShot(int(qMin<qint64>(hold, std::numeric_limits<int>::max())), this, [this] {
            _holdEndScheduled = false;
            readTurn();
        });
    }
    return true;
}

bool KCnxVpn::takeFrames()
{
    QList<QByteArray> frames;
    _badFrame = !readFrames(frames);
    std::vector<KBlowFish::Stretch> payloads;
    payloads.reserve(frames.size());
    for (QByteArray& payload : frames)
        payloads.push_back({payload.data(), payload.size()});
    decipherPayloads(payloads);
    for (QByteArray& payload : frames)
        _received.push_back(std::move(payload));
    return !frames.isEmpty() || _badFrame;
}

bool KCnxVpn::readFrames(QList<QByteArray>& frames)
{
    while (bytesAvailable() > 0 && frames.size() < kReadBatchFrames) {
        if (_frameRemaining > 0) {
            readFramePart(frames);
            continue;
        }
        // The first byte of a length that came alone is taken, not left where it is: once the
        // socket's buffer was found full, Qt reads from the system again only when a read empties
        // that buffer (or asks for more than it holds), and a full buffer that ended one byte into
        // a length would never be read again, the link up and silent for good.
        const bool firstByteHeld = _lengthFirstByte >= 0;
        if (!firstByteHeld && bytesAvailable() < kLengthBytes) {
            char first = 0;
            if (getChar(&first))
                _lengthFirstByte = quint8(first);
            return true;
        }
        char length[kLengthBytes];
        if (firstByteHeld) {
            length[0] = char(std::exchange(_lengthFirstByte, -1));
            getChar(&length[1]);
        } else {
            peek(length, kLengthBytes);
        }
        const int frameLength = qFromLittleEndian<std::uint16_t>(length);
        if (frameLength < kLengthBytes) {
            qCWarning(utils::log::connection) << "invalid frame length" << frameLength << "from"
                                              << QHostAddress(_peerIp).toString();
            return false;
        }
        if (!firstByteHeld && bytesAvailable() >= frameLength) {
            // The whole frame is at hand: one read, which the socket hands over without a copy
            // when the frame fills one of its buffer chunks, and the length dropped in place.
            QByteArray payload = read(frameLength);
            payload.remove(0, kLengthBytes);
            if (!payload.isEmpty())
                frames.append(std::move(payload));
            continue;
        }
        if (!firstByteHeld)
            read(length, kLengthBytes);
        _frameRemaining = frameLength - kLengthBytes;
        _buffer.clear();
    }
    return true;
}

void KCnxVpn::readFramePart(QList<QByteArray>& frames)
{
    const qsizetype buffered = _buffer.size();
    const qint64 chunk = qMin<qint64>(_frameRemaining - buffered, bytesAvailable());
    _buffer.resize(buffered + chunk);
    read(_buffer.data() + buffered, chunk);
    if (_buffer.size() == _frameRemaining) {
        _frameRemaining = 0;
        frames.append(std::exchange(_buffer, QByteArray()));
    }
}

void KCnxVpn::OnWriteBytes()
{
    if ((_priorityQueue.empty() && _normalQueue.empty()) || bytesToWrite() != 0)
        return;
    const QPointer<KCnxVpn> alive(this);
    const qsizetype batchBytes = _writesTakenWhole && writeBatchMayGrow() ? kFastWriteBatchBytes : kWriteBatchBytes;
    QByteArray batch;
    // Where each payload lies in the batch: all are enciphered together once the batch is made.
    std::vector<std::pair<qsizetype, qsizetype>> where;
    for (;;) {
        // A normal message ends the batch: a priority message queued later then waits behind
        // at most one normal frame, as it would with one frame per write.
        const bool lastOfBatch = _priorityQueue.empty();
        QByteArray data;
        do {
            data = dequeueMsgToWrite();
            // Told that the queues ran dry, a consumer may have ended the link.
            if (!alive || state() != ConnectedState)
                return;
        } while (!fitsInFrame(data));
        if (data.isEmpty())
            break;
        // Messages keep room in front of their payload for the length, so a frame that goes
        // alone is written without copying its payload.
        char len[kLengthBytes];
        qToLittleEndian(static_cast<std::uint16_t>(data.size() + kLengthBytes), len);
        data.prepend(len, kLengthBytes);
        where.emplace_back(batch.size() + kLengthBytes, data.size() - kLengthBytes);
        if (batch.isEmpty()) {
            batch = std::move(data);
        } else {
            if (batch.capacity() < batchBytes + KCnxMsgOut::MAX_PAYLOAD + kLengthBytes)
                batch.reserve(batchBytes + KCnxMsgOut::MAX_PAYLOAD + kLengthBytes);
            batch.append(data);
        }
        if (lastOfBatch || batch.size() >= batchBytes || (_priorityQueue.empty() && _normalQueue.empty()))
            break;
    }
    if (batch.isEmpty())
        return;
    std::vector<KBlowFish::Stretch> payloads;
    payloads.reserve(where.size());
    for (const auto& [at, size] : where)
        payloads.push_back({batch.data() + at, size});
    encipherPayloads(payloads);
    const qint64 written = write(batch);
    ASSERT_LOG_AS(written == batch.size(), "written == data.length()");
    // To the system now, not on the next pass of the event loop: on a relayed link every pass
    // adds to the wait for the relay's go-ahead. Once the system took it all no bytesWritten
    // follows (nor one nested in this call's own), so what is still queued goes on the next pass.
    // A failed write may end the link within the flush. Its owners delete it only later
    // (deleteLater): Qt goes on using the socket when the flush's signals return.
    flush();
    if (!alive)
        return;
    _writesTakenWhole = bytesToWrite() == 0;
    if (_writesTakenWhole && pendingWriteCount() > 0)
        scheduleWrite();
}

qint64 KCnxVpn::unsentBytes() const
{
    int inSystem = 0;
    const qintptr descriptor = socketDescriptor();
    if (descriptor < 0 || ioctl(int(descriptor), SIOCOUTQ, &inSystem) != 0)
        inSystem = 0;
    return _queuedBytes + bytesToWrite() + inSystem;
}

std::optional<KCnxVpn::PeerActivity> KCnxVpn::peerActivity() const
{
    const qintptr descriptor = socketDescriptor();
    if (descriptor < 0 || state() != ConnectedState)
        return std::nullopt;
    tcp_info info {};
    socklen_t length = sizeof info;
    if (getsockopt(int(descriptor), IPPROTO_TCP, TCP_INFO, &info, &length) != 0 || info.tcpi_state != kTcpEstablishedState)
        return std::nullopt;
    PeerActivity activity;
    activity.lastAcknowledgedAgoMs = info.tcpi_last_ack_recv;
    activity.unansweredProbes = info.tcpi_probes;
    const auto has = [length](std::size_t offset, std::size_t size) { return length >= offset + size; };
    if (has(offsetof(tcp_info, tcpi_notsent_bytes), sizeof info.tcpi_notsent_bytes)) {
        activity.windowShut = info.tcpi_unacked == 0 && info.tcpi_notsent_bytes > 0;
        // Where the system tells the window the peer opened last, a window with room for a whole
        // segment is not shut, whatever waits.
        if (has(offsetof(tcp_info, tcpi_snd_wnd), sizeof info.tcpi_snd_wnd))
            activity.windowShut = activity.windowShut && info.tcpi_snd_wnd < info.tcpi_snd_mss;
    }
    // Counts a system older than these fields leaves out stay 0: the time of the last
    // acknowledgement alone tells then.
    if (has(offsetof(tcp_info, tcpi_bytes_received), sizeof info.tcpi_bytes_received)) {
        activity.acknowledged = info.tcpi_bytes_acked;
        activity.received = info.tcpi_bytes_received;
    }
    return activity;
}

void KCnxVpn::OnError(QAbstractSocket::SocketError error)
{
    qCDebug(utils::log::connection) << "connection error" << error << QHostAddress(_peerIp).toString()
                                    << _lastReceiverId;
}

void KCnxVpn::OnStateChanged(QAbstractSocket::SocketState) { }

void KCnxVpn::OnDisconnected()
{
    clearQueues();
    deleteLater();
}

// A payload that is not whole blocks passes as it came.
void KCnxVpn::decipherPayloads(std::span<const KBlowFish::Stretch> payloads)
{
    if (!_cipher.HasKey())
        return;
    std::vector<KBlowFish::Stretch> whole;
    whole.reserve(payloads.size());
    for (const KBlowFish::Stretch& payload : payloads) {
        if (payload.size % KBlowFish::BLOCK == 0)
            whole.push_back(payload);
    }
    _cipher.decodeAll(whole);
}

void KCnxVpn::encipherPayloads(std::span<const KBlowFish::Stretch> payloads)
{
    _cipher.encodeAll(payloads);
}

void KCnxVpn::enqueueMsgToRead(QByteArray& payload)
{
    addPendingMsg(new KCnxMsgIn(payload));
}

QByteArray KCnxVpn::dequeueMsgToWrite()
{
    const bool fromPriority = !_priorityQueue.empty();
    auto& queue = fromPriority ? _priorityQueue : _normalQueue;
    if (queue.empty())
        return QByteArray();
    const KCnxMsgOut* message = queue.front();
    queue.pop_front();
    if (fromPriority && message->hasReceiver())
        _lastReceiverId = message->toUserId();
    QByteArray payload = message->toByteArray();
    _queuedBytes -= message->length();
    delete message;
    _cipher.pad(payload);
    if (_priorityQueue.empty() && _normalQueue.empty())
        announceDrained();
    return payload;
}

// A consumer told that the queues ran dry may end the link. Within the socket's bytesWritten it
// hears of it on the next pass of the event loop instead: Qt goes on using the socket once that
// signal's slots return, and a socket deleted by one of them would have it use freed memory.
// The write itself is not put off: on a relayed link every pass adds to the wait for the relay.
void KCnxVpn::announceDrained()
{
    if (!_inBytesWritten) {
        emit MsgReadyWrite();
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (pendingWriteCount() == 0)
                emit MsgReadyWrite();
        },
        Qt::QueuedConnection);
}

void KCnxVpn::dropSendQueues()
{
    qDeleteAll(_normalQueue);
    qDeleteAll(_priorityQueue);
    _normalQueue.clear();
    _priorityQueue.clear();
    _queuedBytes = 0;
}

void KCnxVpn::clearQueues()
{
    dropSendQueues();
    qDeleteAll(_pending);
    _pending.clear();
    _received.clear();
    _badFrame = false;
    _buffer.clear();
    _frameRemaining = 0;
    _lengthFirstByte = -1;
    _writeScheduled = false;
}

void KCnxVpn::addPendingMsg(KCnxMsgIn* message)
{
    _pending.push_back(message);
    emit MsgReadyRead();
}

void KCnxVpn::turnOnOptions()
{
    setSocketOption(KeepAliveOption, 1);
    setSocketOption(LowDelayOption, 1);
}

bool KCnxVpn::fitsInFrame(const QByteArray& payload) const
{
    if (payload.size() <= KCnxMsgOut::MAX_PAYLOAD)
        return true;
    qCCritical(utils::log::send) << "frame of" << payload.size() << "bytes refused: its length does not fit in 16 bits";
    return false;
}
