#pragma once
// The relay's side of the peer framing: a 16-bit little-endian length that counts its own two
// bytes, then the payload. Relay messages travel in clear; integers are little-endian, ids are
// 16 bytes most significant first, byte arrays a 16-bit count then the bytes, texts a 32-bit
// byte count then UTF-16LE. Everything here reads untrusted bytes and never reads past them.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace standin::relay {
enum MessageType : quint16 {
    IDENTIFICATION = 0xF000,
    ACCEPTED = 0xF001,
    CONNECTED = 0xF002,
    LISTTOSENDEMPTY = 0xF003,
    ERROR = 0xF004,
    NEEDGETLISTCOMPUTERS = 0xF005,
    ABORTRELAY = 0xF006,
    STILLALIVE = 0xF007,
    IDENTIFICATIONOK = 0xF008,
    CONTACTS = 0xF00B,
    STATECHANGED = 0xF00C,
    CONNECTTO = 0xF100,
    MESSAGETO = 0xF101,
    MESSAGEFROM = 0xF102,
    DATATO = 0xF103,
    DATAFROM = 0xF104,
};

// Presence states of STATECHANGED entries.
enum PresenceState : qint32 { PRESENCE_OFFLINE = 0, PRESENCE_ONLINE = 1 };

// Operations of CONTACTS.
enum ContactsOperation : quint32 { CONTACTS_ADD = 1, CONTACTS_REMOVE = 2, CONTACTS_ALL = 128 };

using ConnectionId = QByteArray; // always 16 bytes

// Cuts a byte stream into frame payloads. A length below 2 is a broken stream: `broken()`
// stays true and nothing more is returned.
class FrameReader {
public:
    void feed(const QByteArray& bytes);
    // The next whole payload (empty frames skipped), or nothing yet.
    std::optional<QByteArray> next();
    bool broken() const { return _broken; }
    qsizetype buffered() const { return _buffer.size(); }

private:
    QByteArray _buffer;
    qsizetype _offset = 0;
    bool _broken = false;
};

// Frames a payload. Payloads longer than a frame can carry give an empty result.
QByteArray frame(const QByteArray& payload);

// Reads fields from one payload; a field that is not all there reads as 0 or empty and makes
// `ok()` false for good.
class Reader {
public:
    explicit Reader(const QByteArray& payload)
        : _payload(payload)
    {
    }

    quint8 u8() { return quint8(number(1)); }
    quint16 u16() { return quint16(number(2)); }
    quint32 u32() { return quint32(number(4)); }
    qint32 i32() { return qint32(u32()); }
    ConnectionId id();
    QByteArray bytes();
    QString text();
    // Raw bytes of a known size.
    QByteArray raw(qsizetype size);
    // The address record of a computer (relay id, four IPv4 addresses, port, key bytes), copied
    // as it came.
    QByteArray addressRecord();

    bool ok() const { return _ok; }
    bool atEnd() const { return _offset >= _payload.size(); }
    qsizetype offset() const { return _offset; }

private:
    quint64 number(int size);
    bool take(qsizetype size);

    QByteArray _payload;
    qsizetype _offset = 0;
    bool _ok = true;
};

class Writer {
public:
    explicit Writer(quint16 type) { u16(type); }
    Writer& u16(quint16 value) { return number(value, 2); }
    Writer& u32(quint32 value) { return number(value, 4); }
    Writer& i32(qint32 value) { return number(quint32(value), 4); }
    Writer& id(const ConnectionId& id);
    Writer& bytes(const QByteArray& bytes);
    Writer& text(const QString& text);
    Writer& raw(const QByteArray& bytes);
    const QByteArray& payload() const { return _payload; }

private:
    Writer& number(quint64 value, int size);
    QByteArray _payload;
};

// Whether a computer announcing that protocol version (0x00MMmmpp, or 0xMMmm for the oldest)
// knows connection ids, and so reads the texts that follow them in announcements.
bool carriesConnectionIds(quint32 version);

// The 26-character text form of a connection id, as the service stores devices.
QString connectionIdText(const ConnectionId& id);
} // namespace standin::relay
