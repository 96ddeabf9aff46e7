/*
 * Creates invited users and lists them in creation order; removing one only unlists it, and all
 * must be gone before destruction.
 */
#include "KUserInvitedList.h"

#include "KNetwork.h"
#include "utils/assert_log.h"

KUserInvitedList::KUserInvitedList(KNetwork* network)
    : QObject(network)
{
}

KUserInvitedList::~KUserInvitedList()
{
    ASSERT_LOG(_invitedUsers.isEmpty());
}

KUserInvited* KUserInvitedList::createUser(int id)
{
    // The cast relies on the parent staying the KNetwork given at construction.
    auto* user = new KUserInvited(static_cast<KNetwork*>(parent()), id);
    _invitedUsers.append(user);
    return user;
}

void KUserInvitedList::removeUser(KUserInvited* user)
{
    ASSERT_LOG(_invitedUsers.contains(user));
    _invitedUsers.removeOne(user);
}
