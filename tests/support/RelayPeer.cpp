/*
 * Speaks for one computer on the relay connection: bytes from the socket pass through a frame
 * reader into a list that keeps payloads in arrival order. Nothing is removed from that list; a
 * count per type records how many waitFor has handed out. nothingOf compares against the same
 * counts, so a payload that came earlier and was not taken makes it false.
 */
#include "RelayPeer.h"

#include <QDeadlineTimer>
#include <QTest>

#include "FakeRelay.h"
#include "net/connectionId.h"

namespace testsupport {
using namespace standin::relay;

ConnectionId connectionIdBytes(const QString& text)
{
    const ulid::ULID id = proto::unmarshallULID(text);
    QByteArray bytes(16, '\0');
    // Most significant byte first: byte 0 is the id shifted right by 120 bits, byte 15 its lowest
    // eight bits.
    for (int i = 0; i < 16; ++i)
        bytes[i] = char(quint8(id >> (8 * (15 - i))));
    return bytes;
}

bool RelayPeer::connectTo(const QHostAddress& host, quint16 port)
{
    _socket.connectToHost(host, port);
    return _socket.waitForConnected(WAIT_MS);
}

void RelayPeer::identify(qint64 userId, const QString& sid, const QString& computer, quint32 version)
{
    // Relay id, relay, public, contact and private addresses, port, then a two-byte key.
    const QByteArray address = Writer(0).u32(0).u32(0).u32(0x0100007F).u32(0).u32(0).u16(3728).bytes("\x01\x02").payload().mid(2);
    send(Writer(IDENTIFICATION)
            .i32(qint32(userId))
            .bytes(sid.toLatin1())
            .u32(version)
            .i32(0)
            .id(connectionIdBytes(computer))
            .raw(address)
            .u32(20251006));
}

void RelayPeer::stopReading()
{
    _reading = false;
    // Qt treats a size of 0 as unlimited, so 1 is the smallest limit; the rest stays in the
    // system's buffers.
    _socket.setReadBufferSize(1);
}

void RelayPeer::readAvailable()
{
    if (!_reading)
        return;
    _frames.feed(_socket.readAll());
    while (const std::optional<QByteArray> payload = _frames.next())
        _payloads.append(*payload);
}

QByteArray RelayPeer::waitFor(quint16 type, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        readAvailable();
        int seen = 0;
        for (const QByteArray& payload : std::as_const(_payloads)) {
            // The count goes up only on a matching type. With two already taken, matches 0 and 1
            // are passed over and the third is returned.
            if (payloadType(payload) == type && seen++ == _taken.value(type)) {
                ++_taken[type];
                return payload;
            }
        }
        // Checked after the scan, so a payload that arrived just before the connection closed is
        // still returned.
        if (deadline.hasExpired() || _socket.state() == QAbstractSocket::UnconnectedState)
            return QByteArray();
        if (!_socket.waitForReadyRead(10))
            QTest::qWait(1);
    }
}

bool RelayPeer::nothingOf(quint16 type, int timeoutMs)
{
    QTest::qWait(timeoutMs);
    readAvailable();
    int seen = 0;
    for (const QByteArray& payload : std::as_const(_payloads))
        seen += payloadType(payload) == type ? 1 : 0;
    return seen == _taken.value(type);
}

bool RelayPeer::waitForClosed(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (_socket.state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired()) {
        if (!_socket.waitForReadyRead(10))
            QTest::qWait(1);
        readAvailable();
    }
    return _socket.state() == QAbstractSocket::UnconnectedState;
}
} // namespace testsupport
