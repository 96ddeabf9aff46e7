/*
 * Runs the service program in two ways: as short commands that fill the state folder, and as one
 * long-lived server process. Both work on the same folder, so accounts made by a command are there
 * when the server starts. start() learns the server's addresses from the lines it prints, and
 * useForClient() then passes them on through the environment. Queries about the stored state open
 * the database file directly instead of asking the server.
 */
#include "StandInService.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <csignal>
#include <sys/prctl.h>

#include "Store.h"
#include "TestSupport.h"

namespace testsupport {
namespace {
// Generous: under a sanitizer and a full parallel test run, starting a process takes seconds.
constexpr int STARTUP_MS = 60000;

QString serviceBinary()
{
    return builtProgram("QUILLMESH_SERVICE_BIN");
}
} // namespace

StandInService::StandInService() = default;

StandInService::~StandInService()
{
    // The members are destroyed after this body, so the service ends while its state folder still
    // exists.
    stop();
}

bool StandInService::command(const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    // The subcommand stays first and the state folder goes right behind it: add-user --name x
    // becomes add-user --state DIR --name x. The list must therefore not be empty.
    process.start(serviceBinary(), QStringList {arguments.first(), QStringLiteral("--state"), stateDir()} + arguments.mid(1));
    if (!process.waitForStarted(STARTUP_MS))
        return false;
    process.write(input);
    // Ends the child's input, so a command that reads to the end does not wait for more.
    process.closeWriteChannel();
    if (!process.waitForFinished(STARTUP_MS)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    // Printed even when the command succeeds, since the result depends on the exit status alone.
    const QByteArray errors = process.readAllStandardError();
    if (!errors.isEmpty())
        qWarning("quillmesh-service %s: %s", qPrintable(arguments.first()), errors.constData());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool StandInService::addUser(const QString& name, const QString& password, int format, const QStringList& options)
{
    // The password travels as a line on stdin and so does not appear among the process's
    // arguments; addGroup does the same.
    return command(QStringList {QStringLiteral("add-user"), QStringLiteral("--name"), name, QStringLiteral("--format"),
                       QString::number(format)}
            + options,
        password.toUtf8() + '\n');
}

bool StandInService::addContact(const QString& user, const QString& contact, const QString& kind, const QString& message)
{
    return command({QStringLiteral("add-contact"), QStringLiteral("--user"), user, QStringLiteral("--contact"), contact,
        QStringLiteral("--kind"), kind, QStringLiteral("--message"), message});
}

bool StandInService::addGroup(const QString& user, const QString& group, const QString& password)
{
    return command({QStringLiteral("add-group"), QStringLiteral("--user"), user, QStringLiteral("--group"), group,
                       QStringLiteral("--password-stdin")},
        password.toUtf8() + '\n');
}

bool StandInService::addMember(const QString& user, const QString& group, const QString& member)
{
    return command({QStringLiteral("add-member"), QStringLiteral("--user"), user, QStringLiteral("--group"), group,
        QStringLiteral("--member"), member});
}

bool StandInService::startWithAliceAndBob(const QString& password)
{
    const QString alice = QStringLiteral("alice");
    const QString bob = QStringLiteral("bob");
    const QString friends = QStringLiteral("Friends");
    // The order matters: both accounts come before the contact, and the group before its member.
    // The first failure skips the rest, and the environment is set only once the server is up.
    if (!addUser(alice, password) || !addUser(bob, password) || !addContact(alice, bob, QStringLiteral("accepted"))
        || !addGroup(alice, friends) || !addMember(alice, friends, bob) || !start())
        return false;
    useForClient();
    return true;
}

bool StandInService::start()
{
    // Emptied so that the loop below waits for the lines of this run and not for values left by an
    // earlier one.
    _host.clear();
    _caFile.clear();
    _process.setProcessChannelMode(QProcess::SeparateChannels);
    // A test that crashes must not leave its service running.
    _process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    _process.start(serviceBinary(),
        {QStringLiteral("serve"), QStringLiteral("--state"), stateDir(), QStringLiteral("--port"), QStringLiteral("0")});
    // One deadline covers the whole start: each wait gets only the time that is left, however many
    // reads it takes.
    const QDeadlineTimer deadline(STARTUP_MS);
    QByteArray output;
    while (_host.isEmpty() && !deadline.hasExpired() && _process.waitForReadyRead(int(deadline.remainingTime()))) {
        output += _process.readAllStandardOutput();
        // All output so far is parsed again after each read, so a ca-file line that came in two
        // pieces is replaced by its full value on the next pass.
        for (const QByteArray& line : output.split('\n')) {
            if (line.startsWith("ca-file=")) {
                _caFile = QString::fromUtf8(line.mid(8));
            } else if (line.startsWith("relay=")) {
                const QList<QByteArray> hostPort = line.mid(6).split(':');
                _relayAddress = QHostAddress(QString::fromLatin1(hostPort.value(0)));
                _relayPort = quint16(hostPort.value(1).toUInt());
            } else if (line.startsWith("listening=") && !_caFile.isEmpty()) {
                // Setting the host ends the wait. It is taken only after the certificate file is
                // known, so a successful start has both; a relay line counts only if it has
                // arrived by this read.
                _host = QString::fromUtf8(line.mid(10));
            }
        }
    }
    return !_host.isEmpty();
}

void StandInService::stop()
{
    // Makes a second stop harmless, such as the destructor's after a test has stopped the service
    // itself.
    if (_process.state() == QProcess::NotRunning)
        return;
    _process.terminate();
    if (!_process.waitForFinished(STARTUP_MS)) {
        _process.kill();
        _process.waitForFinished();
    }
    // Reading drains the pipe, so the text is gathered in _log; log() appends in the same way and
    // returns everything since the object was made, across restarts.
    _log += _process.readAllStandardError();
}

QByteArray StandInService::log()
{
    _log += _process.readAllStandardError();
    return _log;
}

QList<QStringList> StandInService::rows(const QString& sql) const
{
    QList<QStringList> found;
    // The inner block destroys the query and the database handle before removeDatabase, which
    // needs the connection to be out of use. The name is then free for the next call.
    const QString connection = QStringLiteral("standin-rows");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(storeFile());
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery query(db);
        if (db.open() && query.exec(sql)) {
            while (query.next()) {
                QStringList row;
                for (int i = 0; i < query.record().count(); ++i)
                    row.append(query.value(i).toString());
                found.append(row);
            }
        } else {
            qWarning("stand-in store query failed: %s", qPrintable(sql));
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return found;
}

QString StandInService::storeFile() const
{
    return QDir(stateDir()).filePath(QStringLiteral("store.sqlite"));
}

qint64 StandInService::accountId(const QString& name) const
{
    // Opens the store anew for each call; 0 also means that the store could not be opened.
    standin::Store store;
    if (!store.open(storeFile()))
        return 0;
    const auto account = store.accountByName(name);
    return account ? account->id : 0;
}

QString StandInService::serverCertificateFile() const
{
    return QDir(stateDir()).filePath(QStringLiteral("server.pem"));
}

QString StandInService::serverKeyFile() const
{
    return QDir(stateDir()).filePath(QStringLiteral("server.key"));
}

void StandInService::useForClient() const
{
    // Needs a successful start() first, because both values are empty until then. The variables
    // hold for the whole process and remain after the service stops.
    qputenv("QUILLMESH_SERVICE_HOST", _host.toUtf8());
    qputenv("QUILLMESH_DEV_CA_FILE", _caFile.toUtf8());
}
} // namespace testsupport
