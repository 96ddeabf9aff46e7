#pragma once
// A small HTTPS/1.1 listener on loopback that records every request and answers each with one
// fixed reply. It stands for the service in tests of code that must verify the certificate, and
// in byte-exact checks of what the client sends. It can also stay silent, or hold its answers
// until several requests wait at once.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSslServer>

namespace testsupport {
class HttpsTestServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target;                   // path and query, as sent
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    HttpsTestServer(const QString& certFile, const QString& keyFile, QObject* parent = nullptr);

    bool listen(const QHostAddress& address = QHostAddress::LocalHost);
    quint16 port() const { return m_server.serverPort(); }
    QString hostPort() const;
    QString errorString() const { return m_error; }
    void setReply(const QByteArray& body, int httpStatus = 200);
    // Answers requests for `target` with these bytes as they stand (status line, headers, body)
    // instead of the fixed reply: redirects, error statuses, bodies cut short.
    void setRawReply(const QByteArray& target, const QByteArray& response) { m_rawReplies.insert(target, response); }
    // Keeps every request and never answers.
    void setSilent(bool silent) { m_silent = silent; }
    // Answers only once this many requests wait, then all of them.
    void setHoldUntil(int count) { m_holdUntil = count; }
    bool waitForRequests(int count, int timeoutMs = 10000);
    // The requests whose target starts with the prefix, e.g. "/commands/": the remote log of the
    // process under test may reach the same listener.
    QList<Request> requestsUnder(const QByteArray& prefix) const;

    QList<Request> requests;

signals:
    void requestReceived();
    // A connection ended before a request: a refused handshake, for one.
    void connectionFailed();

private:
    void serve(QTcpSocket* socket);
    bool takeRequest(QTcpSocket* socket);
    void answerWaiting();

    QSslServer m_server;
    QByteArray m_replyBody = "OK";
    int m_replyStatus = 200;
    bool m_silent = false;
    int m_holdUntil = 1;
    QList<QPointer<QTcpSocket>> m_waiting;
    QMap<QByteArray, QByteArray> m_rawReplies;
    QString m_error;
};
} // namespace testsupport
