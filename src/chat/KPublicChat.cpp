/*
 * Runs the chat shared with the contacts: follows contacts being added or deleted, picks who is
 * sent to, and files incoming public messages. Writing notices and bells go out through
 * usersList(), which narrows _users to connected contacts unless offline sending is on. An
 * incoming message is matched to its sender, added to the group chats connected with that sender,
 * then to this chat, and ends the sender's writing notice. That notice's text is rebuilt from the
 * names in _writers.
 */
#include "chat/KPublicChat.h"

#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserAcceptedList.h"
#include "KUserList.h"
#include "chat/KChatMessage.h"
#include "net/KCnxMsgIn.h"
#include "net/KUserConnection.h"

KPublicChat::KPublicChat(const QList<KUserAccepted*>& users, KNetworkChat* hub, int id, QObject* parent)
    : KChat(CHATTYPE_PUBLIC, users, hub, id, parent)
{
    // Without a session or its users there is no contact list to follow, so neither signal is
    // connected.
    if (!App->network || !App->network->users())
        return;
    KUserAcceptedList* contacts = App->network->users()->acceptedList();
    connect(contacts, &KUserAcceptedList::userAdded, this, &KPublicChat::onUserAdded);
    connect(contacts, &KUserAcceptedList::userAboutToBeDeleted, this, &KPublicChat::onUserAboutToBeDeleted);
}

KPublicChat::~KPublicChat()
{
    // Withdraws the writing notice from the recipients, so the pointers in _users must still be
    // valid here.
    sendWritingMessage(false);
}

QList<KUserAccepted*> KPublicChat::usersList() const
{
    if (sendToOfflineUsers())
        return _users;
    QList<KUserAccepted*> connected;
    for (KUserAccepted* user : _users) {
        if (user->connections()->isConnected())
            connected.append(user);
    }
    return connected;
}

void KPublicChat::addMember(KUserAccepted* user)
{
    if (!_users.contains(user))
        _users.append(user);
}

void KPublicChat::removeMember(KUserAccepted* user)
{
    _users.removeOne(user);
}

QString KPublicChat::sentToText(const QString& all, const QString& connected) const
{
    return sendToOfflineUsers() ? all : connected;
}

QString KPublicChat::warningText() const
{
    return sentToText(tr("Your messages will be sent to all your users"),
                      tr("Your messages will be sent to all your connected users"));
}

QString KPublicChat::historyFilename() const
{
    return App->network->dataPath() + QStringLiteral("/chat/chathistory_public/");
}

void KPublicChat::sendWritingMessage(bool writing)
{
    for (KUserAccepted* user : usersList())
        sendToComputers(user, CHATMSG_WRITINGPUBLICMESSAGE, {writing ? 1 : 0});
}

// Writers are kept by display name, so two contacts with the same name count as one and a null
// user counts as an empty name. With Ann, Bob and Cid writing, the text is "Ann, Bob, Cid are
// writing message" before translation.
void KPublicChat::createWritingMessageText(bool writing, KUserAccepted* user)
{
    const QString name = user ? user->displayName() : QString();
    const qsizetype before = _writers.size();
    if (!writing)
        _writers.removeAll(name);
    else if (!_writers.contains(name))
        _writers.append(name);
    if (_writers.isEmpty())
        _writingMessageText.clear();
    else if (_writers.size() == 1)
        _writingMessageText = tr("%1 is writing message").arg(_writers.first());
    else
        _writingMessageText = _writers.mid(0, _writers.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(", ")
            + tr("%1 are writing message").arg(_writers.last());
    // A call adds or removes but never both, so an equal size means the same names and no signal.
    if (_writers.size() != before)
        emit writingMessage(true);
}

bool KPublicChat::canBell() const
{
    return false;
}

void KPublicChat::sendBell()
{
    for (KUserAccepted* user : usersList())
        KChat::sendBell(user, 0);
}

QString KPublicChat::textFromMakeMeTurn(_ECHATSTEP step, const KUser* actor, const QList<KUser*>& users) const
{
    if (step == CHATSTEP_ACCEPT)
        return acceptStepText(actor, actor->name(), users);
    if (step != CHATSTEP_REQUEST)
        return QString();
    if (actor->isMe())
        return tr("You have asked to all your users to recommend you to their users. Please wait for theirs answers.");
    const QString text = isFemale(actor) ? tr("%1 have asked to all her users to recommend you to their users.")
                                         : tr("%1 have asked to all his users to recommend you to their users.");
    // The name is escaped because the text becomes part of a link.
    return acceptRequestLink(actor, text.arg(actor->name().toHtmlEscaped()));
}

bool KPublicChat::messageIsValid(const KChatMessage* message) const
{
    return message->from() != nullptr;
}

bool KPublicChat::onMsgMessage(KCnxMsgIn* in, _ECHATTYPE type)
{
    // False leaves a message of another type unhandled; a message of this type returns true even
    // when its sender is unknown and it is dropped.
    if (type != this->type())
        return false;
    KUserAccepted* from = senderOf(in);
    if (!from)
        return true;
    KChatMessage* message = KChatMessage::createFromMsg(in, from, true);
    for (KChat* chat : groupChatsConnectedWith(from)) {
        chat->addMessageReceived(message);
        createWritingMessageText(false, from);
    }
    addMessageReceived(message);
    createWritingMessageText(false, from);
    return true;
}

void KPublicChat::onUserAdded(KUserAccepted* user)
{
    if (usersList().contains(user))
        return;
    addMember(user);
    emit newUserAdded(user);
}

void KPublicChat::onUserAboutToBeDeleted(KUserAccepted* user)
{
    // The user must still be alive here: its display name is read next to take it out of the
    // writers.
    _users.removeOne(user);
    createWritingMessageText(false, user);
}
