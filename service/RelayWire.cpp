/*
 * Cuts the peer byte stream into payloads, and turns payloads into fields and back. After feed(),
 * next() has to be called until it gives nothing, since one feed may complete several frames. A
 * Reader walks one payload from front to back; a Writer builds one, which frame() then wraps.
 * Reader and Writer mirror each other, so a change to one encoding needs the same change in the
 * other.
 */
#include "RelayWire.h"

#include <QtEndian>

namespace standin::relay {
namespace {
constexpr int LENGTH_BYTES = 2;
constexpr int MAX_FRAME = 0xFFFF;
constexpr int ID_BYTES = 16;
// Relay id, relay, public, contact and private IPv4 addresses, port.
constexpr int ADDRESS_FIXED_BYTES = 4 * 5 + 2;
// Keeps the buffer from growing without bound when a peer sends many frames at once.
constexpr qsizetype COMPACT_AFTER = 64 * 1024;
} // namespace

void FrameReader::feed(const QByteArray& bytes)
{
    if (!_broken)
        _buffer.append(bytes);
}

std::optional<QByteArray> FrameReader::next()
{
    while (!_broken && _buffer.size() - _offset >= LENGTH_BYTES) {
        const int length = qFromLittleEndian<quint16>(_buffer.constData() + _offset);
        if (length < LENGTH_BYTES) {
            // After a bad length nothing tells where the next frame starts, so the stream is given
            // up and feed() ignores later bytes.
            _broken = true;
            _buffer.clear();
            _offset = 0;
            return std::nullopt;
        }
        if (_buffer.size() - _offset < length)
            break;
        QByteArray payload = _buffer.mid(_offset + LENGTH_BYTES, length - LENGTH_BYTES);
        _offset += length;
        if (payload.isEmpty())
            continue;
        return payload;
    }
    // Bytes already returned are dropped once no whole frame is left, so the remainder is not
    // moved for each frame.
    if (_offset > 0 && (_offset == _buffer.size() || _offset > COMPACT_AFTER)) {
        _buffer.remove(0, _offset);
        _offset = 0;
    }
    return std::nullopt;
}

QByteArray frame(const QByteArray& payload)
{
    if (payload.size() > MAX_FRAME - LENGTH_BYTES)
        return QByteArray();
    char length[LENGTH_BYTES];
    qToLittleEndian(quint16(payload.size() + LENGTH_BYTES), length);
    return QByteArray(length, LENGTH_BYTES) + payload;
}

bool Reader::take(qsizetype size)
{
    // Comparing with what is left, rather than adding size to the offset, cannot overflow. The
    // offset stays put; callers advance it after reading.
    if (!_ok || size < 0 || _payload.size() - _offset < size) {
        _ok = false;
        return false;
    }
    return true;
}

quint64 Reader::number(int size)
{
    if (!take(size))
        return 0;
    quint64 value = 0;
    // Starts at the last byte, the most significant one: bytes 34 12 give 0x12, then 0x1234.
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(_payload.at(_offset + i));
    _offset += size;
    return value;
}

ConnectionId Reader::id()
{
    const QByteArray value = raw(ID_BYTES);
    return value.isEmpty() ? ConnectionId(ID_BYTES, '\0') : value;
}

QByteArray Reader::bytes()
{
    const quint16 count = u16();
    return raw(count);
}

QString Reader::text()
{
    const quint32 count = u32();
    if (count % 2 != 0) {
        _ok = false;
        return QString();
    }
    const QByteArray data = raw(qsizetype(count));
    // Sized by the bytes really read, not by the count, so a huge count in a short payload gives
    // an empty text.
    QString result(data.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < result.size(); ++i)
        result[i] = QChar(qFromLittleEndian<quint16>(data.constData() + 2 * i));
    return result;
}

QByteArray Reader::raw(qsizetype size)
{
    if (!take(size))
        return QByteArray();
    const QByteArray value = _payload.mid(_offset, size);
    _offset += size;
    return value;
}

QByteArray Reader::addressRecord()
{
    if (!take(ADDRESS_FIXED_BYTES + 2))
        return QByteArray();
    // Peeks at the key length behind the 22 fixed bytes: a 16-byte key makes a record of 22 + 2 +
    // 16 = 40 bytes.
    const quint16 keyBytes = qFromLittleEndian<quint16>(_payload.constData() + _offset + ADDRESS_FIXED_BYTES);
    return raw(ADDRESS_FIXED_BYTES + 2 + keyBytes);
}

Writer& Writer::number(quint64 value, int size)
{
    for (int i = 0; i < size; ++i)
        _payload.append(char((value >> (8 * i)) & 0xFF));
    return *this;
}

Writer& Writer::id(const ConnectionId& id)
{
    return raw(id.leftJustified(ID_BYTES, '\0', true));
}

Writer& Writer::bytes(const QByteArray& bytes)
{
    const QByteArray kept = bytes.left(0xFFFF);
    u16(quint16(kept.size()));
    return raw(kept);
}

Writer& Writer::text(const QString& text)
{
    u32(quint32(text.size() * 2));
    for (QChar c : text)
        u16(c.unicode());
    return *this;
}

Writer& Writer::raw(const QByteArray& bytes)
{
    _payload.append(bytes);
    return *this;
}

bool carriesConnectionIds(quint32 version)
{
    // Each range starts at its own first build: 0x030805 is refused and 0x030806 accepted.
    return (version >= 0x030610 && version <= 0x0306FF) || (version >= 0x03070A && version <= 0x0307FF)
        || (version >= 0x030806 && version <= 0x0362FF) || version > 0x036306;
}

QString connectionIdText(const ConnectionId& id)
{
    static const char alphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
    unsigned __int128 value = 0;
    for (char byte : id.left(ID_BYTES))
        value = (value << 8) | quint8(byte);
    // 26 characters of 5 bits hold 130 bits, so the first one carries just the top 3 of the 128.
    QString text(26, Qt::Uninitialized);
    for (int i = 25; i >= 0; --i) {
        text[i] = QLatin1Char(alphabet[int(value & 31)]);
        value >>= 5;
    }
    return text;
}
} // namespace standin::relay
