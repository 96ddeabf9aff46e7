#include "KSharedFile.h"

#include "KMain.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"

namespace {
// Files that appeared at most this many calendar days ago count as new.
constexpr qint64 NEW_FILE_DAYS = 2;
} // namespace

KSharedFile::KSharedFile(const QString& name, bool local, int id)
    : KSharedItem(SHAREDTYPE_FILE, name, local, id)
{
    init();
}

KSharedFile::KSharedFile(const QString& name, bool local, qint64 size, const QDateTime& modified,
                         const QDateTime& added)
    : KSharedItem(SHAREDTYPE_FILE, name, local, 0)
{
    init();
    setAddedDate(added);
    if (added.date().daysTo(QDateTime::currentDateTimeUtc().date()) <= NEW_FILE_DAYS)
        setNewFileCount(1);
    _fileDate = modified.toUTC();
    if (!testState(SHAREDSTATE_INCOMPLETE))
        setSize(size);
}

void KSharedFile::init()
{
    setFileCount(1);
    setSize(0);
    _crc = 0;
    if (name().endsWith(QLatin1String(".downloading.state")))
        changeState(SHAREDSTATE_INCOMPLETE, true);
    _isImage = App->iconCache.isImageFromName(name());
    const QString lower = name().toLower();
    hasThumbnail = _isImage || lower.endsWith(QLatin1String(".cbr")) || lower.endsWith(QLatin1String(".cbz"));
}

void KSharedFile::updateFromFileInfo(qint64 size, const QDateTime& modified)
{
    const QDateTime utc = modified.toUTC();
    if (size == this->size() && utc == _fileDate)
        return;
    setSize(size);
    _fileDate = utc;
    _crc = 0;
    emit_modified();
}

QIcon KSharedFile::icon() const
{
    return App->iconCache.iconFromName(name());
}

QVariant KSharedFile::data(int role) const
{
    if (role == ITEMROLE_TYPE)
        return App->iconCache.descriptionFromName(name());
    return KSharedItem::data(role);
}

KUserAccepted* KSharedFile::user() const
{
    return father() ? father()->user() : nullptr;
}

KUserConnection* KSharedFile::connection() const
{
    return father() ? father()->connection() : nullptr;
}

bool KSharedFile::updateSpecificsFromMsg(KCnxMsgIn* message)
{
    qint64 size = 0;
    QDateTime date;
    *message >> size >> date;
    if (size == this->size() && date == _fileDate)
        return false;
    setSize(size);
    _fileDate = date;
    _crc = 0;
    return true;
}

void KSharedFile::addSpecificsToMsg(KCnxMsgOut& message) const
{
    message << size() << _fileDate;
}
