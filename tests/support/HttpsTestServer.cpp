/*
 * Accepts TLS connections, parses one HTTP request at a time from each and replies with canned
 * bytes. serve() hooks up a socket, takeRequest() waits until the whole request is buffered and
 * records it, and answerWaiting() sends the reply once enough sockets wait. All of it runs from
 * the event loop, so a test must spin that loop, as waitForRequests() does, for anything to be
 * answered.
 */
#include "HttpsTestServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <utility>

namespace testsupport {
namespace {
constexpr qsizetype HEADER_LIMIT = 64 * 1024;
}

HttpsTestServer::HttpsTestServer(const QString& certFile, const QString& keyFile, QObject* parent)
    : QObject(parent)
{
    QFile key(keyFile);
    if (!key.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read %1").arg(keyFile);
        return;
    }
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificate(QSslCertificate::fromPath(certFile).value(0));
    // The key must be an elliptic-curve key in PEM form; one of another algorithm would load as a
    // null key.
    ssl.setPrivateKey(QSslKey(&key, QSsl::Ec, QSsl::Pem));
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone); // no client certificates
    m_server.setSslConfiguration(ssl);
    // pendingConnectionAvailable comes after the handshake; newConnection would come before it.
    connect(&m_server, &QSslServer::errorOccurred, this, &HttpsTestServer::connectionFailed);
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

bool HttpsTestServer::listen(const QHostAddress& address)
{
    if (!m_error.isEmpty())
        return false;
    // Port 0 lets the system pick a free port, so port() and hostPort() mean something after this
    // call succeeds.
    if (!m_server.listen(address, 0)) {
        m_error = m_server.errorString();
        return false;
    }
    return true;
}

QString HttpsTestServer::hostPort() const
{
    return QStringLiteral("%1:%2").arg(m_server.serverAddress().toString()).arg(port());
}

void HttpsTestServer::setReply(const QByteArray& body, int httpStatus)
{
    m_replyBody = body;
    m_replyStatus = httpStatus;
}

// Counts the requests already recorded, not just those that come during the call. Each signal
// wakes the wait and the count is checked again; the minimum of 1 ms covers a deadline that runs
// out between the check and the wait.
bool HttpsTestServer::waitForRequests(int count, int timeoutMs)
{
    QSignalSpy spy(this, &HttpsTestServer::requestReceived);
    const QDeadlineTimer deadline(timeoutMs);
    while (requests.size() < count && !deadline.hasExpired())
        spy.wait(int(qMax<qint64>(1, deadline.remainingTime())));
    return requests.size() >= count;
}

void HttpsTestServer::serve(QTcpSocket* socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        if (takeRequest(socket))
            emit requestReceived();
    });
}

// Takes one whole request once it has arrived, answers it and closes the connection.
bool HttpsTestServer::takeRequest(QTcpSocket* socket)
{
    // Peeking leaves the bytes in the socket, so a request that came in part is parsed again from
    // its start at the next readyRead.
    const QByteArray data = socket->peek(socket->bytesAvailable());
    const qsizetype headerEnd = data.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        if (data.size() > HEADER_LIMIT)
            socket->abort();
        return false;
    }
    const QList<QByteArray> lines = data.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    Request request;
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Names are lowered so that lookups ignore case; of a repeated header the last value
        // stays.
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // Without a Content-Length the body counts as empty. With the header end at 120 and a length
    // of 10, the request is whole at 134 bytes, the 4 being the blank line.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (data.size() < headerEnd + 4 + length)
        return false;
    request.body = data.mid(headerEnd + 4, length);
    socket->read(headerEnd + 4 + length);
    requests.append(request);
    // A raw reply goes out at once, even while the server is silent or holding its other answers.
    if (m_rawReplies.contains(request.target)) {
        socket->write(m_rawReplies.value(request.target));
        socket->disconnectFromHost();
        return true;
    }
    m_waiting.append(socket);
    answerWaiting();
    return true;
}

QList<HttpsTestServer::Request> HttpsTestServer::requestsUnder(const QByteArray& prefix) const
{
    QList<Request> found;
    for (const Request& request : requests) {
        if (request.target.startsWith(prefix))
            found.append(request);
    }
    return found;
}

void HttpsTestServer::answerWaiting()
{
    // Checked when a request arrives: ending the silence or lowering the count does not by itself
    // answer the sockets that wait.
    if (m_silent || m_waiting.size() < m_holdUntil)
        return;
    const QByteArray reply = "HTTP/1.1 " + QByteArray::number(m_replyStatus)
        + " X\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: "
        + QByteArray::number(m_replyBody.size()) + "\r\n\r\n" + m_replyBody;
    // The list is emptied before the loop, so each socket is handled once and the next hold counts
    // from zero.
    for (QTcpSocket* socket : std::exchange(m_waiting, {})) {
        // A client that gave up waiting (an aborted command) is not answered later.
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            continue;
        socket->write(reply);
        socket->disconnectFromHost();
    }
}
} // namespace testsupport
