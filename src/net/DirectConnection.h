#pragma once
// A direct TCP link to one computer of a contact, over a framed enciphered socket keyed with the
// accepting computer's key. It never becomes unreachable: only relay links give up for a while.
#include <QMetaObject>
#include <QPointer>

#include "net/Connection.h"
#include "net/KCnxVpn.h"

namespace net {
class DirectConnection : public Connection {
    Q_OBJECT
public:
    // Direct links in `connecting` in the whole program.
    static int _connectingCount;
    // Most messages delivered in one pass before the rest waits for the next pass of the loop.
    static constexpr int MESSAGES_PER_PASS = 8;

    explicit DirectConnection(MsgReciever* receiver);
    ~DirectConnection() override;

    bool isTunnel() const override { return false; }
    int connectingCount() const override { return _connectingCount; }
    bool sendStillAlive(quint32 userId, ulid::ULID connectionId, quint32 version) override;
    qint64 queuedBytes() const override { return _cnx ? _cnx->queuedBytes() : 0; }
    qint64 unsentBytes() const override { return _cnx ? _cnx->unsentBytes() : 0; }
    KCnxVpn* socket() const { return _cnx; }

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

private slots:
    void onMessageReadyRead();

private:
    void connectSlots();
    void disconnectSlots();
    void onSocketStateChanged(int socketState);
    void onSocketReadyWrite();
    bool canWrite() const;

    QPointer<KCnxVpn> _cnx;
    QMetaObject::Connection _stateConnection;
    QMetaObject::Connection _readConnection;
    QMetaObject::Connection _writeConnection;
};
} // namespace net
