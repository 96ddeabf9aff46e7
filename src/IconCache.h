#pragma once
// File-type icons and descriptions for the names the lists show, and the block CRC-32 from which
// the whole-file CRC that finds further download sources is built.
#include <QCoreApplication>
#include <QIcon>
#include <QMap>
#include <QMimeDatabase>
#include <QString>

class QFile;

class IconCache {
    Q_DECLARE_TR_FUNCTIONS(IconCache)
public:
    IconCache();
    IconCache(const IconCache&) = delete;
    IconCache& operator=(const IconCache&) = delete;

    QIcon iconFromName(const QString& name);
    QString descriptionFromName(const QString& name) const;
    bool isImageFromName(const QString& name) const;
    QIcon cachedIcon(const QString& path);
    bool fileExists(const QString& path);

    // The CRC-32 register after the bytes [position, position + length) of an open file, starting
    // from `crc`, with no inversion at either end (pass 0xFFFFFFFF to start a standard CRC-32 and
    // invert the final result). Never 0 for a readable range (a 0 register comes back as 1), so 0
    // means the range could not be read. Safe to call from any thread.
    static unsigned int computeBlockCrc(QFile* file, long long position, long long length, unsigned int crc);

private:
    mutable QMap<QString, QString> descriptions;
    QMap<QString, QIcon> icons;
    QMap<QString, bool> existence;
    QString imageSuffixes;
    QMimeDatabase mimeDatabase;
};
