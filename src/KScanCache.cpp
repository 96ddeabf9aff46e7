#include "KScanCache.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

KScanCache::Map KScanCache::read(const QString& cacheDirectory)
{
    QFile file(filePath(cacheDirectory));
    if (!file.open(QIODevice::ReadOnly))
        return Map();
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
        QFile file(path);
        if (!file.open(QIODevice::NewOnly) && !(QDir().mkpath(cacheDirectory) && file.open(QIODevice::NewOnly)))
            return false;
        const QByteArray bytes = toBytes(map);
        return file.write(bytes) == bytes.size();
    }
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(toBytes(map)) >= 0 && file.commit();
}
