/*
 * Serves one request per TLS connection and routes it to the log, the news feed or a command
 * handler. A socket starts in _unanswered when accepted, moves to _answering once its request is
 * complete or refused, and leaves both in close. _bufferedBytes tracks what the requests in
 * _unanswered hold together, so each change to a request's buffer or to that table must be matched
 * there. A timer enforces the deadlines while there are connections.
 */
#include "HttpsServer.h"

#include <QRegularExpression>

#include "NewsFeed.h"
#include <QSslSocket>
#include <QTcpServer>
#include <algorithm>
#include <limits>
#include <unistd.h>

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

QByteArray responseBytes(const Answer& answer)
{
    return "HTTP/1.1 " + QByteArray::number(answer.httpStatus) + ' ' + reasonPhrase(answer.httpStatus)
        + "\r\nContent-Type: " + answer.contentType + "\r\nContent-Length: " + QByteArray::number(answer.body.size())
        + "\r\nConnection: close\r\n\r\n" + answer.body;
}

// The remote log: the line is kept; the client reads nothing back.
Answer distantLog(Store& store, const HttpRequest& request)
{
    const std::optional<Form> query = Form::parse(request.query());
    if (!query)
        return badRequest();
    // A missing or non-numeric severity is recorded as 0, and missing texts as empty ones.
    if (!store.recordDistantLog(query->value(QStringLiteral("severity")).toInt(), query->value(QStringLiteral("uid")),
            query->value(QStringLiteral("line"))))
        return statusAnswer(QStringLiteral("SERVER_ERROR"), 1, 500);
    return statusAnswer(QStringLiteral("OK"), 2);
}
} // namespace

// Accepted sockets are never queued as pending connections: the server runs their handshake and
// keeps count of them itself.
class HttpsServer::Listener : public QTcpServer {
public:
    explicit Listener(HttpsServer& owner)
        : _owner(owner)
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override { _owner.accept(descriptor); }

private:
    HttpsServer& _owner;
};

HttpsServer::HttpsServer(Store& store, const QSslConfiguration& configuration, QObject* parent)
    : HttpsServer(store, configuration, Limits {}, parent)
{
}

HttpsServer::HttpsServer(Store& store, const QSslConfiguration& configuration, const Limits& limits, QObject* parent)
    : QObject(parent)
    , _store(store)
    , _configuration(configuration)
    , _limits(limits)
    , _listener(std::make_unique<Listener>(*this))
    , _passwords(limits.passwords)
{
    _clock.start();
    const int shortest = std::min({limits.handshakeMs, limits.idleMs, limits.requestMs, limits.answerIdleMs});
    // A quarter of the shortest deadline bounds how late an expiry is noticed, kept between 10 ms
    // and 1 s. With the default limits, 10000 / 4 = 2500 is cut to 1000.
    _sweep.setInterval(std::clamp(shortest / 4, 10, 1000));
    connect(&_sweep, &QTimer::timeout, this, &HttpsServer::sweep);
}

HttpsServer::~HttpsServer()
{
    // The sockets are children of this object and outlive its hashes, so their signals are cut off
    // here, before those members are gone.
    const QList<QSslSocket*> sockets = _unanswered.keys() + _answering.keys();
    for (QSslSocket* socket : sockets)
        socket->disconnect(this);
}

bool HttpsServer::listen(quint16 port)
{
    // Port 0 lets the system choose a free port, which port() then reports.
    return _listener->listen(QHostAddress::LocalHost, port);
}

quint16 HttpsServer::port() const
{
    return _listener->serverPort();
}

QString HttpsServer::errorString() const
{
    return _listener->errorString();
}

void HttpsServer::accept(qintptr descriptor)
{
    auto* socket = new QSslSocket(this);
    // A socket that fails to take the descriptor does not own it, so it has to be closed by hand.
    // The leading colons pick the system call over the member of the same name.
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(int(descriptor));
        delete socket;
        return;
    }
    // Room is made before the new socket is inserted, so with a cap of 64 the 65th connection
    // pushes out one of the others and never itself.
    if (_unanswered.size() >= _limits.maxUnanswered)
        dropIdlest(nullptr);
    auto connection = std::make_shared<Unanswered>();
    connection->accepted = connection->lastActivity = now();
    _unanswered.insert(socket, connection);
    socket->setSslConfiguration(_configuration);
    // A failed handshake, an error or the client going away all end the connection here.
    connect(socket, &QSslSocket::encrypted, this, [this, socket] { readRequest(socket); });
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { readRequest(socket); });
    connect(socket, &QSslSocket::disconnected, this, [this, socket] { close(socket); });
    connect(socket, &QSslSocket::errorOccurred, this, [this, socket] {
        // Once the answer is under way an error alone does not close the socket; the disconnected
        // signal or the sweep does.
        if (_unanswered.contains(socket))
            close(socket);
    });
    if (!_sweep.isActive())
        _sweep.start();
    socket->startServerEncryption();
}

void HttpsServer::readRequest(QSslSocket* socket)
{
    const auto found = _unanswered.constFind(socket);
    // Signals may come before the handshake is over or after the socket has left the table;
    // neither has a request to read.
    if (found == _unanswered.cend() || !socket->isEncrypted())
        return;
    // Held: dropping the idlest below may take this very connection.
    const std::shared_ptr<Unanswered> connection = found.value();
    connection->lastActivity = now();
    const QByteArray data = socket->readAll();
    const qsizetype before = connection->request.bufferedBytes();
    const HttpRequest::State state = connection->request.feed(data);
    // The difference can be negative, because a completed request empties its buffer: with 300
    // bytes held, the feed that completes it changes the total by 0 - 300.
    _bufferedBytes += connection->request.bufferedBytes() - before;
    if (state == HttpRequest::State::Incomplete) {
        // Others go first. If this connection is the last one left it is dropped too, and the
        // second condition then ends the loop.
        while (_bufferedBytes > _limits.maxBufferedBytes && _unanswered.contains(socket))
            dropIdlest(socket);
        return;
    }
    // A refused request still holds its buffer, so the rest is taken off here; for a complete one
    // this is 0. From here on close finds no entry and subtracts nothing more.
    _bufferedBytes -= connection->request.bufferedBytes();
    _unanswered.remove(socket);
    Answer result;
    if (state == HttpRequest::State::TooLarge)
        result = statusAnswer(QStringLiteral("REQUEST_TOO_LARGE"), 1, 413);
    else if (state == HttpRequest::State::Invalid)
        result = badRequest();
    else
        result = answer(connection->request, socket->peerAddress());
    // The path is logged without its query and cut to 80 bytes. The method is empty when the head
    // was refused before its first line was parsed.
    qInfo("%s %s -> %d %s", connection->request.method().constData(),
        connection->request.path().left(80).constData(), result.httpStatus, qPrintable(result.status));
    respond(socket, result);
}

// The answer is written and the connection closed once it has all gone out, however long the
// client takes to read it, as long as it keeps reading.
void HttpsServer::respond(QSslSocket* socket, const Answer& answer)
{
    _answering.insert(socket, Answering {now()});
    // The old handler must go before the new one is connected, since this call drops every
    // readyRead connection to this object.
    QObject::disconnect(socket, &QSslSocket::readyRead, this, nullptr);
    // Whatever the client sends after its request is not kept.
    connect(socket, &QSslSocket::readyRead, this, [socket] { socket->readAll(); });
    connect(socket, &QSslSocket::encryptedBytesWritten, this, [this, socket] {
        const auto found = _answering.find(socket);
        // Each encrypted chunk that goes out restarts the answer's idle deadline, so a large
        // answer may take longer than the limit in total.
        if (found != _answering.end())
            found->lastProgress = now();
    });
    socket->write(responseBytes(answer));
    // Closing waits until the written bytes have gone out; the disconnected signal then leads to
    // close.
    socket->disconnectFromHost();
}

void HttpsServer::close(QSslSocket* socket)
{
    // take gives a null pointer for a socket that is already being answered, so this works for
    // both tables.
    if (const std::shared_ptr<Unanswered> connection = _unanswered.take(socket))
        _bufferedBytes -= connection->request.bufferedBytes();
    _answering.remove(socket);
    // Disconnecting comes before abort, which would otherwise emit disconnected and enter this
    // method again. Deletion is deferred because the call often comes from one of the socket's own
    // signals.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

// Makes room by closing the connection that has been quiet longest; `spare` goes only when it is
// the last one left.
void HttpsServer::dropIdlest(QSslSocket* spare)
{
    QSslSocket* idlest = nullptr;
    qint64 oldest = std::numeric_limits<qint64>::max();
    for (auto it = _unanswered.cbegin(); it != _unanswered.cend(); ++it) {
        // Activity is the last time bytes were read, or the accept time if there were none, so a
        // stalled handshake ages like a silent client.
        if (it.key() != spare && it.value()->lastActivity < oldest) {
            oldest = it.value()->lastActivity;
            idlest = it.key();
        }
    }
    close(idlest ? idlest : spare);
}

void HttpsServer::sweep()
{
    const qint64 at = now();
    QList<QSslSocket*> expired;
    for (auto it = _unanswered.cbegin(); it != _unanswered.cend(); ++it) {
        const Unanswered& connection = *it.value();
        // The request deadline counts from the accept, handshake included. A client sending a byte
        // every 5 s never reaches the default idle limit but is still cut off at 30 s.
        const bool late = it.key()->isEncrypted()
            ? at - connection.lastActivity >= _limits.idleMs || at - connection.accepted >= _limits.requestMs
            : at - connection.accepted >= _limits.handshakeMs;
        if (late)
            expired << it.key();
    }
    for (auto it = _answering.cbegin(); it != _answering.cend(); ++it) {
        if (at - it->lastProgress >= _limits.answerIdleMs)
            expired << it.key();
    }
    // Closing removes entries from both tables, so it waits until the loops over them are done.
    for (QSslSocket* socket : std::as_const(expired))
        close(socket);
    // An idle server runs no timer; accept starts it again.
    if (_unanswered.isEmpty() && _answering.isEmpty())
        _sweep.stop();
}

Answer HttpsServer::answer(const HttpRequest& request, const QHostAddress& peer)
{
    // \z matches only at the very end, where $ would also allow a trailing line feed. For
    // /commands/cmd_ab_1.php the captured name is ab_1.
    static const QRegularExpression commandPath(QStringLiteral("^/commands/cmd_([a-z0-9_]+)\\.php\\z"));
    const QString path = QString::fromLatin1(request.path());
    if (path == QLatin1String("/rest/distantlogs")) {
        if (request.method() != "GET")
            return statusAnswer(QStringLiteral("METHOD_NOT_ALLOWED"), 1, 405);
        return distantLog(_store, request);
    }
    if (path == QLatin1String("/advertising/software-website/newsapi.php")) {
        if (request.method() != "GET")
            return statusAnswer(QStringLiteral("METHOD_NOT_ALLOWED"), 1, 405);
        const std::optional<Form> query = Form::parse(request.query());
        // A malformed query is not refused here: it gives an empty language code, for which the
        // feed falls back to English.
        return newsFeed(query ? query->value(QStringLiteral("param_lg")) : QString());
    }
    const QRegularExpressionMatch match = commandPath.match(path);
    const CommandHandler handler = match.hasMatch() ? commandTable().value(match.captured(1)) : nullptr;
    // A path of another shape and a name the table lacks both end here, so an unknown command gets
    // 404 whatever its method.
    if (handler == nullptr)
        return statusAnswer(QStringLiteral("UNKNOWN_COMMAND"), 1, 404);
    if (request.method() != "POST")
        return statusAnswer(QStringLiteral("METHOD_NOT_ALLOWED"), 1, 405);
    const std::optional<Form> form = Form::parse(request.body());
    if (!form)
        return badRequest();
    return handler(CommandRequest {_store, *form, peer, _passwords, _relays, _events});
}
} // namespace standin
