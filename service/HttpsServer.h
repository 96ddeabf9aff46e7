#pragma once
// The stand-in's HTTPS front: accepts TLS connections on loopback, reads one request per
// connection within fixed limits, hands commands to their handlers and the remote log to the
// store, and answers every request, good or bad, before closing the connection.
#include <QObject>
#include <QSslConfiguration>
#include <QSslServer>

#include "CommandTable.h"
#include "HttpRequest.h"
#include "Store.h"

class QSslSocket;

namespace standin {
class HttpsServer : public QObject {
    Q_OBJECT
public:
    // A connection that has not sent a whole request by then is dropped.
    static constexpr int REQUEST_DEADLINE_MS = 30000;

    HttpsServer(Store& store, const QSslConfiguration& configuration, QObject* parent = nullptr);

    bool listen(quint16 port);
    quint16 port() const { return _server.serverPort(); }
    QString errorString() const { return _server.errorString(); }

    // The relays that sign-in answers list; the first is every device's own relay.
    void setRelays(const QList<RelayEndpoint>& relays) { _relays = relays; }
    // Where commands tell users' connected computers of changed records.
    void setPeopleEvents(PeopleEvents* events) { _events = events; }

    // The answer to one complete request.
    Answer answer(const HttpRequest& request, const QHostAddress& peer);

private:
    void acceptConnections();
    void serve(QSslSocket* socket);

    Store& _store;
    QSslServer _server;
    QList<RelayEndpoint> _relays;
    PeopleEvents* _events = nullptr;
};
} // namespace standin
