#pragma once
// What a test finds on disk below a folder.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace testsupport {
// Every entry below a folder (hidden ones and links included), relative to it, sorted.
QStringList entriesBelow(const QString& folder);
// The SHA-256 of a file's bytes; empty when it cannot be read.
QByteArray fileDigest(const QString& path);
// Gives a file or directory both its access and modification times, in one call, as a copy that
// keeps the original's times does at its end.
bool setTimes(const QString& path, const QDateTime& time);
} // namespace testsupport
