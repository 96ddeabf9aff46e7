#pragma once
// A relay server under the test's control, on loopback: it accepts the client's relay link,
// keeps every payload the client writes, answers the identification when asked to, and writes
// whatever frames the test gives it.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>

#include "RelayWire.h"

class QTcpSocket;

namespace testsupport {
class FakeRelay : public QTcpServer {
public:
    explicit FakeRelay(bool acceptIdentification = true);

    // The element of a sign-in answer that lists this relay under the given id.
    QString tunnelXml(quint32 id) const;

    void send(const QByteArray& payload);
    void send(const standin::relay::Writer& message) { send(message.payload()); }
    // Writes them all and returns once the system took them (or no longer takes any), the client
    // reading none meanwhile: each time its side reads, it then finds more than fills its buffers.
    void sendAtOnce(const QList<QByteArray>& payloads);
    // Waits until a payload of that type has come; the first such payload not yet taken.
    QByteArray waitFor(quint16 type, int timeoutMs = 10000);
    // Payloads of that type received so far, not taken.
    QList<QByteArray> received(quint16 type) const;
    bool connected() const;
    void dropClient();

    QList<QByteArray> payloads;

private:
    void accept();
    void read();

    bool _acceptIdentification;
    QPointer<QTcpSocket> _client;
    standin::relay::FrameReader _frames;
    QHash<quint16, int> _taken;
};

// The type word of a relay payload.
quint16 payloadType(const QByteArray& payload);
} // namespace testsupport
