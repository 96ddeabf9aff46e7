#include "KScanCache.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

#include "utils/saveFile.h"

namespace {
// The stream version of the file format (Qt 4.6): dates as a 32-bit Julian day.
constexpr int STREAM_VERSION = 12;
constexpr quint32 NULL_TIME = 0xFFFFFFFFu;
// Time specs of the format.
constexpr qint8 SPEC_LOCAL_UNKNOWN = -1;
constexpr qint8 SPEC_LOCAL_STANDARD = 0;
constexpr qint8 SPEC_LOCAL_DST = 1;
constexpr qint8 SPEC_UTC = 2;
constexpr qint8 SPEC_TIME_ZONE = 4;
} // namespace

QString KScanCache::filePath(const QString& cacheDirectory)
{
    return cacheDirectory + u'/' + cacheDirectory.section(u'/', -1) + QStringLiteral(".dat");
}

bool KScanCache::isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/')
        && !name.contains(QChar(0));
}

static KScanCache::Stamp stampOf(const struct stat& status)
{
    return KScanCache::Stamp {quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
                              qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
                              qint64(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec};
}

KScanCache::Stamp KScanCache::stamp(const QString& cacheDirectory)
{
    struct stat status;
    if (::stat(QFile::encodeName(filePath(cacheDirectory)).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return Stamp();
    return stampOf(status);
}

KScanCache::Map KScanCache::read(const QString& cacheDirectory, Stamp* stamp)
{
    QFile file(filePath(cacheDirectory));
    if (stamp)
        *stamp = Stamp();
    if (!file.open(QIODevice::ReadOnly))
        return Map();
    struct stat status;
    if (stamp && ::fstat(file.handle(), &status) == 0 && S_ISREG(status.st_mode))
        *stamp = stampOf(status);
    return fromBytes(file.readAll());
}

KScanCache::Map KScanCache::fromBytes(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(STREAM_VERSION);
    quint32 count = 0;
    in >> count;
    Map map;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString name;
        bool directory = false;
        bool seen = false;
        quint32 day = 0;
        quint32 msecs = 0;
        qint8 spec = 0;
        in >> name >> directory >> seen >> day >> msecs >> spec;
        if (in.status() != QDataStream::Ok)
            break;
        const QDate date = QDate::fromJulianDay(qint64(day));
        const QTime time = msecs == NULL_TIME ? QTime() : QTime::fromMSecsSinceStartOfDay(int(msecs));
        QDateTime added;
        if (spec == SPEC_LOCAL_UNKNOWN || spec == SPEC_LOCAL_STANDARD || spec == SPEC_LOCAL_DST)
            added = QDateTime(date, time, Qt::LocalTime).toUTC();
        else if (spec >= SPEC_UTC && spec <= SPEC_TIME_ZONE)
            added = QDateTime(date, time, Qt::UTC);
        if (isPlainName(name))
            map.insert(Key(name, directory), Entry {false, added});
    }
    // A file cut short is not trusted at all: every name counts as new and the file is rewritten.
    if (in.status() != QDataStream::Ok)
        return Map();
    return map;
}

QByteArray KScanCache::toBytes(const Map& map)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(STREAM_VERSION);
    out << quint32(map.size());
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const QDateTime added = it.value().added.toUTC();
        const QTime time = added.time();
        out << it.key().first << it.key().second << false << quint32(added.date().toJulianDay())
            << (time.isValid() ? quint32(time.msecsSinceStartOfDay()) : NULL_TIME) << SPEC_UTC;
    }
    return bytes;
}

// A file that holds dates is replaced whole or not at all; a new one has nothing to lose.
bool KScanCache::write(const QString& cacheDirectory, const Map& map)
{
    const QString path = filePath(cacheDirectory);
    if (!QFileInfo::exists(path)) {
        // A first scan writes one new file per directory and none of them holds anything to lose
        // yet: a whole file renamed into place is enough, without syncing each one to the disk as
        // a replacement must.
        QDir().mkpath(cacheDirectory);
        const QString partial = path + QStringLiteral(".part");
        QFile file(partial);
        const QByteArray bytes = toBytes(map);
        const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
            && file.flush();
        file.close();
        if (written && QFile::rename(partial, path))
            return true;
        QFile::remove(partial);
        return false;
    }
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && utils::writeWhole(file, toBytes(map));
}
