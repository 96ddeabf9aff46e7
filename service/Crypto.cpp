/*
 * Turns passwords into salted slow hashes, checks them, and supplies random bytes and hex digests.
 * Hashing and checking share one derivation, so a check repeats it with the salt and iteration
 * count kept beside the stored hash. A failing OpenSSL call shows as an empty array, not as an
 * exception.
 */
#include "Crypto.h"

#include <QCryptographicHash>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace standin::crypto {
namespace {
constexpr int SALT_BYTES = 16;
constexpr int HASH_BYTES = 32;

QByteArray pbkdf2(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray secret = password.toUtf8();
    QByteArray out(HASH_BYTES, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(secret.constData(), static_cast<int>(secret.size()),
        reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()), iterations,
        EVP_sha256(), HASH_BYTES, reinterpret_cast<unsigned char*>(out.data()));
    return ok == 1 ? out : QByteArray();
}
} // namespace

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
        return QByteArray();
    return bytes;
}

PasswordHash hashPassword(const QString& password)
{
    PasswordHash result;
    result.salt = randomBytes(SALT_BYTES);
    result.hash = pbkdf2(password, result.salt, result.iterations);
    return result;
}

bool verifyPassword(const QString& password, const PasswordHash& stored)
{
    // An empty salt, as a failed randomBytes leaves it, makes the record match no password.
    if (stored.salt.isEmpty() || stored.hash.size() != HASH_BYTES || stored.iterations <= 0)
        return false;
    const QByteArray computed = pbkdf2(password, stored.salt, stored.iterations);
    // The size is tested first because a failed derivation yields an empty array, while
    // CRYPTO_memcmp reads 32 bytes whatever the array holds.
    return computed.size() == HASH_BYTES && CRYPTO_memcmp(computed.constData(), stored.hash.constData(), HASH_BYTES) == 0;
}

QString passwordDigest(const QString& password)
{
    return QString::fromLatin1(QCryptographicHash::hash(password.toLatin1(), QCryptographicHash::Md5).toHex());
}

QString sha256Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}
} // namespace standin::crypto
