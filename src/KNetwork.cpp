/*
 * Runs the session with the service, resolves navigation paths, carries out requests that come
 * from links and converts old chat history files. open() sends the sign-in command,
 * cmdOpenNetworkDone() builds the per-session objects from its XML answer, and sharedFoldersRead()
 * announces the opened state, then adds contacts, window and stored messages. Transitions go
 * through setState(), which emits the signals and, on reaching closed, tears the per-session
 * objects down. Outside a session those objects are null, so code that uses them tests the pointer
 * first. Receivers of signals may end the session, so state and pointers are tested again after
 * emitting.
 */
#include "KNetwork.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <utility>

#include "KCmdOpenNetwork.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetworkTunnel.h"
#include "KNetworkSearch.h"
#include "KNetworkServer.h"
#include "KNetworkTraffic.h"
#include "KNetworkUpdate.h"
#include "KNetworkViewModel.h"
#include "KServerCommand.h"
#include "KThumbnails.h"
#include "KUser.h"
#include "KUserAddress.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "KUserSet.h"
#include "KUserShare.h"
#include "chat/KChat.h"
#include "chat/KChatMessage.h"
#include "chat/KNetworkCache.h"
#include "chat/KNetworkChat.h"
#include "config.h"
#include "utils/assert_log.h"
#include "utils/log.h"
#include "utils/saveFile.h"
#include "views/WCloseNetwork.h"
#include "views/WNetworkWindow.h"
#include "views/WOpenNetwork.h"

// Static, so the state belongs to the process and not to one object: constructing a KNetwork sets
// it back to closed.
int KNetwork::s_state = NETWORK_CLOSED;

namespace {
const QString NETWORK_GROUP = QStringLiteral("Network");
const QString PORT_KEY = QStringLiteral("Port");
const QString NETWORK_MODE_KEY = QStringLiteral("NetworkMode");
const QString MULTI_SEARCH_KEY = QStringLiteral("MultiSearch");
constexpr int CHECK_UPDATE_DELAY_MS = 3000;
const QString NOT_GIVEN = QStringLiteral("?");

// A value of the sign-in answer: a root attribute in the attribute layout, else a child element.
QString answerValue(const QDomElement& root, const QString& name)
{
    // A missing attribute or child element gives an empty string, which a caller converting to a
    // number then reads as 0.
    return KServerCommand::isAttributeLayout(root) ? root.attribute(name) : root.firstChildElement(name).text();
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("YES") : QStringLiteral("NO");
}

QString bold(const QString& text)
{
    // The text comes from a link: it is shown as text, never read as markup.
    return QStringLiteral("<b>") + text.toHtmlEscaped() + QStringLiteral("</b>");
}

// Accepts one or more digits, ASCII letters, characters from U+00C0 to U+017F, underscores,
// apostrophes and hyphens: "rock-80" passes, "a b" and the empty string do not. The end is matched
// with \z because $ would also accept a trailing newline.
bool isHashtag(const QString& tag)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Za-z\\x{00C0}-\\x{017F}_'-]+\\z"));
    return pattern.match(tag).hasMatch();
}

// The id of a path segment: the text before its first ":", 0 when that is not a number.
int segmentId(const QString& segment)
{
    // Only the number counts, so "12:Bob" and "12:Robert" name the same object and a path survives
    // a rename.
    return segment.section(u':', 0, 0).toInt(nullptr, 10);
}

// An object as a path segment. The name is for people only, but a "/" in it would split the
// segment in two and shift every segment after it, so it is written as a blank.
QString pathSegment(const KObject* object)
{
    if (!object)
        return NOT_GIVEN;
    return QString::number(object->id()) + u':' + object->displayName().replace(u'/', u' ');
}

// Brings the visible windows to the front before a question is asked. Hidden windows are skipped,
// so that a link does not make them appear.
void raiseTopLevelWindows()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) {
            w->activateWindow();
            w->raise();
        }
    }
}
} // namespace

// The settings are read before the server is made, because it is constructed with the port they
// give. With port 0 no server is made here; open() makes one if it is still absent.
KNetwork::KNetwork()
    : _cmdOpenNetwork(new KCmdOpenNetwork)
    , _cmdCloseNetwork(new KServerCommand)
    , _settings(new utils::SettingsStore(this))
{
    s_state = NETWORK_CLOSED;
    ReadNetworkSettings();
    if (_serverPort != 0)
        _networkServer = new KNetworkServer(this, _serverPort);
}

// Closing through setState() comes first, so that receivers still hear of the end of the session.
// deleteSessionModel() then covers the case in which setState() returned before its teardown;
// after a teardown it only deletes null pointers. The commands are disconnected before they go, so
// that neither can call back into an object being destroyed.
KNetwork::~KNetwork()
{
    if (s_state != NETWORK_CLOSED)
        setState(NETWORK_CLOSED, SERVERERROR_OK);
    deleteSessionModel();
    _cmdOpenNetwork->disconnect(this);
    delete _cmdOpenNetwork;
    _cmdCloseNetwork->disconnect(this);
    delete _cmdCloseNetwork;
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

// Folds every stored value other than CNXMODE_DIRECT into CNXMODE_AUTOMATIC, so an unknown number
// in the settings acts as automatic. Compare with this result and not with _networkMode, which
// keeps the raw number.
int KNetwork::networkMode() const
{
    return _networkMode == CNXMODE_DIRECT ? CNXMODE_DIRECT : CNXMODE_AUTOMATIC;
}

// Changes the value in memory only; SaveNetworkSettings() writes it to the settings.
void KNetwork::setNetworkMode(ECnxMode mode)
{
    _networkMode = mode;
}

// Each beginGroup() needs its endGroup(): the store is shared through App, and a group left open
// would shift the keys of its next user under "Network".
void KNetwork::ReadNetworkSettings()
{
    QSettings* store = App->GetSettings();
    store->beginGroup(NETWORK_GROUP);
    // The cast keeps the low 16 bits, so a stored 70000 would become 4464.
    SetServerPort(quint16(store->value(PORT_KEY, DEFAULT_PORT).toUInt()));
    _networkMode = int(store->value(NETWORK_MODE_KEY, 0u).toUInt());
    store->endGroup();
}

void KNetwork::SaveNetworkSettings() const
{
    utils::SettingsStore* store = App->GetSettings();
    store->beginGroup(NETWORK_GROUP);
    store->setValue(PORT_KEY, _serverPort);
    store->setValue(NETWORK_MODE_KEY, uint(_networkMode));
    store->setValue(MULTI_SEARCH_KEY, _multiSearch);
    store->endGroup();
    // Writes the values out now instead of leaving it to the store's own later flush.
    store->sync();
}

// Passes a new port on to the server if there is one. During construction there is none yet, and
// the port only lands in _serverPort, from which the server is then made.
void KNetwork::SetServerPort(quint16 port)
{
    if (port == _serverPort)
        return;
    _serverPort = port;
    if (_networkServer)
        _networkServer->SetServerPort(port);
}

// True only while the server listens. open() asks this after starting the server and reports the
// answer as "direct", with port 0 when it is false.
bool KNetwork::DirectToMeIsPossible() const
{
    return _networkServer && _networkServer->isListening();
}

// Gives null for id 0, outside a session, for an unknown id, and also for a user who exists but is
// not a KUserAccepted, since the cast then fails.
KUserAccepted* KNetwork::userAcceptedById(quint32 id) const
{
    if (id == 0 || !_users)
        return nullptr;
    return qobject_cast<KUserAccepted*>(_users->userFromId(int(id)));
}

// The answer is read twice in a sign-in, by cmdOpenNetworkDone() and again by sharedFoldersRead(),
// which may run much later. The command must therefore keep its document until the session has
// opened.
QDomDocument KNetwork::GetOpenNetworkAnswer() const
{
    return _cmdOpenNetwork != nullptr ? _cmdOpenNetwork->document() : QDomDocument();
}

bool KNetwork::isTunnelConnected() const
{
    return _tunnel && _tunnel->IsIdentified();
}

// Both ends are included: for 1 and 6 the remainder runs from 0 to 5 and the result from 1 to 6.
// high must not be below low, and the span must fit, because a divisor of 0 is undefined.
int KNetwork::randInt(int low, int high)
{
    return low + int(QRandomGenerator::global()->generate() % quint32(high - low + 1));
}

// Returns an empty string for an acceptable password and otherwise the message to show, so callers
// test for emptiness. The \z keeps a trailing newline from passing, as $ would not.
QString KNetwork::validatePassword(const QString& password)
{
    static const QRegularExpression rule(QStringLiteral("^[A-Za-z0-9_.*-]{6,16}\\z"));
    if (rule.match(password).hasMatch())
        return QString();
    return tr("The password must have between 6 and 16 characters. It can only contains letters, digits or the "
              "following characters: -.*_");
}

KObject* KNetwork::objectFromPath(const QString& path, QStringList* rest)
{
    const qsizetype start = path.indexOf(QLatin1String("://"));
    if (start < 0)
        return nullptr;
    const QStringList segments = path.mid(start + 3).split(u'/', Qt::SkipEmptyParts);
    if (rest && segments.size() > 3)
        *rest = segments.mid(3);
    return App && App->network ? App->network->objectFromSegments(segments) : nullptr;
}

// The deepest of the user, group and user set positions that is given decides; the positions
// before it are not compared with it.
KObject* KNetwork::objectFromSegments(const QStringList& segments) const
{
    // A given user segment settles the result even when the user is unknown: the answer is then
    // null, with no fallback to the group or user set before it.
    if (segments.size() >= 3 && segments.at(2) != NOT_GIVEN)
        return _users ? _users->userFromId(segmentId(segments.at(2))) : nullptr;
    if (segments.size() >= 2 && segments.at(1) != NOT_GIVEN) {
        const int id = segmentId(segments.at(1));
        // The second position holds either kind, told apart by sign: a negative id is looked up
        // among the registered user sets, 0 or more among the groups.
        if (id < 0)
            return usersetFromId(id);
        return _groups ? _groups->groupFromId(id) : nullptr;
    }
    if (segments.isEmpty() || segments.first() == NOT_GIVEN)
        return nullptr;
    return usersetFromId(segmentId(segments.first()));
}

// Builds the path that objectFromPath() reads back: contacts set, the set or group the user is
// shown in, then the user. The signed-in user gets placeholders in the first two positions. It
// needs a session whose contacts set is registered, and user must not be null.
QString KNetwork::pathFromUser(const QString& scheme, KUser* user, KUserSet* set)
{
    QString path = scheme + QStringLiteral("://");
    if (user->isMe()) {
        path += QStringLiteral("?:?/?:?/");
    } else {
        KUserSet* all = App->network->usersetFromId(KUserSet::USERSET_CONTACTS);
        KUserSet* shownIn = set;
        // When the caller names only the set of all contacts, the user's first group is the more
        // exact place, so the second segment names that group; without one it repeats the contacts
        // set.
        if (set == all) {
            KGroup* first = user->groups().value(0);
            if (first && first != all) {
                shownIn = first;
            } else {
                ASSERT_LOG(set != all);
            }
        }
        path += pathSegment(all) + u'/' + pathSegment(shownIn) + u'/';
    }
    return path + pathSegment(user);
}

void KNetwork::createSessionModel()
{
    createSessionLists();
    createSessionServices();
}

void KNetwork::createSessionLists()
{
    _tunnel = new KNetworkTunnel;
    _networkUpdate = new KNetworkUpdate(this);
    _networkCache = new KNetworkCache(this);
    _networkChat = new KNetworkChat(this);
    _thumbnails = new KThumbnails(this);
    _users = new KUserList(this);
    _groups = new KGroupList(this);
}

void KNetwork::createSessionServices()
{
    _networkTraffic = new KNetworkTraffic(this);
    _networkSearch = new KNetworkSearch(this);
}

// Each pointer is set to null after its delete, which lets a second call pass harmlessly and makes
// the tests for null elsewhere work. The view model goes before the lists and services, and the
// tunnel, made first, goes last.
void KNetwork::deleteSessionModel()
{
    delete _networkViewModel;
    _networkViewModel = nullptr;
    delete _networkSearch;
    _networkSearch = nullptr;
    delete _networkTraffic;
    _networkTraffic = nullptr;
    delete _users;
    _users = nullptr;
    delete _groups;
    _groups = nullptr;
    delete _thumbnails;
    _thumbnails = nullptr;
    delete _networkCache;
    _networkCache = nullptr;
    delete _networkChat;
    _networkChat = nullptr;
    delete _networkUpdate;
    _networkUpdate = nullptr;
    delete _tunnel;
    _tunnel = nullptr;
}

// Leaves whatever group is open, then enters the one named by the user id, and points _dataPath at
// the folder of the same name: for id 42, group "42" and a folder "42" under App->dataPath. It
// runs before readSignInPeople(), so that the objects made there find both in place.
void KNetwork::enterAccount(int userId)
{
    while (!_settings->group().isEmpty())
        _settings->endGroup();
    _settings->beginGroup(QString::number(userId));
    _dataPath = App->dataPath + u'/' + QString::number(userId);
    QDir().mkpath(_dataPath);
}

// A set is listed once however often it registers. Nothing here deletes the entries, so a set must
// be unregistered before it is destroyed, or usersetFromId() would follow a dangling pointer.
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

// Offers the element to groups, users and chat in that order and stops at the first that returns
// true. The pointers are tested because the lists do not exist outside a session.
bool KNetwork::updateObjectFromXml(const QDomElement& element, bool attributeLayout)
{
    return (_groups && _groups->updateGroupFromXml(element, attributeLayout))
        || (_users && _users->updateUserFromXml(element, attributeLayout))
        || (_networkChat && _networkChat->updateChatMessageFromXml(element, attributeLayout));
}

// Works only as a slot: sender() is null in a direct call, and then nothing is emitted.
void KNetwork::onModified()
{
    if (auto* object = qobject_cast<KObject*>(sender()))
        emit objectModified(object);
}

// The signed-in user first, then the groups (the default group when the answer lists none).
void KNetwork::readSignInPeople(const QDomElement& root, bool attributeLayout)
{
    // The order matters here: the lists must exist before people are read into them, and the
    // signed-in user before the tunnel receives that user's connection details. The services
    // follow once that user is known.
    createSessionLists();
    _tunnel->ReadTunnelsFromXml(root.firstChildElement(QStringLiteral("tunnels")));
    const QDomElement me = root.firstChildElement(QStringLiteral("me"));
    _users->createUserFromXml(me, attributeLayout);
    _tunnel->SetConnectionInfos(KUserMe::me());
    createSessionServices();
    // The transfer options are the signed-in user's own.
    _networkTraffic->readSettings();
    const QDomElement groups = root.firstChildElement(QStringLiteral("groups"));
    bool anyGroup = false;
    for (QDomElement group = groups.firstChildElement(QStringLiteral("group")); !group.isNull();
         group = group.nextSiblingElement(QStringLiteral("group"))) {
        _groups->createGroupFromXml(group, attributeLayout);
        anyGroup = true;
    }
    if (!anyGroup)
        _groups->createDefaultGroup();
    // The groups of the signed-in user can be matched only now that the groups themselves have
    // been created.
    if (KUserMe* signedIn = _users->me())
        signedIn->updateGroupsFromXml(me);
}

// Does nothing unless the session is closed. The name and password are kept, because reopen() and
// cmdCloseNetworkDone() sign in again with them.
void KNetwork::open(const QString& userName, const QString& password)
{
    if (s_state != NETWORK_CLOSED)
        return;
    _userName = userName;
    _password = password;
    if (!_networkServer) {
        ASSERT_LOG(_networkServer != nullptr);
        _networkServer = new KNetworkServer(this, _serverPort);
    }
    _networkServer->Start();
    // The step goes back to 1 before the state changes: setState() reads it to tell whether a
    // failed sign-in has per-session objects to tear down.
    setCommandStep(1);
    setState(NETWORK_OPENING, SERVERERROR_OK);
    // Connected anew for each attempt; cmdOpenNetworkDone() and abort() remove the connection, so
    // one answer is handled once.
    connect(_cmdOpenNetwork, &KServerCommand::done, this, &KNetwork::cmdOpenNetworkDone);
    _cmdOpenNetwork->clear();
    const bool listening = DirectToMeIsPossible();
    const quint16 listeningPort = listening ? _networkServer->serverPort() : 0;
    _cmdOpenNetwork->addParameter(QStringLiteral("p"), password);
    _cmdOpenNetwork->addParameter(QStringLiteral("auth"), _networkServer->token());
    _cmdOpenNetwork->addParameter(QStringLiteral("port"), QString::number(listeningPort));
    _cmdOpenNetwork->addParameter(QStringLiteral("privateip"), KUserAddress::myPrivateIp());
    _cmdOpenNetwork->addParameter(QStringLiteral("tessavine"), yesNo(networkMode() == CNXMODE_AUTOMATIC));
    _cmdOpenNetwork->addParameter(QStringLiteral("direct"), yesNo(listening));
    _cmdOpenNetwork->addParameter(QStringLiteral("chan"), config::RELEASE_CHANNEL.toLower());
    _cmdOpenNetwork->addParameter(QStringLiteral("plat"), config::PLATEFORM);
    _cmdOpenNetwork->startCmd(userName, listeningPort);
}

// Ends the session from any state without waiting for the service. The command under way is
// disconnected before it is aborted, so that its report cannot enter this object again.
void KNetwork::abort(EServerCommandError error, const QString& text)
{
    if (s_state == NETWORK_CLOSED)
        return;
    if (s_state == NETWORK_OPENING) {
        disconnect(_cmdOpenNetwork, &KServerCommand::done, this, &KNetwork::cmdOpenNetworkDone);
        _cmdOpenNetwork->abort(false);
    }
    if (_networkServer)
        _networkServer->Stop();
    if (s_state == NETWORK_CLOSING) {
        disconnect(_cmdCloseNetwork, &KServerCommand::done, this, &KNetwork::cmdCloseNetworkDone);
        _cmdCloseNetwork->abort(false);
        // The user was signing out anyway, so cutting that short counts as a normal end and not as
        // an error.
        error = SERVERERROR_OK;
    }
    if (s_state == NETWORK_OPENED)
        deleteNetworkWindow();
    // Stored before the state changes, so that a receiver of stateChanged() already finds the text
    // that belongs to the error.
    _errorOption = text;
    setState(NETWORK_CLOSED, error);
}

void KNetwork::cancelOpen()
{
    // Waiting with events flowing lets the command report; its report closes the session.
    _cmdOpenNetwork->abort(true);
    // Has no effect if the command's report has already closed the session, since abort() returns
    // at once when closed.
    abort(SERVERERROR_ABORTED, QString());
}

void KNetwork::reopen()
{
    if (s_state == NETWORK_CLOSED) {
        open(_userName, _password);
        return;
    }
    // A sign-in under way already is the one asked for.
    if (s_state == NETWORK_OPENING)
        return;
    // From opened this starts the sign-out; when one is already running, close() returns at once.
    // In both cases the flag set next makes cmdCloseNetworkDone() sign in again.
    close();
    _reopen = true;
}

void KNetwork::OnClose()
{
    new WCloseNetwork(nullptr);
}

void KNetwork::OnReopen()
{
    if (s_state != NETWORK_OPENING)
        WOpenNetwork::openNetwork(true, true, nullptr);
}

// Starts an orderly sign-out: the window goes at once, but the per-session objects stay until
// cmdCloseNetworkDone() reaches the closed state. That is why the transfer totals can still be
// added to the command.
void KNetwork::close()
{
    ASSERT_LOG_AS(s_state == NETWORK_OPENED, "_state == NETWORKSTATE_OPENED");
    // Signing out while signing in stops the sign-in; a sign-out under way is not sent twice.
    if (s_state == NETWORK_OPENING) {
        abort(SERVERERROR_ABORTED);
        return;
    }
    if (s_state == NETWORK_CLOSING)
        return;
    deleteNetworkWindow();
    setCommandStep(1);
    setState(NETWORK_CLOSING, SERVERERROR_OK);
    if (_networkServer)
        _networkServer->Stop();
    connect(_cmdCloseNetwork, &KServerCommand::done, this, &KNetwork::cmdCloseNetworkDone);
    _cmdCloseNetwork->clear();
    _cmdCloseNetwork->addParameter(QStringLiteral("direct"), yesNo(networkMode() == CNXMODE_DIRECT));
    if (_networkTraffic)
        _networkTraffic->addTotalsTo(_cmdCloseNetwork);
    _cmdCloseNetwork->start(QStringLiteral("CloseNetwork"));
}

// The command's result is not looked at: the session ends here whether or not the service accepted
// the sign-out. _reopen stays set, because sharedFoldersRead() needs it to decide whether to show
// the window.
void KNetwork::cmdCloseNetworkDone()
{
    disconnect(_cmdCloseNetwork, &KServerCommand::done, this, &KNetwork::cmdCloseNetworkDone);
    setState(NETWORK_CLOSED, SERVERERROR_OK);
    if (_reopen)
        open(_userName, _password);
}

void KNetwork::cmdOpenNetworkDone()
{
    const EServerCommandError status = _cmdOpenNetwork->error();
    if (status != SERVERERROR_OK) {
        // For an address not yet validated the answer carries the e-mail, which is handed on as
        // the error option; other errors carry no text.
        const QString text = status == SERVERERROR_EMAILNOTVALIDATED
            ? _cmdOpenNetwork->searchElementInXml(QStringLiteral("email")).text()
            : QString();
        abort(status, text);
        return;
    }
    disconnect(_cmdOpenNetwork, &KServerCommand::done, this, &KNetwork::cmdOpenNetworkDone);
    const QDomElement root = GetOpenNetworkAnswer().documentElement();
    App->branding = answerValue(root, QStringLiteral("mebranding"));
    m_sid = answerValue(root, QStringLiteral("sid"));
    const int userId = answerValue(root, QStringLiteral("meid")).toInt();
    enterAccount(userId);
    readSignInPeople(root, KServerCommand::isAttributeLayout(root));
    // The session opens once my shared folders have been read; with none, before this returns.
    if (KUserMe* me = _users ? _users->me() : nullptr) {
        // Connected before the reading starts, because with no shared folder the signal comes
        // during the call below.
        connect(me->userShare(), &KUserShare::sharedFoldersRead, this, &KNetwork::sharedFoldersRead);
        me->userShare()->readSharedFolders();
    } else {
        sharedFoldersRead();
    }
    // From here on a sign-in that fails has objects to tear down, which is what step 2 tells
    // setState().
    setCommandStep(2);
    // Looked up afresh: the session may have opened, and even ended, within the calls above, so
    // there may be no signed-in user left to name.
    const KUserMe* me = KUserMe::me();
    qCDebug(utils::log::user) << "OpenNetworkDone" << userId << (me ? me->name() : QString());
}

// The session is opened before the contacts exist: the relay connection starts on opened().
void KNetwork::sharedFoldersRead()
{
    setState(NETWORK_OPENED, SERVERERROR_OK);
    // A receiver of opened() may have ended the session already; there is nothing left to build.
    if (s_state != NETWORK_OPENED)
        return;
    const QDomElement root = GetOpenNetworkAnswer().documentElement();
    const bool attributeLayout = KServerCommand::isAttributeLayout(root);
    const QDomElement users = root.firstChildElement(QStringLiteral("users"));
    // _users is tested on every turn, so the loop stops if the list goes away while a contact is
    // being created.
    for (QDomElement user = users.firstChildElement(); !user.isNull() && _users; user = user.nextSiblingElement())
        _users->createUserFromXml(user, attributeLayout);
    if (!_networkViewModel && _users)
        _networkViewModel = new KNetworkViewModel(this, this);
    if (_networkTraffic)
        _networkTraffic->readTraffics();
    if (!_networkWindow) {
        _networkWindow = new WNetworkWindow(this, nullptr);
        const KUserMe* me = KUserMe::me();
        _networkWindow->cdPath(QStringLiteral("news://?/?/%1:%2").arg(me ? me->id() : 0).arg(me ? me->displayName() : QString()));
    }
    // After a reopen there is no sign-in dialog to show the window as it closes.
    if (_reopen)
        _networkWindow->show();
    _reopen = false;
    // Messages the service stored while the user was away.
    const QDomElement chat = root.firstChildElement(QStringLiteral("chat"));
    for (QDomElement record = chat.firstChildElement(); !record.isNull() && _networkChat;
         record = record.nextSiblingElement())
        _networkChat->updateChatMessageFromXml(record, attributeLayout);
    // Messages still waiting for the service from an earlier session, now that their
    // recipients exist.
    if (_networkChat)
        _networkChat->readMessagesToSend();
    QTimer::singleShot(CHECK_UPDATE_DELAY_MS, this, &KNetwork::checkUpdate);
    convertOldChatHistory();
    // Not from here: this runs inside the last shared folder's readFinished, and a refusal box
    // waits in an event loop of its own, in which the session may end and delete that folder.
    QMetaObject::invokeMethod(this, &KNetwork::executeInvitationAtConnect, Qt::QueuedConnection);
}

// The service refuses a client that must be updated at sign-in (NEED_LATEST_VERSION): there is
// nothing to ask it once signed in.
void KNetwork::checkUpdate() {}

void KNetwork::setCommandStep(int step)
{
    _commandStep = step;
    if (step == 2)
        emit commandStepChanged(step);
}

// A receiver may change the state again from inside a signal; that change makes its own signals
// and teardown, and this one goes no further than announcing that the session left opened.
void KNetwork::setState(ENetworkState state, EServerCommandError error)
{
    // Recorded even when the state stays the same, and before any signal, so that receivers read
    // the error of this change.
    _error = error;
    if (state == s_state)
        return;
    const int oldState = s_state;
    s_state = state;
    qCInfo(utils::log::connection) << "NetworkStateChanged from:" << oldState << "to" << state;
    emit_stateChanged();
    if (oldState == NETWORK_OPENED) {
        emit openedChanged(false);
    } else if (state == NETWORK_OPENED && s_state == state) {
        emit openedChanged(true);
        emit opened();
    }
    // closed() comes before tearDown(), so its receivers can still reach the per-session objects.
    // If a receiver has already started a new session, s_state differs and the teardown must not
    // touch it.
    if (s_state != state || state != NETWORK_CLOSED)
        return;
    emit closed();
    // A sign-in that ended before its answer was read made no per-session object.
    if (oldState == NETWORK_OPENING && _commandStep != 2)
        return;
    tearDown();
}

// The member becomes null before the destructor runs, so code reached from the destructor finds no
// window instead of one half destroyed.
void KNetwork::deleteNetworkWindow()
{
    delete std::exchange(_networkWindow, nullptr);
}

// Leaving the account's settings group puts the store back at its top level, as it was before
// enterAccount(), and the branding taken from the sign-in answer is undone.
void KNetwork::tearDown()
{
    deleteNetworkWindow();
    deleteSessionModel();
    while (!_settings->group().isEmpty())
        _settings->endGroup();
    App->resetBranding();
}

void KNetwork::emit_stateChanged()
{
    emit stateChanged();
}

bool KNetwork::hasUserToInviteAtConnect() const
{
    return !m_userToInvite.isEmpty();
}

// Turns a link into a pending request and, unless it is a hashtag, asks the user first. The
// request waits in m_userToInvite, m_inviteMessage and m_downloadLink until
// executeInvitationAtConnect() takes it, at once when signed in and otherwise after the sign-in.
void KNetwork::inviteUserAtConnect(QString const& link)
{
    QString target = link;
    QString message;
    const qsizetype colons = link.count(u':');
    if (colons == 2) {
        const qsizetype last = link.lastIndexOf(u':');
        message = QUrl::fromPercentEncoding(link.mid(last + 1).toUtf8()).section(u'/', 0, 0);
        target = link.left(last);
    } else if (colons != 1) {
        return;
    }
    const QUrl url(target, QUrl::TolerantMode);
    const QString userName = url.host(QUrl::FullyDecoded);
    QString path = QUrl::fromPercentEncoding(url.path(QUrl::FullyDecoded).toUtf8());
    const QFileInfo file(path);
    if (file.fileName().isEmpty() || file.path().isEmpty())
        path.clear();
    if (userName.isEmpty())
        return;
    raiseTopLevelWindows();

    const QString tag = path.isEmpty() ? url.fragment(QUrl::FullyDecoded) : path.mid(1);
    if (userName == QLatin1String("hashtag") && isHashtag(tag)) {
        m_userToInvite = u'#' + tag;
    } else {
        QString question;
        if (!path.isEmpty())
            question = tr("Do you want to download %1 from %2 ?").arg(bold(file.fileName()), bold(userName));
        else if (!message.isEmpty())
            question = tr("Do you want to invite %1 with this message:<br>%2 ?").arg(bold(userName), bold(message));
        else
            question = tr("Do you want to invite %1 ?").arg(bold(userName));
        if (QMessageBox::question(nullptr, tr("${FULLPRODUCTNAME}"), question, QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::Yes)
            != QMessageBox::Yes)
            return;
        m_userToInvite = userName;
        m_inviteMessage = message;
        // The download link is written with backslashes: "/docs/a.txt" from bob becomes
        // "\\bob\docs\a.txt".
        if (!path.isEmpty())
            m_downloadLink = QStringLiteral("\\\\") + userName + QString(path).replace(u'/', u'\\');
    }
    // While opened the request is carried out at once; that needs the user list of the session.
    if (isOpened())
        executeInvitationAtConnect();
    else
        WOpenNetwork::openNetwork(true, true, nullptr);
}

// Returns the messages in file order, or an empty list when the file cannot be opened, does not
// start with the expected number or has a newer version. After damage further in, the messages
// already read are kept. The caller owns the messages and must delete them.
QList<KChatMessage*> KNetwork::readMessagesFromHistory(const QString& path) const
{
    QList<KChatMessage*> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QDataStream in(&file);
    qint16 magic = 0;
    in >> magic;
    if (magic != 0x6368)
        return messages;
    QString version;
    in >> version;
    if (in.status() != QDataStream::Ok || CHAT_HISTORY_VERSION < version)
        return messages;
    // Older files were written in the stream format of Qt 4.8, so the fields must be decoded with
    // that version.
    if (version < CHAT_HISTORY_VERSION)
        in.setVersion(QDataStream::Qt_4_8);
    // The records are read backwards: each is followed by its length, and a length of 0 marks
    // their start. Every length field must lie before the previous one and after the header, so
    // that a damaged or crafted file cannot make the reading go round in circles.
    const qint64 recordsStart = file.pos();
    // A length field is a qint64 of 8 bytes and the last one ends the file. In a file of 1000
    // bytes it lies at 992; if it holds 100, the record starts at 892.
    qint64 lengthAt = file.size() - 8;
    while (lengthAt >= recordsStart && file.seek(lengthAt)) {
        qint64 length = 0;
        in >> length;
        // A length larger than the space between the header and this field would put the start of
        // the record inside the header or before it.
        if (in.status() != QDataStream::Ok || length <= 0 || length > lengthAt - recordsStart)
            break;
        const qint64 start = lengthAt - length;
        if (!file.seek(start))
            break;
        auto* message = new KChatMessage;
        in >> *message;
        if (in.status() != QDataStream::Ok) {
            delete message;
            break;
        }
        // A message without a sender or without recipients is left out, but the reading goes on
        // with the record before it.
        if (message->from() && !message->to().isEmpty())
            messages.prepend(message);
        else
            delete message;
        // After the record the position is 992 in the example, and 992 - 100 - 8 = 884 is the
        // length field of the record before.
        const qint64 previous = file.pos() - length - 8;
        if (previous >= lengthAt)
            break;
        lengthAt = previous;
    }
    return messages;
}

// Turns each "chathistory_….dat" file of the account into a folder of the same name without
// ".dat", holding one XML file. The old file stays, so the folder is what marks it as converted.
// It needs the _dataPath of enterAccount(), and the users should exist, because messages without a
// sender or recipients are dropped.
void KNetwork::convertOldChatHistory() const
{
    const QDir folder(_dataPath + QStringLiteral("/chat"));
    for (const QString& name : folder.entryList(QDir::Files)) {
        if (!name.startsWith(QLatin1String("chathistory_")) || !name.endsWith(QLatin1String(".dat")))
            continue;
        const QList<KChatMessage*> messages = readMessagesFromHistory(folder.filePath(name));
        if (messages.isEmpty())
            continue;
        const QString target = name.left(name.size() - 4);
        // An existing folder means the file was converted before.
        if (folder.exists(target)) {
            qDeleteAll(messages);
            continue;
        }
        if (!folder.mkdir(target)) {
            qCWarning(utils::log::debug) << "cannot create folder for migrating chat file";
            qDeleteAll(messages);
            continue;
        }
        QDomDocument document(QDomImplementation().createDocumentType(QStringLiteral("com.quillmesh.chatHistory"), QString(), QString()));
        QDomElement history = document.createElement(QStringLiteral("history"));
        document.appendChild(history);
        for (const KChatMessage* message : messages)
            history.appendChild(message->toXMLfile(document));
        // The XML now holds the contents, so the messages can go before the file is written.
        qDeleteAll(messages);
        QSaveFile file(folder.filePath(target + u'/' + KChat::historyFileName(0)));
        if (!file.open(QIODevice::WriteOnly)) {
            qCWarning(utils::log::debug) << "cannot open file for migrating chat file";
            continue;
        }
        if (!utils::writeWhole(file, document.toByteArray(1))) {
            qCWarning(utils::log::debug).noquote()
                << "cannot write file for migrating chat file:" << file.errorString();
            // Without its folder (nothing but the part written is in it) the file is converted at
            // the next start.
            QDir(folder.filePath(target)).removeRecursively();
        }
    }
}

// Carries out the request left by inviteUserAtConnect() according to what the named user is to the
// signed-in one. It does nothing without a request or a user list, so the queued call after each
// sign-in is harmless.
void KNetwork::executeInvitationAtConnect()
{
    if (m_userToInvite.isEmpty() || !_users)
        return;
    KUser* found = _users->userFromName(m_userToInvite);
    QString refusal;
    // -1 stands for a name not found in the list. Such a user is invited, just like one already
    // invited or banned.
    switch (found ? found->userType() : -1) {
    case -1:
    case USERTYPE_INVITED:
    case USERTYPE_BANNED:
        emit inviteUserRequested(m_userToInvite, m_inviteMessage);
        break;
    case USERTYPE_ME:
        refusal = m_downloadLink.isEmpty() ? tr("You cannot invite yourself") : tr("You cannot download a file from yourself");
        break;
    case USERTYPE_ACCEPTED:
        // A contact cannot be invited again, but a download from one is allowed and goes on to the
        // end of the method.
        if (m_downloadLink.isEmpty())
            refusal = tr("%1 is already in your network").arg(m_userToInvite);
        break;
    case USERTYPE_INVITEME:
        emit acceptInvitationRequested(found);
        break;
    default:
        refusal = tr("User not found");
        break;
    }
    // A refused request is dropped too: it would be refused again at every sign-in.
    m_userToInvite.clear();
    m_inviteMessage.clear();
    // Taken out of the member before the box opens: its event loop may run this method again,
    // which must then find no request.
    const QString download = std::exchange(m_downloadLink, QString());
    if (!refusal.isEmpty()) {
        // A plain-text box: the name comes from a link.
        QMessageBox box(QMessageBox::Critical, tr("${FULLPRODUCTNAME}"), refusal, QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return;
    }
    // Reached unless the request was refused, so an unknown user is sent an invitation request and
    // the download is handed over as well. The traffic object is tested because a receiver of the
    // signals above may have ended the session.
    if (!download.isEmpty() && _networkTraffic)
        _networkTraffic->downloadItemFromUrl(download);
}
