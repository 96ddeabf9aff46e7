#include "HttpsServer.h"

#include <QRegularExpression>
#include <QSslSocket>
#include <QTimer>
#include <memory>

namespace standin {
namespace {
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return QByteArrayLiteral("OK");
    case 400: return QByteArrayLiteral("Bad Request");
    case 404: return QByteArrayLiteral("Not Found");
    case 405: return QByteArrayLiteral("Method Not Allowed");
    case 413: return QByteArrayLiteral("Payload Too Large");
    default: return QByteArrayLiteral("Internal Server Error");
    }
}

void respond(QSslSocket* socket, const Answer& answer)
{
    QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.httpStatus) + ' ' + reasonPhrase(answer.httpStatus)
        + "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " + QByteArray::number(answer.body.size())
        + "\r\nConnection: close\r\n\r\n" + answer.body;
    socket->write(response);
    socket->disconnectFromHost();
}

// The remote log: the line is kept; the client reads nothing back.
Answer distantLog(Store& store, const HttpRequest& request)
{
    const std::optional<Form> query = Form::parse(request.query());
    if (!query)
        return badRequest();
    if (!store.recordDistantLog(query->value(QStringLiteral("severity")).toInt(), query->value(QStringLiteral("uid")),
            query->value(QStringLiteral("line"))))
        return statusAnswer(QStringLiteral("SERVER_ERROR"), 1, 500);
    return statusAnswer(QStringLiteral("OK"), 2);
}
} // namespace

HttpsServer::HttpsServer(Store& store, const QSslConfiguration& configuration, QObject* parent)
    : QObject(parent)
    , _store(store)
{
    _server.setSslConfiguration(configuration);
    // newConnection comes before the handshake; the socket is usable only after it.
    connect(&_server, &QTcpServer::pendingConnectionAvailable, this, &HttpsServer::acceptConnections);
}

bool HttpsServer::listen(quint16 port)
{
    return _server.listen(QHostAddress::LocalHost, port);
}

void HttpsServer::acceptConnections()
{
    while (QTcpSocket* socket = _server.nextPendingConnection())
        serve(static_cast<QSslSocket*>(socket));
}

void HttpsServer::serve(QSslSocket* socket)
{
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(REQUEST_DEADLINE_MS, socket, [socket] { socket->abort(); });
    auto request = std::make_shared<HttpRequest>();
    auto onData = [this, socket, request] {
        const HttpRequest::State state = request->feed(socket->readAll());
        if (state == HttpRequest::State::Incomplete)
            return;
        socket->disconnect(this);
        Answer result;
        if (state == HttpRequest::State::TooLarge)
            result = statusAnswer(QStringLiteral("REQUEST_TOO_LARGE"), 1, 413);
        else if (state == HttpRequest::State::Invalid)
            result = badRequest();
        else
            result = answer(*request, socket->peerAddress());
        qInfo("%s %s -> %d %s", request->method().constData(), request->path().left(80).constData(), result.httpStatus,
            qPrintable(result.status));
        respond(socket, result);
    };
    connect(socket, &QSslSocket::readyRead, this, onData);
    if (socket->bytesAvailable() > 0)
        onData();
}

Answer HttpsServer::answer(const HttpRequest& request, const QHostAddress& peer)
{
    static const QRegularExpression commandPath(QStringLiteral("^/commands/cmd_([a-z0-9_]+)\\.php$"));
    const QString path = QString::fromLatin1(request.path());
    if (path == QLatin1String("/rest/distantlogs")) {
        if (request.method() != "GET")
            return statusAnswer(QStringLiteral("METHOD_NOT_ALLOWED"), 1, 405);
        return distantLog(_store, request);
    }
    const QRegularExpressionMatch match = commandPath.match(path);
    const CommandHandler handler = match.hasMatch() ? commandTable().value(match.captured(1)) : nullptr;
    if (handler == nullptr)
        return statusAnswer(QStringLiteral("UNKNOWN_COMMAND"), 1, 404);
    if (request.method() != "POST")
        return statusAnswer(QStringLiteral("METHOD_NOT_ALLOWED"), 1, 405);
    const std::optional<Form> form = Form::parse(request.body());
    if (!form)
        return badRequest();
    return handler(CommandRequest {_store, *form, peer, _relays, _events});
}
} // namespace standin
