#include "net/KUserConnectionList.h"

#include "net/KUserConnection.h"

KUserConnectionList::KUserConnectionList(QObject* parent)
    : QObject(parent)
{
}

KUserConnectionList::~KUserConnectionList()
{
    const QList<KUserConnection*> connections = _connections;
    _connections.clear();
    qDeleteAll(connections);
}

void KUserConnectionList::add(KUserConnection* connection)
{
    connection->setParent(this);
    _connections.append(connection);
    connect(connection, &KUserConnection::stateChanged, this, &KUserConnectionList::onConnectionStateChanged);
    onConnectionStateChanged();
}

KUserConnection* KUserConnectionList::connection(ulid::ULID id) const
{
    for (KUserConnection* connection : _connections) {
        if (connection->connectionId() == id)
            return connection;
    }
    return nullptr;
}

int KUserConnectionList::state() const
{
    if (_connections.isEmpty())
        return net::UNCONNECTED;
    bool negotiating = false;
    bool unconnected = false;
    int lastMoving = -1;
    for (KUserConnection* connection : _connections) {
        const int state = connection->state();
        if (state == net::CONNECTED)
            return net::CONNECTED;
        negotiating |= state == net::NEGOCIATING;
        unconnected |= state == net::UNCONNECTED;
        if (state == net::CONNECTING || state == net::DISCONNECTING)
            lastMoving = state;
    }
    if (negotiating)
        return net::NEGOCIATING;
    if (lastMoving >= 0)
        return lastMoving;
    return unconnected ? net::UNCONNECTED : net::UNREACHABLE;
}

bool KUserConnectionList::isConnected() const
{
    return state() == net::CONNECTED;
}

int KUserConnectionList::presenceState() const
{
    for (KUserConnection* connection : _connections) {
        const int presence = connection->presenceState();
        if (presence == KUserConnection::PRESENCE_ONLINE || presence == KUserConnection::PRESENCE_OTHERDEVICE)
            return presence;
    }
    return KUserConnection::PRESENCE_OFFLINE;
}

void KUserConnectionList::abordConnection()
{
    for (KUserConnection* connection : connections())
        connection->abortLinks();
}

void KUserConnectionList::disconnect()
{
    for (KUserConnection* connection : connections())
        connection->disconnectLinks();
}

void KUserConnectionList::sendStillAlive()
{
    for (KUserConnection* connection : connections())
        connection->sendStillAlive();
}

void KUserConnectionList::stallTraffic()
{
    for (KUserConnection* connection : _connections)
        connection->stallTraffic();
}

void KUserConnectionList::onConnectionStateChanged()
{
    const bool nowConnected = isConnected();
    if (nowConnected == _wasConnected)
        return;
    _wasConnected = nowConnected;
    if (nowConnected)
        emit connected();
    else
        emit disconnected();
}
