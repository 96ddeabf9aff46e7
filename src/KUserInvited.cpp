/*
 * Tracks an invitation the signed-in user sent, pending or refused. The refused flag, read from
 * the service's records, selects both the icon and the first action: inviting again or modifying
 * the invitation. Either one opens the same dialog, while cancelling deletes the user at the
 * service.
 */
#include "KUserInvited.h"

#include <QDomElement>

#include "KActionList.h"
#include "KTranslator.h"
#include "utils/xml.h"
#include "views/WInviteUser.h"

KUserInvited::KUserInvited(KNetwork* network, int id)
    : KUser(network, USERTYPE_INVITED, id)
{
}

QIcon KUserInvited::icon() const
{
    return iconForUser(_refused ? ICON_REFUSED : ICON_INVITED, PRESENCE_UNCONNECTED, gender());
}

QList<int> KUserInvited::actions() const
{
    if (updatingType() != OBJECTUPDATING_NONE)
        return {};
    return {_refused ? USERACTION_REINVITEUSER : USERACTION_MODIFYINVITATION, USERACTION_CANCELINVITATION};
}

bool KUserInvited::doAction(int id, QWidget* parent)
{
    switch (id) {
    case USERACTION_CANCELINVITATION:
        deleteAtService(parent);
        return true;
    case USERACTION_REINVITEUSER:
    case USERACTION_MODIFYINVITATION:
        WInviteUser::modifyInvitation(this, parent);
        return true;
    default:
        return KUser::doAction(id, parent);
    }
}

QString KUserInvited::subtitleText() const
{
    return tr("Invited on %1").arg(KTranslator::agoString(creationDate()).toLower());
}

void KUserInvited::updateFromXml(const QDomElement& record, bool attributeLayout)
{
    KUser::updateFromXml(record, attributeLayout);
    const QString message = invitationMessage(record, attributeLayout, "KUserInvited");
    if (message != _message) {
        _message = message;
        emit modified();
        emit messageModified();
    }
    const std::optional<QString> refusedText = utils::xmlField(record, QStringLiteral("refused"), attributeLayout);
    // A record without this field says nothing about refusal, so the known state stays.
    if (!refusedText)
        return;
    // Text that is not a number converts to 0 and counts as not refused.
    const bool refused = refusedText->toInt() != 0;
    if (refused == _refused)
        return;
    // Stored before the signals, so a listener that calls actions() or icon() gets the new state.
    _refused = refused;
    emit actionsChanged(this);
    emit modified();
}
