/*
 * Expects every inviter to be removed before the list dies.
 */
#include "KUserInviteMeList.h"

KUserInviteMeList::KUserInviteMeList(KNetwork* network)
    : KUserKindList(network)
{
}

KUserInviteMeList::~KUserInviteMeList()
{
    ASSERT_LOG(_inviteMeUsers.isEmpty());
}
