/*
 * Holds a file's size, date and whole-file CRC, and drops the CRC whenever size or date changes.
 * The CRC comes either from createCrc(), which works on a pool thread and reports through
 * crcCreated(), or from createAndWaitCrc(), which blocks its caller. Both go through
 * createCrcInside(), so the folder check applies to both, and both store into the same atomic.
 */
#include "KSharedFile.h"

#include <QFile>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "IconCache.h"
#include "KMain.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "utils/localFiles.h"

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
    // Must come first: it resets the size and sets the incomplete state that is tested below.
    init();
    setAddedDate(added);
    // Whole dates are compared, not hours: a file added on the 10th is new through the 12th and no
    // longer on the 13th.
    if (added.date().daysTo(QDateTime::currentDateTimeUtc().date()) <= NEW_FILE_DAYS)
        setNewFileCount(1);
    _fileDate = modified.toUTC();
    // A partial download keeps the size 0 that init() gave it.
    if (!testState(SHAREDSTATE_INCOMPLETE))
        setSize(size);
}

KSharedFile::~KSharedFile()
{
    if (_crcWatcher) {
        // Keeps the finished signal from calling createCrcFinished() on an object being destroyed.
        _crcWatcher->disconnect(this);
        // A task still waiting for a worker would otherwise be run here, on this thread, by the
        // wait: cancelled, it ends without reading.
        _crcWatcher->cancel();
        _crcWatcher->waitForFinished();
        delete _crcWatcher;
    }
}

quint32 KSharedFile::createCrcFromFile(const QString& path)
{
    QFile file;
    if (!utils::openRegularFile(file, path))
        return 0;
    const qint64 size = file.size();
    // At exactly 512 KiB the two blocks of 256 KiB meet without overlapping; below that they would
    // overlap.
    if (size < CRC_MIN_SIZE)
        return 0;
    quint32 crc = IconCache::computeBlockCrc(&file, 0, CRC_BLOCK_SIZE, 0xFFFFFFFFu);
    if (crc == 0)
        return 0;
    // The first block's result seeds the second, so the CRC depends on both blocks and their
    // order.
    crc = IconCache::computeBlockCrc(&file, size - CRC_BLOCK_SIZE, CRC_BLOCK_SIZE, crc);
    if (crc == 0)
        return 0;
    // 0 means "no CRC": a register that ends at all ones keeps that value instead.
    return crc == 0xFFFFFFFFu ? crc : ~crc;
}

quint32 KSharedFile::createCrcInside(const QString& path, const QString& folder)
{
    return utils::staysInside(path, folder) ? createCrcFromFile(path) : 0;
}

void KSharedFile::createCrc()
{
    // A call made while a computation runs starts no second one; the running one's signal serves
    // both.
    if (_crcWatcher)
        return;
    _crcWatcher = new QFutureWatcher<quint32>;
    // Connected before the future is set, so that a quick end is not missed.
    connect(_crcWatcher, &QFutureWatcher<quint32>::finished, this, &KSharedFile::createCrcFinished);
    // The paths are taken here, on the calling thread; the static worker function gets copies and
    // never touches the node.
    _crcWatcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), &KSharedFile::createCrcInside, localPath(),
                                             sourceFolder()));
}

void KSharedFile::createCrcFinished()
{
    QFutureWatcher<quint32>* watcher = _crcWatcher;
    // Cleared before the signal goes out, so that a slot of crcCreated() may call createCrc()
    // again.
    _crcWatcher = nullptr;
    const quint32 crc = watcher->result();
    // Deleted later because this slot runs inside the watcher's own signal.
    watcher->deleteLater();
    _crc.store(crc);
    emit crcCreated(crc);
}

quint32 KSharedFile::createAndWaitCrc()
{
    if (const quint32 known = _crc.load())
        return known;
    const quint32 crc = createCrcInside(localPath(), sourceFolder());
    if (crc != 0)
        _crc.store(crc);
    return crc;
}

void KSharedFile::init()
{
    setFileCount(1);
    setSize(0);
    _crc.store(0);
    if (name().endsWith(QLatin1String(".downloading.state")))
        changeState(SHAREDSTATE_INCOMPLETE, true);
    _isImage = App->iconCache.isImageFromName(name());
    const QString lower = name().toLower();
    // Comic archives count in either case, so "Album.CBZ" has a thumbnail too.
    hasThumbnail = _isImage || lower.endsWith(QLatin1String(".cbr")) || lower.endsWith(QLatin1String(".cbz"));
}

void KSharedFile::updateFromFileInfo(qint64 size, const QDateTime& modified)
{
    const QDateTime utc = modified.toUTC();
    if (size == this->size() && utc == _fileDate)
        return;
    resize(size);
    _fileDate = utc;
    _crc.store(0);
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
    // The record carries no CRC, so one learned for the former content must go.
    _crc.store(0);
    return true;
}

void KSharedFile::addSpecificsToMsg(KCnxMsgOut& message) const
{
    // Size goes before date, the reverse of a directory's record; updateSpecificsFromMsg() relies
    // on this order.
    message << size() << _fileDate;
}
