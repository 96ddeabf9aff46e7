#include "KTrafficDownloadDirectory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <limits>

#include "KNetworkTraffic.h"
#include "KSharedDirectory.h"
#include "KSharedFile.h"
#include "KSharedItem.h"
#include "KTrafficDownloadFile.h"
#include "KTrafficDownloadSource.h"
#include "KUserAccepted.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"
#include "utils/assert_log.h"
#include "utils/log.h"
#include "utils/safeName.h"

namespace {
// A listing is trusted no deeper than this: a hostile contact could otherwise nest names until
// the paths outgrow what the disk takes.
constexpr int MAX_TREE_DEPTH = 64;
} // namespace

int KTrafficDownloadDirectory::maxListingEntries = 300000;
int KTrafficDownloadDirectory::maxFiles = 200000;
int KTrafficDownloadDirectory::sliceDownloads = 256;
int KTrafficDownloadDirectory::sliceMs = 4;

KTrafficDownloadDirectory::KTrafficDownloadDirectory(const QString& localFolder, const KSharePath& path,
                                                     KUserConnection* connection, const QString& password,
                                                     KNetworkTraffic* traffic)
    : KTrafficItem(TRAFFICTYPE_DIRECTORY, true, path, connection, traffic)
    , _localFolder(localFolder)
{
    setPassword(password);
    hasThumbnail = false;
    connect(this, &KTrafficItem::UserConnected, this, &KTrafficDownloadDirectory::onUserConnected);
    connect(this, &KTrafficItem::UserDisconnected, this, &KTrafficDownloadDirectory::onUserDisconnected);
    _sliceTimer.setSingleShot(true);
    _sliceTimer.setInterval(0);
    connect(&_sliceTimer, &QTimer::timeout, this, &KTrafficDownloadDirectory::createNextDownloads);
}

KTrafficDownloadDirectory::~KTrafficDownloadDirectory()
{
    ASSERT_LOG(_downloads.isEmpty());
    ASSERT_LOG(!_size);
}

QIcon KTrafficDownloadDirectory::icon() const
{
    return KSharedDirectory::iconForDirectory();
}

QVariant KTrafficDownloadDirectory::data(int role) const
{
    if (role == ITEMROLE_TYPE)
        return KSharedDirectory::descriptionForDirectory();
    return KTrafficItem::data(role);
}

QString KTrafficDownloadDirectory::nameString() const
{
    if (_downloads.size() == 1)
        return tr("%1 (1 file)").arg(KTrafficItem::nameString());
    return tr("%1 (%2 files)").arg(KTrafficItem::nameString()).arg(_downloads.size());
}

void KTrafficDownloadDirectory::request()
{
    KUserConnection* computer = connection();
    const KUserAccepted* contact = user();
    if (!contact || !contact->connections()->isConnected() || !computer || !computer->isConnected())
        return;
    // The listing fills my copy of the contact's tree only below a node that awaits it: a folder
    // taken up at sign-in may name a node not browsed yet.
    // A path read before the contact's computer was linked names no node: it is read again.
    KSharePath path(sharePath().toLocalPath(), computer);
    if (KSharedItem* node = path.create()) {
        setSharePath(path);
        node->addTrafficItem(this);
    }
    KCnxMsgOut* message = computer->newOut();
    *message << TRAFFICMSG_REQUESTDIRECTORY << qint32(id()) << sharePath() << password();
    computer->sendMsg(message, true);
    _listed = 0;
    _tooLarge = false;
    _listingAsked = true;
    // With files, the state stays their summary.
    if (_downloads.isEmpty())
        setState(TRAFFICSTATE_REQUEST, TRAFFICERROR_NONE);
    else
        downloadStateChanged();
}

void KTrafficDownloadDirectory::resumeListing()
{
    _resuming = true;
    request();
    downloadStateChanged();
}

bool KTrafficDownloadDirectory::awaitsListing() const
{
    return _listingAsked && (_resuming || state() == TRAFFICSTATE_REQUEST);
}

KTrafficDownloadDirectory* KTrafficDownloadDirectory::awaitingListing(const KSharedItem* node,
                                                                      const KUserConnection* computer, int* depth)
{
    int below = 0;
    for (const KSharedItem* each = node; each; each = each->father(), ++below) {
        for (KTrafficItem* item : each->trafficItems()) {
            auto* directory = qobject_cast<KTrafficDownloadDirectory*>(item);
            if (directory && directory->awaitsListing() && directory->connection() == computer) {
                *depth = below;
                return directory;
            }
        }
    }
    return nullptr;
}

bool KTrafficDownloadDirectory::takesListing(int depth, qint32 records)
{
    if (!_tooLarge && (depth >= MAX_TREE_DEPTH || records > maxListingEntries - _listed)) {
        qCWarning(utils::log::recieved).noquote() << "folder listing past its limits, the rest is dropped:" << id();
        _tooLarge = true;
    }
    if (_tooLarge)
        return false;
    _listed += qMax(0, records);
    return true;
}

// A request made while the contact was away, or lost with the link, is made again once the
// contact is back.
void KTrafficDownloadDirectory::onUserConnected()
{
    if ((_downloads.isEmpty() && (isStandby() || state() == TRAFFICSTATE_REQUEST)) || (_resuming && !_listingAsked))
        request();
}

// A listing asked for over the link that went is asked for again over the next one.
void KTrafficDownloadDirectory::onUserDisconnected()
{
    _listingAsked = false;
    if (_resuming)
        downloadStateChanged();
}

void KTrafficDownloadDirectory::msgEvent(short type, KCnxMsgIn* message)
{
    if (quint16(type) == TRAFFICMSG_REQUESTDIRECTORYOK) {
        onMsgRequestDirectoryOk(message);
    } else if (quint16(type) == TRAFFICMSG_ERROR && _resuming) {
        // The folder taken up is refused now: its files go on as they can, each with its own
        // request, and the folder is what they are.
        qCInfo(utils::log::debug) << "folder listing refused, the folder goes on with its files:" << id();
        _resuming = false;
        _listingAsked = false;
        downloadStateChanged();
    } else {
        KTrafficItem::msgEvent(type, message);
    }
}

void KTrafficDownloadDirectory::onMsgRequestDirectoryOk(KCnxMsgIn*)
{
    if (!awaitsListing())
        return;
    _listingAsked = false;
    if (_resuming) {
        const KSharedItem* node = sharePath().target();
        if (_tooLarge || !node || !node->isContainer()) {
            _resuming = false;
            downloadStateChanged();
        } else {
            createAllDownloads();
        }
        return;
    }
    // Part of the tree never came: the folder is not offered as if it were whole.
    if (_tooLarge) {
        raiseError(TRAFFICERROR_TOOMANYFILES);
        return;
    }
    const KSharedItem* node = sharePath().target();
    if (node && node->isContainer()) {
        // Until files are added the folder waits for whoever walks the listing.
        setState(TRAFFICSTATE_STANDBY, TRAFFICERROR_NONE);
        emit directoryReceived(this);
    } else {
        raiseError(TRAFFICERROR_FILENOTFOUND);
    }
}

KTrafficDownloadFile* KTrafficDownloadDirectory::createDownload(const QString& localPath, const KSharePath& path,
                                                                qint64 size, const QDateTime& date, bool replace)
{
    KNetworkTraffic* scheduler = traffic();
    // A file is downloaded once at a time, and once into this folder; one downloaded elsewhere
    // before comes into the folder as well.
    const KTrafficDownloadSource* known = scheduler->downloadSourceFromPath(path.toLocalPath());
    if (known && (!known->download()->isCompleted() || known->download()->directory() == this))
        return nullptr;
    // The target comes from names a contact chose: it must stay below the local folder and be no
    // other download's file.
    const QFileInfo wanted(localPath);
    const QString base = QDir::cleanPath(QDir(_localFolder).absolutePath());
    const QString folder = QDir::cleanPath(wanted.absolutePath());
    if (!folder.startsWith(base) || (folder.size() > base.size() && folder.at(base.size()) != u'/'))
        return nullptr;
    if (_downloads.size() >= maxFiles) {
        _tooLarge = true;
        downloadStateChanged();
        return nullptr;
    }
    // Taken up, a file whose partial data is there without its state is asked for again from
    // nothing under its own name.
    const QString target = scheduler->downloadTarget(folder, wanted.fileName(), replace, _resuming);
    if (target.isEmpty())
        return nullptr;
    auto* download = new KTrafficDownloadFile(target, path, connection(), size, date, password(), this);
    addDownload(download);
    download->tryQueue();
    scheduler->scheduleQueuePass(KNetworkTraffic::QUEUE_INTERVAL);
    return download;
}

void KTrafficDownloadDirectory::createAllDownloads()
{
    const KSharedItem* node = sharePath().target();
    const bool idle = _walk.isEmpty();
    if (node && node->isContainer())
        _walk.append({node, _localFolder});
    if (idle)
        createNextDownloads();
}

// A walk of the tree that keeps its place between slices: a folder that goes meanwhile (its
// computer left) is simply not walked further.
void KTrafficDownloadDirectory::createNextDownloads()
{
    QElapsedTimer slice;
    slice.start();
    int made = 0;
    while (!_walk.isEmpty()) {
        if (made >= sliceDownloads || slice.elapsed() >= sliceMs) {
            _sliceTimer.start();
            return;
        }
        WalkStep& step = _walk.last();
        const QList<KSharedItem*> children = step.node ? step.node->children() : QList<KSharedItem*>();
        if (step.next >= children.size()) {
            _walk.removeLast();
            continue;
        }
        const KSharedItem* child = children.at(step.next++);
        if (!utils::isSafeName(child->name()))
            continue;
        const QString local = QDir(step.localFolder).filePath(child->name());
        if (child->isContainer()) {
            if (step.depth + 1 >= MAX_TREE_DEPTH)
                _tooLarge = true;
            else
                _walk.append({child, local, step.depth + 1});
        } else if (const auto* file = qobject_cast<const KSharedFile*>(child)) {
            // Taken up: a file already under its name came whole (the rename is the commit) or
            // was left there by the user.
            if (_resuming && QFileInfo::exists(local))
                continue;
            createDownload(local, KSharePath(child), file->size(), file->fileDate());
            ++made;
        }
    }
    _resuming = false;
    downloadStateChanged();
    emit downloadsCreated();
}

void KTrafficDownloadDirectory::addDownload(KTrafficDownloadFile* download)
{
    if (_counted.contains(download))
        ASSERT_LOG(!_downloads.contains(download));
    emit downloadAboutToBeAdded(download);
    _downloads.append(download);
    _counted.insert(download, download->state());
    ++_inState[download->state()];
    connect(download, &KTrafficItem::stateChanged, this, &KTrafficDownloadDirectory::childStateChanged);
    connect(download, &KTrafficDownloadFile::blockAdded, this, &KTrafficDownloadDirectory::downloadBlockAdded);
    // Sizes come from the contact's listing: their sum stops at the largest size rather than wrap.
    const qint64 size = qMax<qint64>(0, download->size());
    _size = size > std::numeric_limits<qint64>::max() - _size ? std::numeric_limits<qint64>::max() : _size + size;
    _transferred += download->sizeTransfered();
    emit downloadAdded(download);
    traffic()->addTrafficItem(download);
    emit_modified();
}

void KTrafficDownloadDirectory::removeDownload(KTrafficDownloadFile* download)
{
    if (!_counted.contains(download))
        ASSERT_LOG(_downloads.contains(download));
    emit downloadAboutToBeRemoved(download);
    disconnect(download, &KTrafficItem::stateChanged, this, &KTrafficDownloadDirectory::childStateChanged);
    disconnect(download, &KTrafficDownloadFile::blockAdded, this, &KTrafficDownloadDirectory::downloadBlockAdded);
    if (_downloads.removeOne(download))
        uncount(_counted.take(download));
    _size = qMax<qint64>(0, _size - qMax<qint64>(0, download->size()));
    _transferred -= download->sizeTransfered();
    emit downloadRemoved(download);
    traffic()->removeTrafficItem(download);
    downloadStateChanged();
    emit_modified();
}

void KTrafficDownloadDirectory::deleteDownload(KTrafficDownloadFile* download)
{
    removeDownload(download);
    delete download; // announces aboutToBeDeleted
    // The user deleted the last file one by one: the folder download goes with it rather than
    // standing there as if complete.
    if (_downloads.isEmpty() && !_deleting) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (_downloads.isEmpty() && traffic()->trafficItem(id()) == this)
                    traffic()->deleteTrafficItem(this);
            },
            Qt::QueuedConnection);
    }
}

void KTrafficDownloadDirectory::downloadBlockAdded(qint64 bytes)
{
    _transferred += bytes;
    addSpeedSample(bytes);
}

void KTrafficDownloadDirectory::uncount(int state)
{
    if (--_inState[state] <= 0)
        _inState.remove(state);
}

void KTrafficDownloadDirectory::childStateChanged(KTrafficItem* item)
{
    const auto counted = _counted.find(static_cast<KTrafficDownloadFile*>(item));
    if (counted != _counted.end() && *counted != item->state()) {
        uncount(*counted);
        *counted = item->state();
        ++_inState[*counted];
    }
    downloadStateChanged();
}

void KTrafficDownloadDirectory::downloadStateChanged()
{
    if (_downloads.isEmpty()) {
        setSummaryState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
        return;
    }
    if (_downloads.size() == 1) {
        const KTrafficItem* only = _downloads.first();
        setSummaryState(only->state(), only->state() == TRAFFICSTATE_ABORTED ? only->error() : TRAFFICERROR_NONE);
        return;
    }
    const int first = _downloads.first()->state();
    const auto any = [this](int state) { return _inState.value(state) > 0; };
    const int common = _inState.value(first) == _downloads.size() ? first : 0;
    if (common != 0 && common != TRAFFICSTATE_ABORTED)
        setSummaryState(common, TRAFFICERROR_NONE);
    else if (any(TRAFFICSTATE_DOWNLOAD))
        setSummaryState(TRAFFICSTATE_DOWNLOAD, TRAFFICERROR_NONE);
    else if (any(TRAFFICSTATE_REQUEST))
        setSummaryState(TRAFFICSTATE_REQUEST, TRAFFICERROR_NONE);
    else if (any(TRAFFICSTATE_REMOTEQUEUED))
        setSummaryState(TRAFFICSTATE_REMOTEQUEUED, TRAFFICERROR_NONE);
    else if (any(TRAFFICSTATE_QUEUED))
        setSummaryState(TRAFFICSTATE_QUEUED, TRAFFICERROR_NONE);
    else if (common == TRAFFICSTATE_ABORTED || any(TRAFFICSTATE_ABORTED))
        setSummaryError();
    else
        setSummaryState(TRAFFICSTATE_STANDBY, TRAFFICERROR_NONE);
}

void KTrafficDownloadDirectory::setSummaryError()
{
    int error = -1;
    for (const KTrafficDownloadFile* download : std::as_const(_downloads)) {
        if (download->state() != TRAFFICSTATE_ABORTED || download->error() == TRAFFICERROR_NONE
            || (error != -1 && error != download->error())) {
            setState(TRAFFICSTATE_ABORTED, TRAFFICERROR_NONE);
            return;
        }
        error = download->error();
    }
    setState(TRAFFICSTATE_ABORTED, error);
}

void KTrafficDownloadDirectory::setSummaryState(int state, int error)
{
    if (_tooLarge && state == TRAFFICSTATE_COMPLETED)
        setState(TRAFFICSTATE_ABORTED, TRAFFICERROR_TOOMANYFILES);
    else if (state == TRAFFICSTATE_COMPLETED && (_resuming || !_walk.isEmpty()))
        // Files of the folder are still to come: its listing is awaited or being walked.
        setState(_listingAsked || !_walk.isEmpty() ? TRAFFICSTATE_REQUEST : TRAFFICSTATE_STANDBY, TRAFFICERROR_NONE);
    else
        setState(state, error);
}

void KTrafficDownloadDirectory::standby()
{
    if (_downloads.isEmpty()) {
        KTrafficItem::standby();
        return;
    }
    for (KTrafficDownloadFile* download : QList<KTrafficDownloadFile*>(_downloads))
        download->standby();
}

void KTrafficDownloadDirectory::tryQueue()
{
    for (KTrafficDownloadFile* download : QList<KTrafficDownloadFile*>(_downloads))
        download->tryQueue();
}

void KTrafficDownloadDirectory::abort(int error)
{
    if (_downloads.isEmpty()) {
        KTrafficItem::abort(error);
        return;
    }
    for (KTrafficDownloadFile* download : QList<KTrafficDownloadFile*>(_downloads))
        download->abort(error);
}

void KTrafficDownloadDirectory::raiseError(int error)
{
    if (_downloads.isEmpty()) {
        KTrafficItem::raiseError(error);
        return;
    }
    for (KTrafficDownloadFile* download : QList<KTrafficDownloadFile*>(_downloads))
        download->raiseError(error);
}

void KTrafficDownloadDirectory::StallTraffic(quint8 code)
{
    if (_downloads.isEmpty()) {
        KTrafficItem::StallTraffic(code);
        return;
    }
    for (KTrafficDownloadFile* download : QList<KTrafficDownloadFile*>(_downloads))
        download->OnTrafficStalled(code);
}

void KTrafficDownloadDirectory::deleteByUser()
{
    _deleting = true;
    while (!_downloads.isEmpty())
        _downloads.first()->deleteByUser();
    traffic()->deleteTrafficItem(this);
}
