#pragma once
// The TCP socket that carries peer messages: it cuts the incoming stream into frames (a 16-bit
// little-endian length counting itself, then the payload), deciphers each payload and keeps the
// messages until a consumer takes them; outgoing messages wait in a priority and a normal
// queue and are written enciphered once the socket's buffer is empty: a run of priority frames
// as one write, a normal message alone or last, so that a priority message never waits behind
// more than one normal frame. Everything runs on the thread that owns the socket, but for the
// cipher of many frames at once, which it shares with a helper thread and waits for.
#include <QByteArray>
#include <QList>
#include <QTcpSocket>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>

#include "net/KBlowFish.h"

class KCnxMsgIn;
class KCnxMsgOut;

class KCnxVpn : public QTcpSocket {
    Q_OBJECT
public:
    // What may wait unsent for one computer: past the backlog, those who produce large answers
    // (listings, search answers, file data) wait for the link to drain; a message that would take
    // the queue past the limit closes the link instead, since its peer does not read what it asks
    // for. Together they bound what a link holds, whatever is sent on it. Tests lower them.
    static qint64 backlogBytes;
    static qint64 queueLimitBytes;

    // A socket set up later with SetupConnection (accepted sockets, the relay connection).
    explicit KCnxVpn(QObject* parent);
    // An outgoing direct link, set up at once with the accepting computer's key. The host it goes
    // to names it in its lines from the start: the peer's address is known only once connected.
    explicit KCnxVpn(const QString& key, const QString& host = QString());
    ~KCnxVpn() override;

    // Keys the cipher (an empty key or "NoKey": no cipher) and starts framing. Once per socket.
    void SetupConnection(const QString& key);

    // Takes the message over; it is dropped unless the socket is connected.
    virtual void sendMsg(const KCnxMsgOut* message, bool priority);
    int pendingMsgCount() const { return static_cast<int>(_pending.size()); }
    // Messages in the two send queues, not yet handed to the socket.
    int pendingWriteCount() const { return static_cast<int>(_normalQueue.size() + _priorityQueue.size()); }
    // Their payload bytes.
    qint64 queuedBytes() const { return _queuedBytes; }
    // What the peer has not taken yet: those bytes, the socket's own buffer, and what the system
    // holds unsent or unacknowledged (framed, so slightly more than the payloads it carries).
    qint64 unsentBytes() const;
    // The oldest received message, now the caller's; null when none is pending.
    KCnxMsgIn* nextPendingMsg();
    // Asked before each received message is handed on: how long reading waits, what the socket
    // holds staying where it is and the peer held back by the system (0: reading goes on). Once that
    // time is over reading goes on by itself, whatever the socket's buffers hold.
    void setReadHold(std::function<qint64()> hold) { _readHold = std::move(hold); }

    // What the system knows of the peer's side of the connection, which tells a live peer from a
    // vanished one without its answering anything: the bytes it acknowledged and the bytes it sent
    // so far, and how long ago it last acknowledged anything (window probes included). None when
    // the connection is not established: not yet, or no longer (closed or reset by the peer).
    // A peer whose program reads nothing for a while (stopped, busy) shuts its receive window: the
    // system then holds bytes it may not send and has none on the way, and only probes the window
    // now and then, at doubling intervals; the peer's system answers each probe, and a probe left
    // unanswered is counted until anything is acknowledged again.
    struct PeerActivity {
        quint64 acknowledged = 0;
        quint64 received = 0;
        qint64 lastAcknowledgedAgoMs = 0;
        bool windowShut = false;
        int unansweredProbes = 0;
    };
    std::optional<PeerActivity> peerActivity() const;

signals:
    // Their consumers may end the link, abort or delete it, from within either.
    void MsgReadyRead();
    void MsgReadyWrite();

public slots:
    // The socket's read signal: asks for a turn of reading on the event loop.
    void OnReadBytes();
    void OnWriteBytes();
    void OnError(QAbstractSocket::SocketError error);

protected slots:
    virtual void OnStateChanged(QAbstractSocket::SocketState state);
    // Frees everything queued, then deletes the socket later: a direct link is used once.
    virtual void OnDisconnected();

protected:
    // A received payload, already deciphered.
    virtual void enqueueMsgToRead(QByteArray& payload);
    // The next payload to write, in clear and padded to whole cipher blocks; enciphered later
    // together with the rest of its write.
    virtual QByteArray dequeueMsgToWrite();
    // The payloads of one read, or of one write, as they lie in memory, ciphered in place all at
    // once so that a run of file blocks is shared with a helper thread: with the socket's cipher
    // here; the relay connection, which has none, ciphers the peer payloads it carries instead.
    virtual void decipherPayloads(std::span<const KBlowFish::Stretch> payloads);
    virtual void encipherPayloads(std::span<const KBlowFish::Stretch> payloads);
    // Whether a write may grow past the usual batch while the system takes each whole.
    virtual bool writeBatchMayGrow() const { return true; }
    // The clean-up of a disconnection, without deleting the socket.
    void clearQueues();
    // Wakes the idle writer on the next pass of the event loop; false when it is already due.
    bool scheduleWrite();
    void addPendingMsg(KCnxMsgIn* message);
    // Frees every message waiting to be written.
    void dropSendQueues();
    // Emits MsgReadyWrite, on the next pass of the event loop when within the socket's bytesWritten.
    void announceDrained();

    KBlowFish _cipher;
    std::deque<const KCnxMsgOut*> _normalQueue;
    std::deque<const KCnxMsgOut*> _priorityQueue;

private:
    void turnOnOptions();
    // Takes the whole frames the socket holds, up to a batch; false on a frame length that
    // cannot be.
    bool readFrames(QList<QByteArray>& frames);
    // Hands on received messages for one turn; asks for the next turn when time runs out.
    // heldBackIn: the budget of reading time that was spent when the turn before was held back;
    // 0 for a turn that was not.
    void readTurn(quint64 heldBackIn = 0);
    void scheduleRead(quint64 heldBackIn);
    // Reads and deciphers a batch of frames onto the received ones; false when there was nothing
    // to take (no whole frame, no bad length).
    bool takeFrames();
    void readFramePart(QList<QByteArray>& frames);
    bool fitsInFrame(const QByteArray& payload) const;
    // Whether reading waits now; the turn that ends the wait is asked for.
    bool readingHeld();

    std::uint32_t _peerIp = 0;
    bool _writeScheduled = false;
    // The system took the last write whole: the next batch may be larger.
    bool _writesTakenWhole = false;
    // The socket's bytesWritten is being emitted: its slots must not end the link.
    bool _inBytesWritten = false;
    // The next turn of reading is asked for: the read signal leaves the bytes to it.
    bool _readScheduled = false;
    std::function<qint64()> _readHold;
    // The turn at the end of a wait is asked for.
    bool _holdEndScheduled = false;
    qint64 _queuedBytes = 0;
    // The link is being closed for what piled up on it: nothing more is queued.
    bool _refused = false;
    QByteArray _buffer;
    int _frameRemaining = 0;
    // Between frames: the first byte of the next frame's length when it came alone; -1: none.
    int _lengthFirstByte = -1;
    std::deque<KCnxMsgIn*> _pending;
    // Deciphered payloads of the last batch not yet handed on, in order.
    std::deque<QByteArray> _received;
    // The batch ended on a frame length that cannot be: the link ends once _received is handed on.
    bool _badFrame = false;
    std::uint32_t _lastReceiverId = 0;
};
