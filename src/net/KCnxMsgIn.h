#pragma once
// One received peer message: the deciphered payload of one frame (type word and any cipher
// padding included) and a little-endian reader over it. Reading never goes past the payload:
// a field that is missing, or that follows a field that could not be read, reads as 0 or empty,
// and status() records why.
#include <QByteArray>
#include <QDataStream>
#include <concepts>
#include <cstdint>

#include "net/connectionId.h"

class KUserAddress;
class KUserConnection;
class QDateTime;
class QSize;

class KCnxMsgIn {
public:
    KCnxMsgIn();
    explicit KCnxMsgIn(const QByteArray& payload);
    KCnxMsgIn(const KCnxMsgIn& other);
    KCnxMsgIn& operator=(const KCnxMsgIn&) = delete;
    virtual ~KCnxMsgIn();

    void setConnection(KUserConnection* connection) { _connection = connection; }
    KUserConnection* connection() const;

    template <std::integral T>
        requires(!std::same_as<T, bool>)
    KCnxMsgIn& operator>>(T& value)
    {
        value = static_cast<T>(static_cast<std::make_unsigned_t<T>>(readLittleEndian(sizeof(T))));
        return *this;
    }
    // A boolean field is a 32-bit word: read it into a 32-bit integer.
    KCnxMsgIn& operator>>(bool&) = delete;
    KCnxMsgIn& operator>>(QString& text);
    KCnxMsgIn& ReadString(QString& text) { return *this >> text; }
    KCnxMsgIn& operator>>(QByteArray& bytes);
    KCnxMsgIn& operator>>(ulid::ULID& id);
    KCnxMsgIn& operator>>(QDateTime& dateTime);
    KCnxMsgIn& operator>>(QSize& size);
    KCnxMsgIn& operator>>(KUserAddress& address);

    bool AtEnd() const { return _reader.atEnd(); }
    // The bytes not read yet.
    qint64 remaining() const;
    QDataStream::Status status() const { return _reader.status(); }

private:
    // An unsigned little-endian number of 1 to 8 bytes; 0 when it cannot be read.
    std::uint64_t readLittleEndian(int size);
    // Exactly size bytes, or zeros when fewer are left.
    void readRaw(char* data, int size);
    bool readable() const { return _reader.status() == QDataStream::Ok; }
    // Marks the rest of the payload as unreadable: later fields read as 0 or empty.
    void failAtEnd();

    QByteArray _payload;
    QDataStream _reader;
    KUserConnection* _connection = nullptr;
};
