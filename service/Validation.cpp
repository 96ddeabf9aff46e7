/*
 * Judges texts by their form alone: nothing here changes a text or looks anything up, so callers
 * trim and check for duplicates themselves. Rules about a fixed alphabet go through matches(); the
 * others test characters and length directly.
 */
#include "Validation.h"

#include <QRegularExpression>

namespace standin::validation {
namespace {
constexpr qsizetype MAX_EMAIL = 64;
constexpr qsizetype MAX_GROUP_NAME = 32;
constexpr qsizetype MAX_TAG = 30;

bool matches(const QString& text, const char* pattern)
{
    const QRegularExpression expression(QString::fromLatin1(pattern));
    // A match anywhere in the text would count, so each pattern must carry its own "^" and "\z";
    // "$" would let a final line break through.
    return expression.match(text).hasMatch();
}
} // namespace

bool isUserName(const QString& name)
{
    return matches(name, "^[A-Za-z0-9.*_-]{6,16}\\z");
}

bool isNewAccountPassword(const QString& password)
{
    // The length test comes first because front() and back() must not be called on an empty
    // string.
    return password.size() >= 6 && password.size() <= 16 && !password.front().isSpace() && !password.back().isSpace();
}

bool isChangedPassword(const QString& password)
{
    return matches(password, "^[A-Za-z0-9.*_-]{6,16}\\z");
}

bool isEmailAddress(const QString& address)
{
    if (address.size() > MAX_EMAIL || address.count(u'@') != 1 || address.startsWith(u'@') || address.endsWith(u'@'))
        return false;
    for (const QChar c : address) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool isGroupName(const QString& name)
{
    static const QString forbidden = QStringLiteral("#/+&\\");
    if (name.isEmpty() || name.size() > MAX_GROUP_NAME || name != name.trimmed())
        return false;
    for (const QChar c : name) {
        if (forbidden.contains(c) || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool isGroupPassword(const QString& password)
{
    return matches(password, "^[A-Za-z0-9.*_-]{1,16}\\z");
}

bool isTag(const QString& tag)
{
    return tag.size() <= MAX_TAG && matches(tag, "^[0-9A-Za-z\\x{00C0}-\\x{017F}_'-]+\\z");
}

bool isUlid(const QString& text)
{
    // 26 characters of 5 bits hold 130 bits, but a ULID has 128, so the first stops at 7.
    return matches(text, "^[0-7][0-9A-HJKMNP-TV-Z]{25}\\z");
}
} // namespace standin::validation
