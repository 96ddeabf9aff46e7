#pragma once
// Lists one directory the way a default QDirIterator does (files and directories, links counted as
// what they point to; hidden entries, devices, pipes, sockets, links to them and broken links left
// out), with one status call per entry made relative to the open directory and no QFileInfo per
// entry: the scans of large shared folders list every file of them.
#include <QDateTime>
#include <QString>
#include <functional>

namespace utils {
struct DirectoryEntry {
    QString name;
    // For a directory only (files do without, there are many of them): the listed directory's
    // path, "/" unless it already ends with one, and the name.
    QString path;
    bool directory = false;
    bool symLink = false;
    // Of the link's target for a link.
    qint64 size = 0;
    // UTC, to the millisecond.
    QDateTime modified;
};

// Calls `visit` for each listed entry while `go` holds (asked before every entry). False when the
// directory could not be opened.
bool listDirectory(const QString& path, const std::function<bool()>& go,
                   const std::function<void(const DirectoryEntry&)>& visit);
} // namespace utils
