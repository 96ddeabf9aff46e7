/*
 * Turns the payload of a message into typed fields, read in the order they were written. Numbers
 * go through readLittleEndian, and the bytes of every field come from readRaw. The stream's status
 * is the shared memory of failure: once it is not Ok, each later read gives zeros or an empty
 * value, so a caller can read a whole message and check status() once at the end.
 */
#include "net/KCnxMsgIn.h"

#include <QDateTime>
#include <QHostAddress>
#include <QSize>
#include <QtEndian>
#include <algorithm>

#include "KUserAddress.h"
#include "utils/assert_log.h"

namespace {
constexpr std::int32_t kMillisecondsPerDay = 86400000;

QHostAddress addressOrUnset(std::uint32_t value)
{
    return value ? QHostAddress(value) : QHostAddress();
}
} // namespace

KCnxMsgIn::KCnxMsgIn()
    : KCnxMsgIn(QByteArray())
{
}

// The reader works on the member, so _payload has to stay declared before _reader.
KCnxMsgIn::KCnxMsgIn(const QByteArray& payload)
    : _payload(payload)
    , _reader(_payload)
{
    // Stream version 11, little-endian, as every peer writes. Fields are taken as raw bytes
    // here, so the version only matters to code that uses the stream's own operators.
    _reader.setVersion(11);
    _reader.setByteOrder(QDataStream::LittleEndian);
}

// The copy reads from the start of the payload with a fresh status, however far the other had got.
KCnxMsgIn::KCnxMsgIn(const KCnxMsgIn& other)
    : KCnxMsgIn(other._payload)
{
    _connection = other._connection;
}

KCnxMsgIn::~KCnxMsgIn() = default;

KUserConnection* KCnxMsgIn::connection() const
{
    ASSERT_LOG(_connection);
    return _connection;
}

KCnxMsgIn& KCnxMsgIn::operator>>(QString& text)
{
    text = QString();
    std::uint32_t bytes = 0;
    *this >> bytes;
    // The marker of a null string is an odd number, so it has to be tested before the parity
    // check.
    if (!readable() || bytes == 0xFFFFFFFF)
        return *this;
    if (bytes % 2 != 0) {
        _reader.setStatus(QDataStream::ReadCorruptData);
        return *this;
    }
    // Checked before resizing, so a false length cannot cause a huge allocation.
    if (bytes > remaining()) {
        failAtEnd();
        return *this;
    }
    text.resize(bytes / 2);
    readRaw(reinterpret_cast<char*>(text.data()), static_cast<int>(bytes));
    qFromLittleEndian<char16_t>(text.utf16(), text.size(), text.data());
    return *this;
}

KCnxMsgIn& KCnxMsgIn::operator>>(QByteArray& bytes)
{
    bytes = QByteArray();
    std::uint16_t count = 0;
    *this >> count;
    if (!readable())
        return *this;
    if (count > remaining()) {
        failAtEnd();
        return *this;
    }
    bytes.resize(count);
    readRaw(bytes.data(), count);
    return *this;
}

KCnxMsgIn& KCnxMsgIn::operator>>(ulid::ULID& id)
{
    unsigned char bytes[16];
    readRaw(reinterpret_cast<char*>(bytes), sizeof bytes);
    // Unlike the numbers, an id comes with its highest byte first.
    id = 0;
    for (const unsigned char byte : bytes)
        id = (id << 8) | byte;
    return *this;
}

KCnxMsgIn& KCnxMsgIn::operator>>(QDateTime& dateTime)
{
    ASSERT_LOG(_connection);
    std::uint32_t julianDay = 0;
    std::int32_t milliseconds = 0;
    std::uint8_t spec = 0;
    *this >> julianDay >> milliseconds >> spec;
    // Day 0 means no date, and a time from 86400000 up is not within a day; 43200000 is noon.
    const QDate date = julianDay ? QDate::fromJulianDay(julianDay) : QDate();
    const QTime time = milliseconds >= 0 && milliseconds < kMillisecondsPerDay
        ? QTime::fromMSecsSinceStartOfDay(milliseconds)
        : QTime();
    dateTime = readable() ? QDateTime(date, time, spec == 2 || spec == 3 ? Qt::UTC : Qt::LocalTime) : QDateTime();
    return *this;
}

KCnxMsgIn& KCnxMsgIn::operator>>(QSize& size)
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    *this >> width >> height;
    size = QSize(width, height);
    return *this;
}

KCnxMsgIn& KCnxMsgIn::operator>>(KUserAddress& address)
{
    std::int32_t relayId = 0;
    std::uint32_t relay = 0;
    std::uint32_t publicIp = 0;
    std::uint32_t contact = 0;
    std::uint32_t privateIp = 0;
    std::uint16_t port = 0;
    QByteArray key;
    *this >> relayId >> relay >> publicIp >> contact >> privateIp >> port >> key;

    address.clear();
    address._relayId = relayId;
    address._relayIp = addressOrUnset(relay);
    address._publicIp = addressOrUnset(publicIp);
    // A computer that reported no contact address is seen at its public one, unless that is its relay.
    const bool seenAtPublic = contact == 0 && publicIp != 0 && publicIp != relay;
    // With relay and public address equal, the contact address stays unset.
    address._contactIp = addressOrUnset(seenAtPublic ? publicIp : contact);
    address._privateIp = addressOrUnset(privateIp);
    address._port = port;
    address._key = QString::fromLatin1(key.toHex());
    address.normalise();
    return *this;
}

std::uint64_t KCnxMsgIn::readLittleEndian(int size)
{
    // Unread high bytes stay 0. The bytes FE FF read as 65534, which the caller's cast to a signed
    // 16-bit type makes -2.
    char bytes[8] = {};
    readRaw(bytes, size);
    return qFromLittleEndian<std::uint64_t>(bytes);
}

void KCnxMsgIn::readRaw(char* data, int size)
{
    if (readable() && _reader.readRawData(data, size) == size)
        return;
    // A field cut short is zeroed whole, so no part of it is taken for a value.
    failAtEnd();
    std::fill_n(data, size, 0);
}

qint64 KCnxMsgIn::remaining() const
{
    return _payload.size() - _reader.device()->pos();
}

void KCnxMsgIn::failAtEnd()
{
    // Moving to the end makes AtEnd() true, which ends loops that read until then. QDataStream
    // keeps the first error, so ReadCorruptData is not overwritten.
    _reader.device()->seek(_payload.size());
    _reader.setStatus(QDataStream::ReadPastEnd);
}
