#include "KTrafficUpload.h"

#include <QFileInfo>

#include "KNetworkTraffic.h"
#include "KSharedFile.h"
#include "KSharedFolderMe.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "utils/assert_log.h"


KTrafficUpload::KTrafficUpload(const KSharePath& path, KUserConnection* connection, KNetworkTraffic* traffic)
    : KTrafficUploadAbstract(false, path, connection, traffic)
{
}

KTrafficUpload::~KTrafficUpload()
{
    clearSharedFile();
}

KSharedFile* KTrafficUpload::sharedFile() const
{
    return _sharedFile;
}

void KTrafficUpload::tryStartFromRequest(const KSharePath& path, int requesterId, const QString& password)
{
    standby();
    setRemoteId(requesterId);
    setPassword(password);
    if (path.toLocalPath() != sharePath().toLocalPath()) {
        clearSharedFile();
        setSharePath(path);
    }
    // The contact's rights first: a folder it may not read does not tell which names it holds.
    const int refusal = KTrafficItem::accessError(sharePath().userIsAllowed(user(), SHAREDACCESS_READ, password));
    if (refusal != TRAFFICERROR_NONE) {
        raiseError(refusal);
        return;
    }
    if (!_sharedFile && !attach()) {
        raiseError(TRAFFICERROR_FILENOTFOUND);
        return;
    }
    if (!underLimits()) {
        queue();
        return;
    }
    acceptRequest();
}

bool KTrafficUpload::attach()
{
    auto* file = qobject_cast<KSharedFile*>(sharePath().target());
    // Only a file that my tree holds and whose real place stays inside its folder is served.
    const QString disk = sharePath().localPathFromPath();
    if (!file || !file->isLocal() || !file->isCompleteFile() || disk.isEmpty()) {
        hasThumbnail = false;
        return false;
    }
    _sharedFile = file;
    _fileLinks << connect(file, &KSharedItem::modified, this, &KTrafficUpload::sharedFileModified)
               << connect(file, &KSharedItem::aboutToBeDeleted, this, &KTrafficUpload::sharedFileDeleted);
    if (KSharedFolder* folder = file->sharedFolder())
        _fileLinks << connect(folder, &KSharedItem::modified, this, &KTrafficUpload::sharedFolderModified);
    setFileName(disk);
    setSize(file->size());
    setDate(file->fileDate());
    hasThumbnail = file->hasThumbnailPicture();
    file->addTrafficItem(this);
    return true;
}

void KTrafficUpload::clearSharedFile()
{
    if (!_sharedFile)
        return;
    _sharedFile->removeTrafficItem(this);
    for (const QMetaObject::Connection& link : std::as_const(_fileLinks))
        disconnect(link);
    _fileLinks.clear();
    _sharedFile = nullptr;
}

// Offered only where uploads may be controlled from here: the contact learns that the file is
// gone for it.
void KTrafficUpload::deleteByUser()
{
    raiseError(TRAFFICERROR_DELETED);
    traffic()->deleteTrafficItem(this);
}

bool KTrafficUpload::tryStart()
{
    ASSERT_LOG(state() == TRAFFICSTATE_QUEUED);
    ASSERT_LOG(remoteId());
    if (!underLimits())
        return false;
    KNetworkTraffic::sendTrafficMsg(connection(), TRAFFICMSG_UPLOADFREE, {remoteId(), id()});
    setState(TRAFFICSTATE_PREPARE, TRAFFICERROR_NONE);
    return true;
}

void KTrafficUpload::sharedFileModified()
{
    if (!_sharedFile || (_sharedFile->size() == size() && _sharedFile->fileDate() == date()))
        return;
    setSize(_sharedFile->size());
    setDate(_sharedFile->fileDate());
    if (remoteId())
        raiseError(TRAFFICERROR_FILEMODIFIED);
}

// The directory watches do not report a file written or dated again in place: each ask checks that
// the bytes read are still of the size and date the contact was told, and has the folder look again
// when they are not, so that the file is offered anew with its own.
bool KTrafficUpload::fileStillServed()
{
    const QFileInfo disk(fileName());
    if (disk.isFile() && disk.size() == size() && disk.lastModified() == date())
        return true;
    KSharedFolderMe* folder = _sharedFile ? qobject_cast<KSharedFolderMe*>(_sharedFile->sharedFolder()) : nullptr;
    if (!disk.isFile()) {
        sharedFileDeleted();
    } else {
        // The rescan's news of the change is this one.
        setSize(disk.size());
        setDate(disk.lastModified().toUTC());
        raiseError(TRAFFICERROR_FILEMODIFIED);
    }
    if (folder)
        folder->watchedDirectoryChanged();
    return false;
}

void KTrafficUpload::sharedFileDeleted()
{
    clearSharedFile();
    raiseError(TRAFFICERROR_FILENOTFOUND);
}

void KTrafficUpload::sharedFolderModified()
{
    const int check = sharePath().userIsAllowed(user(), SHAREDACCESS_READ, password());
    if (check == KSharePath::ACCESS_ALLOWED && sharePath().target() == _sharedFile)
        return;
    clearSharedFile();
    raiseError(check == KSharePath::ACCESS_WRONGPASSWORD ? TRAFFICERROR_PROTECTED : TRAFFICERROR_FILENOTFOUND);
}
