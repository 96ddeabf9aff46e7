/*
 * Accepts TLS connections and gives each its own request parser, fed as bytes arrive. A completed
 * request is stored, its socket joins the waiting list, and the canned answer goes out if the
 * server is not silent and enough sockets wait. The settings are looked at when a request
 * completes, so changing them does not by itself answer sockets that already wait.
 */
#include "CaptureServer.h"

#include <QFile>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <memory>

#include "HttpRequest.h"

namespace testsupport {
QByteArray CaptureServer::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

CaptureServer::CaptureServer(const QString& certificateFile, const QString& keyFile, QObject* parent)
    : QObject(parent)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    QFile key(keyFile);
    if (key.open(QIODevice::ReadOnly))
        configuration.setPrivateKey(QSslKey(&key, QSsl::Ec, QSsl::Pem));
    // value(0) gives a null certificate when the file yields none.
    configuration.setLocalCertificate(QSslCertificate::fromPath(certificateFile).value(0));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    _server.setSslConfiguration(configuration);
    // QSslServer queues a connection once its handshake is done, and this signal follows the
    // queueing. newConnection could come before there is a socket to take.
    connect(&_server, &QTcpServer::pendingConnectionAvailable, this, &CaptureServer::accept);
    setAnswer(QByteArrayLiteral("<answer format=\"2\" status=\"OK\"/>"));
}

bool CaptureServer::listen(const QHostAddress& address)
{
    return _server.listen(address, 0);
}

QString CaptureServer::host() const
{
    return QStringLiteral("%1:%2").arg(_server.serverAddress().toString()).arg(_server.serverPort());
}

void CaptureServer::setAnswer(const QByteArray& body, int httpStatus)
{
    _answer = body;
    _httpStatus = httpStatus;
}

// Counts all the requests kept so far, including those that came before the call. The floor of 1
// ms covers a deadline that runs out between the check and the wait.
bool CaptureServer::waitForRequests(int count, int timeoutMs)
{
    QSignalSpy spy(this, &CaptureServer::requestReceived);
    QDeadlineTimer deadline(timeoutMs);
    while (_requests.size() < count && !deadline.hasExpired())
        spy.wait(int(qMax<qint64>(1, deadline.remainingTime())));
    return _requests.size() >= count;
}

void CaptureServer::accept()
{
    while (auto* socket = static_cast<QSslSocket*>(_server.nextPendingConnection())) {
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // The slot holds the parser, so it keeps its state between reads and goes away with the
        // connection.
        auto parser = std::make_shared<standin::HttpRequest>();
        connect(socket, &QSslSocket::readyRead, this, [this, socket, parser] {
            if (parser->feed(socket->readAll()) != standin::HttpRequest::State::Complete)
                return;
            // One request per socket: later bytes start no second record. The deleteLater
            // connection has the socket as its receiver and so remains.
            socket->disconnect(this);
            _requests.append(Request {parser->method(), parser->path(), parser->headers(), parser->body()});
            _waiting.append(socket);
            emit requestReceived();
            answerWaiting();
        });
    }
}

void CaptureServer::answerWaiting()
{
    // With a hold of 3, two requests wait and the third releases all three; the count then starts
    // again from an empty list.
    if (_silent || _waiting.size() < _holdUntil)
        return;
    const QByteArray response = "HTTP/1.1 " + QByteArray::number(_httpStatus) + " X\r\nContent-Type: text/xml\r\n"
        + "Content-Length: " + QByteArray::number(_answer.size()) + "\r\nConnection: close\r\n\r\n" + _answer;
    // The list is emptied before writing, so no pointer stays in it to a socket that deletes
    // itself. disconnectFromHost() lets the pending answer go out first.
    for (QSslSocket* socket : std::exchange(_waiting, {})) {
        socket->write(response);
        socket->disconnectFromHost();
    }
}
} // namespace testsupport
