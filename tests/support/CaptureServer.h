#pragma once
// A small HTTPS listener for byte-exact checks of what the client sends: it keeps every
// request as it arrived and answers with a canned body, stays silent, or holds its answers
// until several requests wait at once.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslServer>

class QSslSocket;

namespace testsupport {
class CaptureServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // Value of the first header of that name (without case); null when absent.
        QByteArray header(const QByteArray& name) const;
    };

    // Serves TLS with this certificate and key (PEM, EC), e.g. the stand-in's server files.
    CaptureServer(const QString& certificateFile, const QString& keyFile, QObject* parent = nullptr);

    bool listen(const QHostAddress& address = QHostAddress::LocalHost);
    QString host() const; // "address:port"

    void setAnswer(const QByteArray& body, int httpStatus = 200);
    // Reads requests and never answers them.
    void setSilent(bool silent) { _silent = silent; }
    // Answers only once this many requests wait, then all of them.
    void setHoldUntil(int count) { _holdUntil = count; }

    QList<Request> requests() const { return _requests; }
    bool waitForRequests(int count, int timeoutMs = 10000);

signals:
    void requestReceived();

private:
    void accept();
    void answerWaiting();

    QSslServer _server;
    QByteArray _answer;
    int _httpStatus = 200;
    bool _silent = false;
    int _holdUntil = 1;
    QList<Request> _requests;
    QList<QSslSocket*> _waiting;
};
} // namespace testsupport
