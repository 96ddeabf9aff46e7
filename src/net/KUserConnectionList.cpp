#include "net/KUserConnectionList.h"

#include <QSet>
#include <algorithm>

#include "KConnectionShare.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KTrafficItem.h"
#include "KUserAccepted.h"
#include "net/KUserConnection.h"
#include "utils/log.h"

using net::ConnectionState;

int KUserConnectionList::maxComputers = 32;

namespace {
// The computers that transfers go through: they stay, whatever else is true of them.
QSet<const KUserConnection*> computersWithTransfers()
{
    QSet<const KUserConnection*> busy;
    if (const KNetworkTraffic* traffic = App->network ? App->network->networkTraffic() : nullptr) {
        for (const KTrafficItem* item : traffic->items())
            busy.insert(item->connection());
    }
    return busy;
}
} // namespace

KUserConnectionList::KUserConnectionList(KUserAccepted* user)
    : QObject(user)
{
}

KUserConnectionList::~KUserConnectionList()
{
    const QList<KUserConnection*> connections = _connections;
    _connections.clear();
    qDeleteAll(connections);
}

bool KUserConnectionList::isAllConnected() const
{
    return std::all_of(_connections.cbegin(), _connections.cend(),
                       [](const KUserConnection* connection) { return connection->isConnected(); });
}

PresenceState KUserConnectionList::presenceState() const
{
    for (const KUserConnection* connection : _connections) {
        const PresenceState presence = connection->presenceState();
        if (presence == PresenceState::online || presence == PresenceState::onlineWithPrimary)
            return presence;
    }
    return PresenceState::offline;
}

KUserConnection* KUserConnectionList::connectionById(ulid::ULID id) const
{
    for (KUserConnection* connection : _connections) {
        if (connection->connectionId() == id)
            return connection;
    }
    return nullptr;
}

KUserConnection* KUserConnectionList::connectionByName(const QString& text) const
{
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return nullptr;
    const QString last = words.last().trimmed();
    for (KUserConnection* connection : _connections) {
        if (connection->name().endsWith(last))
            return connection;
    }
    return nullptr;
}

void KUserConnectionList::addConnection(KUserConnection* connection)
{
    _connections.append(connection);
    // The new computer may be known to be somewhere.
    KUserAddress::noteChange();
    connect(connection, &KUserConnection::stateChanged, this, &KUserConnectionList::updateState);
    updateState();
}

bool KUserConnectionList::makeRoom()
{
    if (_connections.size() < maxComputers)
        return true;
    const QSet<const KUserConnection*> busy = computersWithTransfers();
    while (_connections.size() >= maxComputers) {
        const auto oldest = std::find_if(_connections.cbegin(), _connections.cend(),
                                         [&](const KUserConnection* connection) { return mayForget(connection, busy); });
        if (oldest == _connections.cend()) {
            const auto* user = qobject_cast<const KUserAccepted*>(parent());
            qCDebug(utils::log::user) << "no room for another computer of user" << (user ? user->id() : 0);
            return false;
        }
        forget(*oldest);
    }
    return true;
}

void KUserConnectionList::followRecord(const QList<ulid::ULID>& named)
{
    _named = named;
    const QSet<const KUserConnection*> busy = computersWithTransfers();
    for (KUserConnection* connection : connections()) {
        if (mayForget(connection, busy))
            forget(connection);
    }
}

bool KUserConnectionList::mayForget(const KUserConnection* connection, const QSet<const KUserConnection*>& busy) const
{
    return connection->presenceState() == PresenceState::offline && connection->state() != ConnectionState::connected
        && !_named.contains(connection->connectionId()) && !busy.contains(connection);
}

void KUserConnectionList::forget(KUserConnection* connection)
{
    qCDebug(utils::log::user).noquote() << connection->user()->id() << proto::marshallULID(connection->connectionId())
                                        << "forgotten";
    _connections.removeOne(connection);
    QObject::disconnect(connection, nullptr, this, nullptr);
    if (KConnectionShare* node = connection->connectionShare()) {
        if (KSharedItem* root = node->father())
            root->deleteChild(node);
    }
    connection->abordConnection();
    // It may be inside one of its own signals.
    connection->deleteLater();
    updateState();
}

// Unlike one computer's two links, the user ranks negotiating above connecting.
ConnectionState KUserConnectionList::computeState() const
{
    if (_connections.isEmpty())
        return ConnectionState::unconnected;
    ConnectionState result = ConnectionState::unreachable;
    for (const KUserConnection* connection : _connections) {
        switch (const ConnectionState state = connection->state()) {
        case ConnectionState::connected:
            return state;
        case ConnectionState::negotiating:
            result = state;
            break;
        case ConnectionState::connecting:
        case ConnectionState::disconnecting:
            if (result != ConnectionState::negotiating)
                result = state;
            break;
        case ConnectionState::unconnected:
            if (result == ConnectionState::unreachable)
                result = state;
            break;
        case ConnectionState::unreachable:
            break;
        }
    }
    return result;
}

void KUserConnectionList::updateState()
{
    const ConnectionState state = computeState();
    if (state == _state)
        return;
    const ConnectionState old = _state;
    _state = state;
    emit stateChanged(state);
    if (state == ConnectionState::connected)
        emit connected();
    if (old == ConnectionState::connected)
        emit disconnected();
}

void KUserConnectionList::sendStillAlive()
{
    for (KUserConnection* connection : connections())
        connection->sendStillAlive();
}

void KUserConnectionList::stallTraffic()
{
    for (KUserConnection* connection : connections())
        connection->resetTransitingMessageCount();
}

void KUserConnectionList::abordConnection()
{
    for (KUserConnection* connection : connections())
        connection->abordConnection();
}

void KUserConnectionList::disconnect()
{
    for (KUserConnection* connection : connections())
        connection->disconnect();
}
