/*
 * Serializes one peer message field by field into a byte payload. The stream operators reduce each
 * type to fixed-width integers or raw bytes, and these all end in append, the one place where the
 * payload grows and its limit is checked. The type has to be streamed first, because messageId
 * reads it back from the first two bytes. A field that does not fit is left out and sets a lasting
 * oversize mark instead of stopping the caller, so the mark must be checked before the payload is
 * used.
 */
#include "net/KCnxMsgOut.h"

#include <QDateTime>
#include <QHostAddress>
#include <QSize>
#include <QtEndian>

#include "KUserAddress.h"
#include "utils/log.h"

namespace {
constexpr int kFrameHeadroom = 2;
constexpr int kInitialCapacity = 62;

// The time of day as the wire counts it; an invalid time has every component -1.
std::int32_t wireMilliseconds(const QTime& time)
{
    // An invalid time therefore goes out as -1 - 1000 - 60000 - 3600000 = -3661001, which no valid
    // time can give.
    return time.msec() + 1000 * time.second() + 60000 * time.minute() + 3600000 * time.hour();
}

std::uint8_t wireTimeSpec(Qt::TimeSpec spec)
{
    switch (spec) {
    case Qt::UTC:
        return 2;
    case Qt::OffsetFromUTC:
        return 3;
    // Local time and named time zones both end up here.
    default:
        return 255;
    }
}

std::uint32_t wireIPv4(const QHostAddress& address)
{
    bool isIPv4 = false;
    const std::uint32_t value = address.toIPv4Address(&isIPv4);
    return isIPv4 ? value : 0;
}
} // namespace

KCnxMsgOut::KCnxMsgOut()
    : KCnxMsgOut(0, 0, 0, false)
{
}

KCnxMsgOut::KCnxMsgOut(std::uint32_t receiverId, ulid::ULID receiverConnectionId, std::uint32_t receiverVersion,
                       bool isUploadData)
    : _toUserId(receiverId)
    , _toConnectionId(receiverConnectionId)
    , _toVersion(receiverVersion)
    , _isUploadData(isUploadData)
{
    // Free room in front of the payload, which growing keeps: the socket puts the frame
    // length there and writes length and payload as one block without copying the payload.
    // (Removing leading bytes moves the start forward; removing every byte would not.)
    _payload.reserve(kFrameHeadroom + kInitialCapacity);
    _payload.resize(kFrameHeadroom + 1);
    _payload.remove(0, kFrameHeadroom);
    _payload.resize(0);
}

QString KCnxMsgOut::messageName(unsigned short type)
{
    switch (type) {
#define QUILLMESH_MESSAGE_TYPE_NAME(name, value) \
    case value: \
        return QStringLiteral(#name);
        QUILLMESH_MESSAGE_TYPES(QUILLMESH_MESSAGE_TYPE_NAME)
#undef QUILLMESH_MESSAGE_TYPE_NAME
    default:
        return QStringLiteral("UNKNOWN: ") + QString::number(type, 16);
    }
}

KCnxMsgOut& KCnxMsgOut::operator<<(EMessageType type)
{
    return *this << static_cast<unsigned short>(type);
}

KCnxMsgOut& KCnxMsgOut::operator<<(bool value)
{
    return *this << static_cast<std::uint32_t>(value ? 1 : 0);
}

KCnxMsgOut& KCnxMsgOut::operator<<(const QString& text)
{
    // The count sent is in bytes, not characters: "ab" goes as 4, then 61 00 62 00.
    QByteArray units(text.size() * qsizetype(sizeof(char16_t)), Qt::Uninitialized);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), units.data());
    *this << static_cast<std::uint32_t>(units.size());
    return append(units.constData(), units.size());
}

KCnxMsgOut& KCnxMsgOut::operator<<(const QByteArray& bytes)
{
    // This only guards the 16-bit count. An array of 65532 bytes passes here and is refused by
    // append, since payloads end at 65533.
    if (bytes.size() > MAX_BYTE_ARRAY) {
        markOversize("byte array", bytes.size());
        return *this;
    }
    *this << static_cast<std::uint16_t>(bytes.size());
    return append(bytes.constData(), bytes.size());
}

KCnxMsgOut& KCnxMsgOut::operator<<(ulid::ULID id)
{
    char bytes[16];
    // Filled from the last byte back, so the most significant byte lands first.
    for (int i = 15; i >= 0; --i) {
        bytes[i] = static_cast<char>(id & 0xFF);
        id >>= 8;
    }
    return append(bytes, sizeof bytes);
}

KCnxMsgOut& KCnxMsgOut::operator<<(const QDateTime& dateTime)
{
    const QDate date = dateTime.date();
    const std::uint32_t julianDay = date.isValid() ? static_cast<std::uint32_t>(date.toJulianDay()) : 0;
    // Nine bytes in all: day, milliseconds and a one-byte spec. The offset itself is not sent.
    return *this << julianDay << wireMilliseconds(dateTime.time()) << wireTimeSpec(dateTime.timeSpec());
}

KCnxMsgOut& KCnxMsgOut::operator<<(const QSize& size)
{
    return *this << static_cast<std::int32_t>(size.width()) << static_cast<std::int32_t>(size.height());
}

KCnxMsgOut& KCnxMsgOut::operator<<(const QList<int>& values)
{
    // No count goes ahead of the values, so the reader has to know how many there are.
    for (const int value : values)
        *this << static_cast<std::int32_t>(value);
    return *this;
}

KCnxMsgOut& KCnxMsgOut::operator<<(const KUserAddress& address)
{
    *this << static_cast<std::int32_t>(address._relayId) << wireIPv4(address._relayIp) << wireIPv4(address._publicIp)
          << wireIPv4(address._contactIp) << wireIPv4(address._privateIp) << address._port;
    return *this << QByteArray::fromHex(address._key.toLatin1());
}

unsigned short KCnxMsgOut::messageId() const
{
    if (_payload.size() < 2)
        return 0;
    return qFromLittleEndian<std::uint16_t>(_payload.constData());
}

QString KCnxMsgOut::messageType() const
{
    return _payload.size() < 2 ? QStringLiteral("ERROR_TYPE") : messageName(messageId());
}

KCnxMsgOut& KCnxMsgOut::appendLittleEndian(std::uint64_t value, int size)
{
    char bytes[sizeof value];
    // Little-endian order puts the low bytes first, so the first size bytes are the value at its
    // own width: 0x0102 with size 2 gives 02 01.
    qToLittleEndian(value, bytes);
    return append(bytes, size);
}

KCnxMsgOut& KCnxMsgOut::append(const char* data, qsizetype size)
{
    // The field is dropped whole, but a count written before it stays, and later smaller fields
    // are still appended.
    if (_payload.size() + size > MAX_PAYLOAD) {
        markOversize("payload", _payload.size() + size);
        return *this;
    }
    _payload.append(data, size);
    return *this;
}

KCnxMsgOut KCnxMsgOut::forMeasure()
{
    KCnxMsgOut message;
    message._measuring = true;
    return message;
}

void KCnxMsgOut::markOversize(const char* what, qsizetype size)
{
    // Only the first overflow is logged; a measuring message sets the mark silently.
    if (!_oversize && !_measuring)
        qCCritical(utils::log::send).noquote() << "message" << messageType() << "refused: a" << what << "of" << size
                                     << "bytes does not fit in one frame";
    _oversize = true;
}
