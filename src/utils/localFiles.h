#pragma once
// Files of my disk handled on behalf of a contact: only files that really lie where the share
// says are read, never anything that could block the reader, and a contact's file never takes
// the place of one already there.
#include <QString>

class QFile;

namespace utils {
// Whether a disk path lies inside a folder once links and "." and ".." are resolved: a link in a
// shared folder may lead anywhere on the disk.
bool staysInside(const QString& path, const QString& folder);

// Opens a regular file for reading, refusing anything else (a directory, a FIFO, a device, a
// socket) without ever waiting on it: opening a FIFO for reading would block until a writer
// comes. The file keeps its name, so that readers may still look at its suffix.
bool openRegularFile(QFile& file, const QString& path);

enum class RenameResult { Renamed, TargetExists, Failed };
// Renames a file to a name that nothing holds: whatever appeared at that name stays. In one step
// where the file system allows it (renameat2 with RENAME_NOREPLACE, else a hard link), else, on a
// file system without either (FAT), as a check followed by the rename.
RenameResult renameWithoutReplacing(const QString& from, const QString& to);
} // namespace utils
