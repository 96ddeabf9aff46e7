/*
 * Listens on a loopback port picked by the system and serves one client at a time. Incoming bytes
 * pass through a frame reader, whole payloads are kept in order of arrival, and waitFor() hands
 * them out by type while the event loop runs. A new connection replaces the old one and starts
 * this state afresh.
 */
#include "FakeRelay.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>

namespace testsupport {
using namespace standin::relay;

quint16 payloadType(const QByteArray& payload)
{
    // A payload too short for a type word counts as type 0.
    return payload.size() >= 2 ? qFromLittleEndian<quint16>(payload.constData()) : 0;
}

FakeRelay::FakeRelay(bool acceptIdentification)
    : _acceptIdentification(acceptIdentification)
{
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, &FakeRelay::accept);
}

QString FakeRelay::tunnelXml(quint32 id) const
{
    return QStringLiteral(R"(<tunnel id="%1" version="7" ip="127.0.0.1" port="%2"/>)").arg(id).arg(serverPort());
}

void FakeRelay::accept()
{
    while (QTcpSocket* socket = nextPendingConnection()) {
        if (_client)
            _client->abort();
        _client = socket;
        // Half a frame from the old link must not lead the new stream, and the counts in _taken
        // refer to positions in payloads, so all three are reset together.
        _frames = FrameReader();
        _taken.clear();
        payloads.clear();
        connect(socket, &QTcpSocket::readyRead, this, &FakeRelay::read);
    }
}

void FakeRelay::read()
{
    if (!_client)
        return;
    _frames.feed(_client->readAll());
    while (const std::optional<QByteArray> payload = _frames.next()) {
        payloads.append(*payload);
        if (_acceptIdentification && payloadType(*payload) == IDENTIFICATION)
            send(Writer(IDENTIFICATIONOK).i32(7));
    }
}

void FakeRelay::send(const QByteArray& payload)
{
    if (_client)
        _client->write(frame(payload));
}

void FakeRelay::sendAtOnce(const QList<QByteArray>& payloads)
{
    if (!_client)
        return;
    QByteArray bytes;
    for (const QByteArray& payload : payloads)
        bytes += frame(payload);
    _client->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 2 * bytes.size());
    _client->write(bytes);
    // This wait runs no event loop, so a client in the same thread cannot read meanwhile. It gives
    // up once a wait fails.
    while (_client->bytesToWrite() > 0 && _client->waitForBytesWritten(5000)) { }
}

QList<QByteArray> FakeRelay::received(quint16 type) const
{
    QList<QByteArray> result;
    for (const QByteArray& payload : payloads) {
        if (payloadType(payload) == type)
            result.append(payload);
    }
    return result;
}

QByteArray FakeRelay::waitFor(quint16 type, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        int seen = 0;
        for (const QByteArray& payload : std::as_const(payloads)) {
            if (payloadType(payload) != type)
                continue;
            // With two of this type taken, those seen as 0 and 1 are passed over and the third is
            // returned.
            if (seen++ == _taken.value(type)) {
                ++_taken[type];
                return payload;
            }
        }
        if (deadline.hasExpired())
            return QByteArray();
        // Runs the event loop, in which read() adds payloads; the search then starts over.
        QTest::qWait(10);
    }
}

bool FakeRelay::connected() const
{
    return _client && _client->state() == QAbstractSocket::ConnectedState;
}

void FakeRelay::dropClient()
{
    if (_client)
        _client->abort();
}
} // namespace testsupport
