#pragma once
// What the headless test peer needs of the test fixtures: signing in and out, a listening port of
// its own, sharing a folder. It is a library of its own, without Qt Test, so that building the
// peer for the demo (scripts/run.sh) does not build the fixtures with it; the fixtures' headers
// include this one.
#include <QString>

class KSharedFolderMe;

namespace testsupport {
// Calls KNetwork::open and waits until the session is opened or closed again; true when opened.
bool signIn(const QString& userName, const QString& password, int timeoutMs = 15000);
// Ends whatever session there is at once.
void signOut();

// A TCP port that nobody listens on now, kept for this process until it ends: the system never
// hands it to a connection of its own choosing, and no other test process is given it.
quint16 freePort();
// Makes the session's listening server listen on a free port instead of the default one, so
// that tests running side by side never compete for it. Call before the session is created.
void useFreeListeningPort();
// Gives a client started by a test, in the settings of the configuration folder it reads
// (XDG_CONFIG_HOME), a free port to listen on: a client holds its port from its start, and the
// default one is for the user's own client.
bool giveClientAFreePort(const QString& configFolder);

// A "sharedfolder" element with the given name, source and access level, and further children.
QString folderSettings(const QString& name, const QString& source, int access, const QString& more = QString());
// One of my folders built from that element text, read, and attached under this computer's node;
// null when it did not finish reading.
KSharedFolderMe* shareFolder(const QString& settings);
} // namespace testsupport
