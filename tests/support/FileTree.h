#pragma once
// What a test finds on disk below a folder.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {
// Every entry below a folder (hidden ones and links included), relative to it, sorted.
QStringList entriesBelow(const QString& folder);
// The SHA-256 of a file's bytes; empty when it cannot be read.
QByteArray fileDigest(const QString& path);
} // namespace testsupport
