#include "KUserInviteMe.h"

#include "KActionList.h"

KUserInviteMe::KUserInviteMe(KNetwork* network, int id)
    : KUser(network, USERTYPE_INVITEME, id)
{
}

QIcon KUserInviteMe::icon() const
{
    return iconForUser(ICON_INVITEME, PRESENCE_UNCONNECTED, gender());
}

QList<int> KUserInviteMe::actions() const
{
    if (updatingType() != OBJECTUPDATING_NONE)
        return {};
    return {USERACTION_ACCEPTINVITATION, USERACTION_REFUSEINVITATION};
}

void KUserInviteMe::updateFromXml(const QDomElement& record, bool attributeLayout)
{
    KUser::updateFromXml(record, attributeLayout);
    const QString message = invitationMessage(record, attributeLayout, "KUserInviteMe");
    if (message == _message)
        return;
    _message = message;
    emit modified();
    emit messageModified();
}
