/*
 * Converts 128-bit ids and protocol versions to text and back, and settles how a peer's computer
 * is identified. MarshalTo and unmarshallULID mirror each other over one alphabet, five bits a
 * character, highest bits first. When both sides' versions support several computers per user,
 * readConnectionId takes the id from the message; otherwise it derives one from the user id. Our
 * own version is process-wide state, so setOwnVersion changes how later messages are read.
 */
#include "net/connectionId.h"

#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <random>

#include "config.h"
#include "net/KCnxMsgIn.h"

namespace ulid {
// I, L, O and U are absent, so decoding rejects them. The order of the characters defines their
// values; changing it would change the meaning of existing texts.
constexpr char Encoding[33] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

namespace {
constexpr std::array<std::uint8_t, 256> decodingTable()
{
    std::array<std::uint8_t, 256> table {};
    table.fill(0xFF);
    for (std::uint8_t i = 0; i < 32; ++i)
        table[static_cast<unsigned char>(Encoding[i])] = i;
    return table;
}
} // namespace

constexpr std::array<std::uint8_t, 256> dec = decodingTable();

void MarshalTo(ULID id, char dst[26])
{
    // The last character holds bits 4..0, the first the top three bits 127..125.
    for (int i = 25; i >= 0; --i) {
        dst[i] = Encoding[static_cast<unsigned>(id & 0x1F)];
        id >>= 5;
    }
}
} // namespace ulid

namespace proto {
namespace {
constexpr int kTextLength = 26;

// A signed 32-bit number in the given base, or 0 when the text is not one.
std::uint32_t versionPart(const QString& part, int base)
{
    bool ok = false;
    const int value = part.toInt(&ok, base);
    return ok ? static_cast<std::uint32_t>(value) : 0;
}
} // namespace

ULID createULID()
{
    using namespace std::chrono;
    const auto nanos = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    // The low 48 bits of the millisecond clock fill bits 127..80, so an id from a later
    // millisecond compares higher. The ten random bytes below fill bits 79..0 and leave ids of the
    // same millisecond in no set order.
    ULID id = static_cast<ULID>(static_cast<std::uint64_t>(nanos / 1000000) & 0xFFFFFFFFFFFFULL) << 80;
    std::random_device source;
    std::mt19937 generator(source());
    std::uniform_int_distribution<int> byte(0, 255);
    for (int shift = 72; shift >= 0; shift -= 8)
        id |= static_cast<ULID>(byte(generator)) << shift;
    return id;
}

QString marshallULID(ULID id)
{
    char text[kTextLength];
    ulid::MarshalTo(id, text);
    return QString::fromLatin1(text, kTextLength);
}

ULID unmarshallULID(const QString& text)
{
    if (text.size() != kTextLength)
        return 0;
    ULID id = 0;
    for (int i = 0; i < kTextLength; ++i) {
        const char16_t c = text.at(i).unicode();
        const std::uint8_t value = c < 256 ? ulid::dec[c] : 0xFF;
        // 26 characters hold 130 bits, two more than an id, so the first may carry only three: 7
        // is its highest value.
        if (value == 0xFF || (i == 0 && value > 7))
            return 0;
        id = (id << 5) | value;
    }
    return id;
}

QString shortId(ULID id)
{
    const QString text = marshallULID(id);
    const auto last = std::find_if(text.crbegin(), text.crend(), [](QChar c) { return c != u'0'; });
    // p is the index of the last character other than '0'. For p = 25 the result is mid(21, 5),
    // the last five characters; a zero id gives p = -1 and "0000". The 30 - p bound ends the cut
    // at the end of the text.
    const int p = static_cast<int>(text.crend() - last) - 1;
    if (p <= 4)
        return text.left(4);
    return text.mid(p - 4, std::min(p, 30 - p));
}

// User 0x01020304 gets 0x04030201 in bits 127..96 and zeros below. All computers of that user
// share this id.
ULID fakeULID(std::uint32_t userId)
{
    return static_cast<ULID>(qbswap(userId)) << 96;
}

ULID readConnectionId(KCnxMsgIn& message, std::uint32_t userId, std::uint32_t version)
{
    // Nothing is consumed from the message in this case, so the next read starts where the caller
    // left it.
    if (!sharesMultiConnections(version))
        return fakeULID(userId);
    ULID id = 0;
    message >> id;
    return id;
}

bool hasMultiConnections(std::uint32_t version)
{
    return (version >= 0x030610 && version <= 0x0306FF) || (version >= 0x03070A && version <= 0x0307FF)
        || (version >= 0x030806 && version <= 0x0362FF) || version > 0x036306;
}

namespace {
std::uint32_t s_ownVersion = 0;
} // namespace

std::uint32_t ownVersion()
{
    // Parsed once, at the first call. Zero in s_ownVersion means no override, so setOwnVersion(0)
    // restores the built version.
    static const std::uint32_t built = unmarshallVersion(config::VERSION);
    return s_ownVersion != 0 ? s_ownVersion : built;
}

void setOwnVersion(std::uint32_t version)
{
    s_ownVersion = version;
}

bool sharesMultiConnections(std::uint32_t peerVersion)
{
    return hasMultiConnections(peerVersion) && hasMultiConnections(ownVersion());
}

bool isOldAlpha(std::uint32_t version)
{
    return version <= 0x030812;
}

QString marshallVersion(std::uint32_t version)
{
    // Versions below 0x10000 have two parts and show the low byte in hex: 0x0215 gives "2.15.000".
    // Longer ones are decimal: 0x030812 gives "3.08.018".
    if (version < 0x10000)
        return QStringLiteral("%1.%2.000").arg(version >> 8).arg(version & 0xFF, 2, 16, QLatin1Char('0'));
    return QStringLiteral("%1.%2.%3")
        .arg((version >> 16) & 0xFF)
        .arg((version >> 8) & 0xFF, 2, 10, QLatin1Char('0'))
        .arg(version & 0xFF, 3, 10, QLatin1Char('0'));
}

// The number of parts selects the base: "2.15" is read as hex, 0x0215, and "3.08.018" as decimal,
// 0x030812. Any other number of parts gives 0.
std::uint32_t unmarshallVersion(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() == 2)
        return versionPart(parts[0], 16) * 256 + versionPart(parts[1], 16);
    if (parts.size() == 3)
        return (versionPart(parts[0], 10) * 256 + versionPart(parts[1], 10)) * 256 + versionPart(parts[2], 10);
    return 0;
}
} // namespace proto
