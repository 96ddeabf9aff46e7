#include "connectionId.h"

#include <QDateTime>
#include <cstring>
#include <random>

namespace proto {
namespace {
constexpr int ULID_TEXT_LENGTH = 26;

// Five-bit value of a character of the alphabet, or -1 for any other character.
int decodeCharacter(char c)
{
    const char* found = c == '\0' ? nullptr : std::strchr(ulid::Encoding, c);
    return found == nullptr ? -1 : static_cast<int>(found - ulid::Encoding);
}
} // namespace

ulid::ULID createULID()
{
    const auto milliseconds = static_cast<quint64>(QDateTime::currentMSecsSinceEpoch());
    std::random_device source;
    std::mt19937 generator(source());
    std::uniform_int_distribution<int> byte(0, 255);
    ulid::ULID id = static_cast<ulid::ULID>(milliseconds & 0xFFFFFFFFFFFFull) << 80;
    for (int i = 9; i >= 0; --i)
        id |= static_cast<ulid::ULID>(byte(generator)) << (8 * i);
    return id;
}

QString marshallULID(ulid::ULID id)
{
    QString text(ULID_TEXT_LENGTH, QLatin1Char('0'));
    for (int i = ULID_TEXT_LENGTH - 1; i >= 0; --i) {
        text[i] = QLatin1Char(ulid::Encoding[static_cast<int>(id & 0x1F)]);
        id >>= 5;
    }
    return text;
}

ulid::ULID unmarshallULID(const QString& text)
{
    const QByteArray local = text.toLocal8Bit();
    if (text.size() != ULID_TEXT_LENGTH || local.size() != ULID_TEXT_LENGTH)
        return 0;
    // A text outside the alphabet, or one whose first character carries more than the top three
    // bits, names no id: it reads as the zero id rather than as some other id.
    ulid::ULID id = 0;
    for (qsizetype i = 0; i < local.size(); ++i) {
        const int value = decodeCharacter(local.at(i));
        if (value < 0 || (i == 0 && value > 7))
            return 0;
        id = (id << 5) | static_cast<unsigned int>(value);
    }
    return id;
}
} // namespace proto
