#pragma once
// What a test finds on disk below a folder.
#include <QString>
#include <QStringList>

namespace testsupport {
// Every entry below a folder (hidden ones and links included), relative to it, sorted.
QStringList entriesBelow(const QString& folder);
} // namespace testsupport
