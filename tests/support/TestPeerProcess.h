#pragma once
// One run of quillmesh-testpeer for end-to-end tests: its own HOME, XDG folders and runtime folder
// (kept across runs, so that a restarted peer finds its settings and saved state), the password on
// its standard input, its report lines collected for the test to wait on.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

namespace testsupport {
class TestPeerProcess {
public:
    static constexpr int WAIT_MS = 120000;

    // The peer's folders go below `root`.
    explicit TestPeerProcess(const QString& root);
    ~TestPeerProcess();
    TestPeerProcess(const TestPeerProcess&) = delete;
    TestPeerProcess& operator=(const TestPeerProcess&) = delete;

    // Starts the program with the arguments; true once it reported its listening port.
    bool start(const QStringList& arguments, const QString& password);
    // From the next start on, the program runs through this command, which is given the program
    // and its arguments after its own (e.g. a command that runs it in a user namespace of its own).
    void setLauncher(const QStringList& command) { _launcher = command; }
    // Waits for a report line beginning with the text and takes it (and those before it), giving
    // the rest of the line; false when none came in time or the program ended first.
    bool waitFor(const QString& prefix, QString* rest = nullptr, int timeoutMs = WAIT_MS);
    // Waits for the end; the exit code, or -1 when it did not end in time or crashed.
    int waitForExit(int timeoutMs = WAIT_MS);
    bool running() const { return _process.state() != QProcess::NotRunning; }
    // Writes a command line to the running program's standard input.
    void send(const QString& line);
    // Sends the command and waits for a report line beginning with the text, as waitFor does, but
    // without running the event loop: this process's own session takes in nothing meanwhile (what
    // its contacts send it waits), so that a test orders what two sides do.
    bool askBlocking(const QString& line, const QString& prefix, int timeoutMs = WAIT_MS);
    void kill();
    // Stops the running program where it is (SIGSTOP), as a debugger or a swapped-out machine
    // would: its system still answers for its sockets. resume() lets it go on.
    void pause();
    void resume();
    QStringList lines() const { return _lines; }
    // The report lines and the end of the program's log, for a failure message.
    QString story() const;
    quint16 port() const { return _port; }
    qint64 processId() const { return _process.processId(); }
    // The processor time the running program has used so far, user and system, in seconds;
    // negative when it is not running (benchmarks weigh it against the cipher's own).
    double cpuSeconds() const;

private:
    void read();
    // Takes the first report line not yet taken that begins with the text, from `from` on when
    // given (which is then moved past the lines read).
    bool take(const QString& prefix, QString* rest, qsizetype* from = nullptr);

    QString _root;
    QStringList _launcher;
    QProcess _process;
    QByteArray _partial;
    QStringList _lines;
    qsizetype _taken = 0;
    quint16 _port = 0;
};

// Runs a whole event loop until `done` holds, looking every 50 ms: this process serves its peers
// meanwhile at full pace, which the test library's waits, turning the loop once every 10 ms, slow
// to a trickle. False when it did not hold within the time.
bool serveUntil(const std::function<bool()>& done, int timeoutMs);

// The arguments of a peer that shares a folder, and of one that downloads a contact's file or
// folder ("CONTACT:FOLDER/SUB/FILE", a folder ending with "/") into a local folder.
QStringList sharingArguments(const QString& user, const QString& folder);
QStringList downloadingArguments(const QString& user, const QString& what, const QString& into);
// The start of most end-to-end tests: bob shares a folder, then alice downloads from him; each
// takes its further arguments after these. False when either did not start.
bool startBobSharingAliceDownloading(TestPeerProcess& bob, const QString& shared, TestPeerProcess& alice,
                                     const QString& what, const QString& into, const QString& password,
                                     const QStringList& aliceMore = {});
} // namespace testsupport
