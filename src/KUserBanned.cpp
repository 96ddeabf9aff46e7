/*
 * Gives a blocked person an icon without presence and a single action, cancelling the banishment,
 * which deletes the user at the service. Other action ids go to KUser.
 */
#include "KUserBanned.h"

#include "KActionList.h"

KUserBanned::KUserBanned(KNetwork* network, int id)
    : KUser(network, USERTYPE_BANNED, id)
{
}

QIcon KUserBanned::icon() const
{
    return iconForUser(ICON_BANNED, PRESENCE_UNCONNECTED, gender());
}

QList<int> KUserBanned::actions() const
{
    // Nothing is offered while an update is under way.
    if (updatingType() != OBJECTUPDATING_NONE)
        return {};
    return {USERACTION_CANCELBANISHMENT};
}

bool KUserBanned::doAction(int id, QWidget* parent)
{
    if (id != USERACTION_CANCELBANISHMENT)
        return KUser::doAction(id, parent);
    deleteAtService(parent);
    return true;
}

// The signed-in user may give a blocked user a surname.
bool KUserBanned::canRename() const
{
    return true;
}
