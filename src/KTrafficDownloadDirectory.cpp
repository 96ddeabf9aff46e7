#include "KTrafficDownloadDirectory.h"

#include <QDir>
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
#include "utils/safeName.h"

namespace {
// A listing is trusted no deeper than this: a hostile contact could otherwise nest names until
// the paths outgrow what the disk takes.
constexpr int MAX_TREE_DEPTH = 64;
} // namespace

KTrafficDownloadDirectory::KTrafficDownloadDirectory(const QString& localFolder, const KSharePath& path,
                                                     KUserConnection* connection, const QString& password,
                                                     KNetworkTraffic* traffic)
    : KTrafficItem(TRAFFICTYPE_DIRECTORY, true, path, connection, traffic)
    , _localFolder(localFolder)
{
    setPassword(password);
    hasThumbnail = false;
    connect(this, &KTrafficItem::UserConnected, this, &KTrafficDownloadDirectory::onUserConnected);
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
    KCnxMsgOut* message = computer->newOut();
    *message << TRAFFICMSG_REQUESTDIRECTORY << qint32(id()) << sharePath() << password();
    computer->sendMsg(message, true);
    setState(TRAFFICSTATE_REQUEST, TRAFFICERROR_NONE);
}

// A request made while the contact was away, or lost with the link, is made again once the
// contact is back.
void KTrafficDownloadDirectory::onUserConnected()
{
    if (_downloads.isEmpty() && (isStandby() || state() == TRAFFICSTATE_REQUEST))
        request();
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
    if (state() != TRAFFICSTATE_REQUEST)
        return;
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
    const QString target = scheduler->downloadTarget(folder, wanted.fileName(), replace);
    if (target.isEmpty())
        return nullptr;
    auto* download = new KTrafficDownloadFile(target, path, connection(), size, date, password(), this);
    addDownload(download);
    download->tryQueue();
    scheduler->queueTimer()->start();
    return download;
}

void KTrafficDownloadDirectory::createAllDownloads()
{
    if (const KSharedItem* node = sharePath().target(); node && node->isContainer())
        createDownloadsBelow(node, _localFolder);
    downloadStateChanged();
}

void KTrafficDownloadDirectory::createDownloadsBelow(const KSharedItem* node, const QString& localFolder)
{
    if (QDir::cleanPath(localFolder).count(u'/') - QDir::cleanPath(_localFolder).count(u'/') >= MAX_TREE_DEPTH)
        return;
    for (const KSharedItem* child : node->children()) {
        if (!utils::isSafeName(child->name()))
            continue;
        const QString local = QDir(localFolder).filePath(child->name());
        if (child->isContainer()) {
            createDownloadsBelow(child, local);
        } else if (const auto* file = qobject_cast<const KSharedFile*>(child)) {
            createDownload(local, KSharePath(child), file->size(), file->fileDate());
        }
    }
}

void KTrafficDownloadDirectory::addDownload(KTrafficDownloadFile* download)
{
    if (_downloads.contains(download))
        ASSERT_LOG(!_downloads.contains(download));
    emit downloadAboutToBeAdded(download);
    _downloads.append(download);
    connect(download, &KTrafficItem::stateChanged, this, &KTrafficDownloadDirectory::downloadStateChanged);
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
    if (!_downloads.contains(download))
        ASSERT_LOG(_downloads.contains(download));
    emit downloadAboutToBeRemoved(download);
    disconnect(download, &KTrafficItem::stateChanged, this, &KTrafficDownloadDirectory::downloadStateChanged);
    disconnect(download, &KTrafficDownloadFile::blockAdded, this, &KTrafficDownloadDirectory::downloadBlockAdded);
    _downloads.removeOne(download);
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

void KTrafficDownloadDirectory::downloadStateChanged()
{
    if (_downloads.isEmpty()) {
        setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
        return;
    }
    if (_downloads.size() == 1) {
        const KTrafficItem* only = _downloads.first();
        setState(only->state(), only->state() == TRAFFICSTATE_ABORTED ? only->error() : TRAFFICERROR_NONE);
        return;
    }
    const int first = _downloads.first()->state();
    bool same = true;
    bool aborted = false;
    bool queued = false;
    bool remoteQueued = false;
    bool requesting = false;
    bool downloading = false;
    for (const KTrafficDownloadFile* download : std::as_const(_downloads)) {
        const int each = download->state();
        same = same && each == first;
        aborted |= each == TRAFFICSTATE_ABORTED;
        queued |= each == TRAFFICSTATE_QUEUED;
        remoteQueued |= each == TRAFFICSTATE_REMOTEQUEUED;
        requesting |= each == TRAFFICSTATE_REQUEST;
        downloading |= each == TRAFFICSTATE_DOWNLOAD;
    }
    const int common = same ? first : 0;
    if (common != 0 && common != TRAFFICSTATE_ABORTED)
        setState(common, TRAFFICERROR_NONE);
    else if (downloading)
        setState(TRAFFICSTATE_DOWNLOAD, TRAFFICERROR_NONE);
    else if (requesting)
        setState(TRAFFICSTATE_REQUEST, TRAFFICERROR_NONE);
    else if (remoteQueued)
        setState(TRAFFICSTATE_REMOTEQUEUED, TRAFFICERROR_NONE);
    else if (queued)
        setState(TRAFFICSTATE_QUEUED, TRAFFICERROR_NONE);
    else if (common == TRAFFICSTATE_ABORTED || aborted)
        setSummaryError();
    else
        setState(TRAFFICSTATE_STANDBY, TRAFFICERROR_NONE);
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
