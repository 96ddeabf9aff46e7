#include "TestPeerProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

#include "TestSupport.h"

namespace testsupport {
TestPeerProcess::TestPeerProcess(const QString& root)
    : _root(root)
{
    QObject::connect(&_process, &QProcess::readyReadStandardOutput, &_process, [this] { read(); });
}

TestPeerProcess::~TestPeerProcess()
{
    kill();
}

bool TestPeerProcess::start(const QStringList& arguments, const QString& password)
{
    kill();
    _lines.clear();
    _partial.clear();
    _taken = 0;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QDir root(_root);
    for (const char* folder : {"home", "config", "data", "cache", "runtime"})
        root.mkpath(QString::fromLatin1(folder));
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Its reports name states in the words the tests wait for.
    setTestLanguage(environment);
    // The user's own session bus is never reached; a test that runs against a private credential
    // store shares it with its peers, whose saved passwords then outlive a restart as they would
    // on a desktop.
    if (qEnvironmentVariable("QUILLMESH_KEYRING") != QLatin1String("1"))
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    _process.setProcessEnvironment(environment);
    _process.setWorkingDirectory(_root);
    _process.setStandardErrorFile(root.filePath(QStringLiteral("peer.log")), QIODevice::Append);
    _process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    const QString program = qEnvironmentVariable("QUILLMESH_TESTPEER_BIN");
    if (_launcher.isEmpty())
        _process.start(program, arguments);
    else
        _process.start(_launcher.first(), _launcher.mid(1) + QStringList {program} + arguments);
    if (!_process.waitForStarted(WAIT_MS))
        return false;
    _process.write(password.toUtf8() + '\n');
    QString port;
    if (!waitFor(QStringLiteral("listening="), &port))
        return false;
    _port = quint16(port.toUInt());
    return _port != 0;
}

void TestPeerProcess::read()
{
    _partial += _process.readAllStandardOutput();
    qsizetype end;
    while ((end = _partial.indexOf('\n')) >= 0) {
        _lines.append(QString::fromUtf8(_partial.left(end)));
        _partial.remove(0, end + 1);
    }
}

bool TestPeerProcess::waitFor(const QString& prefix, QString* rest, int timeoutMs)
{
    bool found = false;
    // Each look reads only the lines that came since the last: a program that tells hundreds of
    // thousands of lines while it is waited for would otherwise have them all read again each time.
    qsizetype from = _taken;
    // The wait also ends when the program does; only a matching line counts.
    (void)QTest::qWaitFor(
        [&] {
            const bool ended = _process.state() == QProcess::NotRunning;
            if (ended)
                read();
            found = take(prefix, rest, &from);
            return found || ended;
        },
        timeoutMs);
    return found;
}

bool TestPeerProcess::take(const QString& prefix, QString* rest, qsizetype* from)
{
    const qsizetype first = from ? qMax(*from, _taken) : _taken;
    if (from)
        *from = _lines.size();
    for (qsizetype i = first; i < _lines.size(); ++i) {
        if (_lines.at(i).startsWith(prefix)) {
            _taken = i + 1;
            if (rest)
                *rest = _lines.at(i).mid(prefix.size());
            return true;
        }
    }
    return false;
}

bool TestPeerProcess::askBlocking(const QString& line, const QString& prefix, int timeoutMs)
{
    send(line);
    QElapsedTimer waited;
    waited.start();
    if (!_process.waitForBytesWritten(timeoutMs))
        return false;
    // The blocking waits of QProcess watch its own pipes only; a line read is taken by read().
    while (!take(prefix, nullptr)) {
        const qint64 left = timeoutMs - waited.elapsed();
        if (left <= 0 || !_process.waitForReadyRead(int(left)))
            return false;
    }
    return true;
}

int TestPeerProcess::waitForExit(int timeoutMs)
{
    if (_process.state() != QProcess::NotRunning && !QTest::qWaitFor([&] { return _process.state() == QProcess::NotRunning; }, timeoutMs))
        return -1;
    read();
    return _process.exitStatus() == QProcess::NormalExit ? _process.exitCode() : -1;
}

void TestPeerProcess::send(const QString& line)
{
    _process.write(line.toUtf8() + '\n');
}

QString TestPeerProcess::story() const
{
    QFile log(QDir(_root).filePath(QStringLiteral("peer.log")));
    log.open(QIODevice::ReadOnly);
    const QByteArray text = log.readAll();
    QByteArray traffic;
    for (const QByteArray& line : text.split('\n')) {
        if ((line.contains("TRAFFICMSG") && !line.contains("DATABLOCK")) || line.contains("ASSERT"))
            traffic += line.left(200) + '\n';
    }
    // A sanitizer's report comes whole, however long: its stacks are what the failure is about.
    qsizetype tail = qMax(qsizetype(0), text.size() - 2500);
    const qsizetype report = text.indexOf("==ERROR: ");
    if (report >= 0) {
        tail = qMin(tail, text.lastIndexOf('\n', report) + 1);
        // QTest cuts a long failure message short: the report also goes whole to standard error.
        std::fputs(text.constData() + tail, stderr);
    }
    // QTest keeps the first KiB of a message: of a run of progress lines of one file, the last is
    // enough, and leaves room for what came after.
    QStringList lines;
    for (qsizetype i = 0; i < _lines.size(); ++i) {
        const QString& line = _lines.at(i);
        const QString file = line.section(u' ', 0, 1);
        if (!line.startsWith(QStringLiteral("progress ")) || i + 1 == _lines.size()
            || _lines.at(i + 1).section(u' ', 0, 1) != file)
            lines.append(line);
    }
    // What a failure is about comes last: the earliest lines give way first.
    constexpr qsizetype LINES_ROOM = 800;
    qsizetype kept = 0;
    qsizetype from = lines.size();
    while (from > 0 && kept + lines.at(from - 1).size() + 1 <= LINES_ROOM)
        kept += lines.at(--from).size() + 1;
    if (from > 0)
        lines = QStringList{QStringLiteral("(%1 earlier lines)").arg(from)} + lines.mid(from);
    return lines.join(u'\n') + QStringLiteral("\n--- transfers ---\n") + QString::fromUtf8(traffic.right(4000))
        + QStringLiteral("\n--- end of log ---\n") + QString::fromUtf8(text.mid(tail));
}

double TestPeerProcess::cpuSeconds() const
{
    if (_process.state() != QProcess::Running)
        return -1;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(_process.processId()));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The command name in parentheses may hold spaces: the fields are counted after it, from the
    // state (field 3); utime and stime are fields 14 and 15.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

void TestPeerProcess::kill()
{
    if (_process.state() == QProcess::NotRunning)
        return;
    _process.kill();
    _process.waitForFinished();
}

void TestPeerProcess::pause()
{
    if (_process.state() != QProcess::NotRunning)
        ::kill(pid_t(_process.processId()), SIGSTOP);
}

void TestPeerProcess::resume()
{
    if (_process.state() != QProcess::NotRunning)
        ::kill(pid_t(_process.processId()), SIGCONT);
}

bool serveUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    look.start(50);
    loop.exec();
    return done();
}

QStringList sharingArguments(const QString& user, const QString& folder)
{
    return {QStringLiteral("--user"), user, QStringLiteral("--share"), folder};
}

QStringList downloadingArguments(const QString& user, const QString& what, const QString& into)
{
    return {QStringLiteral("--user"), user, QStringLiteral("--download"), what, QStringLiteral("--to"), into};
}

bool startBobSharingAliceDownloading(TestPeerProcess& bob, const QString& shared, TestPeerProcess& alice,
                                     const QString& what, const QString& into, const QString& password,
                                     const QStringList& aliceMore)
{
    return bob.start(sharingArguments(QStringLiteral("bob"), shared), password)
        && alice.start(downloadingArguments(QStringLiteral("alice"), what, into) + aliceMore, password);
}
} // namespace testsupport
