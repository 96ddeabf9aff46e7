/*
 * Fills the members from a device whose leading tag tells which of two forms follows. The current
 * form goes on through the data stream; the older one is read straight from the device, its record
 * starting right behind the tag already consumed. Both require a mark, but a read that fails late
 * leaves members partly overwritten, so they count only after true.
 */
#include "KTrafficStateFile.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>
#include <cstring>

namespace {
// Seconds between 1601-01-01 and 1970-01-01, in which the older form counts its dates.
constexpr qint64 FILETIME_EPOCH_SECONDS = 11644473600LL;

// A text that fills its whole field has no terminating zero, so the field's size bounds it.
QString latin1Field(const char* data, int size)
{
    const void* end = std::memchr(data, 0, size_t(size));
    return QString::fromLatin1(data, end ? int(static_cast<const char*>(end) - data) : size);
}
} // namespace

bool KTrafficStateFile::read(QIODevice* device)
{
    QDataStream stream(device);
    stream.setVersion(QDataStream::Qt_4_6);
    qint32 tag = 0;
    stream >> tag;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (tag == LEGACY_TAG)
        return readLegacy(device);
    if (tag != CURRENT_TAG)
        return false;
    qint32 storedCrc = 0;
    bool storedPaused = false;
    qint32 mark = 0;
    stream >> path >> size >> date >> storedCrc >> password >> storedPaused >> ranges >> mark;
    crc = quint32(storedCrc);
    paused = storedPaused;
    // The status keeps the first failure of the whole chain, so one check here covers every field.
    return stream.status() == QDataStream::Ok && mark == MARK;
}

bool KTrafficStateFile::readLegacy(QIODevice* device)
{
    char record[LEGACY_RECORD_SIZE];
    if (device->read(record, LEGACY_RECORD_SIZE) != LEGACY_RECORD_SIZE)
        return false;
    if (qFromLittleEndian<qint32>(record + 568) != MARK)
        return false;
    path = latin1Field(record, 512);
    size = qFromLittleEndian<qint64>(record + 512);
    const qint64 filetime = qFromLittleEndian<qint64>(record + 520);
    // Counts of 100 ns become seconds: 116444736010000000 gives 11644473601, less the epoch 1, one
    // second into 1970.
    date = QDateTime::fromSecsSinceEpoch(qint64(quint32(filetime / 10000000 - FILETIME_EPOCH_SECONDS)), Qt::UTC);
    crc = qFromLittleEndian<quint32>(record + 528);
    password = latin1Field(record + 532, 32);
    paused = qFromLittleEndian<qint32>(record + 564) != 0;
    char count[4];
    if (device->read(count, 4) != 4)
        return false;
    const qint32 pairs = qFromLittleEndian<qint32>(count);
    if (pairs < 0)
        return false;
    ranges.clear();
    for (qint32 i = 0; i < pairs; ++i) {
        char pair[16];
        if (device->read(pair, 16) != 16)
            return false;
        ranges.insert(qFromLittleEndian<qint64>(pair), qFromLittleEndian<qint64>(pair + 8));
    }
    return true;
}
