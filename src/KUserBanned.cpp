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
    if (updatingType() != OBJECTUPDATING_NONE)
        return {};
    return {USERACTION_CANCELBANISHMENT};
}

bool KUserBanned::doAction(int id, QWidget* parent)
{
    return KUser::doAction(id, parent);
}

// The signed-in user may give a blocked user a surname.
bool KUserBanned::canRename() const
{
    return true;
}
