#pragma once
// The rules the service holds the texts of account, profile and group commands to. The client
// checks the same rules before it sends; a request that breaks one is refused.
#include <QString>

namespace standin::validation {
// 6 to 16 letters A to Z (either case), digits or ".-*_".
bool isUserName(const QString& name);
// What an account password may be: 6 to 16 characters, neither beginning nor ending with white
// space (the account dialog's own rule; sign-in takes the password as typed).
bool isNewAccountPassword(const QString& password);
// A password chosen in the password dialog: 6 to 16 letters, digits or ".-*_".
bool isChangedPassword(const QString& password);
// An address with one "@" that has text on both sides, at most 64 characters, no white space.
bool isEmailAddress(const QString& address);
// A group name: 1 to 32 characters, none of "#/+&\", no white space around it.
bool isGroupName(const QString& name);
// A group's invitation pass: 1 to 16 letters, digits or "-.*_".
bool isGroupPassword(const QString& password);
// One hashtag without its "#": letters, digits, the Latin letters from U+00C0 to U+017F, "_",
// "'" and "-", at most 30 characters.
bool isTag(const QString& tag);
// The 26-character text form of a ULID, as devices and chat messages are named: upper-case
// letters and digits of its alphabet, the first of them 0 to 7.
bool isUlid(const QString& text);
} // namespace standin::validation
