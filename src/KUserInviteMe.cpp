/*
 * Shows a person's invitation and lets the signed-in user answer it. Both answers open the same
 * dialog, which differs only in the command it is given. Records from the service refresh the
 * message, and signals go out only when something changed.
 */
#include "KUserInviteMe.h"

#include "KActionList.h"
#include "views/WAnswerInvitations.h"

KUserInviteMe::KUserInviteMe(KNetwork* network, int id)
    : KUser(network, USERTYPE_INVITEME, id)
{
}

QIcon KUserInviteMe::icon() const
{
    return iconForUser(ICON_INVITEME, PRESENCE_UNCONNECTED, gender());
}

void KUserInviteMe::setContactsFull()
{
    // The flag is only ever raised, so repeated calls announce it once.
    if (_contactsFull)
        return;
    _contactsFull = true;
    emit modified();
}

QList<int> KUserInviteMe::actions() const
{
    if (updatingType() != OBJECTUPDATING_NONE)
        return {};
    return {USERACTION_ACCEPTINVITATION, USERACTION_REFUSEINVITATION};
}

bool KUserInviteMe::doAction(int id, QWidget* parent)
{
    if (id != USERACTION_ACCEPTINVITATION && id != USERACTION_REFUSEINVITATION)
        return KUser::doAction(id, parent);
    const QString command = id == USERACTION_ACCEPTINVITATION ? QStringLiteral("AcceptUsers") : QStringLiteral("RefuseUsers");
    (new WAnswerInvitations(command, {this}, nullptr, parent))->show();
    return true;
}

void KUserInviteMe::updateFromXml(const QDomElement& record, bool attributeLayout)
{
    // The common fields are updated first, so listeners to messageModified() find them current.
    KUser::updateFromXml(record, attributeLayout);
    const QString message = invitationMessage(record, attributeLayout, "KUserInviteMe");
    if (message == _message)
        return;
    _message = message;
    emit modified();
    emit messageModified();
}
