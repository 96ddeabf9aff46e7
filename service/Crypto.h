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
// Lower-case hex SHA-256 of a text; session ids are stored only in this form.
QString sha256Hex(const QString& text);
} // namespace standin::crypto
