/*
 * Presents one group's conversation as a public chat whose member list does not follow the contact
 * list, and announces incoming messages through signals without storing them.
 */
#include "chat/KGroupChat.h"

#include <memory>

#include "KGroup.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserAcceptedList.h"
#include "KUserList.h"
#include "chat/KChatMessage.h"

KGroupChat::KGroupChat(KGroup* group, const QList<KUserAccepted*>& users, KNetworkChat* hub, QObject* parent)
    : KPublicChat(users, hub, group->id(), parent)
    , _group(group)
{
    // The group keeps this chat's members itself.
    if (App->network && App->network->users()) {
        // Without these two disconnects a newly accepted contact would reach this chat's member
        // handling, though it may not belong to the group.
        KUserAcceptedList* contacts = App->network->users()->acceptedList();
        disconnect(contacts, &KUserAcceptedList::userAdded, this, &KPublicChat::onUserAdded);
        disconnect(contacts, &KUserAcceptedList::userAboutToBeDeleted, this, &KPublicChat::onUserAboutToBeDeleted);
    }
}

QString KGroupChat::warningText() const
{
    const QString name = u'"' + _group->displayName() + u'"';
    return sentToText(tr("Your messages will be sent to all the users of the group %1").arg(name),
                      tr("Your messages will be sent to all the connected users of the group %1").arg(name));
}

void KGroupChat::addMessageReceived(KChatMessage* message, bool isApplication, _ECHATSTEP step, int userId)
{
    if (isApplication) {
        // A notice of this chat's own recommendation step: nobody else holds it.
        std::unique_ptr<KChatMessage> owned(message);
        // The notice is freed when this block ends, so a slot must finish with it during the emit;
        // a queued connection would find a dangling pointer.
        emit appMessageReceived(this, message, step, userId);
        return;
    }
    clearWritingMessage();
    emit messageReceived(this, message);
}
