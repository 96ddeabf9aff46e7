// The start-up table, checked with real processes of the built client sharing one home and
// runtime folder: a first one that stays (the primary) and later ones.
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTest>
#include <memory>
#include <vector>

#include "PeerSupport.h"
#include "utils/singleapp/SingleappManager.h"

namespace {
// Limit for a single wait, in milliseconds. A test that chains several waits can take a multiple
// of it.
constexpr int TIMEOUT_MS = 15000;

// Owns one client process from start to end. A failed QVERIFY returns from the test at once, so
// the destructor does the tidying up: a process left running would still hold the shared socket,
// and the next test's first client would find a primary already there.
class Client {
public:
    // The start-up table is read off the client's debug lines, which it prints only when asked.
    explicit Client(const QStringList& arguments, const QString& loggingRules = QStringLiteral("*.debug=true"))
    {
        // The rest of the environment is passed on, so all clients share the home and runtime
        // folder of the test run. Logging rules set outside are taken out, or they would decide
        // which lines the tests see.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_LOGGING_RULES"));
        // A null string leaves the variable unset, which is how the "by default" row gets the
        // client's own rules. An empty but non-null string would still set it.
        if (!loggingRules.isNull())
            environment.insert(QStringLiteral("QT_LOGGING_RULES"), loggingRules);
        m_process.setProcessEnvironment(environment);
        // Qt normally logs to standard error, while readAll() reads standard output; merged, one
        // buffer holds both.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // Returns before the process is known to run. A failed start shows later, as false from
        // waitFor() or -1 from exitCode().
        m_process.start(qEnvironmentVariable("QUILLMESH_CLIENT_BIN"), arguments);
    }
    ~Client()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // Waits until the client has printed `text`.
    bool waitFor(const QByteArray& text)
    {
        // One deadline covers the whole loop, so a client that keeps printing other lines cannot
        // stretch the wait.
        const QDeadlineTimer deadline(TIMEOUT_MS);
        while (!output().contains(text)) {
            // The wait also fails when the process ends, so the output is searched once more for
            // text that came with its last bytes.
            if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
                return output().contains(text);
        }
        return true;
    }
    // Returns everything printed since the start, not just the new part. Text printed before a
    // waitFor() is therefore found, but waiting twice for the same text does not prove that it was
    // printed twice.
    QByteArray output()
    {
        m_output += m_process.readAll();
        return m_output;
    }
    // Does not wait. QProcess notices the end while events are processed, so a caller has to poll
    // this with the event loop running, as QTRY_VERIFY does.
    bool hasFinished() const { return m_process.state() == QProcess::NotRunning; }
    // The exit code once the process has ended of itself; -1 otherwise.
    int exitCode()
    {
        // waitForFinished() returns false for a process that has already ended, hence the look at
        // the state first.
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(TIMEOUT_MS))
            return -1;
        if (m_process.error() == QProcess::FailedToStart || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }
    // On Unix kill() sends SIGKILL, which a process cannot handle, so the client gets no chance to
    // remove its socket file.
    void crash()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

// A debug line, so it appears only under rules that let debug output through. Waiting for it needs
// a Client started with such rules.
const QByteArray PRIMARY = "singleApp: This is the primary instance";

QByteArray received(const QByteArray& line)
{
    return "singleApp: recieved message: \"" + line + '"';
}

// A primary instance answers a ping on its socket.
bool primaryAnswers()
{
    QLocalSocket socket;
    socket.connectToServer(utils::SingleappManager::socketName());
    if (!socket.waitForConnected(TIMEOUT_MS) || socket.write("PING\n") < 0)
        return false;
    const QDeadlineTimer deadline(TIMEOUT_MS);
    // The answer may arrive in pieces, so the loop waits for a whole line. After a timeout
    // readLine() yields no "PONG" and the result is false.
    while (!socket.canReadLine() && !deadline.hasExpired() && socket.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    return socket.readLine().trimmed() == "PONG";
}

// The temporary QSettings writes its values out when it is destroyed, so a client started after
// this call reads the new value.
void setConnectAtBoot(bool value)
{
    QSettings settings(QStringLiteral("Brimvale"), QStringLiteral("Quillmesh"));
    settings.setValue(QStringLiteral("ConnectAtBoot"), value);
}
} // namespace

class tst_main : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startupWithoutConnectAtBoot();
    void secondStart_data();
    void secondStart();
    void quitWithoutPrimaryStartsNormally();
    void crashedPrimaryIsReplaced();
    void secondStartDuringPingFlood();
    void installIdSurvivesRestarts();
    void terminalShowsWarningsUnlessAsked_data();
    void terminalShowsWarningsUnlessAsked();
};

void tst_main::init()
{
    QVERIFY(testsupport::giveClientAFreePort(qEnvironmentVariable("XDG_CONFIG_HOME")));
}

// Runs after each data row too, so no row inherits ConnectAtBoot or InstallId from the one before.
void tst_main::cleanup()
{
    QSettings(QStringLiteral("Brimvale"), QStringLiteral("Quillmesh")).clear();
}

void tst_main::startupWithoutConnectAtBoot()
{
    Client primary({});
    QVERIFY(primary.waitFor(PRIMARY));
    setConnectAtBoot(false);
    Client startup({"-system:startup"});
    QCOMPARE(startup.exitCode(), 0);
    // Debug output is on here, so the missing line shows that this start ended before it looked
    // for a primary.
    QVERIFY(!startup.output().contains("singleApp"));
    QVERIFY(!primary.output().contains("recieved message"));
}

void tst_main::secondStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("no arguments") << QStringList{} << QByteArray("ACTIVATE");
    // ConnectAtBoot is not set in this test, so the row relies on the client's default; with false
    // the same switch sends nothing.
    QTest::newRow("startup with connect at boot") << QStringList{"-system:startup"} << QByteArray("ACTIVATE");
    QTest::newRow("quit") << QStringList{"-system:quit"} << QByteArray("EXIT");
    QTest::newRow("link") << QStringList{"quillmesh://alice"} << QByteArray("URL:quillmesh://alice");
    // The arguments are joined again with one blank between them.
    QTest::newRow("link split at a blank") << QStringList{"quillmesh://alice:hello", "world"}
                                           << QByteArray("URL:quillmesh://alice:hello world");
    // Quit wins although the link comes first.
    QTest::newRow("quit and a link") << QStringList{"quillmesh://alice", "-system:quit"} << QByteArray("EXIT");
    QTest::newRow("link behind a switch") << QStringList{"-x", "quillmesh://alice"} << QByteArray("ACTIVATE");
}

void tst_main::secondStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, line);
    Client primary({});
    QVERIFY(primary.waitFor(PRIMARY));
    Client second(arguments);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(second.output().contains("Secondary is quitting"));
    // The port the first one holds is none of a second start's business: it says nothing of it.
    QVERIFY2(!second.output().contains("cannot listen"), second.output().constData());
    // The second process may end before the primary has logged the line, so this waits instead of
    // looking once.
    QVERIFY2(primary.waitFor(received(line)), primary.output().right(2000).constData());
    if (line == "EXIT")
        QCOMPARE(primary.exitCode(), 0);
}

// With nobody to quit, the client does not exit but becomes the primary itself.
void tst_main::quitWithoutPrimaryStartsNormally()
{
    Client client({"-system:quit"});
    QVERIFY(client.waitFor(PRIMARY));
    QVERIFY(QFile::exists(utils::SingleappManager::socketName()));
}

void tst_main::crashedPrimaryIsReplaced()
{
    Client first({});
    QVERIFY(first.waitFor(PRIMARY));
    first.crash();
    QVERIFY(QFile::exists(utils::SingleappManager::socketName())); // left behind
    Client next({});
    QVERIFY(next.waitFor(PRIMARY));
    // A further start has to reach the replacement through the socket, which proves more than its
    // own log line does.
    Client second({});
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(next.waitFor(received("ACTIVATE")));
}

// Local processes that ask again and again and never read the answers: the primary keeps
// serving, and a second start still hands its request over instead of becoming a second primary.
void tst_main::secondStartDuringPingFlood()
{
    Client primary({});
    QVERIFY(primary.waitFor(PRIMARY));
    // 20000 lines of 5 bytes make 100000 bytes per socket, or 160000 pings over the eight sockets.
    const QByteArray pings = QByteArray("PING\n").repeated(20000);
    std::vector<std::unique_ptr<QLocalSocket>> flood;
    for (int i = 0; i < 8; ++i) {
        auto socket = std::make_unique<QLocalSocket>();
        // Nothing the primary writes back is taken off the socket.
        socket->setReadBufferSize(1);
        socket->connectToServer(utils::SingleappManager::socketName());
        QVERIFY(socket->waitForConnected(TIMEOUT_MS));
        socket->write(pings);
        flood.push_back(std::move(socket));
    }
    // write() has only queued the pings; they leave while this test's event loop runs. waitFor()
    // would block on the process alone and stall the flood.
    QTRY_VERIFY_WITH_TIMEOUT(primary.output().contains(received("PING")), TIMEOUT_MS);

    Client second({});
    // The event loop runs meanwhile, so the flood goes on.
    QTRY_VERIFY_WITH_TIMEOUT(second.hasFinished(), TIMEOUT_MS);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(second.output().contains("Secondary is quitting"), second.output().constData());
    QTRY_VERIFY_WITH_TIMEOUT(primary.output().contains(received("ACTIVATE")), TIMEOUT_MS);
    // The primary stayed responsive without dropping the flooding connections.
    for (const auto& socket : flood)
        QCOMPARE(socket->state(), QLocalSocket::ConnectedState);
}

void tst_main::installIdSurvivesRestarts()
{
    // With this off, "-system:startup" ends by itself, so each run below is a complete start and
    // exit.
    setConnectAtBoot(false);
    const auto installId = [] { return QSettings(QStringLiteral("Brimvale"), QStringLiteral("Quillmesh")).value("InstallId"); };
    QCOMPARE(Client({"-system:startup"}).exitCode(), 0);
    const uint first = installId().toUInt();
    // toUInt() gives 0 for a missing value as well, so this covers both an absent and a zero id.
    QVERIFY(first != 0);
    QCOMPARE(QSettings(QStringLiteral("Brimvale"), QStringLiteral("Quillmesh")).value("FirstRun").toBool(), false);
    QCOMPARE(Client({"-system:startup"}).exitCode(), 0);
    QCOMPARE(installId().toUInt(), first);
    // A stored 0 counts as no id, and the next start has to replace it.
    QSettings(QStringLiteral("Brimvale"), QStringLiteral("Quillmesh")).setValue("InstallId", 0);
    QCOMPARE(Client({"-system:startup"}).exitCode(), 0);
    QVERIFY(installId().toUInt() != 0);
}

void tst_main::terminalShowsWarningsUnlessAsked_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<bool>("debugLines");
    QTest::newRow("by default") << QString() << false;
    QTest::newRow("QT_LOGGING_RULES asks for more") << QStringLiteral("*.debug=true") << true;
    QTest::newRow("for one category") << QStringLiteral("default.debug=true") << true;
}

// A run of the client ends with the lines it printed; by default none is a debug or information
// line.
void tst_main::terminalShowsWarningsUnlessAsked()
{
    QFETCH(QString, rules);
    QFETCH(bool, debugLines);
    Client primary({}, rules);
    // Under the default rules there is no PRIMARY line to wait for, so readiness is tested with a
    // ping. It is retried because the socket may not exist yet.
    QTRY_VERIFY_WITH_TIMEOUT(primaryAnswers(), TIMEOUT_MS);
    Client quit({QStringLiteral("-system:quit")});
    QCOMPARE(quit.exitCode(), 0);
    QCOMPARE(primary.exitCode(), 0);
    // Read after the exit, so that lines printed while quitting are checked too.
    const QByteArray output = primary.output();
    QCOMPARE(output.contains(PRIMARY), debugLines);
    QCOMPARE(output.contains(" D "), debugLines);
    if (!debugLines)
        QVERIFY2(!output.contains(" I "), output.constData());
}

QTEST_GUILESS_MAIN(tst_main)
#include "tst_main.moc"
