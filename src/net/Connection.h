#pragma once
// One way of reaching one computer of a contact (a direct TCP link or a path through the relay):
// the six-state machine with its time-out, the count of attempts since the last success, the
// time of the last attempt and the rule that postpones a new attempt. Subclasses move the bytes.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include "net/connectionId.h"

class KCnxMsgIn;
class KCnxMsgOut;
class KCnxVpn;

namespace net {
enum class ConnectionState : int {
    unconnected = 0,
    connecting = 1,
    negotiating = 2,
    connected = 3,
    disconnecting = 4,
    unreachable = 5,
};

class Connection;

// Takes every message a link receives. The link owns the message: read it during the call only.
class MsgReciever {
public:
    virtual ~MsgReciever() = default;
    virtual bool onMessage(qint16 type, KCnxMsgIn* msg, Connection& link) = 0;
    // How long what the link brings waits unread; 0: it is read.
    virtual qint64 readHeldMs() const { return 0; }
};

class Connection : public QObject {
    Q_OBJECT
public:
    static constexpr int CONNECTING_TIMEOUT = 20000;
    static constexpr int NEGOTIATING_TIMEOUT = 20000;
    static constexpr int DISCONNECTING_TIMEOUT = 10000;
    static constexpr int RETRY_DELAY_SECONDS = 11;
    static constexpr int UNREACHABLE_DELAY_SECONDS = 150;

    explicit Connection(MsgReciever* receiver);

    virtual bool isTunnel() const = 0;
    // Links of the same kind in `connecting` now, in the whole program.
    virtual int connectingCount() const = 0;
    virtual bool sendStillAlive(quint32 userId, ulid::ULID connectionId, quint32 version) = 0;
    // The payload bytes sent on the link and not yet written out.
    virtual qint64 queuedBytes() const = 0;
    // Those, and the bytes written out that the other computer has not taken yet.
    virtual qint64 unsentBytes() const = 0;

    void connect(QString&& host, quint16 port, QString&& key, quint32 userId, ulid::ULID connectionId,
                 quint32 version);
    void accept(KCnxVpn* socket);
    void accept(ulid::ULID connectionId, quint32 tunnelId);
    // The message is the link's from now on, sent or not.
    void sendMessage(const KCnxMsgOut* msg, bool priority);
    void disconnect();
    void abort();
    void disconnectNow();
    void setConnectionIdentified();
    void reset();

    ConnectionState state() const { return _state; }
    QString stateStr() const { return getStateStr(_state); }
    static QString getStateStr(ConnectionState state);
    quint32 tryCount() const { return _tryCount; }
    bool isIncoming() const { return _incoming; }
    QDateTime lastConnection() const { return _lastConnection; }
    bool shouldConnectionAttemptBePostponed() const;
    bool shouldConnectionAttemptBePostponed(const QDateTime& now) const;
    // The state time-out, for those who must not wait its real length.
    QTimer* stateTimer() { return &_timer; }

signals:
    void stateChanged(net::ConnectionState newState, net::ConnectionState oldState);
    void readyWrite();

protected:
    virtual void incConnectingCount(int delta) = 0;
    virtual void doConnect(QString&& host, quint16 port, QString&& key, quint32 userId, ulid::ULID connectionId,
                           quint32 version) = 0;
    virtual void doAccept(KCnxVpn* socket) = 0;
    virtual void doAccept(ulid::ULID connectionId, quint32 tunnelId) = 0;
    virtual void doSendMessage(const KCnxMsgOut* msg, bool priority) = 0;
    virtual void doAbort() = 0;
    virtual void doDisconnect() = 0;
    virtual void doDisconnectNow() = 0;

    void setState(ConnectionState state);
    MsgReciever* receiver() const { return _receiver; }

private:
    void onTimeout();

    ConnectionState _state = ConnectionState::unconnected;
    QTimer _timer;
    QDateTime _lastConnection;
    quint32 _tryCount = 0;
    bool _incoming = false;
    MsgReciever* _receiver;
};
} // namespace net

Q_DECLARE_METATYPE(net::ConnectionState)
