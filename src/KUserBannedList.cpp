/*
 * Expects every blocked user to be removed before the list dies.
 */
#include "KUserBannedList.h"

KUserBannedList::KUserBannedList(KNetwork* network)
    : KUserKindList(network)
{
}

KUserBannedList::~KUserBannedList()
{
    ASSERT_LOG(_bannedUsers.isEmpty());
}
