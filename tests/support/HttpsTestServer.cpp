#include "HttpsTestServer.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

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

bool HttpsTestServer::listen()
{
    if (!m_error.isEmpty())
        return false;
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        m_error = m_server.errorString();
        return false;
    }
    return true;
}

QString HttpsTestServer::hostPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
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
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (data.size() < headerEnd + 4 + length)
        return false;
    request.body = data.mid(headerEnd + 4, length);
    socket->read(headerEnd + 4 + length);
    requests.append(request);
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: "
                  + QByteArray::number(m_replyBody.size()) + "\r\n\r\n" + m_replyBody);
    socket->disconnectFromHost();
    return true;
}
} // namespace testsupport
