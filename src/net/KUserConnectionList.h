#pragma once
// The computers of one user, in the order they became known, with one state and one presence
// for the whole user: connected() when that state becomes connected, disconnected() when it
// leaves it. It deletes its computers; they are never removed one by one.
#include <QList>
#include <QObject>

#include "net/Connection.h"
#include "net/connectionId.h"

class KUserAccepted;
class KUserConnection;
enum class PresenceState : int;

class KUserConnectionList : public QObject {
    Q_OBJECT
public:
    explicit KUserConnectionList(KUserAccepted* user);
    ~KUserConnectionList() override;

    qsizetype size() const { return _connections.size(); }
    QList<KUserConnection*> connections() const { return _connections; }
    net::ConnectionState state() const { return _state; }
    bool isConnected() const { return _state == net::ConnectionState::connected; }
    bool isAllConnected() const;
    PresenceState presenceState() const;
    KUserConnection* connectionById(ulid::ULID id) const;
    // The computer whose name ends with the last word of the text.
    KUserConnection* connectionByName(const QString& text) const;
    // Called by the computer's constructor only.
    void addConnection(KUserConnection* connection);
    net::ConnectionState computeState() const;

    void sendStillAlive();
    void stallTraffic();
    void abordConnection();
    void disconnect();

signals:
    void connected();
    void disconnected();
    void stateChanged(net::ConnectionState newState);

public slots:
    void updateState();

private:
    QList<KUserConnection*> _connections;
    net::ConnectionState _state = net::ConnectionState::unconnected;
};
