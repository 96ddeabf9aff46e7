/*
 * Settles at construction whether this process serves others or hands its requests over, then
 * works in that role. negotiate() probes the socket name with a PING and listens on it only when
 * nobody took the connection. In the primary, serve() wires each accepted connection to
 * handleNextLine(), which takes one line, passes it to handleLine() and closes the connection
 * unless the line was a PING. A connection leaves the `connections` list in closeConnection(), and
 * the handlers consult that list to tell a live peer from one already dropped.
 */
#include "utils/singleapp/SingleappManager.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QStandardPaths>
#include <QTimer>

namespace utils {
namespace {
constexpr int PING_TIMEOUT_MS = 2000;
constexpr int SECONDARY_TIMEOUT_MS = 200;
const QString SOCKET_FILE = QStringLiteral("QUILLMESH__SOCK__INIT");
const QString IDLE_TIMER = QStringLiteral("idle");

enum class LineStatus { Complete, Incomplete, TooLong };

// Takes one whole line (end of line included, at most MAX_LINE bytes) off the device, trimmed.
LineStatus takeLine(QIODevice& device, QByteArray& line)
{
    // peek() leaves the bytes in the device, so an incomplete line is still whole at the next
    // call. With "PING\nEXIT\n" waiting, `end` is 4: five bytes are read, `line` becomes "PING"
    // and "EXIT\n" stays.
    const qsizetype end = device.peek(SingleappManager::MAX_LINE).indexOf('\n');
    // A line whose end is the 32768th byte still fits; that many bytes without an end of line can
    // never become an acceptable line.
    if (end < 0)
        return device.bytesAvailable() >= SingleappManager::MAX_LINE ? LineStatus::TooLong : LineStatus::Incomplete;
    line = device.read(end + 1).trimmed();
    return LineStatus::Complete;
}

// One whole line within the deadline; empty when none came.
QByteArray readLineWithin(QLocalSocket& socket, QDeadlineTimer deadline)
{
    QByteArray line;
    LineStatus status;
    // All rounds share one deadline, so a peer sending byte by byte gains no extra time. `line` is
    // filled only on Complete: a timeout, a lost connection and a line too long all return it
    // empty.
    while ((status = takeLine(socket, line)) == LineStatus::Incomplete) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    return line;
}
} // namespace

SingleappManager::SingleappManager()
{
    // Only this user may connect to the primary or replace its socket.
    server.setSocketOptions(QLocalServer::UserAccessOption);
    // This comes after the socket options because negotiate() may call listen(), which applies
    // them.
    secondary = negotiate();
}

SingleappManager::~SingleappManager()
{
    // The connections go with the server; none of them may call back into a half-destroyed guard.
    for (QLocalSocket* connection : std::as_const(connections))
        connection->disconnect(this);
}

QString SingleappManager::socketName()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + u'/' + SOCKET_FILE;
}

bool SingleappManager::negotiate()
{
    const QString name = socketName();
    {
        QLocalSocket probe;
        probe.connectToServer(name, QIODevice::ReadWrite);
        // One deadline covers both connecting and writing: if connecting took 1500 ms, 500 ms are
        // left for the PING. The answer then gets 2000 ms of its own.
        const QDeadlineTimer deadline(PING_TIMEOUT_MS);
        const bool connected = probe.waitForConnected(int(deadline.remainingTime()));
        if (!connected || probe.write("PING\n") < 0 || !probe.waitForBytesWritten(int(deadline.remainingTime()))) {
            qDebug() << "singleApp: cannot ping primary. waitForBytesWritten failed" << probe.error();
        } else {
            const QByteArray answer = readLineWithin(probe, QDeadlineTimer(PING_TIMEOUT_MS));
            if (answer == "PONG") {
                probe.close();
                qDebug() << "singleApp: this is a secondary. connecting to primary";
                return connectAsSecondary();
            }
            if (answer.isEmpty())
                qDebug() << "singleApp: cannot ping primary. waitForReadyRead failed" << probe.error();
            else
                qDebug() << "singleApp: cannot ping primary. response is not 'PONG'" << answer;
        }
        // A process took the connection: the primary is alive, only slow. Its name stays; the
        // request waits in its queue.
        if (connected) {
            probe.close();
            qDebug() << "singleApp: the primary is busy. handing the request over all the same";
            return connectAsSecondary();
        }
    }
    // Nobody took the connection: whatever holds the name is left from an instance that died.
    QLocalServer::removeServer(name);
    // Another process may have taken the name since the probe; that one is then tried as the
    // primary.
    if (!server.listen(name)) {
        qDebug() << "singleApp: error launching the primary server:" << server.errorString()
                 << "trying to connect as a secondary";
        return connectAsSecondary();
    }
    connect(&server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* connection = server.nextPendingConnection())
            serve(connection);
    });
    qDebug() << "singleApp: This is the primary instance";
    return false;
}

// The result ends up in `secondary`, so after a failed connection sendMessage() sends nothing.
bool SingleappManager::connectAsSecondary()
{
    socket.connectToServer(socketName(), QIODevice::ReadWrite);
    const bool connected = socket.waitForConnected(SECONDARY_TIMEOUT_MS);
    qDebug().noquote() << "singleApp: this is a secondary. connection to primary is done with result:"
                       << (connected ? "true" : "false");
    return connected;
}

void SingleappManager::serve(QLocalSocket* connection)
{
    // Making room before the append keeps the list within its limit: with 16 connections, the
    // first goes, 15 remain and the new one is the 16th.
    if (connections.size() >= MAX_CONNECTIONS) {
        qDebug() << "singleApp: too many connections. closing the oldest";
        closeConnection(connections.first());
    }
    connections.append(connection);
    // What waits unread stays within one line: beyond, the peer waits to send.
    connection->setReadBufferSize(MAX_LINE);
    // As a child of the connection the timer dies with it, and handleNextLine() can find it there
    // by its name.
    auto* idle = new QTimer(connection);
    idle->setObjectName(IDLE_TIMER);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, this, [this, connection] {
        qDebug() << "singleApp: closing a quiet connection";
        closeConnection(connection);
    });
    idle->start(idleTimeoutMs);
    connect(connection, &QLocalSocket::readyRead, this, [this, connection] { handleNextLine(connection); });
    // Lines held back because of unread answers may already be buffered, and then no further
    // readyRead would come for them. Progress in writing the answers is what resumes them.
    connect(connection, &QLocalSocket::bytesWritten, this, [this, connection] { handleNextLine(connection); });
    connect(connection, &QLocalSocket::disconnected, this, [this, connection] { closeConnection(connection); });
}

void SingleappManager::handleNextLine(QLocalSocket* connection)
{
    // A queued call can arrive after closeConnection() while the deletion is still pending, hence
    // the list check. Each answer takes 5 bytes: 819 unsent ones (4095 bytes) still let the next
    // line through, 820 (4100) do not.
    if (!connections.contains(connection) || connection->bytesToWrite() > MAX_UNREAD_ANSWERS)
        return;
    QByteArray line;
    const LineStatus status = takeLine(*connection, line);
    if (status == LineStatus::Incomplete)
        return;
    if (status == LineStatus::TooLong) {
        qDebug() << "singleApp: refused a line longer than" << MAX_LINE << "bytes";
        closeConnection(connection);
        return;
    }
    // Starting a running timer restarts it, so each complete line gives the peer a full idle
    // period again.
    connection->findChild<QTimer*>(IDLE_TIMER, Qt::FindDirectChildrenOnly)->start(idleTimeoutMs);
    qDebug() << "singleApp: recieved message:" << line;
    handleLine(connection, line);
    // Any line but a PING ends the conversation, an unknown or empty one included.
    if (line != "PING") {
        closeConnection(connection);
        return;
    }
    // The next line, if one is waiting, on the next pass: others are served in between.
    if (connection->canReadLine()) {
        // With the connection as context object, the queued call is dropped if the connection is
        // deleted first.
        QMetaObject::invokeMethod(
            connection, [this, connection] { handleNextLine(connection); }, Qt::QueuedConnection);
    }
}

void SingleappManager::handleLine(QLocalSocket* connection, const QByteArray& line)
{
    if (line == "PING") {
        // Written as the peer reads: never waited for.
        qDebug() << "singleApp: SENDING PONG" << (connection->write("PONG\n") == 5);
    } else if (line == "ACTIVATE") {
        emit activateMsg();
    } else if (line == "EXIT") {
        emit exitMsg();
    } else if (line.startsWith("URL:")) {
        emit followUrlMsg(QString::fromUtf8(line.mid(4)));
    }
}

void SingleappManager::closeConnection(QLocalSocket* connection)
{
    // Idle timeout, disconnection and eviction may all ask to close the same connection; only the
    // first call finds it in the list.
    if (!connections.removeOne(connection))
        return;
    // Cut off first, because abort() can emit disconnected and would call back into this method.
    connection->disconnect(this);
    connection->abort();
    // Deleted later, since this may run inside a signal the connection itself is emitting.
    connection->deleteLater();
}

bool SingleappManager::activatePrimary()
{
    return sendMessage(QStringLiteral("ACTIVATE"));
}

bool SingleappManager::exitPrimary()
{
    return sendMessage(QStringLiteral("EXIT"));
}

bool SingleappManager::sendUrlToPrimary(QString url)
{
    // A line break inside the link would end the message early; "a\nb" goes out as "URL:ab\n".
    return sendMessage(QStringLiteral("URL:") + url.remove(u'\n'));
}

bool SingleappManager::sendMessage(const QString& message)
{
    if (!secondary)
        return false;
    socket.write((message + u'\n').toUtf8());
    // True means that bytes were written to the socket, not that the primary has acted on them.
    return socket.waitForBytesWritten(SECONDARY_TIMEOUT_MS);
}
} // namespace utils
