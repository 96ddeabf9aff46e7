#include "KSharedFolderMe.h"

#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <functional>

#include "KActionList.h"
#include "KConnectionShareMe.h"
#include "KDirectoryWatcher.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KShareTaskQueue.h"
#include "KSharedDirectory.h"
#include "KSharedFile.h"
#include "KTrafficDownloadFile.h"
#include "KTrafficFolderState.h"
#include "KTrafficStateWriter.h"
#include "KUserAcceptedList.h"
#include "KUserAcceptedSet.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "utils/CredentialStore.h"
#include "utils/DirectoryListing.h"
#include "utils/LowestPriority.h"
#include "utils/assert_log.h"
#include "utils/localFiles.h"
#include "utils/log.h"
#include "utils/safeName.h"
#include "utils/saveFile.h"

namespace {
// The changes the watches show are rescanned once they have been quiet this long, so that a copy
// in progress is found when it settles; it is also the shortest time from one rescan for changes
// to the next, and so between two notices of one folder's changes that contacts get.
constexpr qint64 QUIET_MS = 1000;
// While changes keep coming, they are rescanned this long after the first of them at the latest.
constexpr qint64 MOST_WAIT_MS = 3000;
// A file modified this recently, or this far ahead, when a walk listed it may still be written
// into: its directory is held until it settles.
constexpr qint64 STILL_WRITTEN_MS = 2000;
// The files being written that hold one directory, looked at every quiet time: a directory where
// many were just copied settles when these have.
constexpr qsizetype WRITTEN_FILES_LOOKED_AT = 16;

bool beingWritten(const utils::DirectoryEntry& entry, qint64 listedMs)
{
    const qint64 age = listedMs - entry.modified.toMSecsSinceEpoch();
    return !entry.directory && age > -STILL_WRITTEN_MS && age < STILL_WRITTEN_MS;
}

// A file being written when its directory was read at start-up is looked at again once it is
// quiet. A download's state file is written again for as long as the download runs: it is none.
bool stillWritten(const utils::DirectoryEntry& entry, qint64 listedMs)
{
    return beingWritten(entry, listedMs) && !entry.name.endsWith(KTrafficDownloadFile::STATE_SUFFIX);
}

// A download running into one of my folders shows there as its state file: that file's node
// carries the download, found by the state file's path. Every node below one given is looked at.
void attachRunningDownloads(KSharedItem* node)
{
    KNetworkTraffic* traffic = App->network ? App->network->networkTraffic() : nullptr;
    if (!traffic)
        return;
    if (node->isFile()) {
        if (!node->testState(SHAREDSTATE_INCOMPLETE))
            return;
        if (KTrafficDownloadFile* download = traffic->downloadFromStatePath(node->localPath()))
            node->addTrafficItem(download);
        return;
    }
    for (KSharedItem* child : node->children())
        attachRunningDownloads(child);
}

// A folder download into one of my folders keeps its own state file beside the folder it fills:
// no file of the folder, and no download runs into it.
bool isFolderRecord(const QString& directory, const utils::DirectoryEntry& entry)
{
    const QString& suffix = KTrafficDownloadFile::STATE_SUFFIX;
    return !entry.directory && entry.name.endsWith(suffix)
        && QFileInfo(QDir(directory).filePath(entry.name.chopped(suffix.size()))).isDir();
}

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

// Change notices travel on the normal queue, behind the object lists sent before them: a removal
// that overtook a list still naming the node would leave the contact a node that no longer exists.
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
        computer->sendMsg(message, false);
    }
}

KUserAccepted* acceptedContact(KUser* user)
{
    return user && user->userType() == USERTYPE_ACCEPTED ? qobject_cast<KUserAccepted*>(user) : nullptr;
}

// Pauses and resumes the share task queue of my root, when there is one.
void pauseTasks()
{
    if (KShareTaskQueue* queue = KUserShare::myTaskQueue())
        queue->pause();
}

void resumeTasks()
{
    if (KShareTaskQueue* queue = KUserShare::myTaskQueue())
        queue->resume();
}

bool moveFile(const QString& from, const QString& to)
{
    return !QFileInfo::exists(from) || QFile::rename(from, to);
}

bool holdsFiles(const KSharedItem* node)
{
    const QList<KSharedItem*> children = node->children();
    return std::any_of(children.cbegin(), children.cend(), [](const KSharedItem* child) { return child->isFile(); });
}

// The disk paths of the directories below a node, depth first; those that hold files also go to
// the second list, when one is given.
void collectDirectories(const KSharedItem* node, const QString& path, QStringList& paths,
                        QStringList* holdingFiles = nullptr)
{
    for (const KSharedItem* child : node->children()) {
        if (!child->isDirectory())
            continue;
        const QString below = path + u'/' + child->name();
        paths.append(below);
        if (holdingFiles && holdsFiles(child))
            holdingFiles->append(below);
        collectDirectories(child, below, paths, holdingFiles);
    }
}
} // namespace

int KSharedFolderMe::storeRetryMs = 60000;
int KSharedFolderMe::maxWalkNodes = 1000000;
int KSharedFolderMe::growingHoldMs = 10000;

// The names a walk listed in one directory, as their number and a sum of them that does not
// depend on the order of the listing.
struct KSharedFolderMe::ListedNames {
    qsizetype count = 0;
    quint64 sum = 0;

    void add(const QString& name, bool directory)
    {
        ++count;
        // splitmix64: close hashes of similar names must not cancel out in the sum.
        quint64 mixed = (quint64(qHash(name)) << 1 | quint64(directory)) + 0x9E3779B97F4A7C15ull;
        mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
        mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
        sum += mixed ^ (mixed >> 31);
    }
};

// The cache files that a walk last read or wrote while they held exactly the names that their
// directory listed. As long as neither the file (by its stamp) nor the listing changed, the file
// would come out of a rescan as it is, so the rescan need not read it.
struct KSharedFolderMe::KnownCaches {
    struct Known {
        KScanCache::Stamp stamp;
        quint64 sum = 0;
        qsizetype count = 0;
    };
    QMutex mutex;
    QHash<QString, Known> files;

    bool holds(const QString& cacheDirectory, const ListedNames& names)
    {
        Known known;
        {
            QMutexLocker locker(&mutex);
            const auto it = files.constFind(cacheDirectory);
            if (it == files.constEnd())
                return false;
            known = it.value();
        }
        return known.sum == names.sum && known.count == names.count
            && KScanCache::stamp(cacheDirectory) == known.stamp;
    }

    void remember(const QString& cacheDirectory, const KScanCache::Stamp& stamp, const ListedNames& names)
    {
        QMutexLocker locker(&mutex);
        if (stamp.isValid())
            files.insert(cacheDirectory, Known {stamp, names.sum, names.count});
        else
            files.remove(cacheDirectory);
    }

    void clear()
    {
        QMutexLocker locker(&mutex);
        files.clear();
    }
};

KSharedFolderMe::KSharedFolderMe(const QDomElement& element)
    : KSharedFolder(childText(element, QStringLiteral("name")), true, 0)
    , _knownCaches(std::make_unique<KnownCaches>())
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
    connect(&_readWatcher, &QFutureWatcher<void>::finished, this, &KSharedFolderMe::readSourceFinished);
    connect(&_updateWatcher, &QFutureWatcher<void>::finished, this, &KSharedFolderMe::updateSourceFinished);
    _quietTimer.setSingleShot(true);
    // A coarse timer may come a little early, when the changes have not been quiet long enough yet.
    _quietTimer.setTimerType(Qt::PreciseTimer);
    connect(&_quietTimer, &QTimer::timeout, this, &KSharedFolderMe::rescanForChanges);
    _holdTimer.setInterval(int(QUIET_MS));
    connect(&_holdTimer, &QTimer::timeout, this, &KSharedFolderMe::lookAtHolds);
    // The directory that holds the source shows the source going, coming back or being replaced;
    // the source and every directory below it show their own entries, once the read listed them.
    const QFileInfo source(_source);
    if (!source.dir().isRoot() || source.path() != _source)
        _parentWatch = KDirectoryWatcher::watch(source.path(), this, [this](const QString& watch) { watchedChanged(watch); });
    if (source.isDir())
        watchSource();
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

KSharedFolderMe::~KSharedFolderMe()
{
    KDirectoryWatcher::unwatch(this);
    _readStopped.store(1);
    _readWatcher.waitForFinished();
    ++_pauseCount;
    _updateWatcher.waitForFinished();
    clearItemsToUpdate();
    // A folder that was never attached (its read stopped, or dropped by its editor) still owns the
    // nodes its read made.
    deleteChildren(true);
}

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
    _readWatcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [this] { readWalk(); }));
}

void KSharedFolderMe::readSourceFinished()
{
    if (_readStopped.load() != 0)
        return;
    startupStepDone(STEP_SOURCE);
}

void KSharedFolderMe::startupStepDone(int step)
{
    if (!(_startupPending & step))
        return;
    _startupPending &= ~step;
    if (_startupPending != 0)
        return;
    setBrowsable(QFileInfo(_source).isDir());
    if (canBrowse()) {
        // Made while it was read, the source was not there to be watched; watched before, it told
        // its changes meanwhile.
        const bool sourceWatched = _watchOfPath.contains(_source);
        watchSource();
        // Each directory below was listed before it was watched. What came or went in between shows
        // in its date, which a look compares; a file written into meanwhile shows only in its own,
        // so a directory that holds files is listed again. So is any directory, the source
        // included, that held files still being written when it was read.
        QStringList directories;
        QStringList holdingFiles;
        collectDirectories(this, _source, directories, &holdingFiles);
        watchDirectories(directories, false);
        if (!sourceWatched) {
            directories.append(_source);
            if (holdsFiles(this))
                holdingFiles.append(_source);
        }
        directoriesToLook(directories, Look::CHECK);
        directoriesToLook(holdingFiles, Look::LIST);
        directoriesToLook(std::exchange(_unsettled, {}), Look::LIST);
        if (!_directoriesToLook.isEmpty())
            changesCame();
    }
    _unsettled.clear();
    emit readFinished();
    for (KSharedItem* node : std::exchange(_incompleteFiles, {}))
        attachRunningDownloads(node);
    if (_updateWanted) {
        _updateWanted = false;
        if (canBrowse())
            postUpdate();
    }
}

void KSharedFolderMe::stopRead()
{
    _startupPending = 0;
    _readStopped.store(1);
    _readWatcher.waitForFinished();
    _incompleteFiles.clear();
    deleteChildren(false);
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
        writePasswordToStore(false);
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

// The clear password leaves the file at once, whether the store takes it or not.
void KSharedFolderMe::movePasswordToStore()
{
    writeSettingsFile();
    if (!password().isEmpty())
        writePasswordToStore(true);
}

// A store that cannot take the password now is asked again later, for as long as the folder keeps
// that password: meanwhile it protects the folder from memory only. The user hears of the first
// failure; should the program end before the store takes it, the next sign-in asks for a new one.
void KSharedFolderMe::writePasswordToStore(bool moved)
{
    _passwordInStore = true;
    const QString kept = password();
    const auto written = [this, kept, moved](const utils::CredentialStore::Result& result) {
        if (result.ok()) {
            _passwordNotStored = false;
            return;
        }
        if (!_passwordNotStored) {
            const QString text = moved ? tr("The password of the shared folder %1 could not be moved into the "
                                            "desktop's credential store: %2")
                                       : tr("The password of the shared folder %1 could not be kept: %2");
            reportError(text.arg(name(), result.error));
        }
        _passwordNotStored = true;
        QTimer::singleShot(storeRetryMs, this, [this, kept] {
            if (_passwordNotStored && !_passwordUnavailable && password() == kept)
                writePasswordToStore(false);
        });
    };
    utils::CredentialStore::write(passwordKey(name()), kept, this, written);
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
    if (!file.open(QIODevice::WriteOnly) || !utils::writeWhole(file, document.toByteArray(2))) {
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
    // The cache files are known by their paths, which change.
    _knownCaches->clear();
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
    setExcludedFolders(excluded);
    const bool recursive = childFlag(element, QStringLiteral("recursive"));
    if (recursive != _recursive) {
        _recursive = recursive;
        _wholeRescan = true;
        postUpdate();
    }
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
    // A state file being written is a moment's file: listed, it would come and go under contacts'
    // eyes, each time telling them the folder changed. A folder download's list is none of the
    // folder's files either.
    static const QString stateBeingWritten = KTrafficDownloadFile::STATE_SUFFIX + KTrafficStateWriter::TEMPORARY_SUFFIX;
    static const QString listBeingWritten = KTrafficFolderState::LIST_SUFFIX + KTrafficStateWriter::TEMPORARY_SUFFIX;
    return name != QLatin1String(".") && name != QLatin1String("..")
        && !name.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive)
        && !name.endsWith(KTrafficDownloadFile::PARTIAL_SUFFIX)
        && !name.endsWith(stateBeingWritten) && !name.endsWith(KTrafficFolderState::LIST_SUFFIX)
        && !name.endsWith(listBeingWritten);
}

bool KSharedFolderMe::isWritableName(const QString& name)
{
    return utils::isSafeFileName(name) && !name.startsWith(u'.') && isFileNameValid(name);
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
    if (++_pauseCount != 1)
        return;
    pauseTasks();
    // The walk stops at its next entry; what it found is dropped and found again after the last
    // resume, which may come before the dropped walk has told its end.
    _updateWatcher.waitForFinished();
    clearItemsToUpdate();
    if (_updateRunning)
        walkCut();
}

void KSharedFolderMe::resumeUpdate()
{
    ASSERT_LOG_AS(_pauseCount.load() > 0, "_updatePaused.loadRelaxed() > 0");
    if (_pauseCount.load() <= 0 || --_pauseCount != 0)
        return;
    resumeTasks();
    if (_updateWanted) {
        _updateWanted = false;
        postUpdate();
    }
}

void KSharedFolderMe::stopUpdate()
{
    _holds.clear();
    _holdTimer.stop();
    if (++_pauseCount != 1)
        return;
    _updateWatcher.waitForFinished();
    clearItemsToUpdate();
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
    ASSERT_LOG_AS(contact->connections()->isConnected(), "user->connections().isConnected()");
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
    pauseTasks();
    stopUpdate();
    deleteSettings();
    if (KSharedItem* owner = father())
        owner->deleteChild(this, false);
    else
        delete this;
    resumeTasks();
    return true;
}

KUserAccepted* KSharedFolderMe::user() const
{
    return father() ? father()->user() : KUserMe::me();
}

// --- Disk scan -------------------------------------------------------------------------------

struct KSharedFolderMe::WalkPath {
    // Deeper than this no walk goes: what handles a folder's tree recurses once a level (the walks,
    // the listings sent to contacts, the nodes' own destruction), and a contact who may write into
    // a folder can make its directories as deep as it likes.
    static constexpr int MAX_DEPTH = 64;
    // The directories on the way down, the listed one included.
    int depth = 1;

    // The walk path of a walk that starts at the source and has come down to a directory below it.
    static WalkPath along(const QString& source, const QString& path)
    {
        return WalkPath {1 + int(QStringView(path).mid(source.size()).split(u'/', Qt::SkipEmptyParts).size())};
    }
    // The walk path below a listed directory.
    WalkPath below() const { return WalkPath {depth + 1}; }
};

void KSharedFolderMe::postUpdate()
{
    QMetaObject::invokeMethod(this, &KSharedFolderMe::askRescan, Qt::QueuedConnection);
}

// A link is listed only where it leads to a file inside the source, which the uploads serve: one
// leading out (to the share's parent, to "/", anywhere else) would tell contacts of files they
// are then refused. A link to a directory is not followed at all: one inside the source leads to
// a directory that the walk reaches at its own place, or leaves out there (hidden, excluded), and
// walking it again through the link is what made a few links list a folder thousands of times.
// A directory gets a node only in a recursive folder and outside the excluded directories.
bool KSharedFolderMe::lists(const QString& directory, const utils::DirectoryEntry& entry, const WalkPath& walk) const
{
    if (!isFileNameValid(entry.name) || isFolderRecord(directory, entry))
        return false;
    if (entry.directory) {
        return !entry.symLink && _recursive && !_excludedFolders.contains(entry.path)
            && walk.depth < WalkPath::MAX_DEPTH;
    }
    return !entry.symLink || utils::staysInside(QDir(directory).filePath(entry.name), _source);
}

KSharedItem* KSharedFolderMe::newNode(const utils::DirectoryEntry& entry, const QDateTime& added)
{
    KSharedItem* node;
    if (entry.directory)
        node = new KSharedDirectory(entry.path, entry.name, true, entry.modified, added);
    else
        node = new KSharedFile(entry.name, true, entry.size, entry.modified, added);
    node->moveToThread(QCoreApplication::instance()->thread());
    node->setSharedFolder(this);
    return node;
}

namespace {
qint64 walkNodesBelow(const KSharedItem* node)
{
    qint64 count = 0;
    for (const KSharedItem* child : node->children())
        count += 1 + walkNodesBelow(child);
    return count;
}
} // namespace

bool KSharedFolderMe::takeWalkRoom()
{
    if (_walkRoom.fetch_sub(1) > 0)
        return true;
    if (!_walkBoundSaid.exchange(true)) {
        qCWarning(utils::log::debug).noquote() << "the shared folder" << _source << "holds" << maxWalkNodes
                                               << "files and folders, as many as one may: the others are not listed";
    }
    return false;
}

// A rescan reads the tree while the main thread leaves it alone.
void KSharedFolderMe::startWalkRoom()
{
    _walkRoom.store(maxWalkNodes - walkNodesBelow(this));
}

void KSharedFolderMe::endWalkRoom()
{
    if (_walkRoom.load() > 0)
        _walkBoundSaid.store(false);
}

namespace {
// Half the cores at most, shared by the walks of every folder: a walk must not take the computer.
// Its threads run nothing but walks, so they are made at the lowest priority once, instead of
// switching it for every directory.
class WalkPool : public QThreadPool {
public:
    WalkPool()
    {
        setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
        setThreadPriority(QThread::LowestPriority);
    }
};
Q_GLOBAL_STATIC(WalkPool, walkPool)

// Links the directories read below `father`, each one filled before it is linked.
void linkDirectories(QHash<KSharedItem*, QList<KSharedItem*>>& directories, KSharedItem* father)
{
    const QList<KSharedItem*> children = directories.take(father);
    for (KSharedItem* child : children) {
        linkDirectories(directories, child);
        father->addChild(child, true);
    }
}
} // namespace

// A walk lists the directories of a folder side by side, each on its own thread of a pool kept for
// walks, while the walk's own thread waits for all of them. The read gives a directory its files at
// once, while it is linked to nothing yet, and links the directories on the walk's thread once all
// are read, so that the totals climbing the tree are only ever touched by one thread. The rescan
// gathers what each directory found under the lock.
struct KSharedFolderMe::WalkRun {
    QMutex mutex;
    QWaitCondition finished;
    int running = 0;
    // Rescan: the directories listed for their changes, each once.
    QSet<const KSharedItem*> targeted;
    // Read: the subdirectories listed in each directory.
    QHash<KSharedItem*, QList<KSharedItem*>> directories;
    // Read: the incomplete files found.
    QList<KSharedItem*> incomplete;

    void start(std::function<void()> job)
    {
        {
            QMutexLocker locker(&mutex);
            ++running;
        }
        walkPool()->start([this, job = std::move(job)] {
            job();
            QMutexLocker locker(&mutex);
            if (--running == 0)
                finished.wakeAll();
        });
    }

    void wait()
    {
        QMutexLocker locker(&mutex);
        while (running != 0)
            finished.wait(&mutex);
    }
};

struct KSharedFolderMe::Target {
    KSharedItem* node;
    QString path;
    QString cacheDirectory;
    Look look;
};

void KSharedFolderMe::readWalk()
{
    const utils::LowestPriority lowest;
    const QFileInfo source(_source);
    if (!source.isDir())
        return;
    _sourceDate = source.lastModified().toUTC();
    startWalkRoom();
    WalkRun run;
    run.start([&] { readSourceFromFather(run, this, _source, cacheFolder(), WalkPath()); });
    run.wait();
    endWalkRoom();
    linkDirectories(run.directories, this);
    _incompleteFiles = std::move(run.incomplete);
}

// Lists one directory for a walk while `go` holds: every kept entry (directories that get no node
// are not passed on), each also added to `names`. The walk path holds the directory itself by then.
void KSharedFolderMe::listDirectory(const QString& path, const WalkPath& walk, ListedNames& names,
                                    const std::function<bool()>& go,
                                    const std::function<void(const utils::DirectoryEntry&)>& visit) const
{
    utils::listDirectory(path, go, [&](const utils::DirectoryEntry& entry) {
        if (!lists(path, entry, walk))
            return;
        names.add(entry.name, entry.directory);
        visit(entry);
    });
}

// The date a name was first seen: the cached one, else `now`, which then has to be written.
static QDateTime dateAdded(KScanCache::Map& map, const KScanCache::Key& key, const QDateTime& now, bool& changed)
{
    KScanCache::Entry& cached = map[key];
    if (!cached.added.isValid()) {
        cached.added = now.isValid() ? now : QDateTime::currentDateTimeUtc();
        changed = true;
    }
    cached.seen = true;
    return cached.added;
}

void KSharedFolderMe::finishCache(const QString& cacheDirectory, KScanCache::Map& map, bool changed,
                                  KScanCache::Stamp stamp, const ListedNames& names)
{
    if (removeNotScanned(cacheDirectory, map) || changed)
        stamp = KScanCache::write(cacheDirectory, map) ? KScanCache::stamp(cacheDirectory) : KScanCache::Stamp();
    _knownCaches->remember(cacheDirectory, stamp, names);
}

// Subdirectories are read by reads of their own, which get a copy of the walk path.
void KSharedFolderMe::readSourceFromFather(WalkRun& run, KSharedItem* father, const QString& path,
                                           const QString& cacheDirectory, const WalkPath& walk)
{
    const auto reading = [this] { return _readStopped.load() == 0; };
    // A directory whose turn comes after a stop is not even opened: whoever stopped the walk waits.
    if (!reading())
        return;
    KScanCache::Stamp stamp;
    KScanCache::Map map = KScanCache::read(cacheDirectory, &stamp);
    bool changed = false;
    QList<KSharedItem*> directories;
    QList<KSharedItem*> incomplete;
    ListedNames names;
    const qint64 listedMs = QDateTime::currentMSecsSinceEpoch();
    bool written = false;
    listDirectory(path, walk, names, reading, [&](const utils::DirectoryEntry& entry) {
        written = written || stillWritten(entry, listedMs);
        // One the folder has no room for keeps its date added all the same.
        const QDateTime added = dateAdded(map, KScanCache::Key(entry.name, entry.directory), QDateTime(), changed);
        if (!takeWalkRoom())
            return;
        KSharedItem* node = newNode(entry, added);
        if (entry.directory) {
            run.start([this, &run, node, path = entry.path, cache = cacheDirectory + u'/' + entry.name,
                       inner = walk.below()] { readSourceFromFather(run, node, path, cache, inner); });
            directories.append(node);
        } else {
            father->addChild(node, true);
            if (node->testState(SHAREDSTATE_INCOMPLETE))
                incomplete.append(node);
        }
    });
    if (reading())
        finishCache(cacheDirectory, map, changed, stamp, names);
    QMutexLocker locker(&run.mutex);
    run.directories.insert(father, directories);
    run.incomplete.append(incomplete);
    if (written)
        _unsettled.append(path);
}

void KSharedFolderMe::watchSource()
{
    watchDirectories({_source}, true);
}

void KSharedFolderMe::watchDirectories(const QStringList& paths, bool said)
{
    if (paths.isEmpty())
        return;
    const QStringList watches = KDirectoryWatcher::watch(
        paths, this, [this](const QString& watch) { watchedChanged(watch); },
        said ? KDirectoryWatcher::Missing::Said : KDirectoryWatcher::Missing::Quiet);
    QStringList left;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths.at(i);
        QString& watch = _watchOfPath[path];
        if (watch == watches.at(i))
            continue;
        // Reached through a link that leads elsewhere now: the directory it led to may be none of
        // the folder's any more.
        if (!watch.isEmpty()) {
            _pathsOfWatch[watch].removeOne(path);
            left.append(watch);
        }
        watch = watches.at(i);
        _pathsOfWatch[watch].append(path);
    }
    QStringList unwatched;
    for (const QString& watch : std::as_const(left)) {
        if (_pathsOfWatch.value(watch).isEmpty() && _pathsOfWatch.remove(watch) && watch != _parentWatch)
            unwatched.append(watch);
    }
    KDirectoryWatcher::unwatch(this, unwatched);
}

void KSharedFolderMe::forgetDirectories(const QStringList& paths)
{
    QStringList unwatched;
    for (const QString& path : paths) {
        _holds.remove(path);
        const QString watch = _watchOfPath.take(path);
        const auto found = _pathsOfWatch.find(watch);
        if (found == _pathsOfWatch.end())
            continue;
        found->removeOne(path);
        if (!found->isEmpty())
            continue;
        _pathsOfWatch.erase(found);
        if (watch != _parentWatch)
            unwatched.append(watch);
    }
    KDirectoryWatcher::unwatch(this, unwatched);
}

QStringList KSharedFolderMe::directoriesBelow(const KSharedItem* node, bool withItself) const
{
    QStringList paths;
    if (!node->isContainer())
        return paths;
    const QString path = node == this ? _source : node->localPath();
    if (withItself)
        paths.append(path);
    collectDirectories(node, path, paths);
    return paths;
}

// The directory that holds the source changed: the source may have gone, come back or been
// replaced, and the whole folder is rescanned. Any other changed directory is listed; one the
// watcher knows by another name now (it appeared where a link led) is found by a whole rescan.
void KSharedFolderMe::watchedChanged(const QString& watch)
{
    const auto paths = _pathsOfWatch.constFind(watch);
    if (watch == _parentWatch || paths == _pathsOfWatch.cend())
        _wholeRescan = true;
    if (paths != _pathsOfWatch.cend())
        directoriesToLook(*paths, Look::LIST);
    changesCame();
}

void KSharedFolderMe::watchedDirectoryChanged()
{
    _wholeRescan = true;
    changesCame();
}

void KSharedFolderMe::directoriesToLook(const QStringList& paths, Look look)
{
    for (const QString& path : paths) {
        Look& wanted = _directoriesToLook[path];
        wanted = std::max(wanted, look);
    }
}

// A log written line by line, or a download, changes its file for minutes: listed for each change,
// every contact would hear of it every second. Its directory waits for the file to settle instead,
// and is listed at most once a hold meanwhile; what else changes there waits with it.
void KSharedFolderMe::holdWhileWritten(const QList<QPair<QString, QList<Written>>>& directories)
{
    for (const auto& [path, files] : directories) {
        Hold& hold = _holds[path];
        hold.since.start();
        hold.files = files;
    }
    if (!_holds.isEmpty() && !_holdTimer.isActive())
        _holdTimer.start();
}

// A held directory has settled once none of its files that were being written was written again
// since the last look, each a quiet time after the one before (or went): it is listed at once, as
// it is once its hold is over.
void KSharedFolderMe::lookAtHolds()
{
    QStringList released;
    for (auto hold = _holds.begin(); hold != _holds.end();) {
        bool settled = true;
        for (Written& file : hold->files) {
            const QFileInfo now(file.path);
            if (!now.exists())
                continue;
            const QDateTime modified = now.lastModified().toUTC();
            if (now.size() == file.size && modified == file.modified)
                continue;
            settled = false;
            file.size = now.size();
            file.modified = modified;
        }
        if (settled || hold->since.elapsed() >= growingHoldMs) {
            released.append(hold.key());
            hold = _holds.erase(hold);
        } else {
            ++hold;
        }
    }
    if (_holds.isEmpty())
        _holdTimer.stop();
    if (released.isEmpty())
        return;
    directoriesToLook(released, Look::LIST);
    // Changes that keep coming elsewhere in the folder are rescanned when their quiet time says,
    // these with them.
    if (!_quietTimer.isActive())
        askRescan();
}

// A source that went and is there again (made again, or back in its place, a drive mounted) is a
// new directory: it is watched and scanned afresh at once, before contacts can list it empty.
void KSharedFolderMe::changesCame()
{
    if (!canBrowse() && _startupPending == 0 && _readStopped.load() == 0 && QFileInfo(_source).isDir()) {
        watchSource();
        setBrowsable(true);
        _sourceBack = true;
        _wholeRescan = true;
        askRescan();
        return;
    }
    // A copy makes change after change: the rescan waits until they have been quiet a while, so
    // that it finds the copy settled, or, while they keep coming (a program that keeps making and
    // removing files), a few seconds after the first of them. Changes come by the thousand a
    // second then: each only notes its time, and the timer looks at it when it is due.
    _lastChange.start();
    if (!_changesWaiting.isValid())
        _changesWaiting.start();
    if (!_quietTimer.isActive())
        _quietTimer.start(int(QUIET_MS));
}

void KSharedFolderMe::rescanForChanges()
{
    const qint64 quiet = _lastChange.isValid() ? _lastChange.elapsed() : QUIET_MS;
    const qint64 waited = _changesWaiting.isValid() ? _changesWaiting.elapsed() : MOST_WAIT_MS;
    if (quiet < QUIET_MS && waited < MOST_WAIT_MS) {
        _quietTimer.start(int(std::min(QUIET_MS - quiet, MOST_WAIT_MS - waited)));
        return;
    }
    if (_updateRunning) {
        _rescanAfterThis = true;
        return;
    }
    _changesWaiting.invalidate();
    askRescan();
}

void KSharedFolderMe::updateSource()
{
    _wholeRescan = true;
    askRescan();
}

void KSharedFolderMe::askRescan()
{
    if (!canBrowse() || _updateWanted)
        return;
    _updateWanted = true;
    if (_updateRunning || _pauseCount.load() != 0)
        return;
    startRescan();
}

void KSharedFolderMe::startRescan()
{
    // A link on the way to the source may have been pointed at another directory since it was
    // watched: the walk reads that one, its directories are watched from now on, and contacts are
    // told of what it holds.
    if (const QFileInfo source(_source); source.isDir() && source.canonicalFilePath() != _watchOfPath.value(_source)) {
        watchSource();
        _wholeRescan = true;
        _rewatchAll = true;
    }
    ASSERT_LOG(_itemsToAdd.isEmpty() && _itemsToDelete.isEmpty() && _itemsToModify.isEmpty());
    clearItemsToUpdate();
    _updateWanted = false;
    _walkWhole = std::exchange(_wholeRescan, false);
    _walkDirectories = std::exchange(_directoriesToLook, {});
    // A held directory is listed when its hold ends, whatever was shown of it meanwhile.
    _walkDirectories.removeIf([this](const QHash<QString, Look>::iterator& each) { return _holds.contains(each.key()); });
    QList<Target> targets;
    if (!_walkWhole) {
        targets = targetsOf(_walkDirectories);
        if (targets.isEmpty())
            return;
    }
    _updateRunning = true;
    _updateWatcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [this, targets] { updateWalk(targets); }));
}

void KSharedFolderMe::walkCut()
{
    _updateWanted = true;
    _wholeRescan = _wholeRescan || _walkWhole;
    for (auto each = _walkDirectories.cbegin(); each != _walkDirectories.cend(); ++each)
        directoriesToLook({each.key()}, each.value());
}

// Each directory to look at by its node; one that is no longer in the tree, or no directory any
// more, by the nearest directory above it, whose listing shows what took its place.
QList<KSharedFolderMe::Target> KSharedFolderMe::targetsOf(const QHash<QString, Look>& directories)
{
    QHash<const KSharedItem*, qsizetype> found;
    QList<Target> targets;
    for (auto each = directories.cbegin(); each != directories.cend(); ++each) {
        QString path = each.key();
        Look look = each.value();
        KSharedItem* node = searchItemFromLocalPath(path);
        while (!node || !node->isContainer()) {
            look = Look::LIST;
            const QString above = QFileInfo(path).path();
            if (above == path || above.size() < _source.size()) {
                node = this;
                break;
            }
            path = above;
            node = searchItemFromLocalPath(path);
        }
        if (const auto known = found.constFind(node); known != found.cend()) {
            Target& target = targets[*known];
            target.look = std::max(target.look, look);
            continue;
        }
        found.insert(node, targets.size());
        targets.append(Target {node, node == this ? _source : node->localPath(), cacheDirectoryOf(node), look});
    }
    return targets;
}

QString KSharedFolderMe::cacheDirectoryOf(const KSharedItem* node) const
{
    QString below;
    for (const KSharedItem* each = node; each && each != this; each = each->father())
        below.prepend(u'/' + each->name());
    return cacheFolder() + below;
}

void KSharedFolderMe::updateWalk(const QList<Target>& targets)
{
    const utils::LowestPriority lowest;
    const QFileInfo source(_source);
    if (!source.isDir()) {
        removeFolder(cacheFolder());
        _knownCaches->clear();
        _itemsToDelete.append(this);
        return;
    }
    startWalkRoom();
    WalkRun run;
    if (targets.isEmpty()) {
        _sourceDate = source.lastModified().toUTC();
        run.start([&] { compareSourceFromFather(run, this, _source, cacheFolder(), WalkPath(), true); });
    } else {
        for (const Target& target : targets)
            run.targeted.insert(target.node);
        for (const Target& target : targets)
            run.start([this, &run, target] { compareTarget(run, target); });
    }
    run.wait();
    endWalkRoom();
}

// One directory whose watch showed changes, or that was listed before it was watched: listed as a
// rescan lists it, without its subdirectories, each of which has a watch of its own. One that went
// meanwhile, or is no longer at its own place (a link took its name, or one on the way to it), is
// taken out by its father's listing, which does not follow links to directories.
void KSharedFolderMe::compareTarget(WalkRun& run, const Target& target)
{
    if (_pauseCount.load() != 0)
        return;
    const QFileInfo directory(target.path);
    const auto atOwnPlace = [&] {
        const QString below = target.path.mid(_source.size());
        return directory.canonicalFilePath()
            == QDir(QFileInfo(_source).canonicalFilePath()).filePath(below.startsWith(u'/') ? below.mid(1) : below);
    };
    if (!directory.isDir() || (target.node != this && !atOwnPlace())) {
        KSharedItem* father = target.node->father();
        if (target.node == this || !father)
            return;
        {
            QMutexLocker locker(&run.mutex);
            if (run.targeted.contains(father))
                return;
            run.targeted.insert(father);
        }
        const Target above {father, QFileInfo(target.path).path(), QFileInfo(target.cacheDirectory).path(), Look::LIST};
        run.start([this, &run, above] { compareTarget(run, above); });
        return;
    }
    const QDateTime modified = directory.lastModified().toUTC();
    auto* node = target.node == this ? nullptr : static_cast<KSharedDirectory*>(target.node);
    const QDateTime known = node ? node->fileDate() : _sourceDate;
    if (target.look == Look::CHECK && modified == known)
        return;
    {
        QMutexLocker locker(&run.mutex);
        if (node && modified != known)
            _directoriesToRedate.append(qMakePair(target.node, modified));
        if (directory.isSymLink())
            _linksSeen.append(qMakePair(target.path, directory.canonicalFilePath()));
    }
    if (!node)
        _sourceDate = modified;
    compareSourceFromFather(run, target.node, target.path, target.cacheDirectory,
                            WalkPath::along(_source, target.path), false);
}

// Existing subdirectories are compared by walks of their own, which get a copy of the walk path.
// The cache file is read only when the directory holds a name that has no node yet (its date added
// may be in the file) or when the file is not known to hold exactly the names listed: a directory
// where nothing was added or removed costs its listing and one status call.
// Directories whose listing found files new or changed are listed again once they are quiet, those
// where files were still being written once these have settled.
void KSharedFolderMe::compareSourceFromFather(WalkRun& run, KSharedItem* father, const QString& path,
                                              const QString& cacheDirectory, const WalkPath& walk, bool deep)
{
    const auto running = [this] { return _pauseCount.load() == 0; };
    // Paused or stopped before this directory's turn: the main thread waits for the walk, which
    // must not read on. A stopped folder's nodes are about to go.
    if (!running())
        return;
    QList<QPair<KSharedItem*, KSharedItem*>> added;
    QList<QPair<KSharedFile*, QPair<qint64, QDateTime>>> modified;
    QList<QPair<KSharedItem*, QDateTime>> redated;
    QList<Written> writing;
    const QList<KSharedItem*> children = father->children();
    // The first child of each name, as searchChild() would find it, without a search per entry.
    QHash<QString, KSharedItem*> byName;
    byName.reserve(children.size());
    for (KSharedItem* child : children) {
        child->setScanMark(false);
        if (!byName.contains(child->name()))
            byName.insert(child->name(), child);
    }
    const QDateTime start = QDateTime::currentDateTimeUtc();
    const qint64 startMs = start.toMSecsSinceEpoch();
    ListedNames names;
    // The listed names are the marked children and these.
    QList<utils::DirectoryEntry> unknown;
    listDirectory(path, walk, names, running, [&](const utils::DirectoryEntry& entry) {
        if (writing.size() < WRITTEN_FILES_LOOKED_AT && beingWritten(entry, startMs))
            writing.append(Written {QDir(path).filePath(entry.name), entry.size, entry.modified});
        KSharedItem* existing = byName.value(entry.name);
        if (existing && (entry.directory ? existing->isDirectory() : existing->isFile())) {
            existing->setScanMark(true);
            if (entry.directory) {
                if (entry.modified != static_cast<const KSharedDirectory*>(existing)->fileDate())
                    redated.append(qMakePair(existing, entry.modified));
                if (deep) {
                    run.start([this, &run, existing, path = entry.path, cache = cacheDirectory + u'/' + entry.name,
                               inner = walk.below()] {
                        compareSourceFromFather(run, existing, path, cache, inner, true);
                    });
                }
            } else if (!existing->testState(SHAREDSTATE_INCOMPLETE)) {
                auto* file = static_cast<KSharedFile*>(existing);
                if (entry.size != file->size() || entry.modified != file->fileDate())
                    modified.append(qMakePair(file, qMakePair(entry.size, entry.modified)));
            }
            return;
        }
        unknown.append(entry);
    });
    QList<KSharedItem*> deleted;
    if (running()) {
        const bool cacheKnown = unknown.isEmpty() && _knownCaches->holds(cacheDirectory, names);
        KScanCache::Stamp stamp;
        KScanCache::Map map;
        bool changed = false;
        if (!cacheKnown) {
            map = KScanCache::read(cacheDirectory, &stamp);
            for (const KSharedItem* child : children) {
                if (child->scanMark())
                    dateAdded(map, KScanCache::Key(child->name(), child->isDirectory()), start, changed);
            }
            for (const utils::DirectoryEntry& entry : std::as_const(unknown))
                dateAdded(map, KScanCache::Key(entry.name, entry.directory), start, changed);
        }
        for (const utils::DirectoryEntry& entry : std::as_const(unknown)) {
            if (!takeWalkRoom())
                break;
            KSharedItem* node = newNode(entry, map.value(KScanCache::Key(entry.name, entry.directory)).added);
            node->setScanMark(true);
            added.append(qMakePair(father, node));
            if (entry.directory)
                compareSourceFromCreated(node, entry.path, cacheDirectory + u'/' + entry.name, walk.below());
        }
        if (running()) {
            for (KSharedItem* child : children) {
                if (!child->scanMark())
                    deleted.append(child);
            }
            if (!cacheKnown)
                finishCache(cacheDirectory, map, changed, stamp, names);
        }
    }
    const bool unsettled = !modified.isEmpty()
        || std::any_of(added.cbegin(), added.cend(), [](const auto& pair) { return pair.second->isFile(); });
    // Nodes made for a paused walk are still handed over, so that clearItemsToUpdate() drops them.
    QMutexLocker locker(&run.mutex);
    _itemsToAdd.append(added);
    _itemsToModify.append(modified);
    _itemsToDelete.append(deleted);
    _directoriesToRedate.append(redated);
    if (unsettled)
        _unsettled.append(path);
    if (!writing.isEmpty())
        _beingWritten.append(qMakePair(path, writing));
}

void KSharedFolderMe::compareSourceFromCreated(KSharedItem* father, const QString& path,
                                               const QString& cacheDirectory, const WalkPath& walk)
{
    KScanCache::Map map;
    ListedNames names;
    const auto running = [this] { return _pauseCount.load() == 0; };
    listDirectory(path, walk, names, running, [&](const utils::DirectoryEntry& entry) {
        map.insert(KScanCache::Key(entry.name, entry.directory), KScanCache::Entry {false, father->addedDate()});
        if (!takeWalkRoom())
            return;
        KSharedItem* node = newNode(entry, father->addedDate());
        node->setScanMark(true);
        if (entry.directory)
            compareSourceFromCreated(node, entry.path, cacheDirectory + u'/' + entry.name, walk.below());
        father->addChild(node, true);
    });
    if (running() && !map.isEmpty()) {
        const bool written = KScanCache::write(cacheDirectory, map);
        _knownCaches->remember(cacheDirectory, written ? KScanCache::stamp(cacheDirectory) : KScanCache::Stamp(), names);
    }
}

bool KSharedFolderMe::removeNotScanned(const QString& cacheDirectory, KScanCache::Map& map)
{
    bool removed = false;
    for (auto it = map.begin(); it != map.end();) {
        if (it.value().seen) {
            it.value().seen = false;
            ++it;
            continue;
        }
        // Names come from a file on disk: only a plain name may lead to a removal.
        if (it.key().second && KScanCache::isPlainName(it.key().first))
            removeFolder(cacheDirectory + u'/' + it.key().first);
        it = map.erase(it);
        removed = true;
    }
    return removed;
}

void KSharedFolderMe::removeFolder(const QString& path)
{
    KUserShare::removeScanData(path);
}

void KSharedFolderMe::clearItemsToUpdate()
{
    ASSERT_LOG(!_updateWatcher.isRunning());
    for (const auto& [parent, node] : std::as_const(_itemsToAdd)) {
        node->deleteChildren(true);
        delete node;
    }
    _itemsToAdd.clear();
    _itemsToModify.clear();
    _itemsToDelete.clear();
    _directoriesToRedate.clear();
    _unsettled.clear();
    _linksSeen.clear();
    _beingWritten.clear();
}

// Directories listed side by side may find changes inside one that another found gone: they go
// with it.
void KSharedFolderMe::dropChangesInGoneDirectories()
{
    if (_itemsToDelete.isEmpty())
        return;
    const QSet<const KSharedItem*> doomed(_itemsToDelete.cbegin(), _itemsToDelete.cend());
    const auto going = [&doomed](const KSharedItem* node) {
        for (; node; node = node->father()) {
            if (doomed.contains(node))
                return true;
        }
        return false;
    };
    _itemsToModify.removeIf([&going](const auto& pair) { return going(pair.first); });
    _directoriesToRedate.removeIf([&going](const auto& pair) { return going(pair.first); });
    _itemsToAdd.removeIf([&going](const auto& pair) {
        if (!going(pair.first))
            return false;
        pair.second->deleteChildren(true);
        delete pair.second;
        return true;
    });
}

// OBJECTSDELETED counts its ids in 16 bits and a frame holds less than 64 KiB: a long list goes
// in several messages. On the normal queue, like every change notice (see sendNotice).
void KSharedFolderMe::sendDeleted(const QList<qint32>& ids) const
{
    constexpr qsizetype MAX_IDS_PER_MESSAGE = 16000;
    for (const KUserAccepted* contact : connectedUsersWhoHaveAccess()) {
        for (KUserConnection* computer : contact->connections()->connections()) {
            if (!computer->isConnected())
                continue;
            for (qsizetype first = 0; first < ids.size(); first += MAX_IDS_PER_MESSAGE) {
                const QList<qint32> part = ids.mid(first, MAX_IDS_PER_MESSAGE);
                KCnxMsgOut* message = computer->newOut();
                *message << SHARINGMSG_OBJECTSDELETED << qint16(part.size());
                for (qint32 id : part)
                    *message << id;
                computer->sendMsg(message, false);
            }
        }
    }
}

// The source went (a drive unmounted, a directory removed): the folder empties and stays so until
// the source is back, which the watch of the directory that holds it shows.
void KSharedFolderMe::sourceGone()
{
    _itemsToDelete.clear();
    _updateWanted = false;
    _sourceBack = false;
    _holds.clear();
    forgetDirectories(directoriesBelow(this, false));
    deleteChildren(false);
    raiseVersions();
    setBrowsable(false);
    emit_modified();
    // Made again while the rescan ran, the source is back already; the changes that told of it
    // asked for the rescan that was running.
    if (QFileInfo(_source).isDir())
        QMetaObject::invokeMethod(this, &KSharedFolderMe::watchedDirectoryChanged, Qt::QueuedConnection);
}

void KSharedFolderMe::updateSourceFinished()
{
    ASSERT_LOG(_updateRunning);
    _updateRunning = false;
    // Changes that came meanwhile waited for the end of this rescan: the next one comes a quiet
    // time after it.
    if (std::exchange(_rescanAfterThis, false)) {
        _changesWaiting.start();
        _quietTimer.start(int(QUIET_MS));
    }
    if (_pauseCount.load() != 0) {
        walkCut();
        return;
    }
    ASSERT_LOG(!_updateWatcher.isRunning());
    const bool whole = std::exchange(_walkWhole, false);
    _walkDirectories.clear();
    QStringList unsettled = std::exchange(_unsettled, {});
    const QList<QPair<QString, QString>> links = std::exchange(_linksSeen, {});
    const QList<QPair<QString, QList<Written>>> writing = std::exchange(_beingWritten, {});
    dropChangesInGoneDirectories();
    QStringList made;
    // Contacts dropped a folder whose source went: its return is news even when it came back empty.
    const bool back = std::exchange(_sourceBack, false);
    if (back || !_itemsToAdd.isEmpty() || !_itemsToModify.isEmpty() || !_itemsToDelete.isEmpty()
        || !_directoriesToRedate.isEmpty()) {
        pauseTasks();
        if (back)
            raiseVersions();
        for (const auto& [file, info] : std::as_const(_itemsToModify)) {
            file->raiseVersions();
            file->updateFromFileInfo(info.first, info.second);
        }
        _itemsToModify.clear();
        for (const auto& [node, date] : std::as_const(_directoriesToRedate)) {
            auto* directory = static_cast<KSharedDirectory*>(node);
            if (directory->fileDate() == date)
                continue;
            directory->raiseVersions();
            directory->updateFromFileInfo(date);
        }
        _directoriesToRedate.clear();
        if (!_itemsToDelete.isEmpty()) {
            QList<qint32> ids;
            for (const KSharedItem* node : std::as_const(_itemsToDelete))
                ids.append(node->id());
            sendDeleted(ids);
            if (_itemsToDelete.size() == 1 && _itemsToDelete.first() == this) {
                ASSERT_LOG(_itemsToAdd.isEmpty());
                sourceGone();
                resumeTasks();
                return;
            }
            QStringList gone;
            for (const KSharedItem* node : std::as_const(_itemsToDelete)) {
                node->father()->raiseVersions();
                gone.append(directoriesBelow(node, true));
            }
            forgetDirectories(gone);
            KSharedItem::deleteNodes(_itemsToDelete, false);
            _itemsToDelete.clear();
        }
        const auto added = std::exchange(_itemsToAdd, {});
        for (const auto& [parent, node] : added) {
            parent->addChild(node);
            node->raiseVersions();
            attachRunningDownloads(node);
            made.append(directoriesBelow(node, true));
        }
        resumeTasks();
        sendModifiedToUsersWhoHaveAccess();
        emit_modified();
    }
    // New directories are watched from now on: what came into them between their listing and
    // their watch is found by listing them once more, when that is quiet, as directories where
    // files were new, changed or still being written.
    watchDirectories(made, false);
    directoriesToLook(made, Look::LIST);
    holdWhileWritten(writing);
    unsettled.removeIf([this](const QString& path) { return _holds.contains(path); });
    directoriesToLook(unsettled, Look::LIST);
    // The source's link, pointed elsewhere while the rescan ran, leads to directories that are none
    // of those watched: a whole rescan reads them, and they are watched afresh.
    const bool relinked = std::any_of(links.cbegin(), links.cend(), [this](const QPair<QString, QString>& link) {
        const auto known = _watchOfPath.constFind(link.first);
        return known != _watchOfPath.cend() && *known != link.second;
    });
    if (relinked) {
        _rewatchAll = true;
        _wholeRescan = _wholeRescan || !whole;
    }
    if (_rewatchAll && whole) {
        _rewatchAll = false;
        watchDirectories(directoriesBelow(this, false), false);
    }
    if (!_directoriesToLook.isEmpty() || _wholeRescan)
        changesCame();
    if (_updateWanted) {
        _updateWanted = false;
        postUpdate();
    }
}

void KSharedFolderMe::setExcludedFolders(const QStringList& folders)
{
    const bool same = folders.size() == _excludedFolders.size()
        && std::all_of(folders.begin(), folders.end(), [this](const QString& f) { return _excludedFolders.contains(f); });
    if (same)
        return;
    _excludedFolders = folders;
    _wholeRescan = true;
    postUpdate();
}

void KSharedFolderMe::incItemVersion(KSharedItem* item)
{
    auto* folder = qobject_cast<KSharedFolderMe*>(item->sharedFolder());
    if (!item->sharedFolder())
        return;
    ASSERT_LOG(folder);
    if (!folder)
        return;
    folder->pauseUpdate();
    item->raiseVersions();
    folder->resumeUpdate();
    folder->sendModifiedToUsersWhoHaveAccess();
}
