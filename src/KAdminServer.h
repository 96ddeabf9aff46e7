#pragma once
// One control connection of the listening port: plain text lines with which a client that knows
// the one-time token checks that this computer's port is reachable. It owns the socket and goes
// when the client disconnects, stays quiet too long, sends a line that is too long, or leaves
// too many answers unread.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QTcpSocket;

class KAdminServer : public QObject {
    Q_OBJECT
public:
    // Longest line, end of line included.
    static constexpr qint64 MAX_LINE = 1024;
    // Answers the client may leave unread.
    static constexpr qint64 MAX_UNREAD_ANSWERS = 4096;
    // A connection that brings no line for that long is closed.
    static constexpr int IDLE_TIMEOUT_MS = 30000;

    // The token is the one of the moment the connection was sorted.
    KAdminServer(QTcpSocket* socket, const QString& token, int idleTimeoutMs = IDLE_TIMEOUT_MS);
    ~KAdminServer() override;

    // True for a correct connection test.
    bool executeLine(const QByteArray& line) const;
    // Ends the connection at once; the handler goes with it.
    void close();

public slots:
    void OnReadyRead();

private:
    QString _token;
    QTcpSocket* _socket;
    QTimer _idle;
};
