#pragma once
// The listening server: contacts that can reach this computer open their direct links to its
// port, and a control client that presents the one-time token of the last sign-in learns that the
// port is reachable. Each new connection is sorted by its first two bytes.
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <optional>

#include "KAdminServer.h"
#include "KNetworkListen.h"

class KCnxVpn;
class KNetwork;

class KNetworkServer : public QObject {
    Q_OBJECT
public:
    // First words of a new connection: 0 selects the control lines, a peer's first frame is
    // at most this long, and anything above is data of no known kind.
    static constexpr quint16 MAX_FIRST_FRAME = 0x1FFF;
    // How long Start waits after it had to start listening.
    static constexpr int START_WAIT_MS = 250;
    // Connections not sorted yet, and control connections, served at once: a new one beyond
    // makes the oldest of its kind go.
    static constexpr int MAX_UNSORTED = 64;
    static constexpr int MAX_CONTROL_CONNECTIONS = 8;
    // Of the connections not sorted yet, those from one source (an IPv4 address, or an IPv6
    // network of 64 bits): a stranger who keeps opening connections pushes out his own, and when
    // all are taken the source with the most goes first. Sources where a computer of a contact is
    // known to be (from the service's and the relay's records) are not pushed out by others: a
    // stranger with as many sources as there are places pushes out only strangers, and a contact's
    // connection waits for its identification whoever else knocks.
    static constexpr int MAX_UNSORTED_PER_SOURCE = 8;
    // Connections taken from the system in one pass of the event loop at most; the rest wait
    // there. Taken as they come, a stranger who opens them as fast as they are closed held the
    // thread in one pass for seconds, while those closed piled up to be released after it.
    static constexpr int ACCEPTED_PER_PASS = 16;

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
    // How long a connection may stay quiet before it is sorted, and between control lines; for
    // connections accepted from now on.
    void setIdleTimeout(int milliseconds) { _idleTimeoutMs = milliseconds; }

private slots:
    void onNewConnection();
    void onSocketReadyRead();
    void onSocketDisconnected();

private:
    // A connection not sorted yet.
    struct Waiting {
        KCnxVpn* socket;
        QByteArray source;
        qint64 deadlineMs;
        bool contact;
    };
    // What a new connection does when there is no room: takes the place of the waiting one of that
    // index, or goes itself.
    static constexpr qsizetype NO_PUSH = -1;
    static constexpr qsizetype REFUSED = -2;

    void listen();
    void warnIfNotListening();
    void serveControl(KCnxVpn* socket);
    void acceptPeer(KCnxVpn* socket);
    // The one whose place a new connection from that source takes when there is no room.
    qsizetype pushedOutFor(const QByteArray& source, bool contact) const;
    // The sources where computers of contacts, and my other computers, are known to be.
    const QSet<QByteArray>& contactSources();
    void dropWaiting(qsizetype index);
    void dropExpired();
    void armSortDeadline();

    KNetworkListen _listener;
    quint16 _port;
    QString _token;
    int _idleTimeoutMs = KAdminServer::IDLE_TIMEOUT_MS;
    // Oldest first.
    QList<Waiting> _unsorted;
    // One timer for the deadlines of them all.
    QTimer _sortDeadline;
    QElapsedTimer _clock;
    QList<QPointer<KAdminServer>> _controls;
    QSet<QByteArray> _contactSources;
    // The address changes they were gathered at.
    std::optional<quint64> _contactSourcesAt;
};
