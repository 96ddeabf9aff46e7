#pragma once
// The one check that every name coming from a peer passes before it can become part of a path on
// this computer: a share-path segment, a node of the share tree or a file name on disk.
#include <QStringView>

namespace utils {
// A single plain name: not empty, not "." or "..", and holding no "/", no "\", no NUL and no
// control character. Anything else could climb out of the folder it is joined onto, name another
// folder than the one it was listed in, or hide itself in logs and views.
bool isSafeName(QStringView name);
// A name of the files this client keeps beside what it downloads or receives: the partial file
// (".downloading"), the state file (".downloading.state"), a folder download's list
// (".downloading.list") and the state writer's temporary of either of the last two (".writing"
// after them), in any letter case.
bool isTransferFileName(QStringView name);
// A plain name a peer may give to a file or folder of this computer: never one of a transfer's
// own files, so that each such file below the download folder and my shared folders was written
// by this client, and the state files taken up at sign-in are its own.
bool isSafeFileName(QStringView name);
} // namespace utils
