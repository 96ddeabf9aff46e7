#pragma once
// Secrets of the stand-in: salted slow password hashes and unguessable random tokens.
#include <QByteArray>
#include <QString>

namespace standin::crypto {
inline constexpr int PASSWORD_ITERATIONS = 100000;

struct PasswordHash {
    QByteArray salt;
    QByteArray hash;
    int iterations = PASSWORD_ITERATIONS;
};

// Cryptographically strong random bytes; empty only when the system's source fails.
QByteArray randomBytes(int count);
// PBKDF2-HMAC-SHA256 of the password with a fresh random salt.
PasswordHash hashPassword(const QString& password);
// Recomputes the hash with the stored salt and compares in constant time.
bool verifyPassword(const QString& password, const PasswordHash& stored);
// The form in which the password dialog proves the current password: the MD5 of its Latin-1
// bytes as 32 lower-case hex digits. It is worth the password itself, so the service keeps only
// a salted slow hash of it too.
QString passwordDigest(const QString& password);
// Lower-case hex SHA-256 of a text; session ids are stored only in this form.
QString sha256Hex(const QString& text);
} // namespace standin::crypto
