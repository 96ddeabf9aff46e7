#include "KUserMe.h"

#include <QDomElement>
#include <QSettings>

#include "KActionList.h"
#include "KCmdChangeStatusText.h"
#include "KConnectionShareMe.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserAcceptedList.h"
#include "KUserAcceptedSet.h"
#include "KUserAddress.h"
#include "KUserList.h"
#include "KUserShare.h"
#include "config.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "utils/assert_log.h"
#include "utils/log.h"
#include "views/WUserDetails.h"

namespace {
// The status the user chose by hand, kept with the account's other settings.
const QString STATUS_KEY = QStringLiteral("Status");
} // namespace

KUserMe::KUserMe(KNetwork* network, int id)
    : KUserAccepted(network, true, id)
    , _address(new KUserAddress(0))
{
    const auto stored = EUserStatus(network->GetSettings()->value(STATUS_KEY, 0).toInt());
    KUserAccepted::setStatus(stored);
    _awayChosenByHand = stored != USERSTATUS_AVAILABLE;
    connect(App, &KMain::myStatusChanged, this, &KUserMe::onRealStatusChanged);
    connect(this, &KUser::genderChanged, this, &KUserMe::onGenderChanged);
    setAvatarEditable(true);
    connect(this, &KObject::avatarVersionChanged, this, &KUserMe::onAvatarVersionChanged);
    KUserAddress::setOwnAddress(_address);
}

KUserMe::~KUserMe()
{
    KUserAddress::setOwnAddress(nullptr);
    delete _address;
}

KUserMe* KUserMe::createMe(KNetwork* network, int id)
{
    return new KUserMe(network, id);
}

KConnectionShareMe* KUserMe::connectionShareMe() const
{
    return _connectionShareMe;
}

KUserMe* KUserMe::me()
{
    if (!App || !App->network || !App->network->users())
        return nullptr;
    return App->network->users()->me();
}

void KUserMe::updateFromXml(const QDomElement& record, bool attributeLayout)
{
    if (record.attribute(QStringLiteral("right")) == QLatin1String("admin"))
        _admin = true;
    KUserAccepted::updateFromXml(record, attributeLayout);

    // The record must describe this installation: the connection id the sign-in sent.
    const QString stored
        = App->GetSettings()->value(name().toLower() + QStringLiteral("_connectionId")).toString();
    const QDomElement addressElement = record.firstChildElement(QStringLiteral("address"));
    const QString recordId = addressElement.attribute(QStringLiteral("connectionId"));
    if (recordId != stored) {
        qCDebug(utils::log::user).noquote() << "current address not found " << recordId << "!=" << stored;
        ASSERT_LOG(false);
        abortSession();
        return;
    }
    readOwnAddress(addressElement, attributeLayout);
}

// The address of this computer is set by the first record and never changes during a session:
// a record with another address ends the session.
void KUserMe::readOwnAddress(const QDomElement& addressElement, bool attributeLayout)
{
    KUserAddress fresh(proto::ownVersion());
    fresh.setFromXml(addressElement, attributeLayout);
    _connectionId = proto::unmarshallULID(addressElement.attribute(QStringLiteral("connectionId")));
    _deviceName = addressElement.attribute(QStringLiteral("deviceName"));
    if (!_connectionShareMe) {
        _connectionShareMe
            = new KConnectionShareMe(KUserConnection::connectionName(_connectionId, _deviceName, config::PLATEFORM),
                                     _connectionId);
        userShare()->addChild(_connectionShareMe);
    }
    if (fresh.isNull() && _address->isNull()) {
        qCDebug(utils::log::user).noquote() << "current address not found " << proto::marshallULID(_connectionId);
        ASSERT_LOG(false);
        abortSession();
    } else if (_address->isEqual(fresh)) {
        return;
    } else if (_address->isNull()) {
        _address->set(fresh);
    } else {
        abortSession();
    }
}

// Queued, so that the session is torn down only once this record has been read.
void KUserMe::abortSession() const
{
    QMetaObject::invokeMethod(network(), "abort", Qt::QueuedConnection);
}

void KUserMe::setStatus(EUserStatus status)
{
    if (status == this->status())
        return;
    network()->GetSettings()->remove(STATUS_KEY);
    _awayChosenByHand = false;
    KUserAccepted::setStatus(status);
    announce(NETWORKMSG_STATUSCHANGED, qint32(status));
}

void KUserMe::forceStatus(EUserStatus status)
{
    if (status == this->status())
        return;
    setStatus(status);
    _awayChosenByHand = status == USERSTATUS_AWAY;
    network()->GetSettings()->setValue(STATUS_KEY, int(status));
}

void KUserMe::setStatusText(const QString& text)
{
    if (text == statusText())
        return;
    KUserAccepted::setStatusText(text);
    announce(NETWORKMSG_STATUSTEXTCHANGED, text);
}

// Idle detection: an Available user becomes Away, and Available again when active, unless Away
// was chosen by hand. Busy is never changed here.
void KUserMe::onRealStatusChanged(bool active)
{
    if (!active && status() == USERSTATUS_AVAILABLE)
        setStatus(USERSTATUS_AWAY);
    else if (active && status() == USERSTATUS_AWAY && !_awayChosenByHand)
        setStatus(USERSTATUS_AVAILABLE);
}

void KUserMe::onGenderChanged()
{
    announce(NETWORKMSG_GENDERCHANGED, qint32(gender()));
}

void KUserMe::onAvatarVersionChanged()
{
    announce(NETWORKMSG_AVATARCHANGED, qint32(avatarVersion()));
}

template <class Value>
void KUserMe::announce(EMessageType type, const Value& value) const
{
    KUserList* users = network() ? network()->users() : nullptr;
    if (!users)
        return;
    const QList<KUserAccepted*> contacts = users->acceptedList()->connectedUsers()->users();
    for (KUserAccepted* contact : contacts) {
        for (KUserConnection* computer : contact->connections()->connections()) {
            if (!computer->isConnected())
                continue;
            KCnxMsgOut* message = computer->newOut();
            *message << type << value;
            computer->sendMsg(message, true);
        }
    }
}

KCnxMsgOut* KUserMe::createIdentificationMessage(int receiverId, proto::ULID receiverConnectionId,
                                                 quint32 peerVersion) const
{
    return createIdentification(false, receiverId, receiverConnectionId, peerVersion);
}

KCnxMsgOut* KUserMe::createIdentificationOk(int receiverId, proto::ULID receiverConnectionId, quint32 peerVersion) const
{
    return createIdentification(true, receiverId, receiverConnectionId, peerVersion);
}

// Peers that know several computers per user also learn which computer speaks, and check that
// the message was meant for them. The receiver reads what the sender's version writes: an older
// version of this client (played by test peers) writes less, and the oldest of those that know
// several computers neither names its device nor repeats the receiver's ids, and names no more
// than its computer in its answer.
KCnxMsgOut* KUserMe::createIdentification(bool acknowledgement, int receiverId, proto::ULID receiverConnectionId,
                                          quint32 peerVersion) const
{
    auto* message = new KCnxMsgOut(quint32(receiverId), receiverConnectionId, peerVersion, false);
    const quint32 version = proto::ownVersion();
    const bool multi = proto::sharesMultiConnections(peerVersion);
    const bool whole = multi && !proto::isOldAlpha(version);
    if (acknowledgement)
        *message << NETWORKMSG_IDENTIFICATIONOK;
    else
        *message << NETWORKMSG_IDENTIFICATION << qint32(id());
    *message << NETWORK_NEWPROTOCOL << version;
    if (multi)
        *message << _connectionId;
    if (whole)
        *message << _deviceName;
    if (whole || (multi && !acknowledgement))
        *message << config::RELEASE_CHANNEL << config::PLATEFORM;
    *message << qint32(gender()) << qint32(avatarVersion()) << qint32(status()) << statusText() << *_address;
    if (whole)
        *message << qint32(receiverId) << receiverConnectionId;
    return message;
}

QIcon KUserMe::icon() const
{
    return iconForUser(ICON_ME, statusPresence(status()), gender());
}

// The contact actions are not offered on the signed-in user.
QList<int> KUserMe::actions() const
{
    if (updatingType() != OBJECTUPDATING_NONE)
        return {};
    return {USERACTION_EDITMYPROFILE, USERACTION_EDITMYMESSAGE};
}

bool KUserMe::doAction(int id, QWidget* parent)
{
    if (id == USERACTION_EDITMYPROFILE) {
        WUserDetails* editor = WUserDetails::showDetails(parent);
        connect(editor, &QDialog::accepted, this, &KUserMe::profileChanged);
        return true;
    }
    if (id == USERACTION_EDITMYMESSAGE) {
        KCmdChangeStatusText::editStatusText(parent);
        return true;
    }
    return KUserAccepted::doAction(id, parent);
}

QString KUserMe::subtitleText() const
{
    return tr("Connected") + QStringLiteral(" (") + statusString() + u')';
}
