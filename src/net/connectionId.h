#pragma once
// Connection ids (128-bit ULIDs naming each computer of a user, and chat messages) and the
// peer protocol versions with the capability tests that decide how messages are built.
#include <QString>
#include <array>
#include <cstdint>

class KCnxMsgIn;

namespace ulid {
using ULID = unsigned __int128;

// Base-32 alphabet of the ULID text form (upper-case letters only).
extern const char Encoding[33];
// Character -> 5-bit value; 0xFF for a character outside the alphabet.
extern const std::array<std::uint8_t, 256> dec;

// -1, 0 or 1 as a is below, equal to or above b.
inline int CompareULIDs(ULID a, ULID b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Writes the 26 characters of the text form into dst, without terminator.
void MarshalTo(ULID id, char dst[26]);
} // namespace ulid

namespace proto {
using ulid::ULID;

ULID createULID();
QString marshallULID(ULID id);
// The zero id for a text that is not 26 characters of the alphabet, or whose first character
// would overflow 128 bits: such texts are never real ids.
ULID unmarshallULID(const QString& text);
QString shortId(ULID id);
// Placeholder id of a peer that has no connection ids: its user id, byte-reversed, on top.
ULID fakeULID(std::uint32_t userId);
// The id a message from a peer of that version names its sender by: read when the message
// carries one (sharesMultiConnections), else the placeholder of the user.
ULID readConnectionId(KCnxMsgIn& message, std::uint32_t userId, std::uint32_t version);

// The protocol version this client speaks: this build's, unless a test peer plays an older client.
std::uint32_t ownVersion();
void setOwnVersion(std::uint32_t version);
bool hasMultiConnections(std::uint32_t version);
// Whether the messages between this client and a peer of that version name computers: only when
// both know several computers per user, since each writes what the other can read.
bool sharesMultiConnections(std::uint32_t peerVersion);
bool isOldAlpha(std::uint32_t version);
QString marshallVersion(std::uint32_t version);
std::uint32_t unmarshallVersion(const QString& text);
} // namespace proto
