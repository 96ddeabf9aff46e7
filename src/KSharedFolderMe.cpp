#include "KSharedFolderMe.h"

#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "KActionList.h"
#include "KConnectionShareMe.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserAcceptedList.h"
#include "KUserAcceptedSet.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "utils/CredentialStore.h"
#include "utils/assert_log.h"
#include "utils/log.h"

namespace {
const QString FORBIDDEN_NAME_CHARACTERS = QStringLiteral("/\\:*?\"<>|");
// Records that a password is set; the password itself is in the credential store.
const QString PASSWORD_SET_ELEMENT = QStringLiteral("haspassword");

QString childText(const QDomElement& element, const QString& name)
{
    return element.firstChildElement(name).text();
}

bool childFlag(const QDomElement& element, const QString& name)
{
    return childText(element, name).toInt() != 0;
}

QStringList childTexts(const QDomElement& element, const QString& name)
{
    QStringList texts;
    for (QDomElement child = element.firstChildElement(name); !child.isNull(); child = child.nextSiblingElement(name))
        texts.append(child.text());
    return texts;
}

QString flagText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

KGroupList* sessionGroups()
{
    return App && App->network ? App->network->groups() : nullptr;
}

// OBJECTSDELETED carries a count (always one here) before the folder's id.
void sendNotice(const KUserAccepted* user, EMessageType type, qint32 folderId)
{
    for (KUserConnection* computer : user->connections()->connections()) {
        if (!computer->isConnected())
            continue;
        KCnxMsgOut* message = computer->newOut();
        *message << type;
        if (type == SHARINGMSG_OBJECTSDELETED)
            *message << qint16(1);
        *message << folderId;
        computer->sendMsg(message, true);
    }
}

KUserAccepted* acceptedContact(KUser* user)
{
    return user && user->userType() == USERTYPE_ACCEPTED ? qobject_cast<KUserAccepted*>(user) : nullptr;
}

bool moveFile(const QString& from, const QString& to)
{
    return !QFileInfo::exists(from) || QFile::rename(from, to);
}
} // namespace

KSharedFolderMe::KSharedFolderMe(const QDomElement& element)
    : KSharedFolder(childText(element, QStringLiteral("name")), true, 0)
{
    setSharedFolder(this);
    setBrowsable(false);
    if (KGroupList* list = sessionGroups()) {
        connect(list, &KGroupList::groupAboutToBeRemoved, this, &KSharedFolderMe::removeGroup);
        connect(list, &KGroupList::userAddedToGroup, this, &KSharedFolderMe::userAddedToGroup);
        connect(list, &KGroupList::userAboutToBeRemovedFromGroup, this,
                &KSharedFolderMe::userAboutToBeRemovedFromGroup);
    }
    if (const KUserMe* me = KUserMe::me())
        _ownerId = me->id();
    _source = QDir::toNativeSeparators(childText(element, QStringLiteral("source")));
    const QDomElement recursive = element.firstChildElement(QStringLiteral("recursive"));
    _recursive = recursive.isNull() || recursive.text().toInt() != 0;
    for (const QString& excluded : childTexts(element, QStringLiteral("excludedfolder")))
        _excludedFolders.append(QDir::toNativeSeparators(excluded));
    _forAllGroups = childFlag(element, QStringLiteral("forallgroups"));
    if (!_forAllGroups)
        _groups = groupsOf(element);
    _forMyOtherDevices = childFlag(element, QStringLiteral("formyotherdevices"));
    _availableFromHttp = childFlag(element, QStringLiteral("availablefromhttp"));
    setAccess(childText(element, QStringLiteral("access")).toInt());
    setQuota(childText(element, QStringLiteral("quota")).toLongLong());
    const QDateTime created = QDateTime::fromString(childText(element, QStringLiteral("creationdate")), Qt::ISODate);
    setAddedDate(created.isValid() ? created : QDateTime::currentDateTimeUtc());

    _startupPending = STEP_SOURCE;
    const QDomElement clearPassword = element.firstChildElement(QStringLiteral("password"));
    if (!clearPassword.isNull()) {
        setPassword(clearPassword.text());
    } else if (childFlag(element, PASSWORD_SET_ELEMENT)) {
        _passwordUnavailable = true;
        _passwordInStore = true;
        _startupPending |= STEP_PASSWORD;
        readPassword();
    }
    readSource();
}

KSharedFolderMe::~KSharedFolderMe() = default;

QList<KGroup*> KSharedFolderMe::groupsOf(const QDomElement& element)
{
    QList<KGroup*> groups;
    KGroupList* list = sessionGroups();
    for (const QString& id : childTexts(element, QStringLiteral("group"))) {
        if (KGroup* group = list ? list->groupFromId(id.toInt()) : nullptr)
            groups.append(group);
    }
    return groups;
}

QString KSharedFolderMe::settingsFile(const QString& name)
{
    return KUserShare::settingsPath() + u'/' + name + QStringLiteral(".xml");
}

QString KSharedFolderMe::cacheFolder() const
{
    return KUserShare::scanDataPath() + u'/' + name();
}

QString KSharedFolderMe::passwordKey(const QString& name) const
{
    return QStringLiteral("%1/sharedfolder/%2").arg(QString::number(_ownerId), name);
}

void KSharedFolderMe::reportError(const QString& message)
{
    qCWarning(utils::log::debug).noquote() << message;
    emit settingsError(message);
}

// The start-up read of the folder: the source is known to be there or not once the read has
// ended, and the folder is ready once its password is known too.
void KSharedFolderMe::readSource()
{
    QMetaObject::invokeMethod(this, [this] { startupStepDone(STEP_SOURCE); }, Qt::QueuedConnection);
}

void KSharedFolderMe::startupStepDone(int step)
{
    if (!(_startupPending & step))
        return;
    _startupPending &= ~step;
    if (_startupPending != 0)
        return;
    setBrowsable(QFileInfo(_source).isDir());
    emit readFinished();
}

void KSharedFolderMe::stopRead()
{
    _startupPending = 0;
}

void KSharedFolderMe::readPassword()
{
    utils::CredentialStore::read(passwordKey(name()), this, [this](const utils::CredentialStore::Result& result) {
        if (result.ok() && !result.secret.isEmpty()) {
            setPassword(result.secret);
            _passwordUnavailable = false;
            emit_modified();
        } else if (result.ok() || result.status == utils::CredentialStore::Status::NotFound) {
            _passwordInStore = false;
            reportError(tr("The password of the shared folder %1 is missing from the desktop's credential store. "
                           "No password opens the folder until a new one is set.")
                            .arg(name()));
        } else {
            reportError(tr("The password of the shared folder %1 could not be read: %2 "
                           "No password opens the folder until it can be read or a new one is set.")
                            .arg(name(), result.error));
        }
        startupStepDone(STEP_PASSWORD);
    });
}

// An unknown password stays where it is: the store keeps whatever it holds for the folder.
void KSharedFolderMe::storePassword()
{
    if (_passwordUnavailable)
        return;
    if (!password().isEmpty()) {
        _passwordInStore = true;
        utils::CredentialStore::write(passwordKey(name()), password(), this,
                                      [this](const utils::CredentialStore::Result& result) {
                                          if (!result.ok())
                                              reportError(tr("The password of the shared folder %1 could not be kept: %2")
                                                              .arg(name(), result.error));
                                      });
    } else if (_passwordInStore) {
        _passwordInStore = false;
        utils::CredentialStore::remove(passwordKey(name()), this, [this](const utils::CredentialStore::Result& result) {
            if (result.ok())
                return;
            _passwordInStore = true;
            reportError(tr("The former password of the shared folder %1 could not be removed: %2")
                            .arg(name(), result.error));
        });
    }
}

// The entry under the former name goes; the save that follows keeps a known password under the
// new one. A password the store did not give back yet is moved as it is.
void KSharedFolderMe::passwordRenamed(const QString& oldName)
{
    if (!_passwordInStore)
        return;
    const QString oldKey = passwordKey(oldName);
    if (!_passwordUnavailable) {
        _passwordInStore = false;
        utils::CredentialStore::remove(oldKey, this, [](const utils::CredentialStore::Result&) {});
        return;
    }
    utils::CredentialStore::read(oldKey, this, [this, oldKey](const utils::CredentialStore::Result& found) {
        if (!found.ok() || found.secret.isEmpty() || !_passwordUnavailable)
            return;
        setPassword(found.secret);
        _passwordUnavailable = false;
        storePassword();
        utils::CredentialStore::remove(oldKey, this, [](const utils::CredentialStore::Result&) {});
    });
}

void KSharedFolderMe::movePasswordToStore()
{
    if (password().isEmpty()) {
        writeSettingsFile();
        return;
    }
    _passwordInStore = true;
    utils::CredentialStore::write(passwordKey(name()), password(), this,
                                  [this](const utils::CredentialStore::Result& result) {
                                      if (!result.ok()) {
                                          reportError(tr("The password of the shared folder %1 could not be moved "
                                                         "into the desktop's credential store: %2")
                                                          .arg(name(), result.error));
                                          return;
                                      }
                                      writeSettingsFile();
                                  });
}

bool KSharedFolderMe::writeSettingsFile()
{
    QDomDocument document;
    document.appendChild(
        document.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = document.createElement(QStringLiteral("sharedfolder"));
    document.appendChild(root);
    auto add = [&](const QString& tag, const QString& value) {
        QDomElement element = document.createElement(tag);
        element.appendChild(document.createTextNode(value));
        root.appendChild(element);
    };
    add(QStringLiteral("name"), name());
    add(QStringLiteral("source"), _source);
    add(QStringLiteral("recursive"), flagText(_recursive));
    for (const QString& excluded : std::as_const(_excludedFolders))
        add(QStringLiteral("excludedfolder"), QDir::fromNativeSeparators(excluded));
    add(QStringLiteral("forallgroups"), flagText(_forAllGroups));
    if (!_forAllGroups) {
        for (const KGroup* group : std::as_const(_groups))
            add(QStringLiteral("group"), QString::number(group->id()));
        add(QStringLiteral("formyotherdevices"), flagText(_forMyOtherDevices));
    }
    add(QStringLiteral("access"), QString::number(access()));
    add(QStringLiteral("availablefromhttp"), flagText(_availableFromHttp));
    if (quota() != 0)
        add(QStringLiteral("quota"), QString::number(quota()));
    add(QStringLiteral("creationdate"), addedDate().toString(Qt::ISODate));
    if (isProtected())
        add(PASSWORD_SET_ELEMENT, flagText(true));

    QSaveFile file(settingsFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(document.toByteArray(2)) < 0 || !file.commit()) {
        reportError(tr("The settings of the shared folder %1 could not be saved: %2").arg(name(), file.errorString()));
        return false;
    }
    if (!_staleSettingsFile.isEmpty() && _staleSettingsFile != file.fileName())
        QFile::remove(_staleSettingsFile);
    _staleSettingsFile.clear();
    return true;
}

bool KSharedFolderMe::saveSettings()
{
    const bool written = writeSettingsFile();
    storePassword();
    return written;
}

void KSharedFolderMe::saveSettingsAndResume()
{
    raiseVersions();
    saveSettings();
    const QList<KUserAccepted*> contacts = connectedUsersWhoHaveAccess();
    for (const KUserAccepted* contact : contacts)
        sendNotice(contact, SHARINGMSG_OBJECTSDELETED, id());
    sendModifiedToUsersWhoHaveAccess();
    resumeUpdate();
    emit_modified();
}

// The settings file, the scan data folder and the scan data of the top directory follow the
// name. A settings file that could not move is removed once the new one is written.
void KSharedFolderMe::renameFiles(const QString& oldName, const QString& newName)
{
    if (!moveFile(settingsFile(oldName), settingsFile(newName)))
        _staleSettingsFile = settingsFile(oldName);
    const QString scanData = KUserShare::scanDataPath() + u'/';
    if (moveFile(scanData + oldName, scanData + newName))
        moveFile(scanData + newName + u'/' + oldName + QStringLiteral(".dat"),
                 scanData + newName + u'/' + newName + QStringLiteral(".dat"));
}

void KSharedFolderMe::changeSettings(const QDomElement& element)
{
    pauseUpdate();
    const bool all = childFlag(element, QStringLiteral("forallgroups"));
    setGroups(all, childFlag(element, QStringLiteral("formyotherdevices")), all ? QList<KGroup*>() : groupsOf(element));
    setPassword(childText(element, QStringLiteral("password")));
    _passwordUnavailable = false;
    const QString oldName = name();
    const QString newName = childText(element, QStringLiteral("name"));
    if (newName != oldName && isValidName(newName)) {
        renameFiles(oldName, newName);
        setName(newName);
        passwordRenamed(oldName);
    }
    setQuota(childText(element, QStringLiteral("quota")).toLongLong());
    setAccess(childText(element, QStringLiteral("access")).toInt());
    _availableFromHttp = childFlag(element, QStringLiteral("availablefromhttp"));
    QStringList excluded;
    for (const QString& folder : childTexts(element, QStringLiteral("excludedfolder"))) {
        const QString native = QDir::toNativeSeparators(folder);
        if (!excluded.contains(native))
            excluded.append(native);
    }
    _excludedFolders = excluded;
    _recursive = childFlag(element, QStringLiteral("recursive"));
    saveSettingsAndResume();
}

void KSharedFolderMe::changeGroups(bool forAllGroups, bool forMyOtherDevices, const QList<KGroup*>& groups)
{
    pauseUpdate();
    setGroups(forAllGroups, forMyOtherDevices, groups);
    saveSettingsAndResume();
}

void KSharedFolderMe::changeName(const QString& newName)
{
    const QString oldName = name();
    if (newName == oldName || !isValidName(newName) || (father() && father()->searchChild(newName)))
        return;
    pauseUpdate();
    renameFiles(oldName, newName);
    setName(newName);
    passwordRenamed(oldName);
    saveSettingsAndResume();
}

void KSharedFolderMe::deleteSettings()
{
    QFile::remove(settingsFile());
    // The folder goes right after: the answer only matters to the log.
    if (_passwordInStore)
        utils::CredentialStore::remove(passwordKey(name()), App, [](const utils::CredentialStore::Result&) {});
    KUserShare::removeScanData(cacheFolder());
    const QList<KUserAccepted*> contacts = connectedUsersWhoHaveAccess();
    for (const KUserAccepted* contact : contacts)
        sendNotice(contact, SHARINGMSG_OBJECTSDELETED, id());
}

QString KSharedFolderMe::nameFormatError(const QString& name)
{
    if (name.isEmpty() || name.size() > MAX_NAME_LENGTH)
        return tr("Name must have between 1 and 200 characters");
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return FORBIDDEN_NAME_CHARACTERS.contains(c); }))
        return tr("The name cannot contain these characters: ") + FORBIDDEN_NAME_CHARACTERS;
    // "." and ".." would name the folders above the folder's own files; control characters
    // would make a name that contacts refuse.
    if (name == QLatin1String(".") || name == QLatin1String("..")
        || std::any_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return tr("This name is not allowed");
    return QString();
}

QString KSharedFolderMe::validateName(const QString& name, const KSharedFolderMe* folder)
{
    const QString error = nameFormatError(name);
    if (!error.isEmpty())
        return error;
    const KUserMe* me = KUserMe::me();
    const KConnectionShareMe* computer = me ? me->connectionShareMe() : nullptr;
    if (computer) {
        const QString lower = name.toLower();
        for (const KSharedItem* child : computer->children()) {
            if (child != folder && child->name().toLower() == lower)
                return tr("This name is already used");
        }
    }
    return QString();
}

bool KSharedFolderMe::isValidName(const QString& name)
{
    return nameFormatError(name).isEmpty();
}

bool KSharedFolderMe::isFileNameValid(const QString& name)
{
    return name != QLatin1String(".") && name != QLatin1String("..")
        && !name.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive) && !name.endsWith(QLatin1String(".downloading"));
}

KSharedItem* KSharedFolderMe::searchItemFromLocalPath(const QString& path) const
{
    if (path == _source)
        return const_cast<KSharedFolderMe*>(this);
    const QString prefix = _source.endsWith(u'/') ? _source : _source + u'/';
    if (!path.startsWith(prefix))
        return nullptr;
    const KSharedItem* node = this;
    for (const QString& name : path.mid(prefix.size()).split(u'/', Qt::SkipEmptyParts)) {
        node = node->searchChild(name);
        if (!node)
            return nullptr;
    }
    return const_cast<KSharedItem*>(node);
}

bool KSharedFolderMe::isProtected() const
{
    return _passwordUnavailable || KSharedFolder::isProtected();
}

bool KSharedFolderMe::passwordMatches(const QString& given) const
{
    return !_passwordUnavailable && KSharedFolder::passwordMatches(given);
}

void KSharedFolderMe::pauseUpdate()
{
    ++_pauseCount;
}

void KSharedFolderMe::resumeUpdate()
{
    ASSERT_LOG(_pauseCount.load() > 0);
    if (_pauseCount.load() > 0)
        --_pauseCount;
}

int KSharedFolderMe::accessForUser(const KUser* user, const KGroup* except) const
{
    if (_forAllGroups)
        return access();
    if (!user)
        return SHAREDACCESS_NONE;
    if (_forMyOtherDevices && user->isMe())
        return access();
    for (const KGroup* group : user->groups()) {
        if (group != except && _groups.contains(const_cast<KGroup*>(group)))
            return access();
    }
    return SHAREDACCESS_NONE;
}

QList<KUserAccepted*> KSharedFolderMe::connectedUsersWhoHaveAccess() const
{
    QList<KUserAccepted*> contacts;
    KUserList* users = App && App->network ? App->network->users() : nullptr;
    if (!users)
        return contacts;
    for (KUserAccepted* contact : users->acceptedList()->connectedUsers()->users()) {
        if (accessForUser(contact, nullptr) != 0)
            contacts.append(contact);
    }
    return contacts;
}

void KSharedFolderMe::sendModifiedToUser(KUserAccepted* contact) const
{
    ASSERT_LOG(contact->connections()->isConnected());
    sendNotice(contact, SHARINGMSG_OBJECTSMODIFIED, id());
}

void KSharedFolderMe::sendModifiedToUsersWhoHaveAccess() const
{
    for (KUserAccepted* contact : connectedUsersWhoHaveAccess())
        sendModifiedToUser(contact);
}

void KSharedFolderMe::setGroups(bool forAllGroups, bool forMyOtherDevices, const QList<KGroup*>& groups)
{
    if (forAllGroups && _forAllGroups)
        return;
    const QList<KGroup*> session = sessionGroups() ? sessionGroups()->list() : QList<KGroup*>();
    QList<KGroup*> gained;
    QList<KGroup*> lost;
    for (KGroup* group : session) {
        const bool before = _forAllGroups || _groups.contains(group);
        const bool after = forAllGroups || groups.contains(group);
        if (after && !before)
            gained.append(group);
        else if (before && !after)
            lost.append(group);
    }
    if (gained.isEmpty() && lost.isEmpty() && forAllGroups == _forAllGroups
        && (forMyOtherDevices == _forMyOtherDevices || forAllGroups))
        return;

    QList<KUserAccepted*> losing;
    for (const KGroup* group : std::as_const(lost)) {
        for (KUser* member : group->users()) {
            KUserAccepted* contact = acceptedContact(member);
            if (contact && contact->connections()->isConnected() && accessForUser(contact, nullptr) != 0
                && !losing.contains(contact))
                losing.append(contact);
        }
    }
    KUserMe* me = KUserMe::me();
    if (me && me->connections()->isConnected() && accessForUser(me, nullptr) != 0)
        losing.append(me);

    _forAllGroups = forAllGroups;
    _forMyOtherDevices = forMyOtherDevices;
    _groups = groups;

    for (const KUserAccepted* user : std::as_const(losing)) {
        if (accessForUser(user, nullptr) == 0)
            sendNotice(user, SHARINGMSG_OBJECTSDELETED, id());
    }
}

QString KSharedFolderMe::groupsString() const
{
    const qsizetype sessionCount = sessionGroups() ? sessionGroups()->list().size() : 0;
    if (_forAllGroups || _groups.size() == sessionCount)
        return tr("All");
    if (_groups.isEmpty())
        return tr("None");
    QStringList names;
    for (const KGroup* group : _groups)
        names.append(group->displayName());
    names.sort(Qt::CaseSensitive);
    return names.join(QStringLiteral(", "));
}

void KSharedFolderMe::userAddedToGroup(KUser* user, KGroup* group)
{
    KUserAccepted* contact = acceptedContact(user);
    if (!contact || !contact->connections()->isConnected() || _forAllGroups)
        return;
    if (accessForUser(contact, nullptr) == 0 || accessForUser(contact, group) != 0)
        return;
    pauseUpdate();
    raiseVersions();
    resumeUpdate();
    sendModifiedToUser(contact);
}

void KSharedFolderMe::userAboutToBeRemovedFromGroup(KUser* user, KGroup* group)
{
    KUserAccepted* contact = acceptedContact(user);
    if (!contact || !contact->connections()->isConnected() || _forAllGroups)
        return;
    if (accessForUser(contact, nullptr) != 0 && accessForUser(contact, group) == 0)
        sendNotice(contact, SHARINGMSG_OBJECTSDELETED, id());
}

void KSharedFolderMe::removeGroup(KGroup* group)
{
    _groups.removeOne(group);
}

QVariant KSharedFolderMe::data(int role) const
{
    if (role == ITEMROLE_ACCESS && _availableFromHttp)
        return KSharedFolder::data(role).toString() + tr(" (Available from private area)");
    return KSharedFolder::data(role);
}

// Unsharing removes the folder's settings and its node; the shared files stay on disk.
bool KSharedFolderMe::doAction(int id, QWidget* parent)
{
    if (id != SHAREDITEMACTION_UNSHARE)
        return KSharedFolder::doAction(id, parent);
    pauseUpdate();
    deleteSettings();
    if (KSharedItem* owner = father())
        owner->deleteChild(this, false);
    else
        delete this;
    return true;
}

KUserAccepted* KSharedFolderMe::user() const
{
    return father() ? father()->user() : KUserMe::me();
}
