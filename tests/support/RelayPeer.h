#pragma once
// A computer speaking the relay protocol byte by byte, for tests of the stand-in relay and of
// the client against it: it identifies with a session, writes what the test gives it and keeps
// every payload the relay writes back.
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QTcpSocket>

#include "RelayWire.h"

namespace testsupport {
class RelayPeer {
public:
    static constexpr int WAIT_MS = 15000;

    bool connectTo(const QHostAddress& host, quint16 port);
    void send(const QByteArray& payload) { _socket.write(standin::relay::frame(payload)); }
    void send(const standin::relay::Writer& message) { send(message.payload()); }
    void sendRaw(const QByteArray& bytes) { _socket.write(bytes); }
    // The identification of a computer: its user, the session id, its connection id (text form)
    // and the protocol version it runs.
    void identify(qint64 userId, const QString& sid, const QString& computer, quint32 version = 0x030816);

    // The next payload of that type not taken yet, waiting for it; empty on time-out.
    QByteArray waitFor(quint16 type, int timeoutMs = WAIT_MS);
    // No payload of that type within the time (for what must not come).
    bool nothingOf(quint16 type, int timeoutMs);
    bool waitForClosed(int timeoutMs = WAIT_MS);
    bool isConnected() const { return _socket.state() == QAbstractSocket::ConnectedState; }
    // From now on nothing more is taken off the socket: the relay's writes pile up.
    void stopReading();
    void close() { _socket.disconnectFromHost(); }

private:
    void readAvailable();

    QTcpSocket _socket;
    standin::relay::FrameReader _frames;
    QList<QByteArray> _payloads;
    QHash<quint16, int> _taken;
    bool _reading = true;
};

// The 16 bytes of a connection id given in its text form.
standin::relay::ConnectionId connectionIdBytes(const QString& text);
} // namespace testsupport
