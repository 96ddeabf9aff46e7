#include "KNetwork.h"

#include <QSettings>

#include "KCmdOpenNetwork.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetworkUpdate.h"
#include "KThumbnails.h"
#include "KUserAddress.h"
#include "KUserList.h"
#include "KUserSet.h"
#include "config.h"
#include "utils/log.h"

int KNetwork::s_state = NETWORK_CLOSED;

namespace {
bool isAttributeLayout(const QDomElement& root)
{
    return root.attribute(QStringLiteral("format"), QStringLiteral("1")).toInt() == 2;
}

// A value of the sign-in answer: a root attribute in the attribute layout, else a child element.
QString answerValue(const QDomElement& root, const QString& name)
{
    return isAttributeLayout(root) ? root.attribute(name) : root.firstChildElement(name).text();
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("YES") : QStringLiteral("NO");
}
} // namespace

KNetwork::KNetwork()
    : _cmdOpenNetwork(new KCmdOpenNetwork)
{
    s_state = NETWORK_CLOSED;
}

KNetwork::~KNetwork()
{
    if (s_state != NETWORK_CLOSED)
        setState(NETWORK_CLOSED, SERVERERROR_OK);
    deleteSessionModel();
    _cmdOpenNetwork->disconnect(this);
    delete _cmdOpenNetwork;
}

int KNetwork::state()
{
    return s_state;
}

bool KNetwork::isOpened() const
{
    return s_state == NETWORK_OPENED;
}

bool KNetwork::isClosed() const
{
    return s_state == NETWORK_CLOSED;
}

QString KNetwork::sid() const
{
    return m_sid;
}

EServerCommandError KNetwork::error() const
{
    return _error;
}

QString KNetwork::errorOption() const
{
    return _errorOption;
}

int KNetwork::commandStep() const
{
    return _commandStep;
}

int KNetwork::networkMode() const
{
    const uint mode = App->GetSettings()->value(QStringLiteral("Network/NetworkMode"), 0u).toUInt();
    return mode == CNXMODE_DIRECT ? CNXMODE_DIRECT : CNXMODE_AUTOMATIC;
}

QDomDocument KNetwork::GetOpenNetworkAnswer() const
{
    return _cmdOpenNetwork != nullptr ? _cmdOpenNetwork->document() : QDomDocument();
}

void KNetwork::createSessionModel()
{
    _networkUpdate = new KNetworkUpdate(this);
    _thumbnails = new KThumbnails(this);
    _users = new KUserList(this);
    _groups = new KGroupList(this);
}

void KNetwork::deleteSessionModel()
{
    delete _users;
    _users = nullptr;
    delete _groups;
    _groups = nullptr;
    delete _thumbnails;
    _thumbnails = nullptr;
    delete _networkUpdate;
    _networkUpdate = nullptr;
}

void KNetwork::registerUserSet(KUserSet* set)
{
    if (!_userSets.contains(set))
        _userSets.append(set);
}

void KNetwork::unregisterUserSet(KUserSet* set)
{
    _userSets.removeOne(set);
}

KUserSet* KNetwork::usersetFromId(int id) const
{
    for (KUserSet* set : _userSets) {
        if (set->id() == id)
            return set;
    }
    return nullptr;
}

bool KNetwork::updateObjectFromXml(const QDomElement& element, bool attributeLayout)
{
    return (_groups && _groups->updateGroupFromXml(element, attributeLayout))
        || (_users && _users->updateUserFromXml(element, attributeLayout));
}

void KNetwork::onModified()
{
    if (auto* object = qobject_cast<KObject*>(sender()))
        emit objectModified(object);
}

// The signed-in user first, then the groups (the default group when the answer lists none).
void KNetwork::readSignInPeople(const QDomElement& root, bool attributeLayout)
{
    createSessionModel();
    _users->createUserFromXml(root.firstChildElement(QStringLiteral("me")), attributeLayout);
    const QDomElement groups = root.firstChildElement(QStringLiteral("groups"));
    bool anyGroup = false;
    for (QDomElement group = groups.firstChildElement(QStringLiteral("group")); !group.isNull();
         group = group.nextSiblingElement(QStringLiteral("group"))) {
        _groups->createGroupFromXml(group, attributeLayout);
        anyGroup = true;
    }
    if (!anyGroup)
        _groups->createDefaultGroup();
}

void KNetwork::open(const QString& userName, const QString& password)
{
    if (s_state != NETWORK_CLOSED)
        return;
    _userName = userName;
    _password = password;
    setCommandStep(1);
    setState(NETWORK_OPENING, SERVERERROR_OK);
    connect(_cmdOpenNetwork, &KServerCommand::done, this, &KNetwork::cmdOpenNetworkDone);
    _cmdOpenNetwork->clear();
    // No listening server yet: the sign-in announces what a listener that cannot listen gives
    // (no token, port 0, no direct connections).
    const int listeningPort = 0;
    _cmdOpenNetwork->addParameter(QStringLiteral("p"), password);
    _cmdOpenNetwork->addParameter(QStringLiteral("auth"), QString());
    _cmdOpenNetwork->addParameter(QStringLiteral("port"), QString::number(listeningPort));
    _cmdOpenNetwork->addParameter(QStringLiteral("privateip"), KUserAddress::myPrivateIp());
    _cmdOpenNetwork->addParameter(QStringLiteral("tessavine"), yesNo(networkMode() == CNXMODE_AUTOMATIC));
    _cmdOpenNetwork->addParameter(QStringLiteral("direct"), yesNo(false));
    _cmdOpenNetwork->addParameter(QStringLiteral("chan"), config::RELEASE_CHANNEL.toLower());
    _cmdOpenNetwork->addParameter(QStringLiteral("plat"), config::PLATEFORM);
    _cmdOpenNetwork->startCmd(userName, listeningPort);
}

void KNetwork::abort(EServerCommandError error, const QString& text)
{
    if (s_state == NETWORK_CLOSED)
        return;
    if (s_state == NETWORK_OPENING) {
        disconnect(_cmdOpenNetwork, &KServerCommand::done, this, &KNetwork::cmdOpenNetworkDone);
        _cmdOpenNetwork->abort(false);
    }
    _errorOption = text;
    setState(NETWORK_CLOSED, error);
}

void KNetwork::cmdOpenNetworkDone()
{
    const EServerCommandError status = _cmdOpenNetwork->error();
    if (status != SERVERERROR_OK) {
        const QString text = status == SERVERERROR_EMAILNOTVALIDATED
            ? _cmdOpenNetwork->searchElementInXml(QStringLiteral("email")).text()
            : QString();
        abort(status, text);
        return;
    }
    disconnect(_cmdOpenNetwork, &KServerCommand::done, this, &KNetwork::cmdOpenNetworkDone);
    const QDomElement root = GetOpenNetworkAnswer().documentElement();
    readSignInPeople(root, isAttributeLayout(root));
    App->branding = answerValue(root, QStringLiteral("mebranding"));
    m_sid = answerValue(root, QStringLiteral("sid"));
    // There is no share tree yet, so there are no own shared folders to wait for.
    sharedFoldersRead();
    setCommandStep(2);
    qCDebug(utils::log::user) << "OpenNetworkDone" << answerValue(root, QStringLiteral("meid"));
}

void KNetwork::sharedFoldersRead()
{
    setState(NETWORK_OPENED, SERVERERROR_OK);
    const QDomElement root = GetOpenNetworkAnswer().documentElement();
    const bool attributeLayout = isAttributeLayout(root);
    const QDomElement users = root.firstChildElement(QStringLiteral("users"));
    for (QDomElement user = users.firstChildElement(); !user.isNull(); user = user.nextSiblingElement())
        _users->createUserFromXml(user, attributeLayout);
}

void KNetwork::setCommandStep(int step)
{
    _commandStep = step;
    if (step == 2)
        emit commandStepChanged(step);
}

void KNetwork::setState(ENetworkState state, EServerCommandError error)
{
    _error = error;
    if (state == s_state)
        return;
    const int oldState = s_state;
    s_state = state;
    qCInfo(utils::log::connection) << "NetworkStateChanged from:" << oldState << "to" << state;
    emit stateChanged();
    if (oldState == NETWORK_OPENED) {
        emit openedChanged(false);
    } else if (s_state == NETWORK_OPENED) {
        emit openedChanged(true);
        emit opened();
    }
    if (s_state != NETWORK_CLOSED)
        return;
    deleteSessionModel();
    emit closed();
    if (oldState == NETWORK_OPENING && _commandStep != 2)
        return;
    App->resetBranding();
}
