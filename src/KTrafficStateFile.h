#pragma once
// What the state file of an unfinished download holds, read back in either of its two forms: the
// current one (a version-12 data stream) or the older fixed record. Anything unreadable, unknown
// or cut short reads as nothing.
#include <QDateTime>
#include <QMap>
#include <QString>

class QIODevice;

class KTrafficStateFile {
public:
    static constexpr qint32 CURRENT_TAG = 1;
    static constexpr qint32 LEGACY_TAG = 0x40020000;
    static constexpr qint32 MARK = 0x12345678;
    static constexpr int LEGACY_RECORD_SIZE = 572;

    // False when the device holds no complete state file of either form.
    bool read(QIODevice* device);

    QString path;
    qint64 size = -1;
    QDateTime date;
    quint32 crc = 0;
    // Only an older file holds a password here.
    QString password;
    bool paused = false;
    QMap<qint64, qint64> ranges;

private:
    bool readLegacy(QIODevice* device);
};
