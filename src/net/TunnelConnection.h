#pragma once
// A path to one computer of a contact through the session's relay connection. The relay links
// it (or reports that the other computer linked to us), carries its messages wrapped for that
// computer, and reports when its list to send for that computer is empty: until then no more
// than a few messages are written for it, so that one busy computer does not fill the relay.
#include <QMetaObject>

#include "net/Connection.h"

class KNetworkTunnel;

namespace net {
class TunnelConnection : public Connection {
    Q_OBJECT
public:
    // Relay links in `connecting` in the whole program.
    static int _connectingCount;
    // Messages written for one computer before the relay must report its list to send empty.
    static constexpr quint32 MAX_TRANSITING_MESSAGES = 8;

    TunnelConnection(MsgReciever* receiver, quint32 userId, ulid::ULID connectionId);
    ~TunnelConnection() override;

    bool isTunnel() const override { return true; }
    int connectingCount() const override { return _connectingCount; }
    // The relay connection keeps itself alive.
    bool sendStillAlive(quint32, ulid::ULID, quint32) override { return false; }
    qint64 queuedBytes() const override;
    // Those, and what was written for this computer since the relay last reported its list to send
    // for it empty.
    qint64 unsentBytes() const override;

    ulid::ULID connectionId() const { return _connectionId; }
    quint32 transitingMessageCount() const { return _transitingMessageCount; }
    // A message of so many payload bytes written to the relay for this computer.
    void countTransiting(qint64 bytes);
    // The relay took everything written for this computer (or its contact's traffic was stalled
    // or released): counting starts afresh, and what was held back for it may go now.
    void resetTransitingMessageCount();
    bool isAtTransitLimit() const { return _transitingMessageCount >= MAX_TRANSITING_MESSAGES; }

    void setNegociating() { setState(ConnectionState::negotiating); }
    // A relay message the relay connection routed to this computer; it stays the relay's.
    void onMessage(quint16 type, KCnxMsgIn* msg);

protected:
    void incConnectingCount(int delta) override { _connectingCount += delta; }
    void doConnect(QString&& host, quint16 port, QString&& key, quint32 userId, ulid::ULID connectionId,
                   quint32 version) override;
    void doAccept(KCnxVpn* socket) override;
    void doAccept(ulid::ULID connectionId, quint32 tunnelId) override;
    void doSendMessage(const KCnxMsgOut* msg, bool priority) override;
    void doAbort() override;
    void doDisconnect() override;
    void doDisconnectNow() override;

private:
    static KNetworkTunnel* relay();
    static bool relayIdentified();
    void connectSlots();
    void disconnectSlots();
    void onRelayReadyWrite();
    // The relay passed on everything written for this computer, or counting starts afresh.
    void forgetTransiting();

    quint32 _userId;
    ulid::ULID _connectionId;
    quint32 _transitingMessageCount = 0;
    qint64 _transitingBytes = 0;
    QMetaObject::Connection _writeConnection;
    QMetaObject::Connection _identifiedConnection;
};
} // namespace net
