#include "KUserAcceptedList.h"

#include "KNetwork.h"
#include "KNetworkTunnel.h"
#include "KUserAccepted.h"
#include "KUserAcceptedSet.h"
#include "KUserMe.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "utils/assert_log.h"

namespace {
constexpr quint32 CONTACTS_ALL = 128;

void setAllOffline(KUserAccepted* user)
{
    for (KUserConnection* computer : user->connections()->connections())
        computer->setPresenceState(KUserConnection::PRESENCE_OFFLINE);
}
} // namespace

KUserAcceptedList::KUserAcceptedList(KNetwork* network)
    : QObject(network)
    , _connectedUsers(new KUserAcceptedSet(nullptr))
{
    _stillAliveTimer.setInterval(STILL_ALIVE_INTERVAL);
    if (KNetworkTunnel* tunnel = network->tunnel())
        connect(tunnel, &KNetworkTunnel::identifiedChanged, this, &KUserAcceptedList::OnTunnelStateChanged);
    connect(network, &KNetwork::stateChanged, this, &KUserAcceptedList::onNetworkStateChanged);
    connect(&_stillAliveTimer, &QTimer::timeout, this, &KUserAcceptedList::sendStillAlive);
}

KUserAcceptedList::~KUserAcceptedList()
{
    emit _connectedUsers->aboutToBeDeleted();
    delete _connectedUsers;
}

KUserAccepted* KUserAcceptedList::createUser(int id)
{
    auto* user = new KUserAccepted(static_cast<KNetwork*>(parent()), false, id);
    _users.append(user);
    connect(user, &KUserAccepted::connected, this, [this, user] { onUserConnected(user); });
    connect(user, &KUserAccepted::disconnected, this, [this, user] { onUserDisconnected(user); });
    return user;
}

void KUserAcceptedList::onUserConnected(KUserAccepted* user)
{
    _connectedUsers->addUser(user);
    emit UserConnected(user);
}

void KUserAcceptedList::onUserDisconnected(KUserAccepted* user)
{
    _connectedUsers->removeUser(user);
    emit UserDisconnected(user);
}

void KUserAcceptedList::removeUser(KUserAccepted* user)
{
    user->connections()->abordConnection();
    emit userAboutToBeDeleted(user);
    _users.removeOne(user);
}

void KUserAcceptedList::onNetworkStateChanged()
{
    switch (KNetwork::state()) {
    case NETWORK_OPENED:
        _stillAliveTimer.start();
        break;
    case NETWORK_CLOSING:
        for (KUserAccepted* user : _connectedUsers->users())
            user->connections()->disconnect();
        break;
    case NETWORK_CLOSED:
        _stillAliveTimer.stop();
        break;
    default:
        ASSERT_LOG(false);
        break;
    }
}

void KUserAcceptedList::OnTunnelStateChanged(bool identified)
{
    if (!identified)
        return;
    for (KUserAccepted* user : _users)
        setAllOffline(user);
    if (KUserMe* me = KUserMe::me())
        setAllOffline(me);
    SendContactList();
}

void KUserAcceptedList::SendContactList()
{
    KNetworkTunnel* tunnel = static_cast<KNetwork*>(parent())->tunnel();
    KCnxMsgOut* message = createContactList();
    if (!message)
        return;
    if (tunnel)
        tunnel->sendMsg(message, true);
    else
        delete message;
}

KCnxMsgOut* KUserAcceptedList::createContactList() const
{
    if (_users.isEmpty())
        return nullptr;
    auto* message = new KCnxMsgOut;
    *message << RELAYMSG_CONTACTS << CONTACTS_ALL;
    for (KUserAccepted* user : _users)
        *message << qint32(user->id());
    return message;
}

void KUserAcceptedList::sendStillAlive()
{
    for (KUserAccepted* user : _connectedUsers->users())
        user->connections()->sendStillAlive();
}
