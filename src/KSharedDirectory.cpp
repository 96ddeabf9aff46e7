/*
 * Keeps a directory's date, file count and size in step with the disk or with a peer's record.
 * Dates read from disk are stored in UTC, and addSpecificsToMsg() writes the fields in the order
 * in which updateSpecificsFromMsg() reads them. The owner and the connection are not stored here
 * but asked of the father, level by level up the tree.
 */
#include "KSharedDirectory.h"

#include <QFileIconProvider>
#include <QFileInfo>

#include "KMain.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"

KSharedDirectory::KSharedDirectory(const QString& name, bool local, int id)
    : KSharedItem(SHAREDTYPE_DIRECTORY, name, local, id)
{
}

KSharedDirectory::KSharedDirectory(const QString& diskPath, const QString& name, bool local,
                                   const QDateTime& modified, const QDateTime& added)
    : KSharedItem(SHAREDTYPE_DIRECTORY, name, local, 0)
    , _fileDate(modified.toUTC())
{
    setAddedDate(added);
    hasThumbnail = QFileInfo::exists(diskPath + QStringLiteral("/folder.jpg"));
}

void KSharedDirectory::updateFromFileInfo(const QDateTime& modified)
{
    // An unchanged date returns before emit_modified(), so a rescan that finds nothing new stays
    // silent.
    const QDateTime utc = modified.toUTC();
    if (utc == _fileDate)
        return;
    _fileDate = utc;
    emit_modified();
}

QIcon KSharedDirectory::iconForDirectory()
{
    return App->iconProvider ? App->iconProvider->icon(QFileIconProvider::Folder) : QIcon();
}

QString KSharedDirectory::descriptionForDirectory()
{
    return tr("Folder");
}

QIcon KSharedDirectory::icon() const
{
    return iconForDirectory();
}

QVariant KSharedDirectory::data(int role) const
{
    if (role == ITEMROLE_TYPE)
        return descriptionForDirectory();
    return KSharedItem::data(role);
}

bool KSharedDirectory::canBrowse() const
{
    return true;
}

KUserAccepted* KSharedDirectory::user() const
{
    // A node not yet linked to a father has no owner, so callers must expect null.
    return father() ? father()->user() : nullptr;
}

KUserConnection* KSharedDirectory::connection() const
{
    return father() ? father()->connection() : nullptr;
}

bool KSharedDirectory::updateSpecificsFromMsg(KCnxMsgIn* message)
{
    // All three values are read before comparing, so the message stands after this block even when
    // nothing changed.
    QDateTime date;
    qint32 count = 0;
    qint64 size = 0;
    *message >> date >> count >> size;
    if (date == _fileDate && count == fileCount() && size == this->size())
        return false;
    _fileDate = date;
    setFileCount(count);
    setSize(size);
    return true;
}

void KSharedDirectory::addSpecificsToMsg(KCnxMsgOut& message) const
{
    message << _fileDate << fileCount() << size();
}
