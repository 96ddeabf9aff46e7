#include "KTrafficDownloadDirectory.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <utility>

#include "KConnectionShare.h"
#include "KListingBudget.h"
#include "KNetworkTraffic.h"
#include "KSharedDirectory.h"
#include "KSharedFile.h"
#include "KSharedItem.h"
#include "KTrafficDownloadFile.h"
#include "KTrafficDownloadSource.h"
#include "KTrafficStateWriter.h"
#include "KUserAccepted.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"
#include "utils/CredentialStore.h"
#include "utils/LogRepeats.h"
#include "utils/assert_log.h"
#include "utils/log.h"
#include "utils/safeName.h"

namespace {
// A listing is trusted no deeper than this: a hostile contact could otherwise nest names until
// the paths outgrow what the disk takes.
constexpr int MAX_TREE_DEPTH = 64;

// Sizes come from the contact's listing: their sums stop at the largest size rather than wrap.
qint64 sizeSum(qint64 sum, qint64 size)
{
    size = qMax<qint64>(0, size);
    return size > std::numeric_limits<qint64>::max() - sum ? std::numeric_limits<qint64>::max() : sum + size;
}

bool folderSliceOver(const QElapsedTimer& slice)
{
    return slice.nsecsElapsed() >= qint64(KTrafficDownloadDirectory::sliceMs) * 1000 * 1000;
}
} // namespace

int KTrafficDownloadDirectory::maxListingEntries = 300000;
int KTrafficDownloadDirectory::maxFiles = 200000;
qint64 KTrafficDownloadDirectory::maxListingBytes = qint64(64) << 20;
int KTrafficDownloadDirectory::maxPathLength = 1024;
int KTrafficDownloadDirectory::sliceDownloads = 256;
int KTrafficDownloadDirectory::sliceMs = 4;
int KTrafficDownloadDirectory::unfinishedDownloads = 256;
int KTrafficDownloadDirectory::keptCompleteDownloads = 1000;
int KTrafficDownloadDirectory::keptFailedDownloads = 1000;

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
    connect(&_sliceTimer, &QTimer::timeout, this, &KTrafficDownloadDirectory::takeNextFiles);
    _makeTimer.setSingleShot(true);
    _makeTimer.setInterval(0);
    connect(&_makeTimer, &QTimer::timeout, this, &KTrafficDownloadDirectory::makeNextDownloads);
    _roomTimer.setSingleShot(true);
    _roomTimer.setInterval(ROOM_RETRY_MS);
    connect(&_roomTimer, &QTimer::timeout, this, &KTrafficDownloadDirectory::onRoomTimer);
}

KTrafficDownloadDirectory::~KTrafficDownloadDirectory()
{
    ASSERT_LOG(_downloads.isEmpty());
    ASSERT_LOG(!_size);
    releaseWaitingFiles();
    // A change not written yet is written now: the next session takes the folder up from it.
    if (_recorded && (_recordAgain || _listChanged)) {
        _recordPending = false;
        record();
    }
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
    const qint64 files = fileCount();
    if (files == 1)
        return tr("%1 (1 file)").arg(KTrafficItem::nameString());
    return tr("%1 (%2 files)").arg(KTrafficItem::nameString()).arg(files);
}

QString KTrafficDownloadDirectory::stateString() const
{
    if (state() == TRAFFICSTATE_ABORTED && error() == TRAFFICERROR_NONE) {
        const QString failure = failureString();
        if (!failure.isEmpty())
            return abortedString(failure);
    }
    return KTrafficItem::stateString();
}

QString KTrafficDownloadDirectory::failureString() const
{
    if (error() != TRAFFICERROR_NONE)
        return errorString(user(), error());
    // Those set aside failed before those on show, each list in the order its files failed.
    QString target;
    int failedWith = TRAFFICERROR_NONE;
    for (const SetAside& aside : _setAside) {
        if (aside.error != TRAFFICERROR_NONE) {
            target = aside.statePath.chopped(KTrafficDownloadFile::STATE_SUFFIX.size());
            failedWith = aside.error;
            break;
        }
    }
    for (qsizetype i = 0; failedWith == TRAFFICERROR_NONE && i < _failed.size(); ++i) {
        target = _failed.at(i)->targetPath();
        failedWith = _failed.at(i)->error();
    }
    if (failedWith == TRAFFICERROR_NONE)
        return QString();
    const QString file = QDir(_localFolder).relativeFilePath(QDir::fromNativeSeparators(target));
    const QString reason = errorString(user(), failedWith);
    const int others = int(_setAside.size() + _failed.size()) - 1;
    return others > 0 ? tr("%1: %2, and %n other file(s)", nullptr, others).arg(file, reason)
                      : tr("%1: %2").arg(file, reason);
}

QString KTrafficDownloadDirectory::statePath() const
{
    return KTrafficFolderState::statePath(_localFolder);
}

QString KTrafficDownloadDirectory::listPath() const
{
    return KTrafficFolderState::listPath(_localFolder);
}

qint64 KTrafficDownloadDirectory::size() const
{
    return sizeSum(sizeSum(sizeSum(_size, _waitingSize), _retiredSize), _setAsideSize);
}

qint64 KTrafficDownloadDirectory::sizeTransfered() const
{
    return sizeSum(sizeSum(_transferred, _retiredSize), _setAsideTransferred);
}

qint64 KTrafficDownloadDirectory::fileCount() const
{
    return _downloads.size() + waitingFiles() + _retiredFiles + _setAside.size();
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
    _listingNode = path.create();
    if (_listingNode) {
        setSharePath(path);
        _listingNode->addTrafficItem(this);
    }
    KCnxMsgOut* message = computer->newOut();
    *message << TRAFFICMSG_REQUESTDIRECTORY << qint32(id()) << sharePath() << password();
    computer->sendMsg(message, true);
    if (KConnectionShare* node = computer->connectionShare())
        node->askSent(nullptr, false);
    _listed = 0;
    _listedBytes = 0;
    _listingCost = 0;
    _listingCut = false;
    _leftOut = false;
    _listingAsked = true;
    setState(TRAFFICSTATE_REQUEST, TRAFFICERROR_NONE);
    emit listingRequested(this);
}

bool KTrafficDownloadDirectory::awaitsListing() const
{
    return _listingAsked && state() == TRAFFICSTATE_REQUEST;
}

void KTrafficDownloadDirectory::restore(const KTrafficFolderState& recorded)
{
    _recorded = true;
    _takingUp = true;
    _damaged = recorded.damaged;
    _stopped = recorded.paused ? TRAFFICERROR_PAUSED : TRAFFICERROR_NONE;
    _leftOut = recorded.leftOut;
    releaseWaitingFiles();
    _files = recorded.files;
    _made = recorded.made;
    _chargedFrom = _files.size();
    for (qsizetype i = _made; i < _files.size(); ++i) {
        _waitingSize = sizeSum(_waitingSize, _files.at(i).size);
        traffic()->addWaitingFile(fileSharePath(_files.at(i)), this);
    }
    if (!recorded.password.isEmpty())
        setPassword(recorded.password);
    _waitingForPassword = true;
    utils::CredentialStore::read(statePath(), this, [this](const utils::CredentialStore::Result& result) {
        _waitingForPassword = false;
        if (result.ok()) {
            _passwordStored = true;
            setPassword(result.secret);
        }
        scheduleMaking();
    });
    emit_modified();
}

void KTrafficDownloadDirectory::endTakeUp(bool damaged)
{
    _takingUp = false;
    _damaged = _damaged || damaged;
    if (_damaged)
        qCWarning(utils::log::debug).noquote() << "folder download record damaged, the files it had still to make are lost:"
                                               << _localFolder;
    downloadStateChanged();
}

KTrafficDownloadDirectory* KTrafficDownloadDirectory::awaitingListing(const KSharedItem* node,
                                                                      const KUserConnection* computer, int* depth,
                                                                      qsizetype* below)
{
    int levels = 0;
    qsizetype characters = 0;
    for (const KSharedItem* each = node; each; each = each->father(), ++levels) {
        for (KTrafficItem* item : each->trafficItems()) {
            auto* directory = qobject_cast<KTrafficDownloadDirectory*>(item);
            if (directory && directory->awaitsListing() && directory->connection() == computer) {
                *depth = levels;
                *below = characters;
                return directory;
            }
        }
        characters += each->name().size() + 1;
    }
    return nullptr;
}

bool KTrafficDownloadDirectory::takesListing(int depth, qint32 records, qint64 bytes)
{
    if (!_listingCut && (depth >= MAX_TREE_DEPTH || records > maxListingEntries - _listed))
        cutListing();
    if (_listingCut) {
        listingDropped(records, bytes);
        return false;
    }
    _listed += qMax(0, records);
    return true;
}

// The contact sends the whole listing whatever was taken of it: asked again as soon as room grew
// by a page, it would be sent whole again and again while others' room comes back a little at a
// time.
void KTrafficDownloadDirectory::listingDropped(qint32 records, qint64 bytes)
{
    if (!_waitsForRoom || records <= 0)
        return;
    _listingCost += bytes;
    if (records > maxListingEntries - _listed) {
        _waitsForRoom = false;
        cutListing();
        return;
    }
    _listed += records;
}

bool KTrafficDownloadDirectory::takesEntry(qsizetype below, qint32 type, const QString& name)
{
    if (_listingCut)
        return false;
    if (!utils::fitsFileName(name) || below + name.size() > maxPathLength) {
        // Said once a listing: a contact could name every entry so.
        if (!std::exchange(_leftOut, true))
            qCWarning(utils::log::recieved).noquote()
                << "folder listing named an entry longer than its file may be, left out:" << id() << name.left(64);
        return false;
    }
    // Its name in the tree; a file's path below the local folder in the list, and its share path
    // (the folder's, a separator, then the same) among the files being downloaded.
    qint64 characters = name.size();
    if (type == SHAREDTYPE_FILE)
        characters += 2 * (below + name.size()) + sharePath().toLocalPath().size() + 1;
    if (2 * characters > maxListingBytes - _listedBytes) {
        cutListing();
        return false;
    }
    _listedBytes += 2 * characters;
    return true;
}

// Other contacts' folder lists already gave their room back: what holds it is hers (her views,
// her other folder downloads), or what nothing may drop, and goes in time.
void KTrafficDownloadDirectory::listingPastBudget(qint64 bytes)
{
    if (_listingCut)
        return;
    _listingCost += bytes;
    if (_listingCost > qMin(KListingBudget::maxBytes, KListingBudget::totalMaxBytes)) {
        cutListing();
        return;
    }
    qCInfo(utils::log::recieved).noquote() << "folder listing waits for room among the contact's listings:" << id();
    _listingCut = true;
    _waitsForRoom = true;
}

bool KTrafficDownloadDirectory::othersHoldRoom(bool waitingFilesOnly) const
{
    const KUserAccepted* contact = user();
    bool before = true;
    for (KTrafficItem* item : traffic()->items()) {
        if (item == this) {
            before = false;
            continue;
        }
        const auto* other = qobject_cast<const KTrafficDownloadDirectory*>(item);
        if (!other || other->user() != contact || other->_stopped)
            continue;
        if (other->_files.size() > other->firstCharged())
            return true;
        if (!waitingFilesOnly
            && (other->awaitsListing() || other->_listingHeld || (before && other->_waitsForRoom)))
            return true;
    }
    return false;
}

void KTrafficDownloadDirectory::onRoomTimer()
{
    if (_walkWaitsForRoom) {
        _walkWaitsForRoom = false;
        takeNextFiles();
    } else if (_waitsForRoom) {
        // Stopped, it looks again once resumed.
        if (_stopped)
            return;
        const KUserConnection* computer = connection();
        KUserAccepted* contact = user();
        // Room for the whole listing, as far as it fits her budget alone: what its pages cost is
        // counted at most, and the listing itself tells once more whether it fits.
        const qint64 needed = qMin(_listingCost, qMin(KListingBudget::maxBytes, KListingBudget::totalMaxBytes));
        if (othersHoldRoom(false) || !computer || !computer->isConnected()
            || (contact && !contact->listingBudget().makeRoom(needed, true, _listingNode))) {
            _roomTimer.start();
            return;
        }
        _waitsForRoom = false;
        // Whoever asked for the folder (the download dialog) let it go when it was queued: once its
        // listing is in, the folder takes its files itself, each into the next free name.
        connect(this, &KTrafficDownloadDirectory::directoryReceived, this,
                &KTrafficDownloadDirectory::createAllDownloads, Qt::UniqueConnection);
        request();
    }
}

void KTrafficDownloadDirectory::cutListing()
{
    qCWarning(utils::log::recieved).noquote() << "folder listing past its limits, the rest is dropped:" << id();
    _listingCut = true;
    _leftOut = true;
}

// A request made while the contact was away, or lost with the link, is made again once the
// contact is back; a folder that has its files never asks again.
void KTrafficDownloadDirectory::onUserConnected()
{
    if (fileCount() == 0 && !_recorded && (isStandby() || state() == TRAFFICSTATE_REQUEST))
        request();
}

// A listing asked for over the link that went is asked for again over the next one.
void KTrafficDownloadDirectory::onUserDisconnected()
{
    _listingAsked = false;
}

void KTrafficDownloadDirectory::msgEvent(short type, KCnxMsgIn* message)
{
    if (quint16(type) == TRAFFICMSG_REQUESTDIRECTORYOK)
        onMsgRequestDirectoryOk(message);
    else
        KTrafficItem::msgEvent(type, message);
}

void KTrafficDownloadDirectory::onMsgRequestDirectoryOk(KCnxMsgIn*)
{
    if (!awaitsListing())
        return;
    _listingAsked = false;
    // Its turn comes once the contact's other folder downloads hold no room.
    if (_waitsForRoom) {
        dropListing();
        _listingCut = false;
        setState(TRAFFICSTATE_QUEUED, TRAFFICERROR_NONE);
        _roomTimer.start();
        return;
    }
    // Part of the tree never came: the folder is not offered as if it were whole.
    if (_listingCut) {
        raiseError(TRAFFICERROR_TOOMANYFILES);
        dropListing();
        return;
    }
    // The node the listing filled, never what the path names once it went (the computer above it):
    // a placeholder the contact's list left out stays while its listing comes (KSharedItem).
    KSharedItem* node = _listingNode;
    if (node && node->isContainer()) {
        // Its files take the place of the listing they come from, which goes once they are taken.
        node->setListingAside();
        _listingHeld = true;
        // Until files are added the folder waits for whoever walks the listing.
        setState(TRAFFICSTATE_STANDBY, TRAFFICERROR_NONE);
        emit directoryReceived(this);
    } else {
        raiseError(TRAFFICERROR_FILENOTFOUND);
        dropListing();
    }
}

bool KTrafficDownloadDirectory::createDownload(const QString& localPath, const KSharePath& path, qint64 size,
                                               const QDateTime& date, bool replace)
{
    if (!takeFile(localPath, path, size, date, replace))
        return false;
    emit_modified();
    return true;
}

bool KTrafficDownloadDirectory::takeFile(const QString& localPath, const KSharePath& path, qint64 size,
                                         const QDateTime& date, bool replace)
{
    // A file is downloaded once at a time, and once into this folder; one downloaded elsewhere
    // before comes into the folder as well.
    const QString text = path.toLocalPath();
    const KTrafficDownloadSource* known = traffic()->downloadSourceFromPath(text);
    if ((known && (!known->download()->isCompleted() || known->download()->directory() == this))
        || traffic()->folderWaitingFor(text))
        return false;
    const QFileInfo wanted(localPath);
    if (!isBelow(wanted)) {
        leaveOut(wanted.filePath());
        return false;
    }
    if (_files.size() >= maxFiles) {
        _leftOut = true;
        downloadStateChanged();
        return false;
    }
    KTrafficFolderState::File file;
    file.relative = QDir(QDir::cleanPath(QDir(_localFolder).absolutePath())).relativeFilePath(wanted.absoluteFilePath());
    // Kept only when the folder's share path and the same names do not give it.
    if (text != fileSharePath(file))
        file.sharePath = text;
    if (KUserAccepted* contact = user()) {
        KListingBudget& budget = contact->listingBudget();
        const qint64 cost = waitingFileCost(file);
        if (!budget.makeRoom(cost, true, sharePath().target())) {
            // The files of her other folders go as they are made: the walk goes on then. A file
            // the user picked (no walk) is left out as before.
            if (isCreatingDownloads() && othersHoldRoom(true)) {
                _walkWaitsForRoom = true;
                return false;
            }
            if (budget.refuse()) {
                const utils::LogRepeats::About about(contact->id());
                qCWarning(utils::log::recieved).noquote()
                    << "folder download past what one contact's listings may hold, files left out:" << contact->name();
            }
            _leftOut = true;
            return false;
        }
        budget.take(cost);
    }
    file.size = size;
    file.date = date;
    file.replace = replace;
    _files.append(file);
    _waitingSize = sizeSum(_waitingSize, size);
    traffic()->addWaitingFile(text, this);
    _listChanged = true;
    return true;
}

void KTrafficDownloadDirectory::filesAdded()
{
    // Its files are in the list: the tree they came from is of no more use to it.
    dropListing();
    // Stopped while its walk went on: what the walk took holds no room either.
    if (_stopped)
        releaseWaitingFiles();
    recordFiles();
}

void KTrafficDownloadDirectory::recordFiles()
{
    if (!_listChanged) {
        downloadStateChanged();
        return;
    }
    _recorded = true;
    // The local folder is there from the first record: the folder is taken up from it.
    QDir(_localFolder).mkpath(QStringLiteral("."));
    record();
    downloadStateChanged();
}

void KTrafficDownloadDirectory::createAllDownloads()
{
    const KSharedItem* node = sharePath().target();
    if (node && node->isContainer()) {
        _walk.append({node, _localFolder});
        // Room for every entry of the listing at once, rather than a larger table over and over
        // in the slices.
        traffic()->reserveWaitingFiles(_listed);
    }
    // Not from within the message that brought the listing's end: the walk's slices take turns of
    // their own.
    if (!_sliceTimer.isActive())
        _sliceTimer.start();
}

// A walk of the tree that keeps its place between slices: a folder that goes meanwhile (its
// computer left) is simply not walked further.
void KTrafficDownloadDirectory::takeNextFiles()
{
    QElapsedTimer slice;
    slice.start();
    int taken = 0;
    while (!_walk.isEmpty()) {
        if (taken >= sliceDownloads || folderSliceOver(slice)) {
            // The folder's figures change once a slice, not once a file.
            emit_modified();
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
        // A file arriving at the contact (its state file) is none of the folder's files yet.
        if (!utils::isSafeFileName(child->name()))
            continue;
        const QString local = QDir(step.localFolder).filePath(child->name());
        if (child->isContainer()) {
            if (step.depth + 1 >= MAX_TREE_DEPTH)
                _leftOut = true;
            else
                _walk.append({child, local, step.depth + 1});
        } else if (const auto* file = qobject_cast<const KSharedFile*>(child)) {
            if (!takeFile(local, KSharePath(child), file->size(), file->fileDate(), false) && _walkWaitsForRoom) {
                // Taken again when the walk goes on; what was taken so far is made meanwhile.
                --step.next;
                emit_modified();
                recordFiles();
                _roomTimer.start();
                return;
            }
            ++taken;
        }
    }
    if (taken > 0)
        emit_modified();
    filesAdded();
    emit filesTaken();
}

void KTrafficDownloadDirectory::dropListing()
{
    _listingHeld = false;
    KUserConnection* computer = connection();
    KConnectionShare* node = computer ? computer->connectionShare() : nullptr;
    if (!node)
        return;
    // While another folder download of that computer takes its listing in, or its files from it,
    // only this folder's listing goes, unless one of the two folders holds the other.
    const QString mine = sharePath().toLocalPath();
    if (listingInUse(traffic(), computer, mine, this))
        return;
    if (!listingInUse(traffic(), computer, QString(), this))
        dropListingInTurns(traffic(), computer, node, QString());
    else if (KSharedItem* folder = sharePath().target())
        dropListingInTurns(traffic(), computer, folder, mine);
}

bool KTrafficDownloadDirectory::listingInUse(const KNetworkTraffic* traffic, const KUserConnection* computer,
                                             const QString& below, const KTrafficDownloadDirectory* except)
{
    for (KTrafficItem* item : traffic->items()) {
        const auto* other = qobject_cast<const KTrafficDownloadDirectory*>(item);
        if (!other || other == except || other->connection() != computer
            || !(other->awaitsListing() || other->isCreatingDownloads()))
            continue;
        const QString path = other->sharePath().toLocalPath();
        if (below.isEmpty() || path == below || path.startsWith(below + u'\\') || below.startsWith(path + u'\\'))
            return true;
    }
    return false;
}

// A folder of 200,000 files is as many nodes: they go a slice a turn, and no further once another
// folder download of the computer takes in a listing there.
void KTrafficDownloadDirectory::dropListingInTurns(KNetworkTraffic* traffic, KUserConnection* computer,
                                                   KSharedItem* root, const QString& below)
{
    int most = DROPPED_NODES_PER_TURN;
    if (root->dropKeptForDownload(most))
        return;
    QTimer::singleShot(0, root, [traffic = QPointer(traffic), computer = QPointer(computer), root, below] {
        if (traffic && computer && !listingInUse(traffic, computer, below, nullptr))
            dropListingInTurns(traffic, computer, root, below);
    });
}

qint64 KTrafficDownloadDirectory::waitingFileCost(const KTrafficFolderState::File& file)
{
    return KListingBudget::FILE_BYTES + KListingBudget::textBytes(file.relative) + KListingBudget::textBytes(file.sharePath);
}

void KTrafficDownloadDirectory::releaseWaitingFiles()
{
    KUserAccepted* contact = user();
    if (!contact)
        return;
    qint64 bytes = 0;
    for (qsizetype i = firstCharged(); i < _files.size(); ++i)
        bytes += waitingFileCost(_files.at(i));
    contact->listingBudget().give(bytes);
    _chargedFrom = _files.size();
}

void KTrafficDownloadDirectory::scheduleMaking()
{
    if (!_makeTimer.isActive())
        _makeTimer.start();
}

void KTrafficDownloadDirectory::takeUpLater(std::unique_ptr<QDirIterator> stateFiles)
{
    _stateFiles = std::move(stateFiles);
    scheduleMaking();
}

bool KTrafficDownloadDirectory::takesUpLater(const QString& path) const
{
    const QString folder = sharePath().toLocalPath() + u'\\';
    if (!_stateFiles || !path.startsWith(folder, Qt::CaseInsensitive))
        return false;
    // The folder's files lie under the contact's names below the local folder, plain names only.
    const QStringList names = path.mid(folder.size()).split(u'\\');
    if (!std::all_of(names.cbegin(), names.cend(), [](const QString& name) { return utils::isSafeFileName(name); }))
        return false;
    return traffic()->hasLeftStateFile(QDir(_localFolder).filePath(names.join(u'/')), path);
}

void KTrafficDownloadDirectory::makeNextDownloads()
{
    QElapsedTimer slice;
    slice.start();
    // Downloads past those kept go a slice at a time too: many that completed or failed at once
    // (a folder taken up, a contact gone) leave the views in several turns.
    int dropped = 0;
    const auto mayDrop = [&] { return dropped < sliceDownloads && !folderSliceOver(slice); };
    // Rows leave and join the views a batch at a time: every change of a folder's rows has a view
    // lay them all out again and redraw the page, which, a file at a time, cost a large folder more
    // than its files themselves.
    const qsizetype batch = madeInBatchesOf();
    // Only files that can still make progress hold a place: a failed or paused one does not.
    const qsizetype progressing = _downloads.size() - _inState.value(TRAFFICSTATE_COMPLETED)
        - _inState.value(TRAFFICSTATE_ABORTED);
    // A batch that ran out of time goes on.
    const bool dropComplete = _complete.size() >= keptCompleteDownloads + batch
        || ((progressing == 0 || _dropGoesOn) && _complete.size() > keptCompleteDownloads);
    if (dropComplete) {
        for (; _complete.size() > keptCompleteDownloads && mayDrop(); ++dropped) {
            KTrafficDownloadFile* oldest = _complete.first();
            ++_retiredFiles;
            _retiredSize = sizeSum(_retiredSize, oldest->size());
            traffic()->deleteTrafficItem(oldest);
        }
    }
    _dropGoesOn = dropComplete && _complete.size() > keptCompleteDownloads;
    for (; _failed.size() > keptFailedDownloads && !_deleting && mayDrop(); ++dropped)
        setAside(_failed.takeFirst());
    if (_dropGoesOn || (_failed.size() > keptFailedDownloads && !_deleting)) {
        scheduleMaking();
        return;
    }
    if (waitingFiles() == 0)
        forgetRecordWhenDone();
    if (_recordPending || _stopped || _waitingForPassword || _deleting)
        return;
    const qsizetype free = unfinishedDownloads - progressing;
    qsizetype room = qMin<qsizetype>(free, sliceDownloads);
    // What the folder received already comes first.
    while (_stateFiles && room > 0 && !folderSliceOver(slice)) {
        if (!_stateFiles->hasNext()) {
            _stateFiles.reset();
            downloadStateChanged();
            break;
        }
        const qsizetype taken = _downloads.size();
        traffic()->takeUpStateFile(_stateFiles->next(), _localFolder, this);
        room -= _downloads.size() - taken;
    }
    if (_stateFiles) {
        // Out of time with room left: the next slice goes on. Without room, a file that ends makes some.
        if (room > 0)
            scheduleMaking();
        return;
    }
    // Then those set aside, once the folder is resumed.
    bool takenUpAgain = false;
    while (room > 0 && _toTakeUpAgain > 0 && !folderSliceOver(slice)) {
        --_toTakeUpAgain;
        const SetAside aside = _setAside.takeFirst();
        countSetAside(aside, -1);
        if (takeUpAgain(aside)) {
            --room;
            takenUpAgain = true;
        } else {
            _setAside.append(aside);
            countSetAside(aside, 1);
        }
    }
    // Out of time, not of room: the rest comes on the next turn.
    if (room > 0 && _toTakeUpAgain > 0)
        scheduleMaking();
    if (takenUpAgain)
        downloadStateChanged();
    // While files progress, the next are made once there is room for a batch, or for all that are
    // left; a batch that ran out of time goes on.
    if (progressing > 0 && free < batch && _files.size() - _made > free && !_batchGoesOn)
        return;
    const qsizetype before = _made;
    while (room > 0 && _made < _files.size() && !folderSliceOver(slice)) {
        KTrafficFolderState::File& file = _files[_made++];
        _waitingSize = qMax<qint64>(0, _waitingSize - qMax<qint64>(0, file.size));
        const QString text = fileSharePath(file);
        traffic()->removeWaitingFile(text, this);
        if (makeDownload(file, text))
            --room;
        // Made, the file is known by its own state file: only its place in the list stays.
        if (_made - 1 >= _chargedFrom) {
            if (KUserAccepted* contact = user())
                contact->listingBudget().give(waitingFileCost(file));
        }
        file = KTrafficFolderState::File();
    }
    _batchGoesOn = room > 0 && _made < _files.size();
    if (_batchGoesOn)
        scheduleMaking();
    if (_made == before)
        return;
    record();
    downloadStateChanged();
}

// The target comes from names a contact chose, or from the list read back from disk: it must stay
// below the local folder, under a plain name.
bool KTrafficDownloadDirectory::isBelow(const QFileInfo& wanted) const
{
    const QString base = QDir::cleanPath(QDir(_localFolder).absolutePath());
    const QString folder = QDir::cleanPath(wanted.absolutePath());
    return folder.startsWith(base) && (folder.size() == base.size() || folder.at(base.size()) == u'/')
        && utils::isSafeFileName(wanted.fileName());
}

// A failed download past those kept goes, its partial and state files stay: the folder counts it
// as it was, and takes it up again when resumed.
void KTrafficDownloadDirectory::setAside(KTrafficDownloadFile* download)
{
    if (download->state() != TRAFFICSTATE_ABORTED || download->error() == TRAFFICERROR_PAUSED)
        return;
    const SetAside aside{download->path().toLower(), download->statePath(), download->size(),
                         download->sizeTransfered(), download->error()};
    _setAside.append(aside);
    countSetAside(aside, 1);
    traffic()->deleteTrafficItem(download);
}

void KTrafficDownloadDirectory::countSetAside(const SetAside& aside, int sign)
{
    _setAsideSize = qMax<qint64>(0, _setAsideSize + sign * qMax<qint64>(0, aside.size));
    _setAsideTransferred = qMax<qint64>(0, _setAsideTransferred + sign * qMax<qint64>(0, aside.transferred));
    if ((_setAsideErrors[aside.error] += sign) <= 0)
        _setAsideErrors.remove(aside.error);
    // Still the folder's file: neither started alone nor taken by another folder download meanwhile.
    if (sign > 0)
        traffic()->addWaitingFile(aside.sharePath, this);
    else
        traffic()->removeWaitingFile(aside.sharePath, this);
}

void KTrafficDownloadDirectory::forgetStateFile(const QString& statePath)
{
    // The state first, as a download's own files go.
    KTrafficStateWriter* writer = traffic()->stateWriter();
    writer->remove(statePath);
    writer->remove(statePath.chopped(KTrafficDownloadFile::STATE_SUFFIX.size()) + KTrafficDownloadFile::PARTIAL_SUFFIX);
    utils::CredentialStore::remove(statePath, traffic(), [](const utils::CredentialStore::Result&) {});
}

bool KTrafficDownloadDirectory::takeUpAgain(const SetAside& aside)
{
    KNetworkTraffic* scheduler = traffic();
    scheduler->downloadItemFromStateFile(aside.statePath, _localFolder, this);
    const KTrafficDownloadFile* download = scheduler->downloadFromStatePath(aside.statePath);
    return download && download->directory() == this;
}

QString KTrafficDownloadDirectory::fileSharePath(const KTrafficFolderState::File& file) const
{
    return file.sharePath.isNull() ? sharePath().toLocalPath() + u'\\' + QString(file.relative).replace(u'/', u'\\')
                                   : file.sharePath;
}

bool KTrafficDownloadDirectory::makeDownload(const KTrafficFolderState::File& file, const QString& text)
{
    KNetworkTraffic* scheduler = traffic();
    const KTrafficDownloadSource* known = scheduler->downloadSourceFromPath(text);
    const KTrafficDownloadDirectory* waiting = scheduler->folderWaitingFor(text);
    // Already the folder's own: taken up from its state file before the record said it was made.
    if ((known && known->download()->directory() == this) || waiting == this)
        return false;
    const QFileInfo wanted(QDir(_localFolder).filePath(file.relative));
    const QString target = isBelow(wanted) ? scheduler->downloadTarget(wanted.path(), wanted.fileName(), file.replace)
                                           : QString();
    // Another download has the file, or the list names no place for it.
    if ((known && !known->download()->isCompleted()) || waiting || target.isEmpty()) {
        leaveOut(wanted.filePath());
        return false;
    }
    auto* download = new KTrafficDownloadFile(target, KSharePath(text, nullptr), connection(), file.size, file.date,
                                              password(), this);
    // Recorded before the folder's own state says it was made, and started only once that is
    // written: a crash never loses it, nor finds it both waiting and complete.
    download->holdBack(true);
    addDownload(download);
    download->writeState();
    _unrecorded.append(download);
    return true;
}

// The folder goes on without the file, and says so rather than ever calling itself complete; the
// mark goes into the folder's record, and so outlives a restart.
void KTrafficDownloadDirectory::leaveOut(const QString& localPath)
{
    qCWarning(utils::log::debug).noquote() << "folder download left a file out:" << localPath;
    _leftOut = true;
}

void KTrafficDownloadDirectory::record()
{
    if (!_recorded)
        return;
    if (_recordPending) {
        _recordAgain = true;
        return;
    }
    KTrafficStateWriter* writer = traffic()->stateWriter();
    if (_listChanged) {
        _listChanged = false;
        // A list of 200,000 files takes tens of milliseconds to put in bytes: not on this thread.
        writer->write(listPath(), [files = _files] { return KTrafficFolderState::list(files); });
    }
    KTrafficFolderState state;
    state.path = sharePath().toLocalPath();
    state.paused = _stopped == TRAFFICERROR_PAUSED;
    state.leftOut = _leftOut;
    state.made = qint32(_made);
    writer->write(statePath(), state.state());
    _recordPending = true;
    if (!password().isEmpty() && !_passwordStored) {
        _passwordStored = true;
        utils::CredentialStore::write(statePath(), password(), traffic(), [](const utils::CredentialStore::Result&) {});
    }
}

void KTrafficDownloadDirectory::stateFileWritten(const QString& path)
{
    if (path != statePath() || !_recordPending)
        return;
    _recordPending = false;
    const QList<QPointer<KTrafficDownloadFile>> written = std::exchange(_unrecorded, {});
    for (KTrafficDownloadFile* download : written) {
        if (download)
            download->holdBack(false);
    }
    if (std::exchange(_recordAgain, false))
        record();
    scheduleMaking();
    traffic()->scheduleQueuePass(KNetworkTraffic::QUEUE_INTERVAL);
}

void KTrafficDownloadDirectory::stateFileFailed(const QString& path)
{
    if ((path != statePath() && path != listPath()) || !_recordPending)
        return;
    // What was made since the last record stays held until a record of it is written.
    _recordPending = false;
    _recordAgain = false;
    _listChanged = true;
    raiseError(TRAFFICERROR_WRITE);
}

void KTrafficDownloadDirectory::forgetRecord()
{
    if (!_recorded && !_damaged)
        return;
    _recorded = false;
    _recordPending = false;
    _recordAgain = false;
    KTrafficStateWriter* writer = traffic()->stateWriter();
    writer->remove(statePath());
    writer->remove(listPath());
    if (_passwordStored) {
        _passwordStored = false;
        utils::CredentialStore::remove(statePath(), traffic(), [](const utils::CredentialStore::Result&) {});
    }
}

void KTrafficDownloadDirectory::setStopped(int error)
{
    const int before = std::exchange(_stopped, error);
    if ((before == TRAFFICERROR_PAUSED) != (error == TRAFFICERROR_PAUSED))
        record();
    if (error)
        releaseWaitingFiles();
    else
        scheduleMaking();
}

void KTrafficDownloadDirectory::forgetRecordWhenDone()
{
    // A damaged record stays until the user deletes the folder download.
    if (!_walk.isEmpty() || _stateFiles || _takingUp || _damaged || filesInState(TRAFFICSTATE_COMPLETED) != fileCount())
        return;
    forgetRecord();
    // Off the disk before the folder says it is complete: whoever looks at the folder on hearing
    // it finds its files and nothing beside them. Once a folder, this waits for the writer's jobs
    // asked for so far.
    KTrafficStateWriter* writer = traffic()->stateWriter();
    writer->settle(statePath());
    writer->settle(listPath());
}

void KTrafficDownloadDirectory::addDownload(KTrafficDownloadFile* download)
{
    if (_counted.contains(download))
        ASSERT_LOG(!_downloads.contains(download));
    emit downloadAboutToBeAdded(download);
    _downloads.append(download);
    _counted.insert(download, download->state());
    ++_inState[download->state()];
    if (download->isCompleted())
        _complete.append(download);
    connect(download, &KTrafficItem::stateChanged, this, &KTrafficDownloadDirectory::childStateChanged);
    connect(download, &KTrafficDownloadFile::blockAdded, this, &KTrafficDownloadDirectory::downloadBlockAdded);
    _size = sizeSum(_size, download->size());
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
    _complete.removeOne(download);
    _failed.removeOne(download);
    _size = qMax<qint64>(0, _size - qMax<qint64>(0, download->size()));
    _transferred -= download->sizeTransfered();
    emit downloadRemoved(download);
    traffic()->removeTrafficItem(download);
    // Files that go are no files completing: the folder's state follows those that stay, and one
    // left without files keeps the state it had, as it goes with its last file.
    if (!leftWithoutFiles())
        downloadStateChanged();
    emit_modified();
    // Room for a file that waits; or the last file not complete went.
    if (!_deleting)
        scheduleMaking();
}

void KTrafficDownloadDirectory::deleteDownload(KTrafficDownloadFile* download)
{
    removeDownload(download);
    delete download; // announces aboutToBeDeleted
    // The user deleted the last file one by one: the folder download goes with it rather than
    // standing there as if complete. Files whose state files it has still to take up are files
    // too, which it takes up next: it does not go, and never with them.
    if (leftWithoutFiles() && !_deleting) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (leftWithoutFiles() && traffic()->trafficItem(id()) == this)
                    deleteByUser();
            },
            Qt::QueuedConnection);
    }
}

void KTrafficDownloadDirectory::downloadBlockAdded(qint64 bytes)
{
    _transferred += bytes;
    // Bytes given back (a source that sent other bytes) are no speed.
    if (bytes > 0)
        addSpeedSample(bytes);
}

void KTrafficDownloadDirectory::uncount(int state)
{
    if (--_inState[state] <= 0)
        _inState.remove(state);
}

void KTrafficDownloadDirectory::childStateChanged(KTrafficItem* item)
{
    auto* download = static_cast<KTrafficDownloadFile*>(item);
    const auto counted = _counted.find(download);
    if (counted != _counted.end() && *counted != item->state()) {
        if (*counted == TRAFFICSTATE_COMPLETED)
            _complete.removeOne(download);
        else if (*counted == TRAFFICSTATE_ABORTED)
            _failed.removeOne(download);
        uncount(*counted);
        *counted = item->state();
        ++_inState[*counted];
        if (item->isCompleted())
            _complete.append(download);
        else if (item->state() == TRAFFICSTATE_ABORTED && item->error() != TRAFFICERROR_PAUSED) {
            _failed.append(download);
            // The user's own deletion is no failure.
            if (item->error() != TRAFFICERROR_DELETED) {
                const QString reason = errorString(download->user(), item->error());
                const QString target = download->targetPath();
                const QString failed = reason.isEmpty() ? target : QStringLiteral("%1 (%2)").arg(target, reason);
                qCWarning(utils::log::debug).noquote() << "file of a folder download failed:" << failed;
            }
        }
        // Room for a file that waits, and maybe a complete one to retire.
        if (item->isCompleted() || item->state() == TRAFFICSTATE_ABORTED)
            scheduleMaking();
    }
    // The record goes before the folder tells that it is complete: whoever looks at the folder
    // then finds the files and nothing beside them.
    if (item->isCompleted())
        forgetRecordWhenDone();
    downloadStateChanged();
}

qsizetype KTrafficDownloadDirectory::filesInState(int state) const
{
    return _inState.value(state) + (state == waitingState() ? waitingFiles() : 0)
        + (state == TRAFFICSTATE_COMPLETED ? _retiredFiles : 0) + (state == TRAFFICSTATE_ABORTED ? _setAside.size() : 0);
}

void KTrafficDownloadDirectory::downloadStateChanged()
{
    // While its files go with it (deleted, or at the session's end), the folder keeps the state it
    // had: what is left of it on the way out, complete or not, is nothing it reached.
    if (_takingUp || _deleting)
        return;
    const qint64 files = fileCount();
    // Waiting its turn with nothing taken yet: queued, not complete.
    if (files == 0 && _waitsForRoom)
        return;
    if (files == 0) {
        setSummaryState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
        return;
    }
    // The state every file would have in common: the first file's, made, waiting, set aside or
    // retired.
    const int first = !_downloads.isEmpty() ? _downloads.first()->state()
        : waitingFiles() > 0               ? waitingState()
        : !_setAside.isEmpty()             ? int(TRAFFICSTATE_ABORTED)
                                           : int(TRAFFICSTATE_COMPLETED);
    if (files == 1) {
        const int error = !_downloads.isEmpty() ? _downloads.first()->error()
            : waitingFiles() > 0               ? _stopped
            : !_setAside.isEmpty()             ? _setAside.first().error
                                               : int(TRAFFICERROR_NONE);
        setSummaryState(first, first == TRAFFICSTATE_ABORTED ? error : TRAFFICERROR_NONE);
        return;
    }
    const auto any = [this](int state) { return filesInState(state) > 0; };
    const int common = filesInState(first) == files ? first : 0;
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
    // The folder tells its files' error when every one of them stopped with that same error; a file
    // not stopped, one stopped without an error, or two errors leave it stopped without one. Files
    // waiting to be made are stopped with the folder, or not at all.
    QSet<int> errors;
    for (const KTrafficDownloadFile* download : std::as_const(_downloads))
        errors.insert(download->error());
    for (auto each = _setAsideErrors.cbegin(); each != _setAsideErrors.cend(); ++each)
        errors.insert(each.key());
    if (waitingFiles() > 0)
        errors.insert(_stopped);
    const bool allStopped = filesInState(TRAFFICSTATE_ABORTED) == fileCount();
    const bool one = allStopped && errors.size() == 1 && !errors.contains(TRAFFICERROR_NONE);
    setState(TRAFFICSTATE_ABORTED, one ? *errors.cbegin() : int(TRAFFICERROR_NONE));
}

void KTrafficDownloadDirectory::setSummaryState(int state, int error)
{
    if (state == TRAFFICSTATE_COMPLETED && !_walk.isEmpty()) {
        // Files of the folder are still to come: its listing is being walked.
        setState(TRAFFICSTATE_REQUEST, TRAFFICERROR_NONE);
        return;
    }
    if (state == TRAFFICSTATE_COMPLETED && _stateFiles) {
        // Files it had received are still to be taken up.
        setState(TRAFFICSTATE_QUEUED, TRAFFICERROR_NONE);
        return;
    }
    if (_damaged && state == TRAFFICSTATE_COMPLETED)
        setState(TRAFFICSTATE_ABORTED, TRAFFICERROR_DAMAGEDRECORD);
    else if (_leftOut && state == TRAFFICSTATE_COMPLETED)
        setState(TRAFFICSTATE_ABORTED, TRAFFICERROR_TOOMANYFILES);
    else
        setState(state, error);
}

void KTrafficDownloadDirectory::standby()
{
    _toTakeUpAgain = _setAside.size();
    const bool stopped = state() == TRAFFICSTATE_ABORTED;
    setStopped(TRAFFICERROR_NONE);
    if (_downloads.isEmpty() && waitingFiles() == 0 && _setAside.isEmpty()) {
        // Its turn is still to come.
        if (_waitsForRoom) {
            setState(TRAFFICSTATE_QUEUED, TRAFFICERROR_NONE);
            _roomTimer.start();
            return;
        }
        KTrafficItem::standby();
        // A damaged record without a file has nothing to resume: the folder says so again.
        if (_damaged)
            downloadStateChanged();
        // Nothing of the folder came (refused, not found, or paused before its listing): resumed,
        // it asks for its listing again, or at the contact's next link.
        else if (stopped && fileCount() == 0 && !_recorded)
            request();
        return;
    }
    for (KTrafficDownloadFile* download : QList<KTrafficDownloadFile*>(_downloads))
        download->standby();
    downloadStateChanged();
}

void KTrafficDownloadDirectory::tryQueue()
{
    // Files made before a record failed start once one is written.
    if (!_unrecorded.isEmpty() && !_recordPending)
        record();
    for (KTrafficDownloadFile* download : QList<KTrafficDownloadFile*>(_downloads))
        download->tryQueue();
    scheduleMaking();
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
    // Stopped, the folder makes no further file until it is resumed; paused, it stays so after a
    // restart. One without files yet asks for nothing meanwhile, also when its turn comes.
    setStopped(error);
    if (_downloads.isEmpty() && waitingFiles() == 0) {
        KTrafficItem::raiseError(error);
        return;
    }
    for (KTrafficDownloadFile* download : QList<KTrafficDownloadFile*>(_downloads))
        download->raiseError(error);
    downloadStateChanged();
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

void KTrafficDownloadDirectory::deleteDownloads()
{
    _deleting = true;
    while (!_downloads.isEmpty())
        traffic()->deleteTrafficItem(_downloads.first());
}

void KTrafficDownloadDirectory::deleteByUser()
{
    _deleting = true;
    while (!_downloads.isEmpty())
        _downloads.first()->deleteByUser();
    // Those not taken up yet, and those set aside, go as the others went, with their partial files
    // and passwords, or the next session would take them up.
    while (_stateFiles && _stateFiles->hasNext())
        forgetStateFile(_stateFiles->next());
    _stateFiles.reset();
    for (const SetAside& aside : std::exchange(_setAside, {}))
        forgetStateFile(aside.statePath);
    forgetRecord();
    // Off the disk before the folder goes from the user's sight, as each of its files would be alone.
    traffic()->stateWriter()->flush();
    traffic()->deleteTrafficItem(this);
}
