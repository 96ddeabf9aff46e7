/*
 * Carries chat messages between the chats, the contacts' computers and the server. A message to
 * send goes straight to every connected computer; recipients not fully connected stay on it while
 * it waits in a queue saved on disk, which one server command empties in order. A message read
 * from the server's XML goes to its sender's private chat, and its id joins a second saved list of
 * messages to delete on the server. Registered chats report what they receive here, where unread
 * marks, sounds and alerts are derived. Opening the session loads the settings those alerts need.
 */
#include "chat/KNetworkChat.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QTimer>
#include <QXmlStreamReader>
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
#include "chat/KChatShortcuts.h"
#include "chat/KNetworkCache.h"
#include "chat/KPublicChat.h"
#include "chat/KUserChat.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "utils/assert_log.h"
#include "utils/log.h"
#include "utils/saveFile.h"
#include "views/WNetworkWindow.h"

namespace {
const QString SETTINGS_GROUP = QStringLiteral("Chat");
const QString EMOTICONS_KEY = QStringLiteral("Emoticons");
// Reading and writing the settings both walk this table, so a key and its field stay paired in
// both; a new alert needs a row here and a larger array size.
const std::array<std::pair<const char*, bool _TNetworkChatSettings::*>, 6> ALERT_KEYS = {{
    {"Public/SoundAlert", &_TNetworkChatSettings::publicSoundAlert},
    {"Public/VisualAlert", &_TNetworkChatSettings::publicVisualAlert},
    {"Public/OsNotifications", &_TNetworkChatSettings::publicOsNotifications},
    {"Private/SoundAlert", &_TNetworkChatSettings::privateSoundAlert},
    {"Private/VisualAlert", &_TNetworkChatSettings::privateVisualAlert},
    {"Private/OsNotifications", &_TNetworkChatSettings::privateOsNotifications},
}};

const QString MESSAGES_TO_SEND_ROOT = QStringLiteral("messagestosend");

// The service could not be reached or answered nothing usable, the command was stopped, or the
// session ended under it: the message waits and goes again.
bool isTransientFailure(EServerCommandError error)
{
    return error == SERVERERROR_DOESNOTRESPOND || error == SERVERERROR_UNREACHABLE || error == SERVERERROR_ABORTED
        || error == SERVERERROR_SIDNOTFOUND;
}

QString soundFileName(_ECHATTYPE type)
{
    return type == CHATTYPE_PUBLIC ? QStringLiteral("chatpublic.wav") : QStringLiteral("chatprivate.wav");
}

// Each connection makes its own outgoing message, so write is called once per connected computer
// and must produce the same content each time.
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
    // Checked before memory is reserved, so a damaged count cannot ask for a huge block: a 12-byte
    // file leaves 8 bytes after the count and admits at most 2 ids.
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
    // An interval of 0 fires whenever the event loop is free, which spreads the history check over
    // many short steps instead of blocking the window.
    _historyCheckTimer.setInterval(0);
    connect(&_historyCheckTimer, &QTimer::timeout, this, &KNetworkChat::partialCheckofPrivateHistory);
    _sendRetryTimer.setSingleShot(true);
    connect(&_sendRetryTimer, &QTimer::timeout, this, &KNetworkChat::sendNextMessage);
}

KNetworkChat::~KNetworkChat()
{
    // The session deletes its objects before it announces that it closed: do the closing here.
    if (_publicChat)
        networkClosed();
    // Aborting a running command reports it: the queue is kept on disk as it is.
    disconnect(_cmdDeleteMessages, nullptr, this, nullptr);
    disconnect(_cmdSendMessage, nullptr, this, nullptr);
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

KChatShortcuts* KNetworkChat::shortcuts() const
{
    return _shortcuts.data();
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
    // Read from the store once, then answered from memory. onMessageReceived raises no alert
    // before the settings are loaded, so networkOpened calls this only for that effect.
    if (_settings)
        return *_settings;
    _settings = new _TNetworkChatSettings;
    App->checkSettings(true);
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
    App->checkSettings(true);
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
    // Until the user comes back to the window (duration 0).
    if (WNetworkWindow* window = App->network ? App->network->networkWindow() : nullptr)
        QApplication::alert(window, 0);
    emit messReceivedForVisualAlert(type);
}

bool KNetworkChat::isPublicHistoryEmpty() const
{
    const KChat* chat = chatById(pubChatId());
    return !chat || !chat->hasHistory();
}

bool KNetworkChat::areAllPrivateHistoriesEmpty()
{
    // Until the check is done the answer is a provisional true; the real one comes with
    // checkOfPrivateHistoriesEnd. The timer test keeps repeated calls from announcing the start
    // again.
    if (_historyCheckDone)
        return _allPrivateHistoriesEmpty;
    if (!_historyCheckTimer.isActive()) {
        emit checkOfPrivateHistoriesStart();
        _historyCheckTimer.start();
    }
    return true;
}

void KNetworkChat::partialCheckofPrivateHistory()
{
    if (_historyCheckDone) {
        _historyCheckTimer.stop();
        return;
    }
    const QList<KUserAccepted*> contacts = _network->users() ? _network->users()->acceptedList()->users() : QList<KUserAccepted*>();
    const int count = int(contacts.size());
    for (int k = 0; k < HISTORY_CHECK_STEP; ++k) {
        const int i = _historyCheckIndex + k;
        if (i >= count) {
            finishHistoryCheck(_allPrivateHistoriesEmpty);
            return;
        }
        const KUserChat* chat = contacts.at(i)->userChat();
        if (chat && chat->hasHistory()) {
            finishHistoryCheck(false);
            return;
        }
    }
    // Ends in the same tick when the step reaches the count exactly: were the step 10, then 20
    // contacts would take two ticks, not a third empty one.
    if (_historyCheckIndex + HISTORY_CHECK_STEP >= count)
        finishHistoryCheck(_allPrivateHistoriesEmpty);
    else
        _historyCheckIndex = qint16(_historyCheckIndex + HISTORY_CHECK_STEP);
}

void KNetworkChat::finishHistoryCheck(bool allEmpty)
{
    // Also called outside the timer, by an incoming private message and by
    // clearAllPrivateHistories; it then cuts a running check short, and the end is announced each
    // time.
    _historyCheckDone = true;
    _allPrivateHistoriesEmpty = allEmpty;
    _historyCheckTimer.stop();
    emit checkOfPrivateHistoriesEnd(allEmpty);
}

void KNetworkChat::clearPublicHistory()
{
    if (KChat* chat = chatById(pubChatId()))
        chat->deleteHistory();
}

void KNetworkChat::clearAllPrivateHistories()
{
    if (_network->users()) {
        for (KUserAccepted* contact : _network->users()->acceptedList()->users()) {
            if (KUserChat* chat = contact->userChat())
                chat->deleteHistory();
        }
    }
    finishHistoryCheck(true);
}

void KNetworkChat::onMessageReceived(KChat* userChat, KChatMessage* chatM)
{
    const bool isPrivate = userChat->type() == CHATTYPE_PRIVATE;
    // Any private message means that a private history is no longer empty.
    if (isPrivate)
        finishHistoryCheck(false);
    if (!_settings)
        return;
    const bool sound = (isPrivate ? _settings->privateSoundAlert : _settings->publicSoundAlert) && chatM->playSound();
    const bool visual = isPrivate ? _settings->privateVisualAlert : _settings->publicVisualAlert;
    const bool notify = isPrivate ? _settings->privateOsNotifications : _settings->publicOsNotifications;
    const KUser* from = chatM->from();
    if (!from || from->userType() == USERTYPE_ME)
        return;
    if (sound)
        playAlertSound(userChat->type());
    // Whatever is not private is booked on the public chat, also when a group's chat reports it,
    // so the unread mark has one place for public messages.
    _TChatPropriety* entry = entryOf(isPrivate ? from->id() : pubChatId());
    if (!entry)
        return;
    // The mark is only set here; onMessagesUnreadChanged clears it. A message read on arrival,
    // with no earlier mark, raises neither visual alert nor notification, while the sound above
    // does not depend on the mark.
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
    // Acts only when a marked chat becomes read. The chat itself is compared too, because an id
    // may be shared by a group and a contact.
    if (unreadMessages || !entry || entry->chat != userChat || !entry->unread)
        return;
    // Cleared before the search, or the chat would find its own mark. With two unread private
    // chats, reading the first emits nothing and reading the second emits allMessRead.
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
        // The path names the public chat, then a group, then the contact: contact 42 in group 7
        // adds "/7:" with the group's name and "/42:" with the contact's, and "?" stands in for
        // the group when there is none.
        const QString groupSegment = group ? QString::number(group->id()) + u':' + group->name() : QStringLiteral("?");
        emit pathRequested(path + u'/' + groupSegment + u'/' + QString::number(contact->id()) + u':'
                           + contact->displayName());
        return;
    }
}

void KNetworkChat::networkOpened()
{
    // Remembered because the name of the file of messages to delete needs the id even when
    // KUserMe::me() no longer gives a user at closing.
    if (const KUserMe* me = KUserMe::me())
        _userId = me->id();
    QDir().mkpath(dataPath());
    if (_network->networkCache())
        _shortcuts = new KChatShortcuts(_network->networkCache());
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
    delete _shortcuts.data();
    // The public chat goes before it would hear of the sign-out itself: its history is trimmed here.
    if (_publicChat)
        _publicChat->manageHistorySizeLimit();
    delete _publicChat;
    // The null pointer tells the destructor that closing is done, so it does not run twice.
    _publicChat = nullptr;
}

bool KNetworkChat::fitsPeerMessages(const KChatMessage& message, short type)
{
    // Measures the two forms that sendMessage writes, the bare text for contacts and the full
    // message for my own devices, and both have to fit.
    KCnxMsgOut text = KCnxMsgOut::forMeasure();
    text << quint16(type) << message.text();
    KCnxMsgOut copy = KCnxMsgOut::forMeasure();
    copy << quint16(message.isPublic() ? CHATMSG_HISTORYPUBLICMESSAGE : CHATMSG_HISTORYPRIVATEMESSAGE);
    message.toNetwork(&copy);
    return text.fitsEveryLink() && copy.fitsEveryLink();
}

// Takes ownership of the message: it is deleted when everyone was reached directly and otherwise
// passes to the queue. Recording the recipients comes first, so that a request for a picture
// arriving right after the text is granted.
void KNetworkChat::sendMessage(KChatMessage* message, short type)
{
    // Its recipients may fetch my pictures in it, and nobody else.
    if (KNetworkCache* cache = _network->networkCache())
        cache->addRecipients(message->text(), message->to());
    QList<KUser*> offline;
    for (KUser* user : message->to()) {
        if (user->userType() != USERTYPE_ACCEPTED)
            continue;
        auto* contact = static_cast<KUserAccepted*>(user);
        sendToConnected(contact, [&](KCnxMsgOut& out) { out << quint16(type) << message->text(); });
        // A contact with one of two computers connected gets the text there and still stays on the
        // list for the server.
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
    // From here on the message names only those still to be reached, which is what the server
    // command and the queue file use.
    message->setTo(offline);
    addMessageToSend(message);
}

void KNetworkChat::addMessageToSend(KChatMessage* message)
{
    // removeUserFromMessagesToSend must hear of a deleted recipient, or the queue would keep a
    // dangling pointer; the unique connection keeps several messages to one user from calling it
    // repeatedly.
    for (KUser* user : message->to())
        connect(user, &KUser::userAboutToBeDeleted, this, &KNetworkChat::removeUserFromMessagesToSend, Qt::UniqueConnection);
    _messagesToSend.append(message);
    // Saved before sending, so the message survives if the program ends while the command runs.
    writeMessagesToSend();
    sendNextMessage();
}

void KNetworkChat::sendNextMessage()
{
    // After a failure the queue waits for its retry.
    while (!_messagesToSend.isEmpty() && !_cmdSendMessage->running() && !_sendRetryTimer.isActive()) {
        // The message stays first in the queue while the command runs; sendMessageDone takes it
        // out once its outcome is final.
        const KChatMessage* message = _messagesToSend.first();
        QList<QString> ids;
        for (const KUser* user : message->to())
            ids.append(QString::number(user->id()));
        // Every recipient was deleted meanwhile: the message goes, the next one starts with a
        // fresh failure count, and the loop moves on to it.
        if (ids.isEmpty()) {
            delete _messagesToSend.takeFirst();
            _sendFailures = 0;
            writeMessagesToSend();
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
    if (_messagesToSend.isEmpty())
        return;
    const EServerCommandError error = _cmdSendMessage->error();
    // The count grows only on transient errors. When it reaches SEND_ATTEMPTS, or with any other
    // error, the message is given up below and reported as undelivered.
    if (isTransientFailure(error) && ++_sendFailures < SEND_ATTEMPTS) {
        // 30 s, 1 min, 2 min ... up to 30 min.
        const qint64 delay = qint64(SEND_RETRY_DELAY) << qMin(_sendFailures - 1, 16);
        // The first failure shifts by 0 and waits 30 s, the fourth by 3 and waits 4 min; the
        // seventh would give 32 min and is cut to 30. The shift stops at 16 so that the 64-bit
        // value stays in range.
        _sendRetryTimer.start(int(qMin<qint64>(delay, SEND_RETRY_MAX_DELAY)));
        qCWarning(utils::log::command) << "SendChatMessage failed, retry" << _sendFailures << "in" << _sendRetryTimer.interval() << "ms";
        return;
    }
    _sendFailures = 0;
    // The first entry is still the message that was sent: while the command runs, recipients may
    // be removed from it, but messages are only appended.
    std::unique_ptr<KChatMessage> message(_messagesToSend.takeFirst());
    if (error != SERVERERROR_OK)
        markUndelivered(message.get());
    writeMessagesToSend();
    sendNextMessage();
}

void KNetworkChat::markUndelivered(const KChatMessage* message)
{
    QList<KUser*> contacts = message->to();
    // My own devices are not named in the notice; if only they were missed, the log line is all
    // that remains.
    contacts.removeIf([](const KUser* user) { return user->userType() != USERTYPE_ACCEPTED; });
    qCWarning(utils::log::command) << "chat message not delivered:" << proto::marshallULID(message->messageId());
    if (contacts.isEmpty())
        return;
    QStringList names;
    for (const KUser* user : std::as_const(contacts))
        names.append(user->displayName().toHtmlEscaped());
    const QString header = tr("This message could not be delivered to %1:").arg(names.join(QStringLiteral(", ")));
    // A public message gets one notice in the public chat, a private one a notice in the chat of
    // each contact missed. Each chat receives its own object.
    QList<KChat*> chats;
    if (message->isPublic()) {
        chats.append(_publicChat);
    } else {
        for (const KUser* user : std::as_const(contacts))
            chats.append(static_cast<const KUserAccepted*>(user)->userChat());
    }
    for (KChat* chat : std::as_const(chats)) {
        if (!chat)
            continue;
        KChatMessage* notice = KChatMessage::createFromMe(contacts, QString(), message->isPublic());
        notice->setText(message->text());
        notice->setOldProtocolText(message->oldProtocolText());
        notice->setHeader(header);
        notice->setPlaySound(false);
        chat->addMessageReceived(notice);
    }
}

void KNetworkChat::removeUserFromMessagesToSend(KUser* user)
{
    // At sign-out every user goes: the queue keeps its recipients for the next session.
    if (!_network->isOpened())
        return;
    bool changed = false;
    for (KChatMessage* message : std::as_const(_messagesToSend)) {
        QList<KUser*> to = message->to();
        // A message that loses its last recipient stays queued; sendNextMessage drops it when its
        // turn comes.
        if (to.removeOne(user)) {
            message->setTo(to);
            changed = true;
        }
    }
    if (changed)
        writeMessagesToSend();
}

QString KNetworkChat::messagesToSendFilename() const
{
    return dataPath() + QStringLiteral("/messagestosend.xml");
}

void KNetworkChat::writeMessagesToSend() const
{
    if (_messagesToSend.isEmpty()) {
        QFile::remove(messagesToSendFilename());
        return;
    }
    QDomDocument document;
    QDomElement root = document.createElement(MESSAGES_TO_SEND_ROOT);
    document.appendChild(root);
    for (const KChatMessage* message : _messagesToSend) {
        const QDomElement element = message->toXMLfile(document);
        if (!element.isNull())
            root.appendChild(element);
    }
    QDir().mkpath(dataPath());
    QSaveFile file(messagesToSendFilename());
    if (!file.open(QIODevice::WriteOnly))
        return;
    utils::writeWhole(file, document.toByteArray(1));
}

void KNetworkChat::readMessagesToSend()
{
    QFile file(messagesToSendFilename());
    if (!file.open(QIODevice::ReadOnly))
        return;
    QXmlStreamReader reader(&file);
    const QList<KChatMessage*> read = KChatMessage::readMessages(reader);
    // The file is read in full and closed first, because each addMessageToSend rewrites it with
    // the queue as it then stands: after the first of three messages it may hold just that one.
    file.close();
    for (KChatMessage* message : read) {
        if (message->to().isEmpty())
            delete message;
        else
            addMessageToSend(message);
    }
}

bool KNetworkChat::updateChatMessageFromXml(const QDomElement& element, bool attributeLayout)
{
    if (element.tagName() == QLatin1String("chatmessagenotfound")) {
        // The id is an attribute in one layout and a child element in the other; text that is no
        // number becomes 0, which addMessageToDelete never adds.
        const QString id = attributeLayout ? element.attribute(QStringLiteral("id"), QStringLiteral("0"))
                                           : element.firstChildElement(QStringLiteral("id")).text();
        _messagesToDelete.removeOne(id.toInt());
        return true;
    }
    if (element.tagName() != QLatin1String("chatmessage"))
        return false;
    std::unique_ptr<KChatMessage> message(KChatMessage::createFromXml(element, attributeLayout));
    // An id on the list belongs to a message already taken in, so one that the server delivers
    // again before its deletion is not shown twice.
    if (_messagesToDelete.contains(message->id()))
        return true;
    addMessageToDelete(message->id());
    auto* sender = qobject_cast<KUserAccepted*>(message->from());
    // release() passes the message to the chat; without a matching contact or chat it is freed at
    // the end, and its id is on the list all the same.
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
    // Starts the deletion only when the list was empty. With ids already listed,
    // deleteMessagesDone goes on to this one.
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
        // Types and ids are parallel lists, one type for each id. At most DELETE_BATCH go at once;
        // the ids stay listed until they are reported gone.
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
    // Taken before the answer is applied, to compare it with what is left: 50 before and 20 after
    // means progress and the next batch goes at once, 50 and 50 means waiting.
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
    // The user id in the name, as in "servermessagestodelete42.dat", keeps the lists of different
    // accounts apart; _userId serves when the user object is gone.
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
    // QDataStream writes big-endian by default, as readIdList expects: the ids 7 and 9 give 12
    // bytes, the count 2 and then the two ids.
    out << quint32(_messagesToDelete.size());
    for (int id : _messagesToDelete)
        out << qint32(id);
    if (out.status() == QDataStream::Ok)
        utils::commitWhole(file);
}

void KNetworkChat::readMessagesToDelete()
{
    QFile file(messagesToDeleteFilename());
    if (file.open(QIODevice::ReadOnly))
        _messagesToDelete = readIdList(file);
    _messagesToDelete.removeOne(0);
    // Ids left from an earlier session are sent for deletion at once.
    if (!_messagesToDelete.isEmpty())
        deleteNextMessages();
}
