#pragma once
// One control connection of the listening port: plain text lines with which a client that knows
// the one-time token checks that this computer's port is reachable. It owns the socket and goes
// when the client disconnects.
#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

class KAdminServer : public QObject {
    Q_OBJECT
public:
    // The token is the one of the moment the connection was sorted.
    KAdminServer(QTcpSocket* socket, const QString& token);
    ~KAdminServer() override;

    // True for a correct connection test.
    bool executeLine(const QByteArray& line) const;

public slots:
    void OnReadyRead();

private:
    QString _token;
    QTcpSocket* _socket;
};
