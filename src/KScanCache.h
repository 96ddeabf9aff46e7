#pragma once
// The scan cache of one directory of my shared folders: for each name the scan found there, the
// date on which it first saw it, so that "date added" survives restarts. Sizes and times always
// come from the disk. One file per directory, in a tree that mirrors the shared folder, written as
// a map by a Qt 4.6 data stream (big-endian): count, then per entry the name, the directory flag,
// the seen mark (always written 0) and the date added in UTC.
#include <QDateTime>
#include <QMap>
#include <QPair>
#include <QString>

class KScanCache {
public:
    // (exact name on disk, is directory); names compare by UTF-16 code units, files first.
    using Key = QPair<QString, bool>;
    struct Entry {
        // Found by the walk that holds the map; never kept on disk.
        bool seen = false;
        QDateTime added;
    };
    using Map = QMap<Key, Entry>;
    // One state of a cache file on disk: a file written again, replaced or touched by anyone
    // gets another stamp (its change time cannot be set back). Invalid for a missing file.
    struct Stamp {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool isValid() const { return size >= 0; }
        bool operator==(const Stamp&) const = default;
    };

    // The cache file of a cache directory: the directory, "/", its last name, ".dat".
    static QString filePath(const QString& cacheDirectory);
    // The map held in a cache file; empty when the file is missing, short or damaged. Entries
    // whose name could not name a directory entry ("", ".", "..", "/" inside) are left out.
    // `stamp`, when given, gets the stamp of the file that was read.
    static Map read(const QString& cacheDirectory, Stamp* stamp = nullptr);
    static Map fromBytes(const QByteArray& bytes);
    // Writes the whole map, creating the cache directory when needed; false when it failed.
    static bool write(const QString& cacheDirectory, const Map& map);
    static QByteArray toBytes(const Map& map);
    static Stamp stamp(const QString& cacheDirectory);
    // A name that a cache file may hold and a cache directory may be made for.
    static bool isPlainName(const QString& name);
};
