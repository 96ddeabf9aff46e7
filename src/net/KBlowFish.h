#pragma once
// The payload cipher of peer messages: a 64-bit block cipher of the Blowfish form (18 subkeys,
// four boxes of 256 words, 16 Feistel rounds, a key schedule that refills the tables by
// enciphering) with its own round arrangement, key mixing, combining function and tables. It
// does not interoperate with the published Blowfish. Electronic-codebook mode, zero padding.
// An empty key, or the key text "NoKey", means no cipher: data passes unchanged.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <span>

class KBlowFish {
public:
    static constexpr int SUBKEYS = 18;
    static constexpr int BOXES = 4;
    static constexpr int BOX_SIZE = 256;
    static constexpr int BLOCK = 8;

    // Initial subkeys and boxes, identical on every peer (KBlowFishTables.cpp).
    static const std::uint32_t bf_P[SUBKEYS];
    static const std::uint32_t bf_S[BOXES][BOX_SIZE];

    KBlowFish() = default;
    virtual ~KBlowFish() = default;

    void setKey(const QString& key);
    bool HasKey() const { return !_key.isEmpty(); }

    void Encipher(std::uint32_t& x, std::uint32_t& y) const;
    void Decipher(std::uint32_t& x, std::uint32_t& y) const;

    // Pads with zeros to whole blocks and enciphers in place; no key leaves the data alone.
    void encode(QByteArray& data) const;
    // A deciphered copy; the data unchanged without key or when it is not whole blocks.
    QByteArray decode(const QByteArray& data) const;
    // Deciphers in place; a size that is not whole blocks leaves the bytes unchanged.
    void decode(char* data, qsizetype size) const;

    // Size of the enciphered form of size bytes (the padding added).
    qsizetype encodedSize(qsizetype size) const;
    // Appends the zeros that make whole blocks; no key leaves the data alone.
    void pad(QByteArray& data) const;

    // Whole blocks enciphered or deciphered in place by encodeAll and decodeAll.
    struct Stretch {
        char* data;
        qsizetype size;
    };
    // Many stretches at once, in place; nothing without key. Enough bytes together are shared
    // with a helper thread, since one core's cipher would otherwise cap a fast link; the call
    // returns when every stretch is done.
    void encodeAll(std::span<const Stretch> stretches) const;
    void decodeAll(std::span<const Stretch> stretches) const;

    // The processor time deciphering one byte takes on this machine, measured once: what a
    // received message cost before anybody read it.
    static double nsPerByte();

private:
    std::uint32_t F(std::uint32_t w) const;
    template <bool Forward>
    void cipherBlocks(char* data, qsizetype size) const;
    template <bool Forward>
    void cipherStretches(std::span<const Stretch> stretches) const;

    QByteArray _key;
    std::uint32_t _P[SUBKEYS] = {};
    std::uint32_t _S[BOXES][BOX_SIZE] = {};
};
