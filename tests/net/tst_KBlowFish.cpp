/*
 * Checks KBlowFish against fixed answers and against the rules its callers rely on: padding, the
 * handling of missing keys, and bulk ciphering. encoded() uses a fresh cipher for each call, while
 * tests about a key that is kept hold on to one object. A key has to be set first, since without
 * one data passes through unchanged and unpadded. Random data comes from generators with fixed
 * seeds, so a failure comes back with the same numbers.
 */
#include <QRandomGenerator>
#include <QTest>

#include "net/KBlowFish.h"

namespace {
// Takes the data by value because encode() works in place and may lengthen it; the shared
// constants stay as they are.
QByteArray encoded(const QString& key, QByteArray data)
{
    KBlowFish cipher;
    cipher.setKey(key);
    cipher.encode(data);
    return data;
}

// Two whole blocks of 8 bytes, so ciphering adds no padding.
const QByteArray kSixteen = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
} // namespace

class tst_KBlowFish : public QObject {
    Q_OBJECT
private slots:
    void knownAnswers_data();
    void knownAnswers();
    void noKeyPassesThrough_data();
    void noKeyPassesThrough();
    void padsAndKeepsPadding();
    void decodeLeavesPartialBlocks();
    void noKeyKeepsRealKey();
    void decipherInvertsEncipher();
    void keyBytesRepeat_data();
    void keyBytesRepeat();
    void keyIsCaseSensitive();
    void stretchesAsOneByOne_data();
    void stretchesAsOneByOne();
};

// Expected bytes from an independent model of the cipher written from its definition; they
// also pin the initial tables, which must never change.
void tst_KBlowFish::knownAnswers_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("cipherText");
    QTest::newRow("four bytes") << "abcd" << QByteArray::fromHex("6cd8f8e1195081a126a5ab3dabf9c93c");
    QTest::newRow("one byte") << "k" << QByteArray::fromHex("7b8060da2c6a7225ec57751b3b57da1e");
    QTest::newRow("fifteen bytes") << "Secret key 0123" << QByteArray::fromHex("7e5cd93f781eaa1bfadb15410e909639");
    QTest::newRow("hexadecimal text") << "0a1b2c3d4e5f" << QByteArray::fromHex("2cbbc02fb3626c9d0e1dcf416905b5e4");
}

void tst_KBlowFish::knownAnswers()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, cipherText);
    QCOMPARE(encoded(key, kSixteen).toHex(), cipherText.toHex());
    // A second cipher with the same key shows that deciphering needs nothing left over from
    // encode().
    KBlowFish cipher;
    cipher.setKey(key);
    QCOMPARE(cipher.decode(cipherText), kSixteen);
}

void tst_KBlowFish::noKeyPassesThrough_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("empty") << QString();
    QTest::newRow("NoKey") << "NoKey";
}

// The text "NoKey" counts as no key, just as an empty one does. The five bytes also stay five:
// padding belongs to real ciphering.
void tst_KBlowFish::noKeyPassesThrough()
{
    QFETCH(QString, key);
    KBlowFish cipher;
    cipher.setKey(key);
    QVERIFY(!cipher.HasKey());
    QByteArray data("12345");
    cipher.encode(data);
    QCOMPARE(data, QByteArray("12345"));
    QCOMPARE(cipher.decode(kSixteen), kSixteen);
}

void tst_KBlowFish::padsAndKeepsPadding()
{
    KBlowFish cipher;
    cipher.setKey(QStringLiteral("abcd"));
    QByteArray data("12345");
    cipher.encode(data);
    QCOMPARE(data.size(), 8);
    // The padding is part of the result, as the cipher doesn't record that there were 5 bytes; a
    // caller that needs the real length has to carry it separately.
    QCOMPARE(cipher.decode(data), QByteArray("12345\0\0\0", 8));
    // 65528 is 8191 blocks of 8, so one byte more takes a whole further block: 8192 x 8 = 65536.
    QCOMPARE(cipher.encodedSize(65529), 65536);
}

void tst_KBlowFish::decodeLeavesPartialBlocks()
{
    KBlowFish cipher;
    cipher.setKey(QStringLiteral("abcd"));
    // A block and a half. Not even the whole first block is deciphered; the data comes back as it
    // was.
    const QByteArray twelve = kSixteen.left(12);
    QCOMPARE(cipher.decode(twelve), twelve);
    QByteArray inPlace = twelve;
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("ASSERT: Clear.count\\(\\) == nSize"));
    cipher.decode(inPlace.data(), inPlace.size());
    QCOMPARE(inPlace, twelve);
}

void tst_KBlowFish::noKeyKeepsRealKey()
{
    KBlowFish cipher;
    cipher.setKey(QStringLiteral("abcd"));
    // Neither form of no key replaces a real key already set, so the cipher goes on with the first
    // one.
    cipher.setKey(QStringLiteral("NoKey"));
    cipher.setKey(QString());
    QByteArray data = kSixteen;
    cipher.encode(data);
    QCOMPARE(data, encoded(QStringLiteral("abcd"), kSixteen));
}

void tst_KBlowFish::decipherInvertsEncipher()
{
    QRandomGenerator random(4118);
    for (int k = 0; k < 20; ++k) {
        QString key;
        // Key lengths run from 1 to 13 and start over at k = 13. The upper bound of the characters
        // is exclusive, giving 1 to 255, so each fits in one byte and none is zero.
        for (int i = 1 + k % 13; i > 0; --i)
            key += QChar(char16_t(random.bounded(1, 256)));
        KBlowFish cipher;
        cipher.setKey(key);
        for (int b = 0; b < 50; ++b) {
            const std::uint32_t x = random.generate();
            const std::uint32_t y = random.generate();
            std::uint32_t cx = x;
            std::uint32_t cy = y;
            cipher.Encipher(cx, cy);
            // Without this, a cipher that changed nothing would pass the round trip below.
            QVERIFY(cx != x || cy != y);
            cipher.Decipher(cx, cy);
            QCOMPARE(cx, x);
            QCOMPARE(cy, y);
        }
    }
}

// Key bytes are taken cyclically, so a key and its repetitions key the same cipher.
void tst_KBlowFish::keyBytesRepeat_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("same");
    QTest::addColumn<QString>("other");
    QTest::newRow("one byte in all four positions") << "k" << "kkkk" << "kkkl";
    // Cycling "ab" gives a b a b, the same as "abab", while "ba" gives b a b a.
    QTest::newRow("two bytes") << "ab" << "abab" << "ba";
    QTest::newRow("four bytes") << "abcd" << "abcdabcd" << "adbc";
}

void tst_KBlowFish::keyBytesRepeat()
{
    QFETCH(QString, key);
    QFETCH(QString, same);
    QFETCH(QString, other);
    QCOMPARE(encoded(key, kSixteen), encoded(same, kSixteen));
    QVERIFY(encoded(key, kSixteen) != encoded(other, kSixteen));
}

// A key that looks like hexadecimal is used as its characters. Were it converted to bytes, 0a1b
// and 0A1B would be the same key.
void tst_KBlowFish::keyIsCaseSensitive()
{
    QCOMPARE(encoded(QStringLiteral("0a1b"), kSixteen), encoded(QStringLiteral("0a1b"), kSixteen));
    QVERIFY(encoded(QStringLiteral("0a1b"), kSixteen) != encoded(QStringLiteral("0A1B"), kSixteen));
}

// Many stretches at once, shared with a helper or not, give exactly the bytes of ciphering each
// stretch alone, and decipher back; the bytes around each stretch are left alone.
void tst_KBlowFish::stretchesAsOneByOne_data()
{
    // Sizes have to be multiples of 8: encode() pads anything else, and a stretch inside a larger
    // buffer has no room to grow.
    QTest::addColumn<QList<int>>("sizes");
    QTest::newRow("too few bytes to share") << QList<int> {8192, 8192, 8};
    QTest::newRow("frames shared whole") << QList<int>(8, 8192);
    // The second stretch holds 40960 of the 41008 bytes, so an even split has to fall inside it.
    QTest::newRow("a stretch cut between shares") << QList<int> {16, 40960, 8, 24};
    QTest::newRow("many small ones") << QList<int>(1000, 64);
    QTest::newRow("one stretch") << QList<int> {65536};
    QTest::newRow("none") << QList<int> {};
}

void tst_KBlowFish::stretchesAsOneByOne()
{
    QFETCH(QList<int>, sizes);
    KBlowFish cipher;
    cipher.setKey(QStringLiteral("0a1b2c3d4e5f"));
    QRandomGenerator random(77);
    // Shows up writes past a stretch, and being odd it also makes later stretches start at uneven
    // offsets, the second at 8197 after one of 8192.
    constexpr int gap = 5;
    QByteArray all;
    for (int size : sizes)
        all += QByteArray(size + gap, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32*>(all.data()), all.size() / 4);
    const QByteArray clear = all;
    QByteArray expected;
    std::vector<KBlowFish::Stretch> stretches;
    qsizetype at = 0;
    for (int size : sizes) {
        QByteArray one = all.mid(at, size);
        cipher.encode(one);
        expected += one + all.mid(at + size, gap);
        // Keeps a raw pointer into the buffer, so it must not be resized or reassigned until
        // decodeAll() has run.
        stretches.push_back({all.data() + at, size});
        at += size + gap;
    }
    cipher.encodeAll(stretches);
    QCOMPARE(all, expected);
    cipher.decodeAll(stretches);
    QCOMPARE(all, clear);
}

QTEST_GUILESS_MAIN(tst_KBlowFish)
#include "tst_KBlowFish.moc"
