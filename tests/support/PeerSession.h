#pragma once
// A second client for tests that need two real sessions on loopback: the test program started
// again in peer mode, in a process of its own with its own HOME, XDG folders, runtime folder and
// listening port, talking to the same stand-in service (started and pointed at before the peer).
// The test drives it with command lines on its standard input; it answers and reports events in
// lines beginning with "peer: " on its standard output:
//   open USER PASSWORD  -> "opened" or "failed ERROR" (signs in)
//   folders             -> "folders NAME|NAME..." (my shared folders under this computer's node)
//   contactfolders USER -> "contactfolders NAME|NAME..." (the folders a contact's connected
//                          computers show me, sorted)
//   password FOLDER PW  -> "password set" or "password failed" (the folder's password, this run only)
//   custom PATH N TAG   -> "custom set" or "custom failed" (rates and tags a node of mine, whose
//                          path below this computer has "/" between names, and saves that)
//   say KIND NAME HTML  -> "said" or "say failed": writes HTML into the chat page of a chat (KIND
//                          "private" with a contact's NAME, "group" with a group's NAME, "public"
//                          with any NAME) and presses Send; HTML is percent-encoded
//   raw KIND NAME HTML  -> "raw sent" or "raw failed": hands a message to the chat hub as a
//                          client that skips the page would, unchecked
//   shown KIND NAME TEXT -> "shown yes", or "shown no HTML" after a minute: whether the chat page
//                          shows the chat with TEXT in its history's HTML (both percent-encoded)
//   forge USER KIND FILE PATH -> "forging" or "forge failed": takes over the direct link to the
//                          contact's computer as a HostileSource of that kind (its number) that
//                          holds the file FILE under PATH ("films/a.bin") of my share
//   forged              -> "forged ASKS FORGED STOPPED ERROR": what that source was asked and
//                          sent, and what it was told (HostileSource.h)
//   fatlists USER FOLDERS TEXT MS [unasked] -> "fatlists started" or "fatlists failed": over a direct
//                          link to the contact's computer, answers every ask for this computer's
//                          folder list with FOLDERS folders whose tags and comments have TEXT
//                          characters, and announces a change every MS milliseconds; with unasked,
//                          sends the pages of that list and notices nobody asked for as fast as the
//                          link takes them (HostileLister)
//   asks                -> "asks N": the asks for that folder list that came so far
//   warn KINDS COUNT TEXT -> "warned": writes COUNT warnings "TEXT KIND N" from one place of the
//                          code about each of KINDS contacts (ids 0 to KINDS - 1)
//   quit                -> "bye", then the process ends (signs out at once)
//   events              -> "connected USER", "disconnected USER" (a contact's computers)
// A test program that uses it starts with QUILLMESH_PEER_TEST_MAIN (TestMain.h).
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {
class PeerSession {
public:
    static constexpr int WAIT_MS = 60000;

    PeerSession();
    ~PeerSession();
    PeerSession(const PeerSession&) = delete;
    PeerSession& operator=(const PeerSession&) = delete;

    // The peer's application data folder (the account folders go below it), to be filled before
    // the peer signs in.
    QString dataFolder() const;
    bool start();
    void send(const QString& line);
    // Waits for a reported line that begins with the text and takes it, keeping the rest of the
    // line; false when none came in time.
    bool waitFor(const QString& prefix, QString* rest = nullptr, int timeoutMs = WAIT_MS);
    bool open(const QString& userName, const QString& password);
    QStringList folders();
    QStringList contactFolders(const QString& userName);
    // The chat commands above; true on the positive answer.
    bool say(const QString& kind, const QString& name, const QString& html);
    bool sendRaw(const QString& kind, const QString& name, const QString& html);
    // Empty when the page shows the text, else what its history holds.
    QString shown(const QString& kind, const QString& name, const QString& text);
    bool warn(int kinds, int count, const QString& text);
    // Signs out and ends the process; true when it ended of itself.
    bool quit();

    // In the program's main: true when this process was started as a peer.
    static bool isPeerProcess();
    // Runs the peer until "quit"; its exit code.
    static int runPeer();

private:
    void readLines();

    QTemporaryDir _root;
    QProcess _process;
    QByteArray _partial;
    QStringList _lines;
};
} // namespace testsupport
