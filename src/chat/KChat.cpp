/*
 * Runs one private or public chat: handles what contacts' computers send, tells who is typing,
 * limits the bell, conducts the recommendation exchange and stores messages in a numbered series
 * of XML files. Network input enters at onMsg, which picks a handler by kind. Received messages
 * and notices go through addMessageReceived, copies of my own messages through showOwnMessage.
 * File 0 is the current history file; writeHistory appends to it and pushes the series down when
 * it grows too large, while reading walks from file 0 towards the older ones.
 */
#include "chat/KChat.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <QUrl>
#include <QXmlStreamReader>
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
#include "utils/log.h"
#include "utils/saveFile.h"

namespace {
const QString HISTORY_DOCTYPE = QStringLiteral("com.quillmesh.chatHistory");
const QByteArray CLOSING_TAG = QByteArrayLiteral("</history>");
// How far from its end a history file is read at a time while its closing tag is looked for.
constexpr qint64 TAIL_BLOCK = 4096;

QString pathPart(const QString& text)
{
    // Percent-encoding keeps a name from ending the link's attribute or adding a path part: "a/b"
    // becomes "a%2Fb". The result is plain ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// A link of the recommendation exchange. The path parts are percent-encoded and the shown text is
// the caller's, already made safe for rich text.
QString recommendationLink(const QString& command, int userId, const QString& tail, const QString& text)
{
    return QStringLiteral("<a href=\"chat://localhost/") + command + u'/' + pathPart(QObject::tr("${FULLPRODUCTNAME}"))
        + QStringLiteral("_user_") + QString::number(userId) + tail + QStringLiteral("\">") + text
        + QStringLiteral("</a>");
}

// The position of the last "<" that starts before the file's last 10 bytes, or -1.
qint64 lastTagStart(QFile& file)
{
    // The search runs backwards in blocks, starting at the last place where the ten bytes of the
    // closing tag still fit. For a file of 5000 bytes, end is 4991 and the first block covers
    // bytes 895 to 4990; the next covers 1 to 894. Byte 0 is left out, because writeHistory needs
    // a byte in front of the tag it finds.
    qint64 end = file.size() - 10 + 1;
    while (end > 1) {
        const qint64 start = qMax<qint64>(1, end - TAIL_BLOCK);
        if (!file.seek(start))
            return -1;
        const QByteArray block = file.read(end - start);
        // A short read counts as a failure, since a position computed from an incomplete block
        // could not be relied on for writing.
        if (block.size() != end - start)
            return -1;
        const qsizetype found = block.lastIndexOf('<');
        if (found >= 0)
            return start + found;
        end = start;
    }
    return -1;
}

QString historyDebugLine(const QFile& file)
{
    return file.fileName() + QStringLiteral(" size ") + QString::number(file.size());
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
    // Done while the chat is still registered, so a chat that goes away unread first announces
    // that nothing is unread any more.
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
    // The history files are trimmed when the user signs out.
    if (KNetwork* network = App ? App->network : nullptr)
        connect(network, &KNetwork::closed, this, &KChat::manageHistorySizeLimit);
    _bellTimer.setInterval(BELL_INTERVAL);
    _bellTimer.setSingleShot(true);
    connect(&_bellTimer, &QTimer::timeout, this, &KChat::canBellChanged);
    // This runs inside the constructor, so the hub receives a pointer to an object that is still
    // being built.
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
    // The type arrives as a signed short, so a code above 32767 is negative here; the cast
    // restores it, as -25536 becomes 40000. Handlers answer false when the message is for the
    // other kind of chat, and an unknown code counts as handled.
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

// Every connected computer of the contact gets a message of its own, with the type first and then
// the values in list order. The receiver reads them in that same order, application before step in
// onMsgApplicationMessage, so the order must not change on one side alone.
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
    // Each notice of typing restarts the timeout. If neither another notice nor a stop follows,
    // clearWritingMessage removes the text when the time is up, for instance after the contact's
    // connection was lost.
    if (writing)
        _writingTimer.start();
    // The text is prepared before the signal, so that a listener asking for writingMessageText()
    // gets the new one.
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
    // The bell sound has just been played, and the notice must not add a second sound.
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
        // A step that arrives has its sender as actor and no target. One whose connection has no
        // user is dropped, yet still counts as handled.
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
    // The result is rich text, hence the escaped name. For my own acceptance the first of the
    // users decides the pronoun; an empty list gives null there, which isFemale answers with
    // false.
    if (!actor->isMe()) {
        const QString shown = name.toHtmlEscaped();
        return isFemale(actor) ? tr("%1 have accepted the request to recommend you to her users.").arg(shown)
                               : tr("%1 have accepted the request to recommend you to his users.").arg(shown);
    }
    return isFemale(users.value(0)) ? tr("You have accepted the request to recommend her to your users.")
                                    : tr("You have accepted the request to recommend him to your users.");
}

void KChat::showOwnMessage(KChat* chat, KChatMessage* message, bool record)
{
    if (record)
        chat->writeHistory(message);
    // In onMsgHistoryMessage the message lives on the stack and one object is shown in several
    // chats, so a slot must neither keep the pointer nor be connected through a queue.
    emit chat->messageReceived(chat, message);
}

bool KChat::onMsgHistoryMessage(KCnxMsgIn* in, _ECHATTYPE type)
{
    if (type != _type)
        return false;
    // Copies of my own messages come only from my own devices: anyone else could plant messages
    // in my name, or in a third person's, into my histories.
    const KUserAccepted* device = senderOf(in);
    if (!device || !device->isMe()) {
        qCInfo(utils::log::recieved) << "copy of a message from a computer that is not mine dropped";
        return true;
    }
    KChatMessage message;
    if (!message.fromNetwork(in))
        return false;
    // Checking the device is not enough: the sender named inside the message must be me as well.
    // The cast below also relies on it.
    if (!message.from()->isMe()) {
        qCInfo(utils::log::recieved) << "copy of a message that is not mine dropped";
        return true;
    }
    auto* from = static_cast<KUserAccepted*>(message.from());
    if (message.isPublic()) {
        // Group chats share the public history, which records the copy once.
        for (KChat* chat : groupChatsConnectedWith(from))
            showOwnMessage(chat, &message, false);
        showOwnMessage(this, &message, true);
        createWritingMessageText(false, from);
        return true;
    }
    // A private copy is filed under its recipients, not in the chat it arrived at: each accepted
    // contact with an open chat gets it shown and written to that chat's history. Recipients
    // without a chat are passed over.
    for (KUser* user : message.to()) {
        auto* contact = qobject_cast<KUserAccepted*>(user);
        if (contact && user->userType() == USERTYPE_ACCEPTED && contact->userChat())
            showOwnMessage(contact->userChat(), &message, true);
    }
    return true;
}

void KChat::addMessageReceived(KChatMessage* message)
{
    addMessageReceived(message, false, _ECHATSTEP(0), -1);
}

void KChat::addMessageReceived(KChatMessage* message, bool isApplication, _ECHATSTEP step, int userId)
{
    // Takes ownership: the message is deleted when this method returns, after the signal. Callers
    // must not touch it afterwards, and slots must copy what they want to keep.
    std::unique_ptr<KChatMessage> owned(message);
    setHasUnreadMessages(true);
    // Recorded before it is announced, so a listener that reads the history on the signal already
    // finds it there.
    writeHistory(message);
    if (isApplication) {
        emit appMessageReceived(this, message, step, userId);
        return;
    }
    // A message that has arrived ends the typing notice; the steps of an application returned
    // above and leave it standing.
    clearWritingMessage();
    emit messageReceived(this, message);
}

bool KChat::hasPendingRequest(const KUser* user) const
{
    return user && _pendingRequests.contains(user->id());
}

void KChat::makeMeTurnStep(_ECHATSTEP step, KUser* actor, KUser* target)
{
    KUserMe* me = KUserMe::me();
    if (!actor || !me)
        return;
    if (actor != me && step == CHATSTEP_REQUEST)
        _pendingRequests.insert(actor->id());
    else if (actor != me && step == CHATSTEP_CANCEL)
        _pendingRequests.remove(actor->id());
    else if (actor == me && target)
        _pendingRequests.remove(target->id());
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
            // Nothing is sent in this case; the notice is for me alone, and userId stays 0.
            header = tr("No user connected.");
            notice = KChatMessage::createFromMe({}, QString(), isPublic);
        } else {
            header = textFromMakeMeTurn(step, actor, recipients);
            notice = KChatMessage::createFromMe(recipients, QString(), isPublic);
            sendApplicationStep(CHATAPP_MAKEMETURN, step, notice);
            // Accepting is what triggers the actual recommendation, and it concerns the first
            // recipient only.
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
    // The recommended user is left out, since she would otherwise be invited to contact herself.
    QList<KUser*> recipients;
    for (KUserAccepted* contact : App->network->users()->acceptedList()->connectedUsers()->users()) {
        if (contact != user)
            recipients.append(contact);
    }
    // The name appears twice and needs a different treatment each time: percent-encoded inside the
    // link's path, HTML-escaped as the text shown.
    const QString link = recommendationLink(QStringLiteral("makemeturn_inviterequest"), me->id(),
                                            u'/' + pathPart(user->name()), user->name().toHtmlEscaped());
    const QString text = QStringLiteral("<span style=\"color:#787878; font-weight:400; font-style:normal;\">")
        + tr("I recommend you to invite %1. ;-)").arg(link) + QStringLiteral("</span>");
    _hub->sendMessage(KChatMessage::createFromMe(recipients, text, _type == CHATTYPE_PUBLIC), CHATMSG_PUBLICMESSAGE);
}

void KChat::sendBell(KUserAccepted* user, short)
{
    if (!user || !user->connections()->isConnected())
        return;
    sendToComputers(user, CHATMSG_BELL);
    // Until the timer runs out canBell() is false. The change is signalled twice, here when the
    // bell becomes unavailable and by the timer when it is available again.
    _bellTimer.start();
    emit canBellChanged();
}

QString KChat::historyFileName(int number)
{
    // Three digits with leading zeros, so number 7 gives "chat-007.xml"; hasHistory looks for
    // names of exactly this shape.
    return QStringLiteral("chat-%1.xml").arg(number, 3, 10, QLatin1Char('0'));
}

bool KChat::hasHistory() const
{
    // Any file of the series counts: after a rotation there is no current file until the next
    // message.
    const QFileInfoList files
        = QDir(historyFilename()).entryInfoList({QStringLiteral("chat-[0-9][0-9][0-9].xml")}, QDir::Files);
    for (const QFileInfo& file : files) {
        // The pattern admits numbers up to 999, but the series ends at HISTORY_LAST_NUMBER. From
        // "chat-007", mid(5) takes "007", which is 7. Files too short to hold a message do not
        // count.
        if (file.size() > HISTORY_EMPTY_SIZE && file.baseName().mid(5).toInt() <= HISTORY_LAST_NUMBER)
            return true;
    }
    return false;
}

bool KChat::manageHistorySizeLimit()
{
    return rotateHistoryFilesIfNeeded();
}

// Also creates the history folder, which writeHistory depends on before it opens a file. The
// answer is false only when that fails, not when there was nothing to rotate.
bool KChat::rotateHistoryFilesIfNeeded() const
{
    const QString folder = historyFilename();
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
        qCWarning(utils::log::debug) << "cannot create folder chat";
        return false;
    }
    // The name is appended without a separator, so historyFilename() has to end with one.
    const QFileInfo current(folder + historyFileName(0));
    if (current.exists() && current.size() > HISTORY_ROTATION_SIZE)
        rotateHistoryFiles();
    return true;
}

void KChat::rotateHistoryFiles() const
{
    const QString folder = historyFilename();
    // The oldest file is dropped first, and the others then move up from the highest number down.
    // QFile::rename does not overwrite, so each target must have been vacated before; going
    // upwards from 0 would fail on the first existing neighbour. Afterwards number 0 is free.
    QFile::remove(folder + historyFileName(HISTORY_LAST_NUMBER));
    for (int number = HISTORY_LAST_NUMBER - 1; number >= 0; --number)
        QFile::rename(folder + historyFileName(number), folder + historyFileName(number + 1));
}

void KChat::writeNewHistory(QFile& file, const QDomDocument& document, const QDomElement& element)
{
    // Copies of a QDomDocument share their nodes, so the root is added to the caller's document,
    // the same one the element was created in.
    QDomDocument history = document;
    QDomElement root = history.createElement(QStringLiteral("history"));
    root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0.0"));
    history.appendChild(root);
    root.appendChild(element);
    file.write(history.toByteArray(1));
}

void KChat::writeHistory(KChatMessage* message) const
{
    rotateHistoryFilesIfNeeded();
    const QDomDocument document(QDomImplementation().createDocumentType(HISTORY_DOCTYPE, QString(), QString()));
    const QDomElement element = message ? message->toXMLfile(document) : QDomElement();
    // Without a message, or when it yields no element, nothing is written, though the rotation
    // above may already have taken place.
    if (element.isNull())
        return;
    const QString path = historyFilename() + historyFileName(0);
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return;
    const qint64 size = file.size();
    if (size <= HISTORY_EMPTY_SIZE) {
        // Empty, or too short to hold a message: started anew.
        file.resize(0);
        writeNewHistory(file, document, element);
        return;
    }
    const qint64 closing = lastTagStart(file);
    // The tag found must be the closing tag, with nothing but blanks after it.
    if (closing >= 1 && file.seek(closing) && file.read(CLOSING_TAG.size()) == CLOSING_TAG
        && file.readAll().trimmed().isEmpty() && file.seek(closing - 1)) {
        // Writing starts one byte before the closing tag: the line break replaces that byte, the
        // message runs over the old tag, and a new tag ends the file. With the tag at 4990,
        // writing begins at 4989. The stream is declared after the file and so destroyed before
        // it, which flushes its buffer while the file is still open.
        QTextStream out(&file);
        out.setEncoding(QStringConverter::Utf8);
        out << "\n";
        element.save(out, 1);
        out << QString::fromLatin1(CLOSING_TAG);
        return;
    }
    // A file whose end is damaged is never cut: it is pushed down the series, where its messages
    // stay readable, and a new current file starts.
    qCWarning(utils::log::debug) << "chat history without its closing tag moved aside:" << historyDebugLine(file);
    file.close();
    rotateHistoryFiles();
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        writeNewHistory(file, document, element);
}

// The caller owns the messages. When the file is damaged, the list holds what readMessages
// delivered despite the error, rather than nothing.
QList<KChatMessage*> KChat::readHistoryFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(utils::log::debug) << "Error open XML chat file" << path;
        return {};
    }
    QXmlStreamReader reader(&file);
    QList<KChatMessage*> messages = KChatMessage::readMessages(reader);
    // Such an error can come from text stored as Latin-1 instead of UTF-8. The file is then
    // converted and read once more from the start, and the messages of the first attempt are
    // deleted so that none appears twice. If the conversion is refused, the first result stands.
    if (reader.error() == QXmlStreamReader::NotWellFormedError) {
        file.close();
        if (rewriteHistoryFileWithCorrectEncoding(path)) {
            qDeleteAll(messages);
            messages.clear();
            if (!file.open(QIODevice::ReadOnly)) {
                qCWarning(utils::log::debug) << "Error open XML chat file" << path;
                return {};
            }
            reader.clear();
            reader.setDevice(&file);
            messages = KChatMessage::readMessages(reader);
        }
    }
    if (reader.hasError()) {
        // Where, not what: warnings reach the remote log, and the file holds private
        // conversations.
        qCWarning(utils::log::debug) << "Error reading XML chat message" << reader.error() << "line"
                                     << reader.lineNumber() << "column" << reader.columnNumber() << "offset"
                                     << reader.characterOffset() << historyDebugLine(file);
        qCDebug(utils::log::debug) << reader.errorString();
    }
    return messages;
}

// Gives the newest messages in order from old to new, owned by the caller; a count of 0 or less
// means all of them.
QList<KChatMessage*> KChat::readMessagesFromHistory(qint32 count, bool* olderRemain) const
{
    if (olderRemain)
        *olderRemain = false;
    const QString folder = historyFilename();
    if (!QDir(folder).exists())
        return {};
    QList<KChatMessage*> collected;
    int number = 0;
    for (; number <= HISTORY_LAST_NUMBER; ++number) {
        const QString path = folder + historyFileName(number);
        if (!QFile::exists(path))
            continue;
        // Higher numbers hold older messages, so each file goes in front of what is collected.
        // Gaps in the series are skipped, as number 0 is missing right after a rotation.
        collected = readHistoryFile(path) + collected;
        if (count > 0 && collected.size() >= count)
            break;
    }
    if (count <= 0)
        return collected;
    // Files are read whole, so there may be too many. For a count of 50, with 30 messages in file
    // 0 and 40 in file 1, 70 are collected and the 20 oldest are deleted from the front.
    while (collected.size() > count) {
        delete collected.takeFirst();
        if (olderRemain)
            *olderRemain = true;
    }
    if (olderRemain && !*olderRemain)
        *olderRemain = number <= HISTORY_LAST_NUMBER && QFile::exists(folder + historyFileName(number));
    return collected;
}

QList<KChatMessage*> KChat::readHistory(bool* olderRemain) const
{
    return readMessagesFromHistory(HISTORY_FIRST_READ, olderRemain);
}

QList<KChatMessage*> KChat::readCompleteHistory() const
{
    return readMessagesFromHistory(0, nullptr);
}

bool KChat::rewriteHistoryFileWithCorrectEncoding(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Latin-1 gives every byte a character, so this decoding cannot fail: byte E9 becomes "é" and
    // is later written as the two bytes C3 A9. Whether the result makes sense is for the parse
    // below to show.
    const QString text = QString::fromLatin1(file.readAll());
    file.close();
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("msg"))
            continue;
        // A trial run before anything is written: one message that cannot be read, or an XML
        // error, leaves the file as it was.
        if (!KChatMessage().fromXMLfile(reader))
            return false;
    }
    if (reader.hasError())
        return false;
    // QSaveFile writes to a temporary file and replaces the old one on commit, so a failed write
    // does not cost the user the history.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    return utils::writeWhole(out, text.toUtf8());
}

void KChat::deleteHistory()
{
    if (!hasHistory())
        return;
    // The folder goes with everything in it; the next writeHistory creates it again.
    QDir(historyFilename()).removeRecursively();
    emit historyDeleted(this);
}

void KChat::sendDebugData() const
{
    const QString folder = historyFilename();
    if (!QDir(folder).exists()) {
        qCWarning(utils::log::debug) << "DEBUG_CHAT: no history folder" << folder;
        return;
    }
    for (int number = 0; number <= HISTORY_LAST_NUMBER; ++number) {
        QFile file(folder + historyFileName(number));
        if (!file.exists()) {
            // Only the current file is reported as missing, as a short history has no higher
            // numbers.
            if (number == 0)
                qCWarning(utils::log::debug) << "DEBUG_CHAT: no 000 chat file" << file.fileName();
            continue;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(utils::log::debug) << "DEBUG_CHAT: error opening file" << file.fileName();
            continue;
        }
        qCWarning(utils::log::debug) << "DEBUG_CHAT_FILE" << historyDebugLine(file);
        // The conversations themselves go out at debug level, while the warning above carries just
        // the file's name and size.
        qCDebug(utils::log::debug).noquote() << QString::fromUtf8(file.readAll());
    }
}
