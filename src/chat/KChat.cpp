#include "chat/KChat.h"

#include <memory>

#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserAcceptedList.h"
#include "KUserAcceptedSet.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "chat/KChatMessage.h"
#include "chat/KGroupChat.h"
#include "chat/KNetworkChat.h"
#include "chat/KUserChat.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"

namespace {
QString recommendationLink(const QString& command, int userId, const QString& tail, const QString& text)
{
    return QStringLiteral("<a href=\"chat://localhost/") + command + u'/' + QObject::tr("${FULLPRODUCTNAME}")
        + QStringLiteral("_user_") + QString::number(userId) + tail + QStringLiteral("\">") + text
        + QStringLiteral("</a>");
}
} // namespace

KChat::KChat(_ECHATTYPE type, const QList<KUserAccepted*>& users, KNetworkChat* hub, int id, QObject* parent)
    : QObject(parent)
    , _users(users)
    , _id(id)
    , _hub(hub)
    , _type(type)
{
    init();
}

KChat::KChat(_ECHATTYPE type, KUserAccepted* user, KNetworkChat* hub, int id, QObject* parent)
    : KChat(type, QList<KUserAccepted*>{user}, hub, id, parent)
{
}

KChat::~KChat()
{
    setHasUnreadMessages(false);
    if (_hub)
        _hub->unregisterChatManager(this);
}

KNetworkChat* KChat::hub() const
{
    return _hub.data();
}

void KChat::init()
{
    _writingMessageText.clear();
    _bellTimer.setInterval(BELL_INTERVAL);
    _bellTimer.setSingleShot(true);
    connect(&_bellTimer, &QTimer::timeout, this, &KChat::canBellChanged);
    if (_hub)
        _hub->registerChatManager(this);
    _writingTimer.setInterval(WRITING_TIMEOUT);
    _writingTimer.setSingleShot(true);
    connect(&_writingTimer, &QTimer::timeout, this, &KChat::clearWritingMessage);
}

QList<KUserAccepted*> KChat::usersList() const
{
    return _users;
}

bool KChat::isWritingMessage() const
{
    return !_writingMessageText.isEmpty();
}

QString KChat::writingMessageText() const
{
    return _writingMessageText;
}

QString KChat::warningText() const
{
    return _warningText;
}

bool KChat::canBell() const
{
    return !_bellTimer.isActive();
}

void KChat::setSendToOfflineUsers(bool force)
{
    _sendToOfflineUsers = force;
}

void KChat::clearWritingMessage()
{
    _writingMessageText.clear();
    emit writingMessage(false);
}

void KChat::setHasUnreadMessages(bool unread)
{
    if (unread == _hasUnreadMessages)
        return;
    _hasUnreadMessages = unread;
    emit unreadMessagesChanged(this, unread);
}

bool KChat::onMsg(short type, KCnxMsgIn* message)
{
    switch (quint16(type)) {
    case CHATMSG_PUBLICMESSAGE:
        return onMsgMessage(message, CHATTYPE_PUBLIC);
    case CHATMSG_PRIVATEMESSAGE:
        return onMsgMessage(message, CHATTYPE_PRIVATE);
    case CHATMSG_WRITINGPRIVATEMESSAGE:
        return onMsgWritingMessage(message, CHATTYPE_PRIVATE);
    case CHATMSG_WRITINGPUBLICMESSAGE:
        return onMsgWritingMessage(message, CHATTYPE_PUBLIC);
    case CHATMSG_BELL:
        return onMsgBell(message, CHATTYPE_PRIVATE);
    case CHATMSG_APPPUBLICMESSAGE:
        return onMsgApplicationMessage(message, CHATTYPE_PUBLIC);
    case CHATMSG_APPPRIVATEMESSAGE:
        return onMsgApplicationMessage(message, CHATTYPE_PRIVATE);
    case CHATMSG_HISTORYPUBLICMESSAGE:
        return onMsgHistoryMessage(message, CHATTYPE_PUBLIC);
    case CHATMSG_HISTORYPRIVATEMESSAGE:
        return onMsgHistoryMessage(message, CHATTYPE_PRIVATE);
    default:
        return true;
    }
}

KUserAccepted* KChat::senderOf(KCnxMsgIn* message)
{
    KUserConnection* connection = message->connection();
    return connection ? connection->user() : nullptr;
}

void KChat::sendToComputers(KUserAccepted* user, unsigned short type, const QList<qint32>& values)
{
    for (KUserConnection* computer : user->connections()->connections()) {
        if (!computer->isConnected())
            continue;
        KCnxMsgOut* out = computer->newOut();
        *out << type;
        for (qint32 value : values)
            *out << value;
        computer->sendMsg(out, true);
    }
}

bool KChat::onMsgWritingMessage(KCnxMsgIn* message, _ECHATTYPE type)
{
    if (type != _type)
        return false;
    qint32 value = 0;
    *message >> value;
    const bool writing = value != 0;
    _writingTimer.stop();
    if (writing)
        _writingTimer.start();
    createWritingMessageText(writing, senderOf(message));
    emit writingMessage(writing);
    return true;
}

bool KChat::onMsgBell(KCnxMsgIn* message, _ECHATTYPE type)
{
    if (type != _type)
        return false;
    App->playSound(QStringLiteral("bell"));
    KChatMessage* notice = KChatMessage::createToMe(senderOf(message), QString(), _type == CHATTYPE_PUBLIC);
    notice->setHeader(tr("Bell received"));
    notice->setPlaySound(false);
    addMessageReceived(notice);
    return true;
}

bool KChat::onMsgApplicationMessage(KCnxMsgIn* message, _ECHATTYPE type)
{
    if (type != _type)
        return false;
    qint32 application = 0;
    qint32 step = 0;
    *message >> application >> step;
    if (application == CHATAPP_MAKEMETURN) {
        if (KUserAccepted* actor = senderOf(message))
            makeMeTurnStep(_ECHATSTEP(step), actor, nullptr);
    }
    return true;
}

QString KChat::acceptRequestLink(const KUser* actor, const QString& text)
{
    return recommendationLink(QStringLiteral("makemeturn_acceptrequest"), actor->id(), QString(), text);
}

QList<KChat*> KChat::groupChatsConnectedWith(KUserAccepted* user)
{
    QList<KChat*> chats;
    if (!App->network || !App->network->groups())
        return chats;
    for (KGroup* group : App->network->groups()->list()) {
        if (group->chat() && group->connectedUsers()->contains(user))
            chats.append(group->chat());
    }
    return chats;
}

bool KChat::isFemale(const KUser* user)
{
    return user && user->gender() == USERGENDER_FEMALE;
}

QString KChat::acceptStepText(const KUser* actor, const QString& name, const QList<KUser*>& users)
{
    if (!actor->isMe()) {
        return isFemale(actor) ? tr("%1 have accepted the request to recommend you to her users.").arg(name)
                               : tr("%1 have accepted the request to recommend you to his users.").arg(name);
    }
    return isFemale(users.value(0)) ? tr("You have accepted the request to recommend her to your users.")
                                    : tr("You have accepted the request to recommend him to your users.");
}

void KChat::showOwnMessage(KChat* chat, KChatMessage* message)
{
    emit chat->messageReceived(chat, message);
}

bool KChat::onMsgHistoryMessage(KCnxMsgIn* in, _ECHATTYPE type)
{
    if (type != _type)
        return false;
    KChatMessage message;
    if (!message.fromNetwork(in))
        return false;
    if (message.isPublic()) {
        auto* from = qobject_cast<KUserAccepted*>(message.from());
        if (!from)
            return false;
        for (KChat* chat : groupChatsConnectedWith(from))
            showOwnMessage(chat, &message);
        showOwnMessage(this, &message);
        createWritingMessageText(false, from);
        return true;
    }
    if (!message.from()->isMe()) {
        showOwnMessage(this, &message);
        return true;
    }
    for (KUser* user : message.to()) {
        auto* contact = qobject_cast<KUserAccepted*>(user);
        if (contact && user->userType() == USERTYPE_ACCEPTED && contact->userChat())
            showOwnMessage(contact->userChat(), &message);
    }
    return true;
}

void KChat::addMessageReceived(KChatMessage* message)
{
    addMessageReceived(message, false, _ECHATSTEP(0), -1);
}

void KChat::addMessageReceived(KChatMessage* message, bool isApplication, _ECHATSTEP step, int userId)
{
    std::unique_ptr<KChatMessage> owned(message);
    setHasUnreadMessages(true);
    if (isApplication) {
        emit appMessageReceived(this, message, step, userId);
        return;
    }
    clearWritingMessage();
    emit messageReceived(this, message);
}

void KChat::makeMeTurnStep(_ECHATSTEP step, KUser* actor, KUser* target)
{
    KUserMe* me = KUserMe::me();
    if (!actor || !me)
        return;
    const bool isPublic = _type == CHATTYPE_PUBLIC;
    KChatMessage* notice = nullptr;
    QString header;
    int userId = 0;
    if (actor != me) {
        header = textFromMakeMeTurn(step, actor, {me});
        notice = KChatMessage::createToMe(actor, QString(), isPublic);
        userId = actor->id();
    } else {
        QList<KUser*> recipients;
        if (target)
            recipients.append(target);
        else
            for (KUserAccepted* user : usersList())
                recipients.append(user);
        if (recipients.isEmpty()) {
            header = tr("No user connected.");
            notice = KChatMessage::createFromMe({}, QString(), isPublic);
        } else {
            header = textFromMakeMeTurn(step, actor, recipients);
            notice = KChatMessage::createFromMe(recipients, QString(), isPublic);
            sendApplicationStep(CHATAPP_MAKEMETURN, step, notice);
            if (step == CHATSTEP_ACCEPT)
                sendRecommendation(recipients.first());
            userId = recipients.first()->id();
        }
    }
    notice->setHeader(header);
    addMessageReceived(notice, true, step, userId);
}

void KChat::sendApplicationStep(_ECHATAPPNAME application, _ECHATSTEP step, KChatMessage* message)
{
    const unsigned short type = _type == CHATTYPE_PUBLIC ? CHATMSG_APPPUBLICMESSAGE : CHATMSG_APPPRIVATEMESSAGE;
    for (KUser* user : message->to()) {
        if (user->userType() == USERTYPE_ACCEPTED)
            sendToComputers(static_cast<KUserAccepted*>(user), type, {application, step});
    }
}

void KChat::sendRecommendation(KUser* user)
{
    KUserMe* me = KUserMe::me();
    if (!user || !me || !_hub)
        return;
    QList<KUser*> recipients;
    for (KUserAccepted* contact : App->network->users()->acceptedList()->connectedUsers()->users()) {
        if (contact != user)
            recipients.append(contact);
    }
    const QString link
        = recommendationLink(QStringLiteral("makemeturn_inviterequest"), me->id(), u'/' + user->name(), user->name());
    const QString text = QStringLiteral("<span style=\"color:#787878; font-weight:400; font-style:normal;\">")
        + tr("I recommend you to invite %1. ;-)").arg(link) + QStringLiteral("</span>");
    _hub->sendMessage(KChatMessage::createFromMe(recipients, text, _type == CHATTYPE_PUBLIC), CHATMSG_PUBLICMESSAGE);
}

void KChat::sendBell(KUserAccepted* user, short)
{
    if (!user || !user->connections()->isConnected())
        return;
    sendToComputers(user, CHATMSG_BELL);
    _bellTimer.start();
    emit canBellChanged();
}
