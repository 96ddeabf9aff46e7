#pragma once
// The stand-in's HTTPS front: accepts TCP connections on loopback, runs the TLS handshake on
// each itself, reads one request per connection within fixed limits, hands commands to their
// handlers and the remote log to the store, and answers every request, good or bad, before
// closing the connection.
//
// Whatever clients do, the server keeps accepting: connections that have not been answered yet
// (in their handshake or still sending their request) are few and small. Past the cap on their
// number or on the bytes they hold, the one that has been idle longest goes; each must finish its
// handshake, keep sending and complete its request within its deadlines.
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSslConfiguration>
#include <QTimer>
#include <memory>

#include "CommandTable.h"
#include "HttpRequest.h"
#include "Store.h"

class QSslSocket;
class QTcpServer;

namespace standin {
class HttpsServer : public QObject {
    Q_OBJECT
public:
    struct Limits {
        // The TLS handshake must be over by then.
        int handshakeMs = 10000;
        // A connection that sends nothing of its request for that long is dropped.
        int idleMs = 10000;
        // The whole request must have arrived by then; the answer is not bound by it.
        int requestMs = 30000;
        // An answer that the client stops reading for that long is given up.
        int answerIdleMs = 30000;
        // Connections not answered yet, and the request bytes they hold together.
        int maxUnanswered = 64;
        qsizetype maxBufferedBytes = 8 * 1024 * 1024;
        // How wrong passwords lock accounts and addresses out.
        PasswordGuard::Limits passwords = {};
    };

    HttpsServer(Store& store, const QSslConfiguration& configuration, QObject* parent = nullptr);
    HttpsServer(Store& store, const QSslConfiguration& configuration, const Limits& limits, QObject* parent = nullptr);
    ~HttpsServer() override;

    bool listen(quint16 port);
    quint16 port() const;
    QString errorString() const;

    // The relays that sign-in answers list; the first is every device's own relay.
    void setRelays(const QList<RelayEndpoint>& relays) { _relays = relays; }
    // Where commands tell users' connected computers of changed records.
    void setPeopleEvents(PeopleEvents* events) { _events = events; }

    // The answer to one complete request.
    Answer answer(const HttpRequest& request, const QHostAddress& peer);

    // Connections in their handshake or still sending their request.
    int unansweredCount() const { return int(_unanswered.size()); }

private:
    class Listener;
    // Times are milliseconds on the server's own monotonic clock.
    struct Unanswered {
        HttpRequest request;
        qint64 accepted = 0;
        qint64 lastActivity = 0;
    };
    struct Answering {
        qint64 lastProgress = 0;
    };

    void accept(qintptr descriptor);
    void readRequest(QSslSocket* socket);
    void respond(QSslSocket* socket, const Answer& answer);
    void close(QSslSocket* socket);
    void dropIdlest(QSslSocket* spare);
    void sweep();
    qint64 now() const { return _clock.elapsed(); }

    Store& _store;
    QSslConfiguration _configuration;
    Limits _limits;
    std::unique_ptr<Listener> _listener;
    QList<RelayEndpoint> _relays;
    QElapsedTimer _clock;
    QTimer _sweep;
    QHash<QSslSocket*, std::shared_ptr<Unanswered>> _unanswered;
    QHash<QSslSocket*, Answering> _answering;
    qsizetype _bufferedBytes = 0;
    PeopleEvents* _events = nullptr;
    PasswordGuard _passwords;
};
} // namespace standin
