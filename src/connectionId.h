#pragma once
// Connection ids: 128-bit ULIDs naming each computer of a user, and their 26-character text form.
#include <QString>

namespace ulid {
using ULID = unsigned __int128;
// The ULID standard's base-32 alphabet.
inline constexpr char Encoding[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
} // namespace ulid

namespace proto {
// A new id: the current time in milliseconds (top 48 bits) and 80 random bits.
ulid::ULID createULID();
// The 26-character text form of an id.
QString marshallULID(ulid::ULID id);
// The id of a text form; the zero id for a text that is not 26 characters (or 26 bytes) long.
ulid::ULID unmarshallULID(const QString& text);
} // namespace proto
