#include "net/KBlowFish.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QtEndian>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "utils/assert_log.h"
#include "utils/cpuTime.h"

namespace {
const QString kNoKey = QStringLiteral("NoKey");
// Below this many bytes waking the helper costs more than it saves. One helper: the cipher then
// no longer caps a link, and a busy transfer leaves the rest of the machine alone.
constexpr qsizetype kMinSharedBytes = 32 * 1024;
// What the caller and the helper take at a time: a few tens of microseconds of work.
constexpr qsizetype kPieceBytes = 8 * 1024;
// Deciphered once to time the cipher: long enough to dwarf the clock's own cost.
constexpr qsizetype kTimedBytes = 256 * 1024;

// Helpers of the cipher alone: a pool shared with slow background work (pictures, disk scans)
// could leave the caller waiting behind it.
Q_GLOBAL_STATIC(QThreadPool, cipherHelpers)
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
    pad(data);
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

void KBlowFish::pad(QByteArray& data) const
{
    data.append(encodedSize(data.size()) - data.size(), '\0');
}

double KBlowFish::nsPerByte()
{
    // Every byte costs the same whatever the key and the bytes.
    static const double measured = [] {
        KBlowFish cipher;
        cipher.setKey(QStringLiteral("the cipher timed"));
        QByteArray bytes(kTimedBytes, '\x5a');
        const qint64 before = utils::threadCpuNs();
        cipher.cipherBlocks<false>(bytes.data(), bytes.size());
        const qint64 spent = utils::threadCpuNs() - before;
        // The bytes are read, so that the work is done.
        [[maybe_unused]] static volatile char seen = 0;
        seen = bytes.at(bytes.size() / 2);
        return double(qMax<qint64>(1, spent)) / double(bytes.size());
    }();
    return measured;
}

void KBlowFish::encodeAll(std::span<const Stretch> stretches) const
{
    if (HasKey())
        cipherStretches<true>(stretches);
}

void KBlowFish::decodeAll(std::span<const Stretch> stretches) const
{
    if (HasKey())
        cipherStretches<false>(stretches);
}

// The bytes are cut into pieces at block boundaries (blocks are independent of one another) and
// the caller and one helper take pieces in turn until none is left, so that however late the
// helper wakes, the caller never waits for more than the piece the helper is on. A helper that
// wakes after the caller took the last piece does nothing.
template <bool Forward>
void KBlowFish::cipherStretches(std::span<const Stretch> stretches) const
{
    qsizetype total = 0;
    for (const Stretch& stretch : stretches) {
        ASSERT_LOG(stretch.size % BLOCK == 0);
        total += stretch.size;
    }
    if (total < kMinSharedBytes || QThread::idealThreadCount() < 2) {
        for (const Stretch& stretch : stretches)
            cipherBlocks<Forward>(stretch.data, stretch.size);
        return;
    }
    struct Work {
        std::vector<Stretch> pieces;
        std::atomic<std::size_t> next {0};
        // Set by whichever comes first: the helper starting, or the caller closing the work.
        std::atomic<bool> helperTurn {false};
        QSemaphore helperDone;
    };
    auto work = std::make_shared<Work>();
    work->pieces.reserve(std::size_t(total / kPieceBytes + qsizetype(stretches.size())));
    for (Stretch rest : stretches) {
        while (rest.size > 0) {
            const qsizetype take = qMin(rest.size, kPieceBytes);
            work->pieces.push_back({rest.data, take});
            rest.data += take;
            rest.size -= take;
        }
    }
    const auto takePieces = [this](Work& work) {
        for (std::size_t i = work.next++; i < work.pieces.size(); i = work.next++)
            cipherBlocks<Forward>(work.pieces[i].data, work.pieces[i].size);
    };
    // The helper holds the work, not the caller's frame.
    cipherHelpers()->start([work, takePieces] {
        if (work->helperTurn.exchange(true))
            return;
        takePieces(*work);
        work->helperDone.release();
    });
    takePieces(*work);
    if (work->helperTurn.exchange(true))
        work->helperDone.acquire();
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
