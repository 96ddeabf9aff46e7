#include "KUserAccepted.h"

#include <QDate>
#include <QDesktopServices>
#include <QDomElement>
#include <QDomNodeList>
#include <QUrl>

#include "KActionList.h"
#include "KCmdChangeStatusText.h"
#include "KCmdDeleteObjects.h"
#include "KCmdRenameObject.h"
#include "KNetwork.h"
#include "KNetworkSearch.h"
#include "KNetworkTraffic.h"
#include "KNetworkUpdate.h"
#include "KThumbnails.h"
#include "KTranslator.h"
#include "KUserShare.h"
#include "chat/KNetworkCache.h"
#include "chat/KNetworkChat.h"
#include "chat/KUserChat.h"
#include "net/KCnxMsgIn.h"
#include "net/messageTypes.h"
#include "net/KUserConnection.h"
#include "utils/assert_log.h"
#include "utils/log.h"
#include "utils/xml.h"

namespace {
QString hex(int value)
{
    return QString::number(value, 16).toUpper();
}
} // namespace

KUserAccepted::KUserAccepted(KNetwork* network, bool isMe, int id)
    : KUser(network, isMe ? USERTYPE_ME : USERTYPE_ACCEPTED, id)
    , _computers(this)
    , _userChat(new KUserChat(this))
    , _listingBudget(this)
{
    setShare(new KUserShare(this));
    connect(&_computers, &KUserConnectionList::connected, this, &KUserAccepted::connected);
    connect(&_computers, &KUserConnectionList::disconnected, this, &KUserAccepted::disconnected);
}

KUserAccepted::~KUserAccepted()
{
    // The share tree goes before the computers whose nodes it holds.
    delete _share;
    // The chat talks to its contact while it goes, so it goes while the contact is whole; its
    // last unread change is no longer the contact's news.
    _userChat->disconnect(this);
    delete _userChat;
}

bool KUserAccepted::canRename() const
{
    return true;
}

QString KUserAccepted::descriptionText() const
{
    return _statusText;
}

void KUserAccepted::updateFromXml(const QDomElement& record, bool attributeLayout)
{
    KUser::updateFromXml(record, attributeLayout);
    if (const auto text = utils::xmlField(record, QStringLiteral("statustext"), attributeLayout))
        setStatusText(*text);
    _tags.clear();
    const QDomNodeList tagElements = record.elementsByTagName(QStringLiteral("tag"));
    for (int i = 0; i < tagElements.size(); ++i)
        _tags.append(tagElements.at(i).firstChild().nodeValue());
    QList<QDomElement> computers;
    QList<ulid::ULID> named;
    for (QDomElement computer = record.firstChildElement(QStringLiteral("connection")); !computer.isNull();
         computer = computer.nextSiblingElement(QStringLiteral("connection"))) {
        computers.append(computer);
        named.append(proto::unmarshallULID(computer.attribute(QStringLiteral("connectionId"))));
    }
    // Those gone that the service no longer lists make room first. A record without any computer
    // says nothing of them.
    if (!named.isEmpty())
        _computers.followRecord(named);
    for (const QDomElement& computer : std::as_const(computers))
        KUserConnection::createFromXML(computer, this);
}

void KUserAccepted::setStatus(EUserStatus status)
{
    if (status == _status)
        return;
    _status = status;
    emit modified();
}

void KUserAccepted::setStatusText(const QString& text)
{
    if (text == _statusText)
        return;
    _statusText = text;
    emit modified();
    emit statusTextModified(text);
}

QString KUserAccepted::statusString(EUserStatus status)
{
    switch (status) {
    case USERSTATUS_AVAILABLE:
        return tr("Available");
    case USERSTATUS_BUSY:
        return tr("Busy");
    case USERSTATUS_AWAY:
        return tr("Away");
    }
    return QString();
}

QString KUserAccepted::stateString() const
{
    const net::ConnectionState state = _computers.state();
    if (state == net::ConnectionState::unconnected || state == net::ConnectionState::unreachable) {
        switch (_computers.presenceState()) {
        case PresenceState::offline:
            return tr("Unconnected") + QStringLiteral(" (%1)").arg(KTranslator::agoDaysString(lastConnectionDate()));
        case PresenceState::onlineWithPrimary:
            return tr("Connected with my other device")
                + QStringLiteral(" (%1)").arg(KTranslator::agoDaysString(QDate::currentDate()));
        case PresenceState::online:
            return tr("Unreachable");
        default:
            return tr("Connected") + QStringLiteral(" (%1)").arg(statusString());
        }
    }
    switch (state) {
    case net::ConnectionState::connected:
        return tr("Connected") + QStringLiteral(" (%1)").arg(statusString());
    case net::ConnectionState::disconnecting:
        return tr("Disconnecting...");
    case net::ConnectionState::connecting:
    case net::ConnectionState::negotiating:
        return tr("Connecting...");
    default:
        ASSERT_LOG(false);
        return QString();
    }
}

QString KUserAccepted::subtitleText() const
{
    if (_computers.isConnected())
        return stateString();
    return tr("Last connexion %1").arg(KTranslator::agoString(lastConnectionDate()).toLower());
}

QVariant KUserAccepted::data(int role) const
{
    if (role == USERROLE_STATE)
        return stateString();
    if (role == USERROLE_COMMENTS)
        return comments();
    return KUser::data(role);
}

QIcon KUserAccepted::icon() const
{
    return iconForUser(ICON_CONTACT, _computers.isConnected() ? statusPresence(_status) : PRESENCE_UNCONNECTED, gender());
}

// Busy and away share one dot.
int KUserAccepted::statusPresence(EUserStatus status)
{
    return status == USERSTATUS_AVAILABLE ? PRESENCE_AVAILABLE : PRESENCE_BUSY;
}

QList<int> KUserAccepted::actions() const
{
    if (updatingType() != OBJECTUPDATING_NONE)
        return {};
    return {USERACTION_RENAMEUSER, USERACTION_EDITCOMMENTS, ITEMACTION_SHAREONFACEBOOK, USERACTION_DELETEUSER};
}

bool KUserAccepted::doAction(int id, QWidget* parent)
{
    switch (id) {
    case USERACTION_RENAMEUSER:
        KCmdRenameObject::renameObject(this, parent);
        return true;
    case USERACTION_EDITCOMMENTS:
        KCmdChangeStatusText::editComments(this, parent);
        return true;
    case ITEMACTION_SHAREONFACEBOOK:
        shareOnFacebook();
        return true;
    case USERACTION_DELETEUSER: {
        auto* command = new KCmdDeleteObjects;
        command->addObject(this);
        command->confirmAndStart(parent, false);
        return true;
    }
    default:
        return KUser::doAction(id, parent);
    }
}

void KUserAccepted::shareOnFacebook() const
{
    const QByteArray link = QUrl(QStringLiteral("quillmesh://") + name()).toEncoded(QUrl::FullyEncoded);
    QDesktopServices::openUrl(QUrl(KTranslator::url(QStringLiteral("share_facebook!") + QString::fromLatin1(link))));
}

bool KUserAccepted::msgEvent(qint16 type, KCnxMsgIn* message, KUserConnection* connection)
{
    const qint16 family = qint16(type & 0xFF00);
    switch (family) {
    case NETWORKMSG_MASK:
        return onProfileMsg(type, message, connection);
    case CHATMSG_MASK:
        return onChatMsg(type, message);
    case CACHEMSG_MASK:
        if (KNetworkCache* cache = network()->networkCache())
            cache->msgEvent(type, message);
        return true;
    case TRAFFICMSG_MASK:
        if (KNetworkTraffic* traffic = network()->networkTraffic())
            traffic->msgEvent(type, message, connection);
        return true;
    case SEARCHMSG_MASK:
        if (KNetworkSearch* search = network()->networkSearch())
            search->msgEvent(type, message);
        return true;
    case THUMBNAILSMSG_MASK:
        if (KThumbnails* thumbnails = network()->thumbnails())
            thumbnails->msgEvent(type, message, connection);
        return true;
    case 0x0800:
        return true;
    default:
        break;
    }
    QString line = QStringLiteral("CNX_RCVD_ERR unknown message mask: ") + hex(quint16(family)) + QStringLiteral(" / ")
        + hex(quint16(type));
    if (connection)
        line += u' ' + proto::marshallULID(connection->connectionId());
    qInfo().noquote() << line;
    return false;
}

// The public chat first, then this contact's private chat. Before the session has opened there is
// no public chat, and a message then goes straight to the private chat.
bool KUserAccepted::onChatMsg(qint16 type, KCnxMsgIn* message)
{
    KNetworkChat* hub = network() ? network()->networkChat() : nullptr;
    KChat* publicChat = hub ? hub->chatById(KNetworkChat::pubChatId()) : nullptr;
    if (publicChat && publicChat->onMsg(type, message))
        return true;
    if (_userChat)
        _userChat->onMsg(type, message);
    return true;
}

bool KUserAccepted::onProfileMsg(qint16 type, KCnxMsgIn* message, KUserConnection* connection)
{
    switch (quint16(type)) {
    case NETWORKMSG_STATUSCHANGED:
        on_msg_statusChanged(message, connection);
        return true;
    case NETWORKMSG_NEEDUPDATE:
        on_msg_needUpdate(message);
        return true;
    case NETWORKMSG_GENDERCHANGED:
        on_msg_genderChanged(message);
        return true;
    case NETWORKMSG_STATUSTEXTCHANGED:
        on_msg_statusTextChanged(message);
        return true;
    case NETWORKMSG_AVATARCHANGED:
        on_msg_avatarChanged(message);
        return true;
    case NETWORKMSG_BLOGCHANGED:
        return true;
    default:
        qDebug().noquote() << "KUserAccepted::msgEvent(), unknown network message: " + hex(quint16(type));
        return false;
    }
}

void KUserAccepted::on_msg_statusChanged(KCnxMsgIn* message, KUserConnection* connection)
{
    qint32 status = 0;
    *message >> status;
    reportStatus(connection, EUserStatus(status));
}

void KUserAccepted::reportStatus(KUserConnection* computer, EUserStatus status)
{
    // My own status is mine: what my other devices tell is taken as it comes.
    if (computer && !isMe()) {
        // Each computer object is watched for itself: a forgotten one's memory may come back as
        // another computer.
        connect(computer, &KUserConnection::disconnected, this, &KUserAccepted::takeStatusOfConnectedComputers,
                Qt::UniqueConnection);
        _reportedStatuses.removeIf([this](const auto& told) { return !_computers.connectionById(told.key()); });
        _reportedStatuses.insert(computer->connectionId(), {++_statusReports, status});
    }
    setStatus(status);
}

void KUserAccepted::takeStatusOfConnectedComputers()
{
    const ReportedStatus* latest = nullptr;
    for (const KUserConnection* computer : _computers.connections()) {
        const auto told = _reportedStatuses.constFind(computer->connectionId());
        if (told != _reportedStatuses.cend() && computer->isConnected() && (!latest || told->order > latest->order))
            latest = &*told;
    }
    if (latest)
        setStatus(latest->status);
}

void KUserAccepted::on_msg_needUpdate(KCnxMsgIn*)
{
    if (KNetworkUpdate* update = network()->networkUpdate())
        update->addObjectToUpdate(OBJECTTYPE_USER, id(), 'O');
}

void KUserAccepted::on_msg_genderChanged(KCnxMsgIn* message)
{
    qint32 gender = 0;
    *message >> gender;
    setGender(EUserGender(gender));
}

void KUserAccepted::on_msg_statusTextChanged(KCnxMsgIn* message)
{
    QString text;
    *message >> text;
    setStatusText(text);
}

void KUserAccepted::on_msg_avatarChanged(KCnxMsgIn* message)
{
    qint32 version = 0;
    *message >> version;
    setAvatarVersion(version);
}

void KUserAccepted::StallTraffic(uchar code)
{
    emit TrafficStalled(code);
    _computers.stallTraffic();
}
