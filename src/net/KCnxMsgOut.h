#pragma once
// One peer message being built: its receiver and its payload, the 16-bit type word first and
// then the typed fields, little-endian except 128-bit ids (most significant byte first).
#include <QByteArray>
#include <QList>
#include <QString>
#include <concepts>
#include <cstdint>

#include "net/connectionId.h"
#include "net/messageTypes.h"

class KUserAddress;
class QDateTime;
class QSize;

// Anything printable in both share-path text forms (the share path of the sharing subsystem).
template <class Path>
concept SharePathLike = requires(const Path& path) {
    { path.toLocalPath() } -> std::convertible_to<QString>;
    { path.toDistantPath() } -> std::convertible_to<QString>;
};

class KCnxMsgOut {
public:
    // Largest payload one frame carries (its 16-bit length counts its own two bytes).
    static constexpr int MAX_PAYLOAD = 65533;
    // Largest byte-array field (its count is 16 bits).
    static constexpr int MAX_BYTE_ARRAY = 65535;
    // What the relay's wrapper adds to a peer message: its type, the receiver's user and connection
    // ids, and the count of the payload, which is padded to the cipher's 8-byte blocks.
    static constexpr int RELAY_WRAPPER_BYTES = 2 + 4 + 16 + 2;
    // Largest payload that goes by every link: wrapped by the relay, it still fits one frame.
    static constexpr int MAX_RELAYED_PAYLOAD = (MAX_PAYLOAD - RELAY_WRAPPER_BYTES) / 8 * 8;

    KCnxMsgOut();
    // A message built only to be measured, never sent: going past a frame is no refusal to log.
    static KCnxMsgOut forMeasure();
    KCnxMsgOut(std::uint32_t receiverId, ulid::ULID receiverConnectionId, std::uint32_t receiverVersion,
               bool isUploadData);

    static QString messageName(unsigned short type);

    KCnxMsgOut& operator<<(EMessageType type);
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    KCnxMsgOut& operator<<(T value)
    {
        return appendLittleEndian(static_cast<std::make_unsigned_t<T>>(value), sizeof(T));
    }
    KCnxMsgOut& operator<<(bool value);
    KCnxMsgOut& operator<<(const QString& text);
    KCnxMsgOut& operator<<(const char*) = delete; // say which text encoding is meant
    KCnxMsgOut& operator<<(const QByteArray& bytes);
    KCnxMsgOut& operator<<(ulid::ULID id);
    KCnxMsgOut& operator<<(const QDateTime& dateTime);
    KCnxMsgOut& operator<<(const QSize& size);
    KCnxMsgOut& operator<<(const QList<int>& values);
    KCnxMsgOut& operator<<(const KUserAddress& address);
    // The form with the computer's connection id goes only to peers that know connection ids.
    template <SharePathLike Path>
    KCnxMsgOut& operator<<(const Path& path)
    {
        return *this << (proto::sharesMultiConnections(_toVersion) ? path.toLocalPath() : path.toDistantPath());
    }

    int length() const { return static_cast<int>(_payload.size()); }
    bool isEmpty() const { return _payload.isEmpty(); }
    const QByteArray& toByteArray() const { return _payload; }
    // A field or the whole payload went past what one frame can carry: the message is
    // corrupt and every link refuses it.
    bool isOversize() const { return _oversize; }
    // Whether the message can go whole to a computer whatever the link, the relay's included.
    bool fitsEveryLink() const { return !_oversize && length() <= MAX_RELAYED_PAYLOAD; }

    bool hasReceiver() const { return _toUserId != 0; }
    std::uint32_t toUserId() const { return _toUserId; }
    ulid::ULID toConnectionId() const { return _toConnectionId; }
    std::uint32_t toVersion() const { return _toVersion; }
    bool isUploadData() const { return _isUploadData; }

    unsigned short messageId() const;
    QString messageType() const;

private:
    KCnxMsgOut& appendLittleEndian(std::uint64_t value, int size);
    KCnxMsgOut& append(const char* data, qsizetype size);
    void markOversize(const char* what, qsizetype size);

    std::uint32_t _toUserId = 0;
    ulid::ULID _toConnectionId = 0;
    std::uint32_t _toVersion = 0;
    bool _isUploadData = false;
    bool _oversize = false;
    bool _measuring = false;
    QByteArray _payload;
};
