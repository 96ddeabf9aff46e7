/*
 * Answers newline-ended text commands on one accepted socket and ends the connection when a limit
 * is passed. The constructor takes the socket over, drops its first two bytes and handles lines
 * that have already arrived; later data reaches OnReadyRead through readyRead, which hands
 * complete lines to executeLine and writes back OK or ERROR. A disconnect and close() both lead to
 * deleteLater.
 */
#include "KAdminServer.h"

#include <QTcpSocket>

namespace {
const QByteArray TEST_CONNECTION = QByteArrayLiteral("TEST_CONNECTION");
const QByteArray END = QByteArrayLiteral("END");
} // namespace

KAdminServer::KAdminServer(QTcpSocket* socket, const QString& token, int idleTimeoutMs)
    : _token(token)
    , _socket(socket)
{
    socket->setParent(this);
    // Unread bytes stay within one line: beyond, the client waits to send.
    socket->setReadBufferSize(MAX_LINE);
    _idle.setSingleShot(true);
    _idle.setInterval(idleTimeoutMs);
    connect(&_idle, &QTimer::timeout, this, &KAdminServer::close);
    _idle.start();
    connect(socket, &QIODevice::readyRead, this, &KAdminServer::OnReadyRead);
    connect(socket, &QAbstractSocket::disconnected, this, &QObject::deleteLater);
    // The two zero bytes only chose this protocol.
    socket->read(2);
    // Bytes that arrived before the connect above bring no readyRead of their own, so without this
    // call a line sent together with the first two bytes could wait unanswered.
    if (socket->bytesAvailable() > 0)
        OnReadyRead();
    if (socket->state() == QAbstractSocket::UnconnectedState)
        deleteLater();
}

KAdminServer::~KAdminServer()
{
    delete _socket;
}

void KAdminServer::OnReadyRead()
{
    for (;;) {
        const qsizetype end = _socket->peek(MAX_LINE).indexOf('\n');
        if (end < 0)
            break;
        const QByteArray line = _socket->read(end + 1).trimmed();
        // Restarted by complete lines alone: a client that trickles bytes without a newline still
        // runs into the timeout.
        _idle.start();
        if (line == END) {
            _socket->disconnectFromHost();
            return;
        }
        _socket->write(executeLine(line) ? QByteArrayLiteral("OK") : QByteArrayLiteral("ERROR"));
        if (_socket->bytesToWrite() > MAX_UNREAD_ANSWERS) {
            close();
            return;
        }
    }
    // No end of line within the longest line: it is too long.
    if (_socket->bytesAvailable() >= MAX_LINE)
        close();
}

void KAdminServer::close()
{
    _idle.stop();
    _socket->abort();
    deleteLater();
}

bool KAdminServer::executeLine(const QByteArray& line) const
{
    const qsizetype space = line.indexOf(' ');
    const QByteArray command = space < 0 ? line : line.left(space);
    const QByteArray argument = space < 0 ? QByteArray() : line.mid(space + 1);
    return command == TEST_CONNECTION && QString::fromUtf8(argument) == _token;
}
