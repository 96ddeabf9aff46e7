#include "KNetworkTraffic.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QPointer>
#include <QElapsedTimer>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <memory>

#include "KMain.h"
#include "KNetwork.h"
#include "KServerCommand.h"
#include "KSharePath.h"
#include "KSharedFile.h"
#include "KSharedFolder.h"
#include "KSharedFolderMe.h"
#include "KShareTaskQueue.h"
#include "KShareTaskSearchCrc.h"
#include "KTrafficCrcRequest.h"
#include "KTrafficDownloadDirectory.h"
#include "KTrafficDownloadFile.h"
#include "KTrafficDownloadFileFromUpload.h"
#include "KTrafficDownloadSource.h"
#include "KTrafficFolderState.h"
#include "KTrafficItem.h"
#include "KTrafficStateFile.h"
#include "KTrafficStateWriter.h"
#include "KTrafficUpload.h"
#include "KTrafficUserUpload.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"
#include "utils/CredentialStore.h"
#include "utils/assert_log.h"
#include "utils/log.h"
#include "utils/safeName.h"

namespace {
constexpr int MAX_DOWNLOADS = 32767;
constexpr int MAX_PER_KIND = 16;
constexpr qint64 MAX_UPLOAD_SPEED_LIMIT = 1048576;
// Up to four busy uploads send whole blocks; more share this many bytes per round.
constexpr qint64 UPLOAD_BLOCK_BUDGET = 32768;

qint64 readClamped(const QSettings* store, const QString& key, qint64 defaultValue, qint64 upperBound)
{
    return qBound<qint64>(0, store->value(key, defaultValue).toLongLong(), upperBound);
}

bool sameContact(const KUserAccepted* a, const KUserAccepted* b)
{
    return a && b && a->id() == b->id();
}

// The error a request about a node of my shares gets; none when the contact may have the node at
// that level. The contact's rights are checked before the node is looked for, so that a folder it
// may not open does not tell which names it holds.
int requestRefusal(const KSharePath& path, const KUserConnection* connection, int level, const QString& password,
                   bool wantContainer)
{
    const int refusal =
        KTrafficItem::accessError(path.userIsAllowed(connection ? connection->user() : nullptr, level, password));
    if (refusal != TRAFFICERROR_NONE)
        return refusal;
    const KSharedItem* node = path.target();
    // An incomplete file shows a download arriving: its name is all there is of it.
    if (!node || !node->isLocal() || (wantContainer ? !node->isContainer() : !node->isCompleteFile()))
        return TRAFFICERROR_FILENOTFOUND;
    return TRAFFICERROR_NONE;
}
} // namespace

int KNetworkTraffic::queuePassBudgetMs = QUEUE_PASS_BUDGET_MS;

KNetworkTraffic::KNetworkTraffic(KNetwork* network)
    : QObject(network)
    , _stateWriter(new KTrafficStateWriter(this))
{
    connect(_stateWriter, &KTrafficStateWriter::written, this, &KNetworkTraffic::stateFileWritten,
            Qt::QueuedConnection);
    connect(_stateWriter, &KTrafficStateWriter::writeFailed, this, &KNetworkTraffic::stateFileFailed,
            Qt::QueuedConnection);
    // Said from the writer's thread; logged from this one.
    connect(
        _stateWriter, &KTrafficStateWriter::removeFailed, this,
        [](const QString& path) { qCWarning(utils::log::debug) << "cannot remove a download's file" << path; },
        Qt::QueuedConnection);
    _queueTimer.setSingleShot(true);
    _queueTimer.setInterval(QUEUE_INTERVAL);
    connect(&_queueTimer, &QTimer::timeout, this, &KNetworkTraffic::startNextQueuedItem);
    connect(&_newSecondTimer, &QTimer::timeout, this, &KNetworkTraffic::startNewSecond);
    _newSecondTimer.start(NEW_SECOND_INTERVAL);
    connect(&_animationTimer, &QTimer::timeout, this, &KNetworkTraffic::animateBusyItems);
    _animationTimer.start(ANIMATION_INTERVAL);
    _searchCrcTimer.setInterval(SEARCH_CRC_INTERVAL);
    connect(&_searchCrcTimer, &QTimer::timeout, this, &KNetworkTraffic::nextNeedSearchCrc);
    _allowanceSliceTimer.setSingleShot(true);
    // A coarse timer may fire before the next part is out.
    _allowanceSliceTimer.setTimerType(Qt::PreciseTimer);
    connect(&_allowanceSliceTimer, &QTimer::timeout, this, &KNetworkTraffic::uploadAllowanceReleased);
}

KNetworkTraffic::~KNetworkTraffic()
{
    // Children go with their parents: always the smallest id left.
    while (!_itemsById.isEmpty())
        deleteTrafficItem(_itemsById.first());
    ASSERT_LOG(_directoriesByPath.isEmpty());
    ASSERT_LOG(_filesByStatePath.isEmpty());
    ASSERT_LOG(_sourcesByPath.isEmpty());
    ASSERT_LOG(_uploadsByPath.isEmpty());
    ASSERT_LOG(_uploadsByDestination.isEmpty());
    ASSERT_LOG(_busyItems.isEmpty());
    ASSERT_LOG(_queuedItems.isEmpty());
    ASSERT_LOG(_shutdownItems.isEmpty());
    ASSERT_LOG(_needSearchCrcItems.isEmpty());
    ASSERT_LOG(!_busyUploadsCount);
    ASSERT_LOG(!_busySourcesCount);
}

void KNetworkTraffic::stateFileWritten(const QString& statePath)
{
    // Only folder downloads wait for their state to be on disk; they are few.
    for (KTrafficDownloadDirectory* directory : std::as_const(_directoriesByPath))
        directory->stateFileWritten(statePath);
}

void KNetworkTraffic::stateFileFailed(const QString& statePath)
{
    qCWarning(utils::log::debug) << "cannot open state file" << statePath;
    if (KTrafficDownloadFile* download = downloadFromStatePath(statePath))
        download->stateFileFailed();
    for (KTrafficDownloadDirectory* directory : QList<KTrafficDownloadDirectory*>(_directoriesByPath.values()))
        directory->stateFileFailed(statePath);
}

void KNetworkTraffic::readSettings()
{
    const KUserMe* me = KUserMe::me();
    ASSERT_LOG(me);
    if (!me)
        return;
    // Kept with the account's other settings.
    QSettings* store = App->network->GetSettings();
    const QString group = QStringLiteral("Traffic/");
    const QString pathKey = group + QStringLiteral("TrafficDownloadPath");
    _downloadPath = store->value(pathKey).toString();
    if (_downloadPath.isEmpty()) {
        _downloadPath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u'/'
            + QObject::tr("${PRODUCTNAME} Downloads") + u'/' + me->name().toLower();
        _downloadPath.replace(u'*', u'_');
        store->setValue(pathKey, _downloadPath);
    }
    QDir().mkpath(_downloadPath);
    QDir().mkpath(uploadPath());
    _maxDownloads = int(readClamped(store, group + QStringLiteral("TrafficMaxDownloads"), 32767, MAX_DOWNLOADS));
    _maxUploads = int(readClamped(store, group + QStringLiteral("TrafficMaxUploads"), 4, MAX_PER_KIND));
    _maxDownloadsPerUser = int(readClamped(store, group + QStringLiteral("TrafficMaxDownloadsPerUser"), 1, MAX_PER_KIND));
    _maxUploadsPerUser = int(readClamped(store, group + QStringLiteral("TrafficMaxUploadsPerUser"), 1, MAX_PER_KIND));
    _downloadSound = store->value(group + QStringLiteral("TrafficDownloadSound"), true).toBool();
    _preAllocateDownloads = store->value(group + QStringLiteral("TrafficPreAllocateDownloads"), false).toBool();
    _limitUploadSpeed = store->value(group + QStringLiteral("TrafficLimitUploadSpeed"), false).toBool();
    _limitUploadSpeedWhileIdle = store->value(group + QStringLiteral("TrafficLimitUploadSpeedWhileIdle"), false).toBool();
    _uploadSpeedLimit = readClamped(store, group + QStringLiteral("TrafficUploadSpeedLimit"),
                                    DEFAULT_UPLOAD_SPEED_LIMIT, MAX_UPLOAD_SPEED_LIMIT);
}

QString KNetworkTraffic::uploadPath() const
{
    return App->network->dataPath() + QStringLiteral("/uploads");
}

_TNetworkTrafficSettings KNetworkTraffic::settings() const
{
    _TNetworkTrafficSettings current;
    current.maxUploads = _maxUploads;
    current.maxUploadsPerUser = _maxUploadsPerUser;
    current.limitUploadSpeed = _limitUploadSpeed;
    current.uploadSpeedLimit = int(_uploadSpeedLimit / 1024);
    current.limitUploadSpeedWhileIdle = _limitUploadSpeedWhileIdle;
    current.maxDownloads = _maxDownloads;
    current.maxDownloadsPerUser = _maxDownloadsPerUser;
    current.downloadPath = _downloadPath;
    current.preAllocateDownloads = _preAllocateDownloads;
    current.downloadSound = _downloadSound;
    return current;
}

void KNetworkTraffic::setSettings(const _TNetworkTrafficSettings& s)
{
    QSettings* store = App->network->GetSettings();
    store->beginGroup(QStringLiteral("Traffic"));
    if (s.downloadPath != _downloadPath) {
        _downloadPath = s.downloadPath;
        store->setValue(QStringLiteral("TrafficDownloadPath"), _downloadPath);
    }
    // Stored within the bounds they are read with, so the session runs with what the next one reads.
    _maxDownloads = qBound(0, s.maxDownloads, MAX_DOWNLOADS);
    _maxDownloadsPerUser = qBound(0, s.maxDownloadsPerUser, MAX_PER_KIND);
    _maxUploads = qBound(0, s.maxUploads, MAX_PER_KIND);
    _maxUploadsPerUser = qBound(0, s.maxUploadsPerUser, MAX_PER_KIND);
    store->setValue(QStringLiteral("TrafficMaxDownloads"), _maxDownloads);
    store->setValue(QStringLiteral("TrafficMaxDownloadsPerUser"), _maxDownloadsPerUser);
    store->setValue(QStringLiteral("TrafficMaxUploads"), _maxUploads);
    store->setValue(QStringLiteral("TrafficMaxUploadsPerUser"), _maxUploadsPerUser);
    _limitUploadSpeedWhileIdle = s.limitUploadSpeedWhileIdle;
    _limitUploadSpeed = s.limitUploadSpeed;
    _uploadSpeedLimit = qBound<qint64>(0, qint64(s.uploadSpeedLimit) * 1024, MAX_UPLOAD_SPEED_LIMIT);
    store->setValue(QStringLiteral("TrafficLimitUploadSpeed"), _limitUploadSpeed);
    store->setValue(QStringLiteral("TrafficLimitUploadSpeedWhileIdle"), _limitUploadSpeedWhileIdle);
    store->setValue(QStringLiteral("TrafficUploadSpeedLimit"), _uploadSpeedLimit);
    _preAllocateDownloads = s.preAllocateDownloads;
    _downloadSound = s.downloadSound;
    store->setValue(QStringLiteral("TrafficPreAllocateDownloads"), _preAllocateDownloads);
    store->setValue(QStringLiteral("TrafficDownloadSound"), _downloadSound);
    store->endGroup();
    onSettingsChanged();
}

void KNetworkTraffic::onSettingsChanged()
{
    const QList<KTrafficItem*> busy = _busyItems;
    for (auto it = busy.crbegin(); it != busy.crend(); ++it) {
        KTrafficItem* item = *it;
        if (item->kind() == TRAFFICTYPE_SOURCE) {
            if (busySources(nullptr) > _maxDownloads || busySources(item->connection()) > _maxDownloadsPerUser)
                item->queue();
        } else if (item->kind() == TRAFFICTYPE_UPLOAD) {
            if (busyUploads(nullptr) > _maxUploads || busyUploads(item->connection()) > _maxUploadsPerUser)
                item->queue();
        }
    }
    scheduleQueuePass(QUEUE_INTERVAL);
}

namespace {
// The state files taken up at sign-in: exactly the suffix this client writes, which no name from a
// peer ends with in any letter case (utils::isSafeFileName), so that each was written here.
constexpr QDir::Filters STATE_FILES = QDir::Files | QDir::NoSymLinks | QDir::CaseSensitive;

// A state file found by its name is read only when it is what STATE_FILES lists: a plain file, not
// a link. Opening a named pipe, or a link to one, would hold the GUI thread until someone writes.
bool isPlainStateFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

// The share path of a restored folder download: the file's share path less as many names as the
// file lies below the local folder. Counted in names, not characters, so that a local name that
// differs from the contact's ("name (2)") does not cut the path in the middle of a name.
KSharePath folderSharePath(const QString& fileShareText, const QString& target, const QString& folderPath)
{
    const QString relative = QDir(folderPath).relativeFilePath(target);
    const qsizetype below = relative.split(u'/', Qt::SkipEmptyParts).size();
    QStringList names = fileShareText.split(u'\\');
    // Two empty names before the user's, then the user, the computer and the folder stay.
    if (names.size() - below >= 5)
        names.resize(names.size() - below);
    return KSharePath(names.join(u'\\'), nullptr);
}

// The node of a contact's tree that a download starts from, and the computer to ask; null when
// the path names no node of a connected contact's computer.
KSharedItem* startingNode(const KSharePath& path, KUserConnection*& computer)
{
    computer = path.connexion();
    ASSERT_LOG_AS(path.user(), "user");
    KSharedItem* node = path.target();
    return node && !node->isLocal() && path.user() && computer ? node : nullptr;
}

// The name a download takes when the one it wants is taken: "name (n).ext" in the same folder.
QString numberedTarget(const QFileInfo& wanted, int n)
{
    const QString suffix = wanted.suffix().isEmpty() ? QString() : u'.' + wanted.suffix();
    return QDir(wanted.path()).filePath(QStringLiteral("%1 (%2)%3").arg(wanted.completeBaseName()).arg(n).arg(suffix));
}

QString pathKey(const KTrafficItem* item)
{
    return item->path().toLower();
}

QString stateKey(const KTrafficDownloadFile* file)
{
    return QDir::toNativeSeparators(file->statePath());
}
} // namespace

void KNetworkTraffic::addTrafficItem(KTrafficItem* item)
{
    emit trafficItemAboutToBeAdded(item);
    ASSERT_LOG(item->isStandby());
    connect(item, &KTrafficItem::stateChanged, this, &KNetworkTraffic::trafficItemStateChanged);
    connect(item, &KTrafficItem::modified, this, &KNetworkTraffic::trafficItemModified);
    qCDebug(utils::log::debug).noquote() << "Add traffic item: " + item->path();
    ASSERT_LOG(!_itemsById.contains(item->id()));
    _itemsById.insert(item->id(), item);
    KSharedItem* node = nullptr;
    switch (item->kind()) {
    case TRAFFICTYPE_DIRECTORY:
        if (auto* directory = qobject_cast<KTrafficDownloadDirectory*>(item)) {
            _directoriesByPath.insert(pathKey(item), directory);
            node = item->sharePath().target();
        }
        break;
    case TRAFFICTYPE_SOURCE:
        // The source of a received push is known by its file name only: it is found through its
        // download, never by path.
        if (auto* source = qobject_cast<KTrafficDownloadSource*>(item); source && source->download()->isControlledByMe()) {
            // A download that is complete gives the path up to a new download of the same file.
            const KTrafficDownloadSource* known = _sourcesByPath.value(pathKey(item));
            if (!known || !known->download()->isCompleted())
                ASSERT_LOG_AS(!_sourcesByPath.contains(pathKey(item)), "!_sourcesByPath.contains(itemPath.toLower())");
            _sourcesByPath.insert(pathKey(item), source);
        }
        node = item->sharePath().target();
        break;
    case TRAFFICTYPE_UPLOAD:
        if (auto* upload = qobject_cast<KTrafficUploadAbstract*>(item)) {
            ASSERT_LOG_AS(!_uploadsByPath.contains(pathKey(item), upload),
                          "!_uploadsByPath.contains(itemPath.toLower(), qobject_cast<KTrafficUploadAbstract*>(item))");
            _uploadsByPath.insert(pathKey(item), upload);
        }
        // A push upload shows on the node of the contact's tree where its file arrives.
        if (auto* push = qobject_cast<KTrafficUserUpload*>(item); push && push->isControlledByMe()) {
            _uploadsByDestination.insert(push->destinationText().toLower(), push);
            node = KSharePath(push->destinationText(), nullptr).target();
        }
        break;
    case TRAFFICTYPE_DOWNLOAD:
        if (auto* file = qobject_cast<KTrafficDownloadFile*>(item)) {
            if (!file->statePath().isEmpty())
                _filesByStatePath.insert(stateKey(file), file);
            // A download into one of my folders shows there as its state file, which carries it.
            node = KUserShare::sharedItemFromLocalPath(file->statePath());
            if (auto* push = qobject_cast<KTrafficDownloadFileFromUpload*>(file))
                _receivedPushes.append(push);
        }
        break;
    default:
        break;
    }
    if (node)
        node->addTrafficItem(item);
    emit trafficItemAdded(item);
}

void KNetworkTraffic::removeTrafficItem(KTrafficItem* item)
{
    disconnect(item, &KTrafficItem::stateChanged, this, &KNetworkTraffic::trafficItemStateChanged);
    disconnect(item, &KTrafficItem::modified, this, &KNetworkTraffic::trafficItemModified);
    emit trafficItemAboutToBeRemoved(item);
    ASSERT_LOG(_itemsById.contains(item->id()));
    _itemsById.remove(item->id());
    switch (item->kind()) {
    case TRAFFICTYPE_DIRECTORY:
        if (_directoriesByPath.value(pathKey(item)) == item)
            _directoriesByPath.remove(pathKey(item));
        _waitingByPath.removeIf([item](const auto& waiting) { return waiting.value() == item; });
        break;
    case TRAFFICTYPE_SOURCE:
        if (auto* source = qobject_cast<KTrafficDownloadSource*>(item)) {
            if (source->download()->isControlledByMe())
                ASSERT_LOG_AS(_sourcesByPath.contains(pathKey(item), source), "_sourcesByPath.contains(itemPath.toLower())");
            _sourcesByPath.remove(pathKey(item), source);
        }
        break;
    case TRAFFICTYPE_UPLOAD:
        if (auto* upload = qobject_cast<KTrafficUploadAbstract*>(item)) {
            const qsizetype removed = _uploadsByPath.remove(pathKey(item), upload);
            ASSERT_LOG(removed == 1);
        }
        if (auto* push = qobject_cast<KTrafficUserUpload*>(item); push && push->isControlledByMe()) {
            const QString key = push->destinationText().toLower();
            if (_uploadsByDestination.value(key) == push)
                _uploadsByDestination.remove(key);
        }
        break;
    case TRAFFICTYPE_DOWNLOAD: {
        auto* file = qobject_cast<KTrafficDownloadFile*>(item);
        if (!file)
            break;
        if (_filesByStatePath.value(stateKey(file)) == file)
            _filesByStatePath.remove(stateKey(file));
        if (auto* push = qobject_cast<KTrafficDownloadFileFromUpload*>(file))
            _receivedPushes.removeOne(push);
        // The search timer runs out its second all the same: the next search keeps its distance.
        _needSearchCrcItems.removeAll(file);
        break;
    }
    default:
        break;
    }
    forgetServedUpload(item);
    if (_shutdownItems.removeAll(item) > 0)
        item->setShutdownAtEnd(false);
    const bool queueable = item->kind() == TRAFFICTYPE_SOURCE || item->kind() == TRAFFICTYPE_UPLOAD;
    if (queueable && item->state() == TRAFFICSTATE_QUEUED) {
        ASSERT_LOG(_queuedItems.contains(item));
        _queuedItems.removeAll(item);
        countQueuedSource(item, false);
    }
    if (item->isBusy())
        removeBusyItem(item);
    emit trafficItemRemoved(item);
}

void KNetworkTraffic::trafficItemStateChanged(KTrafficItem* item, qint32 oldState)
{
    if (item->isCompleted())
        forgetServedUpload(item);
    // A push upload that is complete: its file has its final name in the contact's folder.
    if (auto* push = qobject_cast<KTrafficUserUpload*>(item); push && push->isControlledByMe() && push->isCompleted()) {
        const QString before = push->destinationText() + KTrafficDownloadFile::STATE_SUFFIX;
        if (KSharedItem* node = KSharePath(before, nullptr).target(); node && node->trafficItems().contains(push))
            node->removeTrafficItem(push);
        if (_uploadsByDestination.value(before.toLower()) == push)
            _uploadsByDestination.remove(before.toLower());
        _uploadsByDestination.insert(push->destinationText().toLower(), push);
        if (KSharedItem* node = KSharePath(push->destinationText(), nullptr).target())
            node->addTrafficItem(push);
    }
    const bool wasBusy = (oldState & KTrafficItem::STATE_BUSY_BIT) != 0;
    if (item->isBusy() != wasBusy) {
        if (item->isBusy())
            addBusyItem(item);
        else
            removeBusyItem(item);
        if (item->kind() == TRAFFICTYPE_UPLOAD)
            updateUploadBlockSize();
    }
    if (item->kind() != TRAFFICTYPE_SOURCE && item->kind() != TRAFFICTYPE_UPLOAD)
        return;
    if (item->state() == TRAFFICSTATE_QUEUED) {
        _queuedItems.append(item);
        countQueuedSource(item, true);
        ++_queueAppends;
        scheduleQueuePass(QUEUE_INTERVAL);
    } else if (oldState == TRAFFICSTATE_QUEUED) {
        _queuedItems.removeAll(item);
        countQueuedSource(item, false);
    }
}

void KNetworkTraffic::countQueuedSource(KTrafficItem* item, bool queued)
{
    if (item->kind() != TRAFFICTYPE_SOURCE)
        return;
    if (queued)
        _queuedSources.add(item, item->connection());
    else
        _queuedSources.remove(item);
}

qsizetype KNetworkTraffic::queuedSourcesHeldBack(const QSet<const KUserConnection*>& fullComputers) const
{
    if (busySources(nullptr) >= _maxDownloads)
        return _queuedSources.size();
    qsizetype held = 0;
    for (const KUserConnection* computer : fullComputers)
        held += _queuedSources.countFor(computer);
    return held;
}

void KNetworkTraffic::addBusyItem(KTrafficItem* item)
{
    ASSERT_LOG(!_busyItems.contains(item));
    _busyItems.append(item);
    if (item->kind() == TRAFFICTYPE_UPLOAD)
        ++_busyUploadsCount;
    else if (item->kind() == TRAFFICTYPE_SOURCE)
        ++_busySourcesCount;
}

void KNetworkTraffic::removeBusyItem(KTrafficItem* item)
{
    ASSERT_LOG(_busyItems.contains(item));
    if (!_busyItems.removeOne(item))
        return;
    if (item->kind() == TRAFFICTYPE_UPLOAD)
        --_busyUploadsCount;
    else if (item->kind() == TRAFFICTYPE_SOURCE)
        --_busySourcesCount;
    // The next queued item takes the slot on the next turn of the event loop: a folder of small
    // files would otherwise wait a whole interval per file. A pass that ran out of time keeps its
    // pause, so that a long queue still leaves the interface its turns.
    if (!_pausedAfterFullPass || !_queueTimer.isActive())
        scheduleQueuePass(0);
}

void KNetworkTraffic::scheduleQueuePass(int delayMs)
{
    if (_queueTimer.isActive() && _queueTimer.remainingTime() <= delayMs)
        return;
    _queueTimer.start(delayMs);
}

void KNetworkTraffic::updateUploadBlockSize()
{
    _uploadBlockSize = _busyUploadsCount == 0
        ? MAX_UPLOAD_BLOCK
        : qBound<qint64>(1, UPLOAD_BLOCK_BUDGET / _busyUploadsCount, MAX_UPLOAD_BLOCK);
}

int KNetworkTraffic::busyItems(int kind, const KUserConnection* connection) const
{
    if (!connection && kind == TRAFFICTYPE_UPLOAD)
        return _busyUploadsCount;
    if (!connection && kind == TRAFFICTYPE_SOURCE)
        return _busySourcesCount;
    return int(std::count_if(_busyItems.cbegin(), _busyItems.cend(), [&](const KTrafficItem* item) {
        return item->kind() == kind && (!connection || item->connection() == connection);
    }));
}

int KNetworkTraffic::busySources(const KUserConnection* connection) const
{
    return busyItems(TRAFFICTYPE_SOURCE, connection);
}

int KNetworkTraffic::busyUploads(const KUserConnection* connection) const
{
    return busyItems(TRAFFICTYPE_UPLOAD, connection);
}

int KNetworkTraffic::busyUploadsOfContact(const KUserAccepted* contact) const
{
    return int(std::count_if(_busyItems.cbegin(), _busyItems.cend(), [&](const KTrafficItem* item) {
        return item->kind() == TRAFFICTYPE_UPLOAD && sameContact(item->user(), contact);
    }));
}

QHash<qint32, int> KNetworkTraffic::contactsWaitingForUploads() const
{
    QHash<qint32, int> busy;
    for (const KTrafficItem* item : std::as_const(_busyItems)) {
        if (item->kind() == TRAFFICTYPE_UPLOAD && item->user())
            ++busy[item->user()->id()];
    }
    QHash<qint32, int> waiting;
    for (const KTrafficItem* item : std::as_const(_queuedItems)) {
        // Only an upload its peer item knows of can start when a slot is free.
        if (item->kind() != TRAFFICTYPE_UPLOAD || !item->remoteId() || !item->user()
            || busyUploads(item->connection()) >= _maxUploadsPerUser)
            continue;
        const qint32 contact = item->user()->id();
        int& wanted = waiting[contact];
        wanted = qMin(wanted + 1, qMax(0, _maxUploadsPerUser - busy.value(contact)));
        if (wanted == 0)
            waiting.remove(contact);
    }
    return waiting;
}

bool KNetworkTraffic::anotherContactWaits(const KUserAccepted* contact) const
{
    const QHash<qint32, int> waiting = contactsWaitingForUploads();
    return std::any_of(waiting.keyBegin(), waiting.keyEnd(),
                       [contact](qint32 id) { return !contact || id != contact->id(); });
}

// Per computer, as the limits count, one contact with many computers would keep every slot and
// another contact would wait for hours. Each slot wanted is taken from the newest upload of a
// contact above her share; queued as any upload may be, it is told so and served again in its
// turn, and where nobody waits the computers' own limits stand alone.
void KNetworkTraffic::shareUploadSlotsAmongContacts()
{
    if (_busyUploadsCount < _maxUploads)
        return;
    const QHash<qint32, int> waiting = contactsWaitingForUploads();
    int wanted = 0;
    for (const int each : waiting)
        wanted += each;
    const QList<KTrafficItem*> busy = _busyItems;
    for (auto it = busy.crbegin(); it != busy.crend() && wanted > 0; ++it) {
        KTrafficItem* item = *it;
        if (item->kind() != TRAFFICTYPE_UPLOAD || !item->remoteId() || !item->user()
            || busyUploadsOfContact(item->user()) <= _maxUploadsPerUser)
            continue;
        item->queue();
        --wanted;
    }
}

qint64 KNetworkTraffic::allowedSizeForUpload(qint64 wanted)
{
    if (!_limitUploadSpeed || (!_limitUploadSpeedWhileIdle && !App->userPresent))
        return wanted;
    // Let out in parts over the second rather than all at its start: the blocks an upload sends
    // reach the receiver at once, and when the receiver moves to another offset, those sent for
    // the old one are lost with the rest of the second they took. A part is at least two blocks,
    // so that a low limit still sends whole blocks.
    const qint64 slice = qMax<qint64>(_uploadSpeedLimit / ALLOWANCE_SLICES, 2 * MAX_UPLOAD_BLOCK);
    const qint64 elapsed = _secondClock.isValid() ? _secondClock.elapsed() : 0;
    const qint64 step = qMin<qint64>(elapsed * ALLOWANCE_SLICES / NEW_SECOND_INTERVAL, ALLOWANCE_SLICES - 1);
    const qint64 letOut = step + 1 < ALLOWANCE_SLICES ? qMin(_uploadSpeedLimit, slice * (step + 1)) : _uploadSpeedLimit;
    const qint64 open = qBound<qint64>(0, letOut - (_uploadSpeedLimit - _uploadAllowance), _uploadAllowance);
    const qint64 granted = qBound<qint64>(0, wanted, open);
    if (granted < wanted && open < _uploadAllowance && !_allowanceSliceTimer.isActive())
        _allowanceSliceTimer.start(int(qMax<qint64>(1, (step + 1) * NEW_SECOND_INTERVAL / ALLOWANCE_SLICES - elapsed + 1)));
    _uploadAllowance -= granted;
    return granted;
}

void KNetworkTraffic::startNewSecond()
{
    _uploadAllowance = _uploadSpeedLimit;
    _secondClock.start();
    _allowanceSliceTimer.stop();
    emit newSecondStarted();
    requeueSlowUploads();
}

// A contact that reads nothing (a client stopped or hung) would otherwise hold its slots for good,
// however many others wait. Queued again as any upload may be, the slow reader is told so and
// served in its turn; its link stays as it is. Alone, it keeps its slot: nobody gains by taking it.
void KNetworkTraffic::requeueSlowUploads()
{
    QList<KTrafficItem*> slow;
    for (KTrafficItem* item : std::as_const(_busyItems)) {
        // Only an upload that its peer item knows can be queued: one unknown to it yet would only
        // be announced again.
        const auto* upload = qobject_cast<const KTrafficUploadAbstract*>(item);
        if (upload && upload->remoteId() && upload->isSlow())
            slow.append(item);
    }
    if (slow.isEmpty())
        return;
    // One that its own computer's limit holds back would not take the slot.
    const bool waiting = std::any_of(_queuedItems.cbegin(), _queuedItems.cend(), [this](const KTrafficItem* item) {
        return item->kind() == TRAFFICTYPE_UPLOAD && item->remoteId()
            && busyUploads(item->connection()) < _maxUploadsPerUser;
    });
    if (!waiting)
        return;
    for (KTrafficItem* item : std::as_const(slow))
        item->queue();
}

void KNetworkTraffic::startNextQueuedItem()
{
    if (_queuedItems.isEmpty())
        return;
    shareUploadSlotsAmongContacts();
    _pausedAfterFullPass = false;
    QElapsedTimer stopwatch;
    stopwatch.start();
    QList<KTrafficItem*> kept;
    // Computers found at their limit of downloads during this pass.
    QSet<const KUserConnection*> fullComputers;
    bool outOfTime = false;
    while (!_queuedItems.isEmpty() && !outOfTime) {
        KTrafficItem* item = _queuedItems.takeFirst();
        countQueuedSource(item, false);
        const qint64 appendedBefore = _queueAppends;
        item->tryStart();
        // An item that left the queue and came back during its own start is already behind, among
        // the items appended meanwhile: only those are looked at, so that a pass over a long
        // queue stays linear.
        const qsizetype appended = qsizetype(qMin<qint64>(_queueAppends - appendedBefore, _queuedItems.size()));
        if (item->state() == TRAFFICSTATE_QUEUED
            && std::find(_queuedItems.cend() - appended, _queuedItems.cend(), item) == _queuedItems.cend()) {
            kept.append(item);
            if (item->kind() == TRAFFICTYPE_SOURCE && item->connection()
                && busySources(item->connection()) >= _maxDownloadsPerUser)
                fullComputers.insert(item->connection());
        }
        outOfTime = stopwatch.elapsed() > queuePassBudgetMs;
        // The rest would all stay where they are, each after the other: they keep their places
        // behind those tried, as a whole pass leaves them.
        if (!outOfTime && !_queuedItems.isEmpty() && queuedSourcesHeldBack(fullComputers) == _queuedItems.size()) {
            for (auto it = kept.crbegin(); it != kept.crend(); ++it)
                _queuedItems.prepend(*it);
            for (KTrafficItem* each : std::as_const(kept))
                countQueuedSource(each, true);
            kept.clear();
            break;
        }
    }
    for (KTrafficItem* each : std::as_const(kept))
        countQueuedSource(each, true);
    _queuedItems += kept;
    if (_queuedItems.isEmpty())
        return;
    _pausedAfterFullPass = outOfTime;
    if (outOfTime)
        _queueTimer.start(QUEUE_INTERVAL);
    else
        scheduleQueuePass(QUEUE_INTERVAL);
}

void KNetworkTraffic::uploadItemNow(KTrafficItem* upload)
{
    KTrafficItem* newest = nullptr;
    KTrafficItem* sameUser = nullptr;
    for (auto it = _busyItems.crbegin(); it != _busyItems.crend() && !sameUser; ++it) {
        if ((*it)->kind() != TRAFFICTYPE_UPLOAD)
            continue;
        if (!newest)
            newest = *it;
        if (sameContact((*it)->user(), upload->user()))
            sameUser = *it;
    }
    KTrafficItem* givingWay = sameUser ? sameUser : newest;
    if (!givingWay)
        return;
    givingWay->queue();
    ASSERT_LOG(_queuedItems.contains(upload));
    _queuedItems.removeAll(upload);
    _queuedItems.prepend(upload);
    startNextQueuedItem();
}

void KNetworkTraffic::animateBusyItems()
{
    ++_animationStep;
    // Items may change state while they are told; walk a copy.
    const QList<KTrafficItem*> busy = _busyItems;
    if (_animationStep % 2 != 0) {
        for (KTrafficItem* item : busy)
            item->emit_modified();
        return;
    }
    double download = 0;
    double upload = 0;
    for (KTrafficItem* item : busy) {
        item->nextSpeedSample();
        const double speed = item->speed();
        if (speed > 0 && item->kind() == TRAFFICTYPE_SOURCE)
            download += speed;
        else if (speed > 0 && item->kind() == TRAFFICTYPE_UPLOAD)
            upload += speed;
        item->emit_modified();
    }
    // Written as negated equality so that a NaN always counts as a change.
    const bool changed = !(download == _downloadSpeed) || !(upload == _uploadSpeed);
    _downloadSpeed = download;
    _uploadSpeed = upload;
    _maxDownloadSpeed = qMax(_maxDownloadSpeed, download);
    _maxUploadSpeed = qMax(_maxUploadSpeed, upload);
    if (changed)
        emit trafficSpeedChanged(download, upload);
}

void KNetworkTraffic::addDownloadedBytes(qint64 bytes)
{
    _downloadedBytes += bytes;
}

void KNetworkTraffic::addUploadedBytes(qint64 bytes)
{
    _uploadedBytes += bytes;
}

void KNetworkTraffic::addTotalsTo(KServerCommand* command) const
{
    command->addParameter(QStringLiteral("dwnlSize"), QString::number(downloadedTotal()));
    command->addParameter(QStringLiteral("uplSize"), QString::number(uploadedTotal()));
    command->addParameter(QStringLiteral("uplSpeed"), QString::number(_maxUploadSpeed, 'g', 6));
    command->addParameter(QStringLiteral("dwnlSpeed"), QString::number(_maxDownloadSpeed, 'g', 6));
}

void KNetworkTraffic::sendTrafficMsg(KUserConnection* connection, EMessageType type,
                                     std::initializer_list<qint32> fields)
{
    if (!connection)
        return;
    KCnxMsgOut* message = connection->newOut();
    *message << type;
    for (qint32 field : fields)
        *message << field;
    connection->sendMsg(message, true);
}

void KNetworkTraffic::sendErrorToUser(KUserConnection* connection, int itemId, int error) const
{
    sendTrafficMsg(connection, TRAFFICMSG_ERROR, {itemId, error});
}

bool KNetworkTraffic::msgEvent(short type, KCnxMsgIn* message, KUserConnection* connection)
{
    switch (quint16(type)) {
    case TRAFFICMSG_REQUESTOBJECT:
        onMsgRequestObject(message, connection);
        break;
    case TRAFFICMSG_SEARCHOBJECT:
        onMsgSearchObject(message, connection);
        break;
    case TRAFFICMSG_REQUESTDIRECTORY:
        onMsgRequestDirectory(message, connection);
        break;
    case TRAFFICMSG_REQUESTFILECRC:
        KTrafficCrcRequest::createCrcRequest(message);
        break;
    case TRAFFICMSG_UPLOADOBJECT:
        onMsgUploadObject(message, connection);
        break;
    default:
        if (quint16(type) > TRAFFICMSG_MASK && quint16(type) < TRAFFICMSG_UPLOADOBJECT)
            onMsgForTrafficItem(type, message, connection);
        break;
    }
    return true;
}

void KNetworkTraffic::onMsgForTrafficItem(short type, KCnxMsgIn* message, KUserConnection* connection)
{
    qint32 itemId = 0;
    *message >> itemId;
    const auto replyType = quint16(type);
    if (KTrafficItem* item = _itemsById.value(itemId)) {
        // Only the computer an item talks to reaches it. A source answer goes only to a download
        // of mine, from whichever computer answers: the download checks that it asked that contact.
        const bool delivered = replyType == TRAFFICMSG_SEARCHOBJECTOK
            ? item->kind() == TRAFFICTYPE_DOWNLOAD && item->isControlledByMe() && connection
            : item->connection() == connection;
        if (delivered) {
            item->msgEvent(type, message);
            return;
        }
    }
    // A reply to a transfer of the peer's own: its item learns that ours is gone.
    if (replyType == TRAFFICMSG_REQUESTOBJECTOK || replyType == TRAFFICMSG_OBJECTQUEUED
        || replyType == TRAFFICMSG_UPLOADFREE) {
        qint32 senderId = 0;
        *message >> senderId;
        sendErrorToUser(connection, senderId, TRAFFICERROR_DELETED);
    }
}

void KNetworkTraffic::onMsgRequestObject(KCnxMsgIn* message, KUserConnection* connection)
{
    qint32 myId = 0;
    qint32 requesterId = 0;
    QString text;
    QString password;
    *message >> myId >> requesterId >> text >> password;
    if (!connection)
        return;
    // Read as browsing reads it: a peer that knows one computer per user names none in its paths.
    const KSharePath path(text, connection);
    KTrafficUploadAbstract* upload = nullptr;
    if (myId > 0) {
        KTrafficItem* item = _itemsById.value(myId);
        const bool takenUp = item && sameContact(item->user(), connection->user()) && item->connection() == connection
            && (item->remoteId() == 0 || item->remoteId() == requesterId);
        if (!takenUp) {
            sendErrorToUser(connection, requesterId, TRAFFICERROR_DELETED);
            return;
        }
        upload = qobject_cast<KTrafficUploadAbstract*>(item);
    } else if ((upload = servedUpload(connection, path.toLocalPath().toLower()))) {
        // One upload per file and contact computer, however often it asks. A request that
        // replaces an exchange still running tells that exchange's requester it is over; a
        // finished upload makes room for the new one.
        if (upload->isCompleted()) {
            deleteTrafficItem(upload);
            upload = nullptr;
        } else {
            if (upload->remoteId() && upload->remoteId() != requesterId)
                sendErrorToUser(connection, upload->remoteId(), TRAFFICERROR_DELETED);
            upload->setRemoteId(0);
            changeItemId(upload);
        }
    }
    if (!upload) {
        if (myId <= 0 && KTrafficUserUpload::isPathFromUserUpload(path.toLocalPath())) {
            // A push upload is served only through the id it announced itself with.
            sendErrorToUser(connection, requesterId, TRAFFICERROR_DELETED);
            return;
        }
        // A request refused outright leaves nothing behind.
        int refusal = requestRefusal(path, connection, SHAREDACCESS_READ, password, false);
        if (refusal == TRAFFICERROR_NONE && path.localPathFromPath().isEmpty())
            refusal = TRAFFICERROR_FILENOTFOUND;
        if (refusal == TRAFFICERROR_NONE && _servedUploads.countFor(connection) >= servedUploadsPerComputer)
            refusal = TRAFFICERROR_QUOTAREACHED;
        if (refusal != TRAFFICERROR_NONE) {
            sendErrorToUser(connection, requesterId, refusal);
            return;
        }
        upload = new KTrafficUpload(path, connection, this);
        addTrafficItem(upload);
        _servedUploads.add(upload, connection);
    }
    const QString before = pathKey(upload);
    upload->takeRequest(path, requesterId, password);
    if (pathKey(upload) != before) {
        // Asked again for another file: the upload is found under its new path from now on.
        _uploadsByPath.remove(before, upload);
        _uploadsByPath.insert(pathKey(upload), upload);
    }
}

KTrafficUploadAbstract* KNetworkTraffic::servedUpload(const KUserConnection* connection, const QString& key) const
{
    for (auto it = _uploadsByPath.constFind(key); it != _uploadsByPath.cend() && it.key() == key; ++it) {
        if (!(*it)->isControlledByMe() && (*it)->connection() == connection)
            return *it;
    }
    return nullptr;
}

void KNetworkTraffic::forgetServedUpload(const KTrafficItem* item)
{
    _servedUploads.remove(item);
}

// A folder's whole tree for a contact who downloads it, listed one node at a time while the link
// has room: a contact that does not read what it asks for gets no more than that. The rights are
// checked again whenever the listing goes on.
struct KNetworkTraffic::FolderListing {
    KSharePath folder;
    QString password;
    qint32 requesterId = 0;
    bool started = false;
    // Nodes whose children are still to be listed, in order: depth first, as the contact expects.
    QList<QPointer<const KSharedItem>> pending;
};

void KNetworkTraffic::onMsgRequestDirectory(KCnxMsgIn* message, KUserConnection* connection)
{
    qint32 requesterId = 0;
    QString path;
    QString password;
    *message >> requesterId >> path >> password;
    if (!connection)
        return;
    auto listing = std::make_shared<FolderListing>();
    // The final "." names the folder itself.
    listing->folder = KSharePath(path + QStringLiteral("\\."), message);
    listing->password = password;
    listing->requesterId = requesterId;
    connection->whenRoom([traffic = QPointer<const KNetworkTraffic>(this), computer = QPointer<KUserConnection>(connection),
                          listing] { return !traffic || !computer || traffic->continueFolderListing(*listing, computer); });
}

bool KNetworkTraffic::continueFolderListing(FolderListing& listing, KUserConnection* connection) const
{
    const int refusal = requestRefusal(listing.folder, connection, SHAREDACCESS_READ, listing.password, true);
    if (refusal != TRAFFICERROR_NONE) {
        sendErrorToUser(connection, listing.requesterId, refusal);
        return true;
    }
    if (!listing.started) {
        listing.pending.append(listing.folder.target());
        listing.started = true;
    }
    while (!listing.pending.isEmpty()) {
        if (!connection->hasRoom())
            return false;
        const KSharedItem* node = listing.pending.takeFirst();
        if (!node)
            continue;
        // Only into what the contact was allowed to see.
        qsizetype next = 0;
        for (const KSharedItem* child : node->sendChildrenToUser(connection->user(), connection, 0)) {
            if (child->childCount() > 0)
                listing.pending.insert(next++, child);
        }
    }
    // The listing goes on the ordinary queue: the confirmation follows it there, never ahead of it.
    KCnxMsgOut* done = connection->newOut();
    *done << TRAFFICMSG_REQUESTDIRECTORYOK << qint32(listing.requesterId);
    connection->sendMsg(done, false);
    return true;
}

void KNetworkTraffic::onMsgSearchObject(KCnxMsgIn* message, KUserConnection* connection)
{
    KShareTaskQueue* queue = KUserShare::myTaskQueue();
    if (!queue || !connection || queue->waitingCount() >= MAX_SHARE_TASKS)
        return;
    qint32 requesterId = 0;
    QString name;
    qint64 size = 0;
    qint64 unused = 0;
    quint32 crc = 0;
    *message >> requesterId >> name >> size >> unused >> crc;
    // The task looks only in the folders this contact may read.
    queue->enqueueTask(new KShareTaskSearchCrc(connection->user(), connection, requesterId, size, crc));
}

// A contact pushes one of its files into a folder of mine. Everything but the room left is checked
// before anything is made: the name, the folder and where it really lies, the contact's right to
// write there with that password, a file already there, and how many pushes the contact already
// has waiting. The room is checked when the push is about to start, as the pushes ahead of it
// have taken theirs; until then it waits in my queue like any other.
void KNetworkTraffic::onMsgUploadObject(KCnxMsgIn* message, KUserConnection* connection)
{
    qint32 senderId = 0;
    qint32 unused = 0;
    QString name;
    qint64 size = 0;
    QDateTime date;
    QString destinationText;
    QString password;
    *message >> senderId >> unused >> name >> size >> date >> destinationText >> password;
    if (!connection || message->status() != QDataStream::Ok)
        return;
    const KSharePath destination(destinationText, connection);
    KUserAccepted* contact = connection->user();
    int refusal = KTrafficDownloadFileFromUpload::refusal(destination, contact, password, name);
    // A size nobody knows fits no quota, and one learnt later would pass none.
    if (refusal == TRAFFICERROR_NONE && size < 0)
        refusal = TRAFFICERROR_QUOTAOVERFLOW;
    KTrafficDownloadFileFromUpload* pending = nullptr;
    int waiting = 0;
    for (KTrafficDownloadFileFromUpload* push : std::as_const(_receivedPushes)) {
        if (push->connection() != connection || push->isCompleted())
            continue;
        ++waiting;
        // Pushes are told apart by folder and name as well as by sender.
        if (push->sharePath().parsed() == name
            && push->destination().toLocalPath().compare(destination.toLocalPath(), Qt::CaseInsensitive) == 0)
            pending = push;
    }
    if (refusal == TRAFFICERROR_NONE && !pending) {
        const QString target = QDir(KTrafficDownloadFileFromUpload::destinationFolder(destination)).filePath(name);
        if (waiting >= MAX_PENDING_PUSHES)
            refusal = TRAFFICERROR_QUOTAOVERFLOW;
        else if (QFileInfo::exists(target) && !KTrafficDownloadFileFromUpload::mayReplace(destination, contact))
            refusal = TRAFFICERROR_FILEEXISTS;
    }
    if (refusal != TRAFFICERROR_NONE) {
        sendErrorToUser(connection, senderId, refusal);
        if (pending)
            pending->refuse(refusal);
        return;
    }
    if (pending) {
        KTrafficDownloadSource* source = pending->sources().value(0);
        if (!source)
            return;
        source->standby();
        source->setRemoteId(0);
        changeItemId(source);
        source->setRemoteId(senderId);
        source->setPassword(password);
        pending->setPassword(password);
        pending->standby();
        pending->tryQueue();
        return;
    }
    auto* download = new KTrafficDownloadFileFromUpload(destination, KSharePath(name, true), connection, size, date,
                                                        password, this);
    addTrafficItem(download);
    if (KTrafficDownloadSource* source = download->sources().value(0))
        source->setRemoteId(senderId);
    download->tryQueue();
}

void KNetworkTraffic::changeItemId(KTrafficItem* item)
{
    _itemsById.remove(item->id());
    ASSERT_LOG_AS(!item->remoteId(), "!_remoteId");
    ASSERT_LOG(!item->isCompleted());
    item->renumber(KTrafficItem::nextId++);
    _itemsById.insert(item->id(), item);
}

QString KNetworkTraffic::downloadTarget(const QString& base, const QString& name, bool replace,
                                        bool takeUpLeftovers) const
{
    if (!utils::isSafeFileName(name) || base.isEmpty())
        return QString();
    const QString folder = QDir::cleanPath(QDir(base).absolutePath());
    const QFileInfo wanted(QDir(folder).filePath(name));
    if (QDir::cleanPath(wanted.absolutePath()) != folder)
        return QString();
    // A running transfer owns the target's partial and state files, or the target is one of them.
    const auto owned = [this](const QString& target) {
        const QString state = QDir::toNativeSeparators(target + KTrafficDownloadFile::STATE_SUFFIX);
        for (const QString& key : {state, QDir::toNativeSeparators(target) + QStringLiteral(".state"),
                                   QDir::toNativeSeparators(target)}) {
            const KTrafficDownloadFile* owner = _filesByStatePath.value(key);
            if (owner && !owner->isCompleted())
                return true;
        }
        return false;
    };
    // Another transfer's files, or a file already there, are never written over: the download
    // takes the next free name ("name (2).ext").
    QString target = wanted.filePath();
    for (int n = 2;; ++n) {
        // As the files will be once what the state writer was asked to do is done.
        const bool leftover = _stateWriter->willExist(target + KTrafficDownloadFile::PARTIAL_SUFFIX)
            || _stateWriter->willExist(target + KTrafficDownloadFile::STATE_SUFFIX);
        const bool taken = (!replace && QFileInfo::exists(target)) || owned(target) || (leftover && !takeUpLeftovers);
        if (!taken)
            return target;
        target = numberedTarget(wanted, n);
    }
}

QString KNetworkTraffic::directoryTarget(const QString& name) const
{
    // The folder's own name is a contact's word too: one plain name, inside the download folder.
    const QString first = downloadTarget(_downloadPath, name, true);
    if (first.isEmpty())
        return QString();
    const auto filled = [this](const QString& folder) {
        for (const KTrafficDownloadDirectory* directory : _directoriesByPath) {
            if (!directory->isCompleted() && QDir::cleanPath(directory->localFolder()) == QDir::cleanPath(folder))
                return true;
        }
        return false;
    };
    QString target = first;
    for (int n = 2;; ++n) {
        const QFileInfo entry(target);
        if (!(entry.exists() && (!entry.isDir() || entry.isSymLink())) && !filled(target))
            return target;
        target = first + QStringLiteral(" (%1)").arg(n);
    }
}

KTrafficDownloadFile* KNetworkTraffic::startDownloadFile(const QString& text, bool replace)
{
    if (isBeingDownloaded(text))
        return nullptr;
    const KSharePath path(text, nullptr);
    KUserConnection* computer = nullptr;
    KSharedItem* node = startingNode(path, computer);
    auto* file = qobject_cast<KSharedFile*>(node);
    if (node && node->isFile())
        ASSERT_LOG_AS(file, "sharedfile");
    if (!file)
        return nullptr;
    const QString target = downloadTarget(_downloadPath, file->name(), replace);
    if (target.isEmpty())
        return nullptr;
    auto* download = new KTrafficDownloadFile(target, path, computer, file->size(), file->fileDate(),
                                              file->passwordForMsg(), this);
    addTrafficItem(download);
    download->tryQueue();
    scheduleQueuePass(QUEUE_INTERVAL);
    return download;
}

KTrafficDownloadDirectory* KNetworkTraffic::startDownloadDirectory(const QString& text)
{
    const KTrafficDownloadDirectory* known = downloadDirectoryFromPath(text);
    if (isBeingDownloaded(text) || (known && !known->isCompleted()))
        return nullptr;
    const KSharePath path(text, nullptr);
    KUserConnection* computer = nullptr;
    KSharedItem* node = startingNode(path, computer);
    ASSERT_LOG_AS(computer, "conn");
    if (!node || !node->isContainer())
        return nullptr;
    const QString target = directoryTarget(node->name());
    if (target.isEmpty())
        return nullptr;
    auto* directory = new KTrafficDownloadDirectory(target, path, computer, node->passwordForMsg(), this);
    addTrafficItem(directory);
    directory->request();
    return directory;
}

void KNetworkTraffic::downloadItemFromUrl(const QString& link)
{
    if (isBeingDownloaded(link))
        return;
    KSharePath path(link, nullptr);
    KUserConnection* computer = path.connexion();
    // A link names the user only: the download goes through the contact's first computer.
    if (!computer && path.user() && path.user()->connections()->size() > 0) {
        computer = path.user()->connections()->connections().first();
        path = KSharePath(link, computer, nullptr);
    }
    if (!path.user() || !computer) {
        ASSERT_LOG(false);
        return;
    }
    const QString target = downloadTarget(_downloadPath, path.filename());
    if (target.isEmpty())
        return;
    auto* download = new KTrafficDownloadFile(target, path, computer, -1, QDateTime(), QString(), this);
    addTrafficItem(download);
    download->tryQueue();
    scheduleQueuePass(QUEUE_INTERVAL);
}

KTrafficDownloadSource* KNetworkTraffic::downloadSourceFromPath(const QString& path) const
{
    return _sourcesByPath.value(path.toLower());
}

QList<KTrafficDownloadSource*> KNetworkTraffic::downloadSourcesFromPath(const QString& path) const
{
    return _sourcesByPath.values(path.toLower());
}

void KNetworkTraffic::distrustAsFurtherSource(const KUserAccepted* contact)
{
    if (contact && !_distrustedSources.contains(contact->id()))
        _distrustedSources.insert(contact->id(), false);
}

// What she forged cost the download that caught her its further sources' bytes; taken again, she
// would cost the next one as much, at a moment of her choosing.
bool KNetworkTraffic::refusesAsFurtherSource(const KUserAccepted* contact)
{
    const auto distrusted = contact ? _distrustedSources.find(contact->id()) : _distrustedSources.end();
    if (distrusted == _distrustedSources.end())
        return false;
    if (!distrusted.value()) {
        distrusted.value() = true;
        qCInfo(utils::log::debug).noquote()
            << QStringLiteral("%1 sent other bytes as a further source: no answer of %1 to a search for further "
                              "sources is taken again in this session")
                   .arg(contact->name());
    }
    return true;
}

bool KNetworkTraffic::isBeingDownloaded(const QString& path) const
{
    const KTrafficDownloadSource* source = _sourcesByPath.value(path.toLower());
    return (source && !source->download()->isCompleted()) || folderWaitingFor(path);
}

void KNetworkTraffic::addWaitingFile(const QString& path, KTrafficDownloadDirectory* directory)
{
    _waitingByPath.insert(path.toLower(), directory);
}

void KNetworkTraffic::removeWaitingFile(const QString& path, const KTrafficDownloadDirectory* directory)
{
    const auto waiting = _waitingByPath.constFind(path.toLower());
    if (waiting != _waitingByPath.cend() && waiting.value() == directory)
        _waitingByPath.erase(waiting);
}

void KNetworkTraffic::reserveWaitingFiles(qsizetype more)
{
    _waitingByPath.reserve(_waitingByPath.size() + more);
}

KTrafficDownloadDirectory* KNetworkTraffic::folderWaitingFor(const QString& path) const
{
    const QString key = path.toLower();
    if (KTrafficDownloadDirectory* directory = _waitingByPath.value(key))
        return directory;
    // A folder download that takes its state files up as files end has read only some of them: the
    // one of a folder above the file looks for the file's own on disk.
    for (qsizetype end = key.lastIndexOf(u'\\'); end > 0; end = key.lastIndexOf(u'\\', end - 1)) {
        KTrafficDownloadDirectory* directory = _directoriesByPath.value(key.left(end));
        if (directory && directory->takesUpLater(path))
            return directory;
    }
    return nullptr;
}

bool KNetworkTraffic::hasLeftStateFile(const QString& target, const QString& path) const
{
    // The names downloadTarget() goes through, as long as something is there under them.
    const QFileInfo wanted(target);
    QString candidate = wanted.filePath();
    for (int n = 2;; ++n) {
        const QString statePath = candidate + KTrafficDownloadFile::STATE_SUFFIX;
        // One the state writer was asked to remove is gone already.
        if (_stateWriter->willExist(statePath) && isPlainStateFile(statePath)) {
            QFile file(statePath);
            KTrafficStateFile read;
            if (!downloadFromStatePath(statePath) && file.open(QIODevice::ReadOnly) && read.read(&file)
                && read.path.compare(path, Qt::CaseInsensitive) == 0)
                return true;
        } else if (!QFileInfo::exists(candidate)
                   && !_stateWriter->willExist(candidate + KTrafficDownloadFile::PARTIAL_SUFFIX)) {
            return false;
        }
        candidate = numberedTarget(wanted, n);
    }
}

KTrafficDownloadFile* KNetworkTraffic::downloadFromStatePath(const QString& statePath) const
{
    return _filesByStatePath.value(QDir::toNativeSeparators(statePath));
}

KTrafficDownloadDirectory* KNetworkTraffic::downloadDirectoryFromPath(const QString& path) const
{
    return _directoriesByPath.value(path.toLower());
}

KTrafficUserUpload* KNetworkTraffic::userUploadFromDestination(const QString& destination) const
{
    return _uploadsByDestination.value(destination.toLower());
}

void KNetworkTraffic::changeSourcePath(KTrafficDownloadSource* source, const KSharePath& path)
{
    ASSERT_LOG(!source->remoteId() && !source->isCompleted());
    _sourcesByPath.remove(pathKey(source), source);
    source->setSharePath(path);
    _sourcesByPath.insert(pathKey(source), source);
    source->emit_modified();
}

QList<KTrafficItem*> KNetworkTraffic::simplifiedList(const QList<KTrafficItem*>& list)
{
    QList<KTrafficItem*> result;
    for (KTrafficItem* item : list) {
        if (item->kind() == TRAFFICTYPE_DIRECTORY)
            result.append(item);
    }
    for (KTrafficItem* item : list) {
        if (item->kind() != TRAFFICTYPE_DOWNLOAD)
            continue;
        const auto* file = qobject_cast<KTrafficDownloadFile*>(item);
        if (!file || !result.contains(file->directory()))
            result.append(item);
    }
    for (KTrafficItem* item : list) {
        if (item->kind() == TRAFFICTYPE_SOURCE) {
            const auto* source = qobject_cast<KTrafficDownloadSource*>(item);
            if (!source || !result.contains(source->download()))
                result.append(item);
        } else if (item->kind() == TRAFFICTYPE_UPLOAD) {
            result.append(item);
        }
    }
    return result;
}

void KNetworkTraffic::deleteUnusedTraffics()
{
    QList<KTrafficItem*> completed;
    for (KTrafficItem* item : std::as_const(_itemsById)) {
        if (item->isCompleted() && item->kind() != TRAFFICTYPE_SOURCE)
            completed.append(item);
    }
    for (KTrafficItem* item : simplifiedList(completed))
        deleteTrafficItem(item);
}

void KNetworkTraffic::deleteTrafficItem(KTrafficItem* item)
{
    if (auto* source = qobject_cast<KTrafficDownloadSource*>(item)) {
        source->download()->deleteSource(source);
        return;
    }
    if (auto* file = qobject_cast<KTrafficDownloadFile*>(item)) {
        while (!file->sources().isEmpty())
            file->deleteSource(file->sources().first());
        if (KTrafficDownloadDirectory* directory = file->directory()) {
            directory->deleteDownload(file);
            return;
        }
    }
    if (auto* directory = qobject_cast<KTrafficDownloadDirectory*>(item))
        directory->deleteDownloads();
    removeTrafficItem(item);
    delete item; // announces aboutToBeDeleted
}

void KNetworkTraffic::addNeedSearchCrcItem(KTrafficDownloadFile* file)
{
    if (!App->network->hasMultiSearch() || _needSearchCrcItems.contains(file))
        return;
    _needSearchCrcItems.append(file);
    if (_needSearchCrcItems.size() == 1)
        _searchCrcTimer.start();
}

void KNetworkTraffic::nextNeedSearchCrc()
{
    if (!_needSearchCrcItems.isEmpty())
        _needSearchCrcItems.takeFirst()->sendSearchCrc();
    if (_needSearchCrcItems.isEmpty())
        _searchCrcTimer.stop();
}

void KNetworkTraffic::addShutdownItem(KTrafficItem* item)
{
    _shutdownItems.append(item);
    connect(item, &KTrafficItem::completed, this, &KNetworkTraffic::checkShutdown, Qt::UniqueConnection);
    item->setShutdownAtEnd(true);
    emit item->actionsChanged(item);
    item->emit_modified();
}

void KNetworkTraffic::removeShutdownItem(KTrafficItem* item)
{
    _shutdownItems.removeOne(item);
    disconnect(item, &KTrafficItem::completed, this, &KNetworkTraffic::checkShutdown);
    item->setShutdownAtEnd(false);
    emit item->actionsChanged(item);
    item->emit_modified();
}

void KNetworkTraffic::cancelAllShutdowns()
{
    for (KTrafficItem* item : QList<KTrafficItem*>(_shutdownItems))
        removeShutdownItem(item);
}

void KNetworkTraffic::checkShutdown()
{
    auto* item = qobject_cast<KTrafficItem*>(sender());
    ASSERT_LOG(item);
    if (!item)
        return;
    removeShutdownItem(item);
    if (_shutdownItems.isEmpty())
        emit shutdownRequested();
}

void KNetworkTraffic::readTraffics()
{
    // The files read back are the states asked for so far.
    _stateWriter->flush();
    const QDir folder(_downloadPath);
    const QDir::Filters noLinks = QDir::NoSymLinks | QDir::NoDotAndDotDot;
    for (const QFileInfo& sub : folder.entryInfoList(QDir::Dirs | noLinks))
        readDownloadsDirectory(sub.filePath());
    const QStringList stateFiles{QStringLiteral("*") + KTrafficDownloadFile::STATE_SUFFIX};
    for (const QFileInfo& file : folder.entryInfoList(stateFiles, STATE_FILES))
        takeUpStateFile(file.filePath());
    const QDir uploads(uploadPath());
    const QFileInfoList records = uploads.entryInfoList({QStringLiteral("*.xml")}, QDir::Files | noLinks);
    // Every record on disk keeps its number, also one that cannot be restored now: a new upload
    // must never write over it.
    for (const QFileInfo& record : records) {
        bool ok = false;
        const int number = record.fileName().section(u'.', 0, 0).toInt(&ok);
        if (ok && number > 0)
            KTrafficUserUpload::reserveNumber(number);
    }
    for (const QFileInfo& record : records)
        uploadItemFromXml(record.filePath());
    scheduleQueuePass(QUEUE_INTERVAL);
}

void KNetworkTraffic::uploadItemFromXml(const QString& recordPath)
{
    QFile file(recordPath);
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return;
    bool ok = false;
    const int number = QFileInfo(recordPath).fileName().section(u'.', 0, 0).toInt(&ok);
    if (!ok || number <= 0)
        return;
    const QDomElement root = document.documentElement();
    const QString localPath = root.firstChildElement(QStringLiteral("localpath")).text();
    const QString destinationText = root.firstChildElement(QStringLiteral("destination")).text();
    const QString oldPassword = root.firstChildElement(QStringLiteral("password")).text();
    const bool cancelled = root.firstChildElement(QStringLiteral("cancelled")).text().toInt() != 0;
    const KSharePath destination(destinationText, nullptr);
    if (!destination.user()) {
        qCWarning(utils::log::debug).noquote() << "User should not be null" << destinationText;
        return;
    }
    KUserConnection* computer = destination.connexion();
    if (!computer) {
        qCWarning(utils::log::debug).noquote() << "Connection should not be null" << destinationText;
        return;
    }
    auto* upload = new KTrafficUserUpload(number, QDir::fromNativeSeparators(localPath), destination, computer,
                                          oldPassword, this);
    addTrafficItem(upload);
    if (cancelled)
        upload->raiseError(TRAFFICERROR_PAUSED);
    if (!oldPassword.isEmpty()) {
        // A password found in the record moves to the credential store, and the record is
        // rewritten without it at once.
        upload->writeState();
        if (!cancelled)
            upload->tryQueue();
        return;
    }
    // Announced only once the password is known: the contact would refuse the file without it.
    QPointer<KTrafficUserUpload> guard(upload);
    utils::CredentialStore::read(QDir::toNativeSeparators(upload->statePath()), upload,
                                 [guard](const utils::CredentialStore::Result& result) {
                                     if (!guard)
                                         return;
                                     if (result.ok())
                                         guard->setStoredPassword(result.secret);
                                     if (guard->isStandby())
                                         guard->tryQueue();
                                 });
}

void KNetworkTraffic::uploadItems(const QList<std::pair<QString, QString>>& files, const QString& password)
{
    for (const auto& [localPath, destinationText] : files) {
        const KSharePath destination(destinationText, nullptr);
        KUserConnection* computer = destination.connexion();
        if (!destination.user() || !computer) {
            qCWarning(utils::log::debug).noquote() << "User should not be null:" << destinationText;
            return;
        }
        auto* upload = new KTrafficUserUpload(0, localPath, destination, computer, password, this);
        addTrafficItem(upload);
        upload->tryQueue();
    }
    scheduleQueuePass(QUEUE_INTERVAL);
}

KTrafficUserUpload* KNetworkTraffic::userUploadFromPath(const QString& path) const
{
    // A push upload's own name tells it from the uploads of the same file to other contacts.
    if (path.startsWith(QStringLiteral("\\\\")) && KTrafficUserUpload::isPathFromUserUpload(path)) {
        for (KTrafficUploadAbstract* upload : _uploadsByPath) {
            if (upload->isControlledByMe() && upload->objectName() == path)
                return qobject_cast<KTrafficUserUpload*>(upload);
        }
        return nullptr;
    }
    const QList<KTrafficUploadAbstract*> uploads = _uploadsByPath.values(path.toLower());
    return uploads.size() == 1 ? qobject_cast<KTrafficUserUpload*>(uploads.first()) : nullptr;
}

KTrafficDownloadDirectory* KNetworkTraffic::readDownloadsDirectory(const QString& folderPath)
{
    _stateWriter->flush();
    bool damaged = false;
    KTrafficDownloadDirectory* directory = downloadDirectoryFromStateFile(folderPath, &damaged);
    auto stateFiles = std::make_unique<QDirIterator>(
        folderPath, QStringList{QStringLiteral("*") + KTrafficDownloadFile::STATE_SUFFIX}, STATE_FILES,
        QDirIterator::Subdirectories);
    // No more at once than the folder download keeps unfinished: the others wait in it (a folder of
    // an older form has a state file for each of its files).
    qsizetype unfinished = 0;
    while (stateFiles->hasNext()) {
        if (directory && unfinished >= KTrafficDownloadDirectory::unfinishedDownloads) {
            directory->takeUpLater(std::move(stateFiles));
            break;
        }
        const qsizetype before = directory ? directory->downloads().size() : 0;
        directory = takeUpStateFile(stateFiles->next(), folderPath, directory);
        if (directory && directory->downloads().size() > before && !directory->downloads().constLast()->isCompleted())
            ++unfinished;
    }
    // A record that cannot be read names neither the contact nor the folder: with no file of the
    // folder to tell them, the folder download is still shown, by its local folder, for the user
    // to see and delete.
    if (!directory && damaged) {
        directory = new KTrafficDownloadDirectory(folderPath, KSharePath(folderPath, true), nullptr, QString(), this);
        addTrafficItem(directory);
    }
    // The folder sums its files up once those taken up now are back.
    if (directory)
        directory->endTakeUp(damaged);
    return directory;
}

KTrafficDownloadDirectory* KNetworkTraffic::downloadDirectoryFromStateFile(const QString& folderPath, bool* damaged)
{
    const QString statePath = KTrafficFolderState::statePath(folderPath);
    const QString listPath = KTrafficFolderState::listPath(folderPath);
    QFile file(statePath);
    QFile list(listPath);
    KTrafficFolderState state;
    // Anything else under the record's name is no record; under the list's, no list.
    if (!isPlainStateFile(statePath) || !file.open(QIODevice::ReadOnly))
        return nullptr;
    const bool listOpen = isPlainStateFile(listPath) && list.open(QIODevice::ReadOnly);
    if (!state.read(&file, listOpen ? &list : nullptr)) {
        // A file download's own state under that name (a download named as the folder) is no record
        // of the folder.
        if (damaged) {
            KTrafficStateFile fileState;
            *damaged = !(file.seek(0) && fileState.read(&file));
        }
        return nullptr;
    }
    if (downloadDirectoryFromPath(state.path))
        return nullptr;
    KSharePath path;
    KUserConnection* computer = restoredComputer(state.path, statePath, path);
    if (!computer)
        return nullptr;
    auto* directory = new KTrafficDownloadDirectory(folderPath, path, computer, state.password, this);
    addTrafficItem(directory);
    directory->restore(state);
    return directory;
}

KUserConnection* KNetworkTraffic::restoredComputer(const QString& text, const QString& statePath, KSharePath& path) const
{
    path = KSharePath(text, nullptr);
    KUserAccepted* contact = path.user();
    if (!contact) {
        qCInfo(utils::log::debug) << "cannot create the download from the state file, the user is not found" << statePath;
        return nullptr;
    }
    KUserConnection* computer = path.connexion();
    if (!computer && contact->connections()->size() > 0) {
        computer = contact->connections()->connections().first();
        path = KSharePath(text, computer, nullptr);
    }
    if (!computer) {
        qCInfo(utils::log::debug) << "cannot create the download from the state file, the connection is not found"
                                  << statePath;
    }
    return computer;
}

KTrafficDownloadDirectory* KNetworkTraffic::downloadItemFromStateFile(const QString& statePath,
                                                                      const QString& folderPath,
                                                                      KTrafficDownloadDirectory* directory)
{
    _stateWriter->flush();
    return takeUpStateFile(statePath, folderPath, directory);
}

KTrafficDownloadDirectory* KNetworkTraffic::takeUpStateFile(const QString& statePath, const QString& folderPath,
                                                            KTrafficDownloadDirectory* directory)
{
    const QString target = statePath.size() > KTrafficDownloadFile::STATE_SUFFIX.size() - 1
        ? statePath.left(statePath.size() - KTrafficDownloadFile::STATE_SUFFIX.size())
        : statePath;
    // A state file the writer was asked to remove is no download's any more.
    if (!_stateWriter->willExist(statePath))
        return directory;
    const bool partialExists = _stateWriter->willExist(target + KTrafficDownloadFile::PARTIAL_SUFFIX);
    QFile file(statePath);
    KTrafficStateFile state;
    if (!file.open(QIODevice::ReadOnly) || !state.read(&file))
        return directory;
    file.close();
    if (downloadSourceFromPath(state.path) || downloadFromStatePath(statePath))
        return directory;
    KSharePath path;
    KUserConnection* computer = restoredComputer(state.path, statePath, path);
    if (!computer)
        return directory;
    // The files of a folder download that keeps a record are files of the folder it names: a state
    // file below the local folder that names another file is none of its own, and is left alone.
    if (directory && directory->hasRecord()
        && !path.toLocalPath().startsWith(directory->sharePath().toLocalPath() + u'\\', Qt::CaseInsensitive))
        return directory;
    if (!state.ranges.isEmpty() && !partialExists)
        state.ranges.clear();
    KTrafficDownloadFile* download = nullptr;
    if (folderPath.isEmpty()) {
        download = new KTrafficDownloadFile(target, path, computer, state.size, state.date, state.password, this);
        addTrafficItem(download);
    } else {
        if (!directory) {
            directory = new KTrafficDownloadDirectory(folderPath, folderSharePath(state.path, target, folderPath),
                                                      computer, state.password, this);
            addTrafficItem(directory);
            directory->beginTakeUp();
        }
        download = new KTrafficDownloadFile(target, path, computer, state.size, state.date, state.password, directory);
        directory->addDownload(download);
    }
    download->setBlocks(state.ranges);
    download->setCrc(state.crc);
    // A file of a paused folder download stays paused with it, whatever its own state file says:
    // pausing the folder reached only the files it had made and kept.
    const bool paused = state.paused || (directory && directory->isPaused());
    if (paused)
        download->raiseError(TRAFFICERROR_PAUSED);
    if (!state.password.isEmpty()) {
        // A password found in the file moves to the credential store, and the file is rewritten
        // without it at once.
        download->writeState();
        if (!paused)
            download->tryQueue();
    } else {
        download->restorePassword();
    }
    return directory;
}
