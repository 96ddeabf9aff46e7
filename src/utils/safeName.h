#pragma once
// The one check that every name coming from a peer passes before it can become part of a path on
// this computer: a share-path segment, a node of the share tree or a file name on disk.
#include <QStringView>

namespace utils {
// A single plain name: not empty, not "." or "..", and holding no "/", no "\", no NUL and no
// control character. Anything else could climb out of the folder it is joined onto, name another
// folder than the one it was listed in, or hide itself in logs and views.
bool isSafeName(QStringView name);
// A plain name a peer may give to a file or folder of this computer: never a name of the files
// this client keeps beside what it downloads or receives, in any letter case: the partial file
// (".downloading"), the state file (".downloading.state"), a folder download's list
// (".downloading.list"), each also with the state writer's temporary suffix (".writing") after
// it. So every such file below the download folder and my shared folders was written by this
// client, and the state files taken up at sign-in are its own.
bool isSafeFileName(QStringView name);
// Whether a file of that name can be downloaded here: the name, with what a download adds to it
// for the files it keeps beside it, no longer than a file's name can be on this system (in the
// bytes the file system is given). A longer one can never be made, nor its download.
bool fitsFileName(QStringView name);
} // namespace utils
