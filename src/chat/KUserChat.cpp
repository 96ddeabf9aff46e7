/*
 * Ties a chat to one contact: the constructor hands the contact to the base class, also as the
 * parent, then connects the contact's presence and changes to the chat. Presence is not stored;
 * warningText, canBell and the request texts read the contact's connections when they are called,
 * and UserConnected and UserDisconnected announce that the answer of canBell may differ. Incoming
 * messages enter through onMsgMessage, which takes only those of the chat's own type.
 */
#include "chat/KUserChat.h"

#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "chat/KChatMessage.h"
#include "chat/KNetworkChat.h"
#include "net/KUserConnection.h"

namespace {
KNetworkChat* hubOf(KUserAccepted* user)
{
    return user->network() ? user->network()->networkChat() : nullptr;
}
} // namespace

KUserChat::KUserChat(KUserAccepted* user)
    : KChat(CHATTYPE_PRIVATE, user, hubOf(user), user->id(), user)
{
    connect(user, &KUserAccepted::connected, this, &KUserChat::UserConnected);
    connect(user, &KUserAccepted::disconnected, this, &KUserChat::UserDisconnected);
    // An unread change makes the contact announce a change, which the next connection brings back
    // to userModified; a handler of that must not change the unread state again, or the two would
    // chase each other.
    connect(this, &KChat::unreadMessagesChanged, user, &KObject::modified);
    connect(user, &KObject::modified, this, &KChat::userModified);
    connect(user, &KUser::userAboutToBeDeleted, this, &KChat::userAboutToBeDeleted);
}

KUserChat::~KUserChat()
{
    sendWritingMessage(false);
}

void KUserChat::UserConnected()
{
    emit canBellChanged();
}

void KUserChat::UserDisconnected()
{
    emit canBellChanged();
    // A contact that has gone can no longer say that it stopped typing.
    clearWritingMessage();
}

QString KUserChat::warningText() const
{
    const KUserAccepted* contact = user();
    // Tested first, so the last status of a contact that has left is not shown.
    if (!contact->connections()->isConnected())
        return tr("%1 is not connected").arg(contact->displayName());
    switch (contact->status()) {
    case USERSTATUS_AWAY:
        return tr("%1 is away").arg(contact->displayName());
    case USERSTATUS_BUSY:
        return tr("%1 is busy").arg(contact->displayName());
    default:
        return QString();
    }
}

QString KUserChat::historyFilename() const
{
    const KUserMe* me = KUserMe::me();
    const KNetwork* network = user()->network();
    // arg() fills the lowest number first, so own id 12 and contact id 34 give chathistory_12_34/;
    // without a signed-in user the first is 0.
    return (network ? network->dataPath() : QString()) + QStringLiteral("/chat/")
        + QStringLiteral("chathistory_%2_%3").arg(me ? me->id() : 0).arg(user()->id()) + u'/';
}

void KUserChat::sendWritingMessage(bool writing)
{
    sendToComputers(user(), CHATMSG_WRITINGPRIVATEMESSAGE, {writing ? 1 : 0});
}

void KUserChat::createWritingMessageText(bool writing, KUserAccepted*)
{
    _writingMessageText = writing ? tr("%1 is writing message").arg(user()->displayName()) : QString();
}

bool KUserChat::canBell() const
{
    return user()->connections()->isConnected() && KChat::canBell();
}

void KUserChat::sendBell()
{
    KChat::sendBell(user(), 0);
}

bool KUserChat::messageIsValid(const KChatMessage* message) const
{
    return message->from() && !message->to().isEmpty();
}

bool KUserChat::onMsgMessage(KCnxMsgIn* in, _ECHATTYPE type)
{
    // Refused before anything is read from the message, so it stays intact for another taker.
    if (type != this->type())
        return false;
    addMessageReceived(KChatMessage::createFromMsg(in, user(), false));
    return true;
}

QString KUserChat::textFromMakeMeTurn(_ECHATSTEP step, const KUser* actor, const QList<KUser*>& users) const
{
    if (step == CHATSTEP_ACCEPT)
        return acceptStepText(actor, actor->displayName(), users);
    if (step != CHATSTEP_REQUEST)
        return QString();
    if (!actor->isMe()) {
        const QString text = isFemale(actor) ? tr("%1 would like you to recommend to your users to invite her.")
                                             : tr("%1 would like you to recommend to your users to invite him.");
        return acceptRequestLink(actor, text.arg(actor->displayName().toHtmlEscaped()));
    }
    // An empty list gives null, which the cast keeps; testing contact first keeps the condition
    // from dereferencing it.
    const KUser* concerned = users.value(0);
    const auto* contact = qobject_cast<const KUserAccepted*>(concerned);
    if (contact && concerned->userType() == USERTYPE_ACCEPTED && contact->connections()->isConnected()) {
        return isFemale(concerned)
            ? tr("You have asked %1 to recommend you to her users. Please wait for hher answer.").arg(concerned->displayName().toHtmlEscaped())
            : tr("You have asked %1 to recommend you to his users. Please wait for his answer.").arg(concerned->displayName().toHtmlEscaped());
    }
    return isFemale(concerned) ? tr("This user is not connected, therefore you can't use the recommendation with her.")
                               : tr("This user is not connected, therefore you can't use the recommendation with him.");
}
