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
    QString m_error;
};
} // namespace testsupport
