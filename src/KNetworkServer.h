#pragma once
// The listening server: contacts that can reach this computer open their direct links to its
// port, and a control client that presents the one-time token of the last sign-in learns that the
// port is reachable. Each new connection is sorted by its first two bytes.
#include <QObject>
#include <QString>

#include "KNetworkListen.h"

class KNetwork;

class KNetworkServer : public QObject {
    Q_OBJECT
public:
    // First words of a new connection: 0 selects the control lines, a peer's first frame is
    // at most this long, and anything above is data of no known kind.
    static constexpr quint16 MAX_FIRST_FRAME = 0x1FFF;
    // How long Start waits after it had to start listening.
    static constexpr int START_WAIT_MS = 250;

    KNetworkServer(KNetwork* network, quint16 port);
    ~KNetworkServer() override;

    void Start();
    // The listener stays open for the whole run.
    void Stop() { }
    void SetServerPort(quint16 port);

    KNetworkListen& listener() { return _listener; }
    const KNetworkListen& listener() const { return _listener; }
    quint16 serverPort() const { return _listener.serverPort(); }
    bool isListening() const { return _listener.isListening(); }
    // The one-time token that the sign-in hands to the service; never logged.
    QString token() const { return _token; }

private slots:
    void onNewConnection();
    void onSocketReadyRead();
    void onSocketDisconnected();

private:
    void listen();
    void acceptPeer(class KCnxVpn* socket);

    KNetworkListen _listener;
    quint16 _port;
    QString _token;
};
