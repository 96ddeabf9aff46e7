#pragma once
// Files written through QSaveFile put in place only when every byte reached the disk. Qt 6.4's
// QSaveFile::commit() misses a failure of its last flush (a full disk, a file-size limit), and a
// short write() is no error to it either: either would put the part written in the place of the
// old file, and report success.
#include <QByteArray>

class QSaveFile;

namespace utils {
// Flushes what the file still holds and commits it; false, with the old file left as it was,
// when any of it could not be written. The part written is then dropped with the QSaveFile, and
// its errorString() says why (the system's reason: "No space left on device", "File too large").
// What wrote through a stream checks the stream's status first: a stream may lose a write cut
// short that the file never records as an error.
bool commitWhole(QSaveFile& file);
// Writes the bytes into an open file and commits them, in the same way.
bool writeWhole(QSaveFile& file, const QByteArray& bytes);
} // namespace utils
