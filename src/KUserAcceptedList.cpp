#include "KUserAcceptedList.h"

#include "KNetwork.h"
#include "KUserAccepted.h"

KUserAcceptedList::KUserAcceptedList(KNetwork* network)
    : QObject(network)
{
}

KUserAccepted* KUserAcceptedList::createUser(int id)
{
    auto* user = new KUserAccepted(static_cast<KNetwork*>(parent()), false, id);
    _users.append(user);
    return user;
}

void KUserAcceptedList::removeUser(KUserAccepted* user)
{
    emit userAboutToBeDeleted(user);
    _users.removeOne(user);
}
