#include "net/KBlowFish.h"

#include <QtEndian>
#include <cstring>

#include "utils/assert_log.h"

namespace {
const QString kNoKey = QStringLiteral("NoKey");
}

void KBlowFish::setKey(const QString& key)
{
    if (key.isEmpty() || key == kNoKey)
        return;
    _key = key.toLatin1();
    const auto* k = reinterpret_cast<const unsigned char*>(_key.constData());
    const qsizetype n = _key.size();

    std::memcpy(_P, bf_P, sizeof _P);
    std::memcpy(_S, bf_S, sizeof _S);
    qsizetype j = 0;
    for (std::uint32_t& p : _P) {
        // The second byte of each word is the fourth key byte in turn.
        p ^= std::uint32_t(k[j]) << 24 | std::uint32_t(k[(j + 3) % n]) << 16 | std::uint32_t(k[(j + 1) % n]) << 8
            | std::uint32_t(k[(j + 2) % n]);
        j = (j + 4) % n;
    }

    std::uint32_t x = 0;
    std::uint32_t y = 0;
    for (int i = 0; i < SUBKEYS; i += 2) {
        Encipher(x, y);
        _P[i] = x;
        _P[i + 1] = y;
    }
    for (auto& box : _S) {
        for (int i = 0; i < BOX_SIZE; i += 2) {
            Encipher(x, y);
            box[i] = x;
            box[i + 1] = y;
        }
    }
}

inline std::uint32_t KBlowFish::F(std::uint32_t w) const
{
    return ((_S[0][w >> 24] + _S[1][(w >> 16) & 0xFF]) ^ _S[3][w & 0xFF]) + _S[2][(w >> 8) & 0xFF];
}

void KBlowFish::Encipher(std::uint32_t& x, std::uint32_t& y) const
{
    std::uint32_t a = y ^ _P[17];
    std::uint32_t b = x;
    for (int i = 1; i <= 16; i += 2) {
        b ^= _P[i] ^ F(a);
        a ^= _P[i + 1] ^ F(b);
    }
    x = a;
    y = b ^ _P[0];
}

void KBlowFish::Decipher(std::uint32_t& x, std::uint32_t& y) const
{
    std::uint32_t b = y ^ _P[0];
    std::uint32_t a = x;
    for (int i = 16; i >= 2; i -= 2) {
        a ^= _P[i] ^ F(b);
        b ^= _P[i - 1] ^ F(a);
    }
    x = b;
    y = a ^ _P[17];
}

void KBlowFish::encode(QByteArray& data) const
{
    if (!HasKey())
        return;
    data.append(encodedSize(data.size()) - data.size(), '\0');
    cipherBlocks<true>(data.data(), data.size());
}

QByteArray KBlowFish::decode(const QByteArray& data) const
{
    if (!HasKey() || data.size() % BLOCK != 0)
        return data;
    QByteArray clear(data);
    cipherBlocks<false>(clear.data(), clear.size());
    return clear;
}

void KBlowFish::decode(char* data, qsizetype size) const
{
    if (size % BLOCK != 0) {
        utils::assert_log("Clear.count() == nSize", __FILE__, __LINE__);
        return;
    }
    if (HasKey())
        cipherBlocks<false>(data, size);
}

qsizetype KBlowFish::encodedSize(qsizetype size) const
{
    return HasKey() ? (size + BLOCK - 1) / BLOCK * BLOCK : size;
}

template <bool Forward>
void KBlowFish::cipherBlocks(char* data, qsizetype size) const
{
    for (char* block = data; block < data + size; block += BLOCK) {
        std::uint32_t x = qFromLittleEndian<std::uint32_t>(block);
        std::uint32_t y = qFromLittleEndian<std::uint32_t>(block + 4);
        if constexpr (Forward)
            Encipher(x, y);
        else
            Decipher(x, y);
        qToLittleEndian(x, block);
        qToLittleEndian(y, block + 4);
    }
}
