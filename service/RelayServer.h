#pragma once
// The stand-in relay: plain TCP on loopback, speaking the relay protocol. A computer identifies
// itself with the session id of its sign-in, which must be a live session of that user and
// device; it then tells which contacts it watches, learns their computers' presence, asks to be
// linked to them and exchanges their messages through the relay, paced by "list to send empty"
// reports. Only mutual accepted contacts (and a user's own devices) see or reach each other, and
// messages pass only between computers the relay linked.
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <memory>

#include "PeopleEvents.h"
#include "RelayEndpoint.h"
#include "RelayWire.h"
#include "Store.h"

class QTcpSocket;

namespace standin {
class RelayServer : public QObject, public PeopleEvents {
    Q_OBJECT
public:
    static constexpr quint32 RELAY_ID = 1;
    static constexpr quint32 RELAY_VERSION = 1;
    // A computer that has not identified itself by then is dropped.
    static constexpr int IDENTIFY_DEADLINE_MS = 60000;
    // A computer that lets this much pile up unread toward it is dropped.
    static constexpr qint64 MAX_OUTPUT_BYTES = 2 * 1024 * 1024;

    explicit RelayServer(Store& store, QObject* parent = nullptr);
    ~RelayServer() override;

    bool listen(const QHostAddress& host, quint16 port);
    RelayEndpoint endpoint() const;
    QString errorString() const { return _server.errorString(); }
    // Each identified computer of the user is asked to fetch the other user's record again.
    void recordChanged(qint64 userId, qint64 aboutUserId) override;

private:
    struct Computer {
        quint64 serial = 0;
        QTcpSocket* socket = nullptr;
        relay::FrameReader frames;
        bool identified = false;
        // Refused or dropped: nothing more is read from it or written to it.
        bool refused = false;
        qint64 userId = 0;
        relay::ConnectionId connectionId;
        quint32 version = 0;
        QByteArray address;
        QString channel;
        QString platform;
        QSet<qint64> watched;
        // Computers that wrote to this one and wait for its list to send to be empty.
        QSet<quint64> drainWaiters;
        // Computers linked with this one (either asked for the other): messages pass between them.
        QSet<quint64> links;
    };

    void acceptConnections();
    void readFrames(QTcpSocket* socket);
    void handlePayload(QTcpSocket* socket, const QByteArray& payload);
    void dropComputer(QTcpSocket* socket);
    void send(Computer& to, const relay::Writer& message);
    void flushWrites();
    void refuse(Computer& computer, const char* why);

    void identify(Computer& computer, relay::Reader& reader);
    void updateContacts(Computer& computer, relay::Reader& reader);
    void connectTo(Computer& computer, relay::Reader& reader);
    void unlinkUser(Computer& computer, qint64 userId);
    void forward(Computer& computer, relay::Reader& reader, quint16 type);
    void drained(QTcpSocket* socket);

    void announcePresence(const Computer& computer, qint32 state);
    void reportPresenceOf(Computer& watcher, qint64 userId);
    relay::Writer announcement(quint16 type, const Computer& computer) const;
    bool mayReach(qint64 from, qint64 to);
    Computer* find(qint64 userId, const relay::ConnectionId& connectionId);
    Computer* bySerial(quint64 serial);

    Store& _store;
    QTcpServer _server;
    quint64 _nextSerial = 1;
    QHash<QTcpSocket*, std::shared_ptr<Computer>> _computers;
    // Sockets written to since the last flush.
    QSet<QTcpSocket*> _unflushed;
};
} // namespace standin
