#pragma once
// The listener of the listening server: every accepted connection becomes a framed enciphered
// socket, left unconfigured until the server has sorted it by its first two bytes.
#include <QTcpServer>

class KNetworkListen : public QTcpServer {
    Q_OBJECT
public:
    KNetworkListen() = default;

protected:
    void incomingConnection(qintptr socketDescriptor) override;
};
