#include "KUserAcceptedList.h"

#include <QRandomGenerator>

#include "KNetwork.h"
#include "KNetworkTunnel.h"
#include "KUserAccepted.h"
#include "KUserAcceptedSet.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "utils/assert_log.h"

namespace {
constexpr quint32 CONTACTS_ALL = 128;

void setAllOffline(KUserAccepted* user)
{
    for (KUserConnection* computer : user->connections()->connections())
        computer->setPresenceState(PresenceState::offline);
}

void tryConnectEach(KUserAccepted* user)
{
    for (KUserConnection* computer : user->connections()->connections())
        computer->tryConnect();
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
    connect(&_reconnectTimer, &QTimer::timeout, this, &KUserAcceptedList::tryConnectAll);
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
    connect(user->userShare(), &KSharedItem::modified, this, &KUserAcceptedList::emit_userShareModified);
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

void KUserAcceptedList::emit_userShareModified()
{
    const auto* share = qobject_cast<KUserShare*>(sender());
    // A share root's owner is always a contact: only its absence can be logged.
    KUserAccepted* contact = share ? share->user() : nullptr;
    ASSERT_LOG_AS(contact, "u");
    if (!contact || _sharesChanged.contains(contact))
        return;
    if (_sharesChanged.isEmpty())
        QMetaObject::invokeMethod(this, &KUserAcceptedList::announceShareChanges, Qt::QueuedConnection);
    _sharesChanged.append(contact);
}

void KUserAcceptedList::announceShareChanges()
{
    for (const QPointer<KUserAccepted>& contact : std::exchange(_sharesChanged, {})) {
        if (contact)
            emit userShareModified(contact);
    }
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
        // Spread over a few hundred milliseconds, so that clients started together do not dial
        // each other in step.
        _reconnectTimer.start(RECONNECT_INTERVAL + int(QRandomGenerator::global()->generate() & 0x1FF));
        _stillAliveTimer.start();
        tryConnectAll();
        break;
    case NETWORK_CLOSING:
        for (KUserAccepted* user : _connectedUsers->users())
            user->connections()->disconnect();
        _reconnectTimer.stop();
        break;
    case NETWORK_CLOSED:
        _reconnectTimer.stop();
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

void KUserAcceptedList::tryConnectAll()
{
    for (KUserAccepted* user : users())
        tryConnectEach(user);
    if (KUserMe* me = KUserMe::me())
        tryConnectEach(me);
}

void KUserAcceptedList::sendStillAlive()
{
    for (KUserAccepted* user : _connectedUsers->users())
        user->connections()->sendStillAlive();
}
