#pragma once
// Reading files of my disk on behalf of a contact: only files that really lie where the share
// says, and never anything that could block the reader.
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
} // namespace utils
