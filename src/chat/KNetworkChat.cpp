#include "chat/KNetworkChat.h"

#include <QDataStream>
#include <QDir>
#include <QDomElement>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QTimer>
#include <array>
#include <memory>
#include <utility>

#include "KMain.h"
#include "KGroup.h"
#include "KNetwork.h"
#include "KServerCommand.h"
#include "KUserAccepted.h"
#include "KUserAcceptedList.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "KUserSet.h"
#include "chat/KChatMessage.h"
#include "chat/KPublicChat.h"
#include "chat/KUserChat.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "utils/assert_log.h"

namespace {
const QString SETTINGS_GROUP = QStringLiteral("Chat");
const QString EMOTICONS_KEY = QStringLiteral("Emoticons");
const std::array<std::pair<const char*, bool _TNetworkChatSettings::*>, 6> ALERT_KEYS = {{
    {"Public/SoundAlert", &_TNetworkChatSettings::publicSoundAlert},
    {"Public/VisualAlert", &_TNetworkChatSettings::publicVisualAlert},
    {"Public/OsNotifications", &_TNetworkChatSettings::publicOsNotifications},
    {"Private/SoundAlert", &_TNetworkChatSettings::privateSoundAlert},
    {"Private/VisualAlert", &_TNetworkChatSettings::privateVisualAlert},
    {"Private/OsNotifications", &_TNetworkChatSettings::privateOsNotifications},
}};

QString soundFileName(_ECHATTYPE type)
{
    return type == CHATTYPE_PUBLIC ? QStringLiteral("chatpublic.wav") : QStringLiteral("chatprivate.wav");
}

void sendToConnected(KUserAccepted* user, const std::function<void(KCnxMsgOut&)>& write)
{
    for (KUserConnection* computer : user->connections()->connections()) {
        if (!computer->isConnected())
            continue;
        KCnxMsgOut* out = computer->newOut();
        write(*out);
        computer->sendMsg(out, true);
    }
}

// The ids of a stored list: a count, then the ids, big-endian. A count that the file cannot hold
// means the file is damaged.
QList<int> readIdList(QFile& file)
{
    QDataStream in(&file);
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count > (file.size() - file.pos()) / sizeof(qint32))
        return {};
    QList<int> ids;
    ids.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        qint32 id = 0;
        in >> id;
        ids.append(id);
    }
    return in.status() == QDataStream::Ok ? ids : QList<int>{};
}
} // namespace

KNetworkChat::KNetworkChat(KNetwork* network)
    : QObject(network)
    , _network(network)
    , _cmdDeleteMessages(new KServerCommand(false))
    , _cmdSendMessage(new KServerCommand(false))
{
    connect(network, &KNetwork::opened, this, &KNetworkChat::networkOpened);
    connect(network, &KNetwork::closed, this, &KNetworkChat::networkClosed);
    connect(_cmdDeleteMessages, &KServerCommand::done, this, &KNetworkChat::deleteMessagesDone);
    connect(_cmdSendMessage, &KServerCommand::done, this, &KNetworkChat::sendMessageDone);
}

KNetworkChat::~KNetworkChat()
{
    // The session deletes its objects before it announces that it closed: do the closing here.
    if (_publicChat)
        networkClosed();
    ASSERT_LOG(_chats.isEmpty());
    qDeleteAll(_chats);
    delete _settings;
    delete _cmdDeleteMessages;
    delete _cmdSendMessage;
    qDeleteAll(_messagesToSend);
}

KChat* KNetworkChat::chatById(int id) const
{
    const _TChatPropriety* entry = _chats.value(id);
    return entry ? entry->chat : nullptr;
}

bool KNetworkChat::isUnreadAlert(int id) const
{
    const _TChatPropriety* entry = _chats.value(id);
    return entry && entry->unread;
}

void KNetworkChat::registerChatManager(KChat* chat)
{
    delete _chats.take(chat->id());
    _chats.insert(chat->id(), new _TChatPropriety{chat, chat->hasUnreadMessages()});
    connect(chat, &KChat::unreadMessagesChanged, this, &KNetworkChat::onMessagesUnreadChanged);
    connect(chat, &KChat::messageReceived, this, &KNetworkChat::onMessageReceived);
    connect(chat, &KChat::appMessageReceived, this, &KNetworkChat::onMessageReceived);
}

void KNetworkChat::unregisterChatManager(KChat* chat)
{
    // A group and a contact may share an id: only the chat's own entry goes.
    if (const _TChatPropriety* entry = _chats.value(chat->id()); entry && entry->chat == chat)
        delete _chats.take(chat->id());
    disconnect(chat, nullptr, this, nullptr);
}

_TNetworkChatSettings KNetworkChat::chatSettings()
{
    if (_settings)
        return *_settings;
    _settings = new _TNetworkChatSettings;
    QSettings* store = _network->GetSettings();
    store->beginGroup(SETTINGS_GROUP);
    _settings->emoticons = store->value(EMOTICONS_KEY, CHATEMOTICON_ALL).toInt();
    for (const auto& [key, field] : ALERT_KEYS)
        _settings->*field = store->value(QLatin1String(key), _TNetworkChatSettings().*field).toBool();
    store->endGroup();
    return *_settings;
}

void KNetworkChat::setChatSettings(const _TNetworkChatSettings& settings)
{
    QSettings* store = _network->GetSettings();
    store->beginGroup(SETTINGS_GROUP);
    store->setValue(EMOTICONS_KEY, settings.emoticons);
    for (const auto& [key, field] : ALERT_KEYS)
        store->setValue(QLatin1String(key), settings.*field);
    store->endGroup();
    if (!_settings)
        _settings = new _TNetworkChatSettings;
    *_settings = settings;
}

QString KNetworkChat::dataPath() const
{
    return _network->dataPath() + QStringLiteral("/chat");
}

QString KNetworkChat::soundAlertPath(_ECHATTYPE type) const
{
    return dataPath() + u'/' + soundFileName(type);
}

QString KNetworkChat::defaultSoundAlertPath(_ECHATTYPE type) const
{
    return QDir::searchPaths(QStringLiteral("sounds")).value(0) + u'/' + soundFileName(type);
}

void KNetworkChat::playAlertSound(_ECHATTYPE type)
{
    const KNetworkChat* hub = App->network ? App->network->networkChat() : nullptr;
    if (!hub)
        return;
    QString path = hub->soundAlertPath(type);
    if (!QFile::exists(path))
        path = hub->defaultSoundAlertPath(type);
    if (QFile::exists(path))
        App->playSoundFile(path);
}

void KNetworkChat::raiseVisualAlert(_ECHATTYPE type)
{
    // The desktop's window alert needs the session's main window, which this build has not.
    emit messReceivedForVisualAlert(type);
}

void KNetworkChat::onMessageReceived(KChat* userChat, KChatMessage* chatM)
{
    if (!_settings)
        return;
    const bool isPrivate = userChat->type() == CHATTYPE_PRIVATE;
    const bool sound = (isPrivate ? _settings->privateSoundAlert : _settings->publicSoundAlert) && chatM->playSound();
    const bool visual = isPrivate ? _settings->privateVisualAlert : _settings->publicVisualAlert;
    const bool notify = isPrivate ? _settings->privateOsNotifications : _settings->publicOsNotifications;
    const KUser* from = chatM->from();
    if (!from || from->userType() == USERTYPE_ME)
        return;
    if (sound)
        playAlertSound(userChat->type());
    _TChatPropriety* entry = entryOf(isPrivate ? from->id() : pubChatId());
    if (!entry)
        return;
    if (entry->chat->hasUnreadMessages())
        entry->unread = true;
    if (visual && entry->unread)
        raiseVisualAlert(entry->chat->type());
    if (notify && entry->unread)
        emit sendNotification(entry->chat->type(), chatM);
}

void KNetworkChat::onMessagesUnreadChanged(KChat* userChat, bool unreadMessages)
{
    _TChatPropriety* entry = entryOf(userChat->id());
    if (unreadMessages || !entry || entry->chat != userChat || !entry->unread)
        return;
    entry->unread = false;
    QList<_TChatPropriety*> candidates;
    if (userChat->type() == CHATTYPE_PRIVATE)
        candidates = _chats.values();
    else if (_TChatPropriety* pub = entryOf(pubChatId()))
        candidates = {pub};
    for (const _TChatPropriety* candidate : candidates) {
        if (candidate->chat->type() == userChat->type() && candidate->unread)
            return;
    }
    emit allMessRead(userChat->type());
}

QString KNetworkChat::publicChatPath() const
{
    const KUserSet* all = _network->usersetFromId(pubChatId());
    if (!all)
        return QString();
    return QStringLiteral("chat://%1:").arg(pubChatId()) + all->displayName();
}

void KNetworkChat::goToPublicChatWindow()
{
    const QString path = publicChatPath();
    if (!path.isEmpty())
        emit pathRequested(path);
}

void KNetworkChat::goToPrivateChatWindow()
{
    for (const _TChatPropriety* entry : std::as_const(_chats)) {
        if (entry->chat->type() != CHATTYPE_PRIVATE || !entry->unread)
            continue;
        const QList<KUserAccepted*> users = entry->chat->usersList();
        const QString path = publicChatPath();
        if (users.isEmpty() || path.isEmpty())
            return;
        const KUserAccepted* contact = users.first();
        const KGroup* group = contact->groups().value(0);
        const QString groupSegment = group ? QString::number(group->id()) + u':' + group->name() : QStringLiteral("?");
        emit pathRequested(path + u'/' + groupSegment + u'/' + QString::number(contact->id()) + u':'
                           + contact->displayName());
        return;
    }
}

void KNetworkChat::networkOpened()
{
    if (const KUserMe* me = KUserMe::me())
        _userId = me->id();
    QDir().mkpath(dataPath());
    QList<KUserAccepted*> contacts;
    if (_network->users())
        contacts = _network->users()->acceptedList()->users();
    _publicChat = new KPublicChat(contacts, this, pubChatId(), nullptr);
    chatSettings();
    readMessagesToDelete();
}

void KNetworkChat::networkClosed()
{
    writeMessagesToDelete();
    delete _publicChat;
    _publicChat = nullptr;
}

void KNetworkChat::sendMessage(KChatMessage* message, short type)
{
    QList<KUser*> offline;
    for (KUser* user : message->to()) {
        if (user->userType() != USERTYPE_ACCEPTED)
            continue;
        auto* contact = static_cast<KUserAccepted*>(user);
        sendToConnected(contact, [&](KCnxMsgOut& out) { out << quint16(type) << message->text(); });
        if (!contact->connections()->isAllConnected())
            offline.append(contact);
    }
    if (KUserMe* me = KUserMe::me()) {
        const quint16 copyType = message->isPublic() ? CHATMSG_HISTORYPUBLICMESSAGE : CHATMSG_HISTORYPRIVATEMESSAGE;
        sendToConnected(me, [&](KCnxMsgOut& out) {
            out << copyType;
            message->toNetwork(&out);
        });
        if (!me->connections()->isAllConnected())
            offline.append(me);
    }
    if (offline.isEmpty()) {
        delete message;
        return;
    }
    message->setTo(offline);
    addMessageToSend(message);
}

void KNetworkChat::addMessageToSend(KChatMessage* message)
{
    for (KUser* user : message->to())
        connect(user, &KUser::userAboutToBeDeleted, this, &KNetworkChat::removeUserFromMessagesToSend, Qt::UniqueConnection);
    _messagesToSend.append(message);
    sendNextMessage();
}

void KNetworkChat::sendNextMessage()
{
    while (!_messagesToSend.isEmpty() && !_cmdSendMessage->running()) {
        const KChatMessage* message = _messagesToSend.first();
        QList<QString> ids;
        for (const KUser* user : message->to())
            ids.append(QString::number(user->id()));
        if (ids.isEmpty()) {
            delete _messagesToSend.takeFirst();
            continue;
        }
        _cmdSendMessage->clear();
        _cmdSendMessage->addParameters(QStringLiteral("ids"), ids);
        _cmdSendMessage->addParameter(QStringLiteral("html"), message->text());
        _cmdSendMessage->addParameter(QStringLiteral("text"), message->oldProtocolText());
        _cmdSendMessage->addParameter(QStringLiteral("messageId"), proto::marshallULID(message->messageId()));
        _cmdSendMessage->addParameter(QStringLiteral("isPublic"),
                                      message->isPublic() ? QStringLiteral("true") : QStringLiteral("false"));
        _cmdSendMessage->start(QStringLiteral("SendChatMessage"));
    }
}

void KNetworkChat::sendMessageDone()
{
    if (!_messagesToSend.isEmpty())
        delete _messagesToSend.takeFirst();
    sendNextMessage();
}

void KNetworkChat::removeUserFromMessagesToSend(KUser* user)
{
    for (KChatMessage* message : std::as_const(_messagesToSend)) {
        QList<KUser*> to = message->to();
        if (to.removeOne(user))
            message->setTo(to);
    }
}

bool KNetworkChat::updateChatMessageFromXml(const QDomElement& element, bool attributeLayout)
{
    if (element.tagName() == QLatin1String("chatmessagenotfound")) {
        const QString id = attributeLayout ? element.attribute(QStringLiteral("id"), QStringLiteral("0"))
                                           : element.firstChildElement(QStringLiteral("id")).text();
        _messagesToDelete.removeOne(id.toInt());
        return true;
    }
    if (element.tagName() != QLatin1String("chatmessage"))
        return false;
    std::unique_ptr<KChatMessage> message(KChatMessage::createFromXml(element, attributeLayout));
    if (_messagesToDelete.contains(message->id()))
        return true;
    addMessageToDelete(message->id());
    auto* sender = qobject_cast<KUserAccepted*>(message->from());
    if (sender && sender->userType() == USERTYPE_ACCEPTED && sender->userChat())
        sender->userChat()->addMessageReceived(message.release());
    return true;
}

void KNetworkChat::addMessageToDelete(int id)
{
    if (id == 0 || _messagesToDelete.contains(id))
        return;
    _messagesToDelete.append(id);
    writeMessagesToDelete();
    if (_messagesToDelete.size() == 1)
        deleteNextMessages();
}

void KNetworkChat::deleteNextMessages()
{
    if (_messagesToDelete.isEmpty() || !_network->isOpened() || _cmdDeleteMessages->running())
        return;
    QList<QString> types;
    QList<QString> ids;
    for (int id : std::as_const(_messagesToDelete)) {
        if (id == 0)
            continue;
        types.append(KObject::typeString(OBJECTTYPE_CHATMESSAGE));
        ids.append(QString::number(id));
        if (ids.size() == DELETE_BATCH)
            break;
    }
    _cmdDeleteMessages->clear();
    _cmdDeleteMessages->addParameters(QStringLiteral("types"), types);
    _cmdDeleteMessages->addParameters(QStringLiteral("ids"), ids);
    _cmdDeleteMessages->start(QStringLiteral("DeleteObjects"));
}

void KNetworkChat::deleteMessagesDone()
{
    if (_cmdDeleteMessages->error() != SERVERERROR_OK) {
        QTimer::singleShot(DELETE_RETRY_DELAY, this, &KNetworkChat::deleteNextMessages);
        return;
    }
    const qsizetype pending = _messagesToDelete.size();
    _cmdDeleteMessages->updateObjectsFromXml();
    writeMessagesToDelete();
    if (_messagesToDelete.isEmpty())
        return;
    // An answer that reports none of the ids gone would have the same ids sent again at once,
    // without end: they wait for the retry instead.
    if (_messagesToDelete.size() == pending)
        QTimer::singleShot(DELETE_RETRY_DELAY, this, &KNetworkChat::deleteNextMessages);
    else
        deleteNextMessages();
}

QString KNetworkChat::messagesToDeleteFilename() const
{
    const KUserMe* me = KUserMe::me();
    return QStringLiteral("%1/servermessagestodelete%2.dat").arg(App->dataPath).arg(me ? me->id() : _userId);
}

void KNetworkChat::writeMessagesToDelete() const
{
    if (_messagesToDelete.isEmpty()) {
        QFile::remove(messagesToDeleteFilename());
        return;
    }
    QSaveFile file(messagesToDeleteFilename());
    if (!file.open(QIODevice::WriteOnly))
        return;
    QDataStream out(&file);
    out << quint32(_messagesToDelete.size());
    for (int id : _messagesToDelete)
        out << qint32(id);
    file.commit();
}

void KNetworkChat::readMessagesToDelete()
{
    QFile file(messagesToDeleteFilename());
    if (file.open(QIODevice::ReadOnly))
        _messagesToDelete = readIdList(file);
    _messagesToDelete.removeOne(0);
    if (!_messagesToDelete.isEmpty())
        deleteNextMessages();
}
