#include "KTrafficDownloadFileFromUpload.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KSharedFolderMe.h"
#include "KSharedItem.h"
#include "KTrafficDownloadBlocks.h"
#include "KTrafficDownloadSource.h"
#include "KTrafficStateWriter.h"
#include "KTranslator.h"
#include "KUserAccepted.h"
#include "KUserShare.h"
#include "utils/safeName.h"

KTrafficDownloadFileFromUpload::KTrafficDownloadFileFromUpload(const KSharePath& destination, const KSharePath& path,
                                                               KUserConnection* connection, qint64 size,
                                                               const QDateTime& date, const QString& password,
                                                               KNetworkTraffic* traffic)
    : KTrafficDownloadFile(QString(), path, connection, size, date, password, traffic)
    , _destination(destination)
{
    for (KTrafficDownloadSource* source : sources())
        connect(source, &KTrafficItem::stateChanged, this, &KTrafficDownloadFileFromUpload::onSourceStateChanged);
    _verifyTimer.setSingleShot(true);
    _verifyTimer.setInterval(0);
    connect(&_verifyTimer, &QTimer::timeout, this, &KTrafficDownloadFileFromUpload::verifyDestination);
    connect(this, &KTrafficItem::completed, this, [this] { watchFolder(nullptr); });
    connect(this, &KTrafficDownloadFile::blockAdded, this, &KTrafficDownloadFileFromUpload::onBlockAdded);
    // Never a file beside the program: only a destination that resolves inside my folder names one.
    const QString folder = destinationFolder(destination);
    if (folder.isEmpty())
        return;
    // Two pushes of one name, or a push and a download, each write files of their own.
    setLocalPath(traffic->downloadTarget(folder, path.parsed(), mayReplace(destination, user()), true));
    updateFromStateFile();
}

QString KTrafficDownloadFileFromUpload::destinationKey() const
{
    const QString name = targetPath().isEmpty() ? sharePath().parsed() : QFileInfo(targetPath()).fileName();
    return _destination.toLocalPath() + u'\\' + name + (isCompleted() ? QString() : STATE_SUFFIX);
}

QString KTrafficDownloadFileFromUpload::destinationFolder(const KSharePath& destination)
{
    if (destination.parseError() != 0 || !destination.user() || !destination.user()->isMe())
        return QString();
    const auto* folder = qobject_cast<const KSharedFolderMe*>(destination.folder());
    // Only a folder my share lists: never a hidden or excluded one, nor one not scanned yet.
    const KSharedItem* node = destination.target();
    if (!folder || !node || !node->isLocal() || !node->isContainer())
        return QString();
    const QString root = QFileInfo(folder->source()).canonicalFilePath();
    if (root.isEmpty())
        return QString();
    QString path = QDir::fromNativeSeparators(folder->source());
    for (const QString& name : destination.subpath()) {
        if (!utils::isSafeName(name))
            return QString();
        path += u'/' + name;
    }
    // Its real place must lie inside the shared folder, wherever a link would lead.
    const QFileInfo real(path);
    const QString canonical = real.canonicalFilePath();
    if (!real.isDir() || (canonical != root && !canonical.startsWith(root + u'/')))
        return QString();
    return path;
}

int KTrafficDownloadFileFromUpload::refusal(const KSharePath& destination, const KUserAccepted* contact,
                                            const QString& password, const QString& name)
{
    if (!KSharedFolderMe::isWritableName(name))
        return TRAFFICERROR_NODESTINATION;
    const KSharedFolder* folder = destination.folder();
    if (!folder || !contact)
        return TRAFFICERROR_NODESTINATION;
    const int check = destination.userIsAllowed(contact, SHAREDACCESS_READWRITE, password);
    if (check == KSharePath::ACCESS_WRONGPASSWORD)
        return TRAFFICERROR_PROTECTED;
    if (check == KSharePath::ACCESS_TOOLOW)
        return TRAFFICERROR_ACCESSDENIED;
    if (check != KSharePath::ACCESS_ALLOWED || destinationFolder(destination).isEmpty())
        return TRAFFICERROR_NODESTINATION;
    return TRAFFICERROR_NONE;
}

bool KTrafficDownloadFileFromUpload::mayReplace(const KSharePath& destination, const KUserAccepted* contact)
{
    const auto* folder = qobject_cast<const KSharedFolderMe*>(destination.folder());
    return folder && contact && folder->accessForUser(contact, nullptr) >= SHAREDACCESS_FULL;
}

bool KTrafficDownloadFileFromUpload::mayReplaceTarget() const
{
    // Whatever appeared at the target while the file came is the owner's, unless the contact may
    // replace files there.
    return mayReplace(_destination, user());
}

bool KTrafficDownloadFileFromUpload::fitsQuota(const KSharedFolder* folder) const
{
    if (!folder || folder->quota() == 0)
        return true;
    // Counted down from the quota, so that no announced size can overflow a sum.
    const qint64 used = folder->size();
    if (size() < 0 || folder->quota() < 0 || used < 0 || used > folder->quota())
        return false;
    qint64 room = folder->quota() - used;
    for (const KTrafficDownloadFileFromUpload* push : traffic()->receivedPushes()) {
        if (push == this || push->_destination.folder() != folder)
            continue;
        room -= push->roomTaken();
        if (room < 0)
            return false;
    }
    return size() <= room;
}

qint64 KTrafficDownloadFileFromUpload::roomTaken() const
{
    if (!_checked || _refused || _listed)
        return 0;
    if (!isCompleted())
        return isStalled() ? sizeTransfered() : size();
    // Stored, but in the folder's size only once a scan lists it (or gone already).
    _listed = !QFileInfo::exists(targetPath()) || KUserShare::sharedItemFromLocalPath(targetPath());
    return _listed ? 0 : size();
}

bool KTrafficDownloadFileFromUpload::isStalled() const
{
    const KTrafficDownloadSource* source = sources().value(0);
    return !source || !source->isBusy() || _pace.isSlow();
}

// A push that had stalled gave its room up: a block that finds it at its pace again takes the
// room again, and so does any block while the room is still free; a block that finds the room
// gone ends the push. A trickle of bytes therefore never holds the room against other writers.
void KTrafficDownloadFileFromUpload::onBlockAdded(qint64 bytes)
{
    if (!_checked || _refused)
        return;
    const bool stalled = _pace.isSlow();
    _pace.add(bytes);
    if (stalled && !fitsQuota(_watched))
        refuse(TRAFFICERROR_QUOTAOVERFLOW);
}

void KTrafficDownloadFileFromUpload::verifyDestination()
{
    if (isCompleted() || _refused)
        return;
    // Named again from its text, so that it names the folder as it is now.
    const KSharePath destination(_destination.toLocalPath(), nullptr);
    int error = refusal(destination, user(), password(), sharePath().parsed());
    // About to ask for data: the push takes its room now. A stalled one holds none to check until
    // then, or until its next block.
    const KTrafficDownloadSource* source = sources().value(0);
    const bool starting = source && source->state() == TRAFFICSTATE_QUEUED;
    if (error == TRAFFICERROR_NONE) {
        watchFolder(destination.folder());
        if ((starting || !isStalled()) && !fitsQuota(destination.folder()))
            error = TRAFFICERROR_QUOTAOVERFLOW;
    }
    if (error != TRAFFICERROR_NONE) {
        refuse(error);
        return;
    }
    _checked = true;
    if (starting)
        _pace.restart();
}

void KTrafficDownloadFileFromUpload::watchFolder(KSharedFolder* folder)
{
    if (folder == _watched)
        return;
    for (const QMetaObject::Connection& link : std::as_const(_folderLinks))
        disconnect(link);
    _folderLinks.clear();
    _watched = folder;
    if (!folder)
        return;
    const auto check = [this] { _verifyTimer.start(); };
    _folderLinks << connect(folder, &KSharedItem::aboutToBeDeleted, this, check)
                 << connect(folder, &KSharedItem::modified, this, check);
    // A contact who leaves a group may lose its right to write without the folder changing.
    if (KGroupList* groups = App->network ? App->network->groups() : nullptr)
        _folderLinks << connect(groups, &KGroupList::userRemovedFromGroup, this, check);
}

void KTrafficDownloadFileFromUpload::refuse(int error)
{
    if (_refused)
        return;
    _refused = true;
    _verifyTimer.stop();
    raiseError(error);
    // Not from inside the queue pass or the change that found it: the files and the item go once
    // that is done.
    QMetaObject::invokeMethod(this, &KTrafficDownloadFile::deleteByUser, Qt::QueuedConnection);
}

void KTrafficDownloadFileFromUpload::updateFromStateFile()
{
    // What an earlier push of this name still has to write or remove is on disk first.
    KTrafficStateWriter* writer = traffic()->stateWriter();
    writer->settle(statePath());
    writer->settle(partialPath());
    QFile file(QDir::toNativeSeparators(statePath()));
    if (!file.open(QIODevice::ReadOnly))
        return;
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_4_6);
    qint32 format = 0;
    stream >> format;
    if (format != PUSH_STATE_FORMAT)
        return;
    qint64 storedSize = 0;
    QDateTime storedDate;
    QMap<qint64, qint64> ranges;
    qint32 end = 0;
    stream >> storedSize >> storedDate >> ranges >> end;
    bool matches = stream.status() == QDataStream::Ok && end == STATE_END_MARK
        && QFileInfo::exists(partialPath()) && storedSize == size() && storedDate == date();
    // Ranges that overlap or reach beyond the file would count bytes that are not there.
    qint64 previousEnd = 0;
    for (auto it = ranges.cbegin(); matches && it != ranges.cend(); ++it) {
        matches = it.key() >= previousEnd && it.value() > it.key() && it.value() <= storedSize;
        previousEnd = it.value();
    }
    setBlocks(matches ? ranges : QMap<qint64, qint64>());
}

void KTrafficDownloadFileFromUpload::writeStateData(QDataStream& stream) const
{
    stream << qint32(PUSH_STATE_FORMAT) << size() << date() << blocks()->blocks() << qint32(STATE_END_MARK);
}

QVariant KTrafficDownloadFileFromUpload::data(int role) const
{
    if (role == ITEMROLE_LOCATION)
        return KTranslator::locationString(_destination.toPrettyPath() + QStringLiteral("\\."));
    return KTrafficDownloadFile::data(role);
}

// The sender deleted its upload: so do I, with what had arrived.
void KTrafficDownloadFileFromUpload::onSourceStateChanged(KTrafficItem* source, int)
{
    if (source->state() == TRAFFICSTATE_ABORTED && source->error() == (TRAFFICERROR_REMOTE | TRAFFICERROR_DELETED))
        QMetaObject::invokeMethod(this, &KTrafficDownloadFile::deleteByUser, Qt::QueuedConnection);
}
