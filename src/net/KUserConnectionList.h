#pragma once
// The computers of one user, in the order they became known, with one state and one presence
// for the whole user: connected() when that state becomes connected, disconnected() when it
// leaves it. It deletes its computers. One that is gone and that the service's latest record of
// the user does not name is forgotten at the next record, or when a new computer needs its room:
// every sign-in with a new id would otherwise leave a computer behind for the whole session.
#include <QList>
#include <QObject>
#include <QtContainerFwd>

#include "net/Connection.h"
#include "net/connectionId.h"

class KUserAccepted;
class KUserConnection;
enum class PresenceState : int;

class KUserConnectionList : public QObject {
    Q_OBJECT
public:
    // The computers one user may have: twice the sixteen devices the service lists for an account at
    // most, so that every listed device has room and as many again that the relay announced since
    // the last record; and few enough that a contact who signs in with new ids again and again
    // costs little (each computer takes about 14 KB, a row among the user's devices and a dial
    // every few seconds).
    static int maxComputers;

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
    // Room for one more computer: true while the user has fewer than maxComputers, else once the
    // oldest computers that may go are forgotten; false when none may.
    bool makeRoom();
    // The service's latest record of the user names these computers: of the others, those that are
    // gone are forgotten.
    void followRecord(const QList<ulid::ULID>& named);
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
    // Offline, with no link up and no transfer going through it (one of `busy`), and not named by
    // the latest record. A dial under way does not hold it: offline computers are dialled every
    // few seconds, and a dial that hangs (a stranger answering at the old address) would otherwise
    // keep every old computer and refuse the contact's new one.
    bool mayForget(const KUserConnection* connection, const QSet<const KUserConnection*>& busy) const;
    // Its node leaves the user's tree as any node does, taking the rows that show it.
    void forget(KUserConnection* connection);

    QList<KUserConnection*> _connections;
    QList<ulid::ULID> _named;
    net::ConnectionState _state = net::ConnectionState::unconnected;
};
