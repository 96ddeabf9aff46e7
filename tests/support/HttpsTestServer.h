#pragma once
// A small HTTPS/1.1 listener on loopback that records every request and answers each with one
// fixed reply. It stands for the service in tests of code that must verify the certificate.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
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

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    QString hostPort() const;
    QString errorString() const { return m_error; }
    void setReply(const QByteArray& body) { m_replyBody = body; }
    // Answers requests for `target` with these bytes as they stand (status line, headers, body)
    // instead of the fixed reply: redirects, error statuses, bodies cut short.
    void setRawReply(const QByteArray& target, const QByteArray& response) { m_rawReplies.insert(target, response); }

    QList<Request> requests;

signals:
    void requestReceived();
    // A connection ended before a request: a refused handshake, for one.
    void connectionFailed();

private:
    void serve(QTcpSocket* socket);
    bool takeRequest(QTcpSocket* socket);

    QSslServer m_server;
    QByteArray m_replyBody = "OK";
    QMap<QByteArray, QByteArray> m_rawReplies;
    QString m_error;
};
} // namespace testsupport
