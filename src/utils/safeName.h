#pragma once
// The one check that every name coming from a peer passes before it can become part of a path on
// this computer: a share-path segment, a node of the share tree or a file name on disk.
#include <QStringView>

namespace utils {
// A single plain name: not empty, not "." or "..", and holding no "/", no "\", no NUL and no
// control character. Anything else could climb out of the folder it is joined onto, name another
// folder than the one it was listed in, or hide itself in logs and views.
bool isSafeName(QStringView name);
} // namespace utils
