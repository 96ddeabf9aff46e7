#include <QTest>
#include <cmath>

#include "KTrafficSourceCheck.h"

using Ranges = QMap<qint64, qint64>;

namespace {
constexpr qint64 BLOCK = 8192;
constexpr qint64 WINDOW = KTrafficSourceCheck::WINDOW_BYTES;
constexpr qint64 SAMPLE = KTrafficSourceCheck::SAMPLE_BYTES;

// The check only tells sources apart: any two distinct addresses do.
const char SOURCES[2] = {};
const auto* const carol = reinterpret_cast<const KTrafficDownloadSource*>(&SOURCES[0]);
const auto* const dave = reinterpret_cast<const KTrafficDownloadSource*>(&SOURCES[1]);

// A run of `blocks` blocks from `offset`, ended.
void run(KTrafficSourceCheck& check, const KTrafficDownloadSource* source, qint64 offset, int blocks)
{
    for (int i = 0; i < blocks; ++i)
        check.written(source, offset + i * BLOCK, BLOCK);
    check.runEnded(source);
}
} // namespace

class tst_KTrafficSourceCheck : public QObject {
    Q_OBJECT
private slots:
    void eachStretchGetsOneSample();
    void theSampleFallsOnAnyByte_data();
    void theSampleFallsOnAnyByte();
    void everyByteOfAWindowIsReadAlike_data();
    void everyByteOfAWindowIsReadAlike();
    void oneByteBlocksStayMerged();
    void aShortAnswerLeavesTheRestWaiting();
    void droppingGivesBackAllItWrote();
    void without_data();
    void without();
};

// Each full window of a run and what is left at the run's end get a sample each, inside their own
// bytes; once every sample matched, nothing is left unchecked.
void tst_KTrafficSourceCheck::eachStretchGetsOneSample()
{
    KTrafficSourceCheck check;
    const int perWindow = int(WINDOW / BLOCK);
    for (int i = 0; i < 2 * perWindow + 5; ++i)
        check.written(carol, i * BLOCK, BLOCK);
    QCOMPARE(check.waiting(), 2);
    check.runEnded(carol);
    QCOMPARE(check.waiting(), 3);
    QVERIFY(!check.settled());
    QCOMPARE(check.unchecked(), (Ranges{{0, (2 * perWindow + 5) * BLOCK}}));

    const QList<qint64> asked = check.ask(8);
    QCOMPARE(asked.size(), 3);
    QVERIFY(asked.at(0) >= 0 && asked.at(0) < WINDOW);
    QVERIFY(asked.at(1) >= WINDOW && asked.at(1) < 2 * WINDOW);
    QVERIFY(asked.at(2) >= 2 * WINDOW);
    QCOMPARE(check.waiting(), 0);
    for (qint64 offset : asked) {
        const KTrafficSourceCheck::Sample sample = *check.asked(offset);
        QCOMPARE(sample.source, carol);
        // Up to a sample's length from the drawn byte, never outside its window.
        const qint64 windowStart = offset / WINDOW * WINDOW;
        const qint64 windowEnd = qMin(windowStart + WINDOW, (2 * perWindow + 5) * BLOCK);
        QVERIFY(sample.length > 0 && offset + sample.length <= windowEnd);
        if (offset > windowStart)
            QCOMPARE(sample.length, qMin(SAMPLE, windowEnd - offset));
        else
            QVERIFY(sample.length <= SAMPLE);
        check.matched(offset, sample.length);
    }
    QVERIFY(check.settled());
    QVERIFY(check.unchecked().isEmpty());
}

void tst_KTrafficSourceCheck::theSampleFallsOnAnyByte_data()
{
    QTest::addColumn<qint64>("tiny");
    QTest::addColumn<int>("tinyBefore");
    QTest::addColumn<qint64>("large");
    QTest::addColumn<int>("tinyAfter");
    QTest::newRow("one-byte blocks around a large one") << qint64(1) << 5000 << qint64(5000) << 5000;
    QTest::newRow("even blocks") << BLOCK << 12 << BLOCK << 12;
}

// A window of one large block among many tiny ones: the sample is drawn among its bytes, not its
// blocks, so it reads the large block about as often as the draws that reach it (its bytes and a
// sample's length before it) weigh among all draws, whatever the blocks' sizes.
void tst_KTrafficSourceCheck::theSampleFallsOnAnyByte()
{
    QFETCH(qint64, tiny);
    QFETCH(int, tinyBefore);
    QFETCH(qint64, large);
    QFETCH(int, tinyAfter);
    constexpr int TRIES = 600;
    const qint64 largeAt = tinyBefore * tiny;
    const qint64 largeEnd = largeAt + large;
    const qint64 windowBytes = largeEnd + tinyAfter * tiny;
    QVERIFY(windowBytes < WINDOW);
    int inLarge = 0;
    for (int t = 0; t < TRIES; ++t) {
        KTrafficSourceCheck check;
        for (qint64 at = 0; at < largeAt; at += tiny)
            check.written(carol, at, tiny);
        check.written(carol, largeAt, large);
        for (qint64 at = largeEnd; at < windowBytes; at += tiny)
            check.written(carol, at, tiny);
        check.runEnded(carol);
        const QList<qint64> asked = check.ask(8);
        QCOMPARE(asked.size(), 1);
        inLarge += asked.first() + check.asked(asked.first())->length > largeAt && asked.first() < largeEnd ? 1 : 0;
    }
    const double expected = double(large + SAMPLE - 1) / double(windowBytes + SAMPLE - 1);
    QVERIFY2(qAbs(double(inLarge) / TRIES - expected) < 0.1,
             qPrintable(QStringLiteral("%1 of %2 samples read the large block, %3 expected").arg(inLarge).arg(TRIES).arg(expected)));
}

void tst_KTrafficSourceCheck::everyByteOfAWindowIsReadAlike_data()
{
    // The blocks of each window; a window shorter than WINDOW is closed by the end of its run.
    QTest::addColumn<QList<qint64>>("blocks");
    QTest::newRow("a full window") << QList<qint64>{WINDOW};
    QTest::newRow("closed by a large block") << QList<qint64>{WINDOW - 2 * BLOCK, 65000};
    QTest::newRow("a short run") << QList<qint64>{5 * BLOCK};
    QTest::newRow("a run shorter than a sample") << QList<qint64>{3000};
}

// A source knows where its windows start and end: each byte of a window, the first and the last
// too, is read again as often as any other, in SAMPLE of every L + SAMPLE - 1 draws for a window
// of L bytes. Many windows of one run, side by side, each get their own sample inside their own
// bytes. Each count is within seven standard deviations of what is expected: a chance of failing
// below 1e-11 a count.
void tst_KTrafficSourceCheck::everyByteOfAWindowIsReadAlike()
{
    QFETCH(QList<qint64>, blocks);
    constexpr int WINDOWS = 40000;
    qint64 length = 0;
    for (qint64 block : blocks)
        length += block;
    KTrafficSourceCheck check;
    for (int w = 0; w < WINDOWS; ++w) {
        qint64 at = w * length;
        for (qint64 block : blocks) {
            check.written(carol, at, block);
            at += block;
        }
        check.runEnded(carol);
    }
    QCOMPARE(check.waiting(), WINDOWS);
    // The first, middle and last bytes of each window.
    const QList<qint64> places{0, length / 2, length - 1};
    QList<int> read(places.size(), 0);
    for (qint64 offset : check.ask(WINDOWS)) {
        const KTrafficSourceCheck::Sample sample = *check.asked(offset);
        const qint64 start = offset / length * length;
        QVERIFY(sample.length > 0 && sample.length <= SAMPLE && offset + sample.length <= start + length);
        for (qsizetype i = 0; i < places.size(); ++i)
            read[i] += offset <= start + places.at(i) && start + places.at(i) < offset + sample.length ? 1 : 0;
    }
    const double chance = double(SAMPLE) / double(length + SAMPLE - 1);
    const double expected = WINDOWS * chance;
    const double tolerance = 7 * std::sqrt(expected * (1 - chance));
    for (qsizetype i = 0; i < places.size(); ++i) {
        QVERIFY2(std::abs(read.at(i) - expected) < tolerance,
                 qPrintable(QStringLiteral("byte %1 of %2 read %3 times in %4, %5 expected")
                                .arg(places.at(i)).arg(length).arg(read.at(i)).arg(WINDOWS).arg(expected)));
    }
}

// However a source breaks its bytes up, what the check keeps of it is its stretches, merged.
void tst_KTrafficSourceCheck::oneByteBlocksStayMerged()
{
    KTrafficSourceCheck check;
    for (qint64 at = 0; at < 3 * BLOCK; ++at)
        check.written(carol, at, 1);
    check.written(carol, 10 * BLOCK, 1);
    check.runEnded(carol);
    QCOMPARE(check.waiting(), 2);
    QCOMPARE(check.unchecked(), (Ranges{{0, 3 * BLOCK}, {10 * BLOCK, 10 * BLOCK + 1}}));
    QCOMPARE(check.drop(carol), (Ranges{{0, 3 * BLOCK}, {10 * BLOCK, 10 * BLOCK + 1}}));
}

// A block shorter than the sample vouches for its own bytes only; unanswered samples are asked
// again.
void tst_KTrafficSourceCheck::aShortAnswerLeavesTheRestWaiting()
{
    KTrafficSourceCheck check;
    check.written(carol, 0, 2 * SAMPLE);
    check.runEnded(carol);
    check.written(dave, 100 * BLOCK, 1);
    check.runEnded(dave);
    const QList<qint64> asked = check.ask(8);
    QCOMPARE(asked.size(), 2);
    const qint64 at = asked.first();
    QCOMPARE(asked.last(), 100 * BLOCK);
    QCOMPARE(check.asked(100 * BLOCK)->length, 1);
    const qint64 length = check.asked(at)->length;
    QVERIFY(length > 0 && at + length <= 2 * SAMPLE);
    if (at > 0)
        QCOMPARE(length, qMin(SAMPLE, 2 * SAMPLE - at));
    // The first source's block held only the sample's first byte.
    check.matched(at, 1);
    QVERIFY(!check.asked(at));
    check.unanswered();
    QCOMPARE(check.ask(8), (QList<qint64>{at + 1, 100 * BLOCK}).mid(length > 1 ? 0 : 1));
    if (length > 1) {
        QCOMPARE(check.asked(at + 1)->length, length - 1);
        check.matched(at + 1, length - 1);
    }
    check.matched(100 * BLOCK, 1);
    QVERIFY(check.settled());
}

// A dropped source's samples go, matched or not, and every range it wrote comes back; the other
// source's samples stay.
void tst_KTrafficSourceCheck::droppingGivesBackAllItWrote()
{
    KTrafficSourceCheck check;
    run(check, carol, 0, 1);
    run(check, dave, 50 * BLOCK, 1);
    run(check, carol, 10 * BLOCK, 1);
    const QList<qint64> asked = check.ask(1);
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first() < BLOCK);
    check.matched(asked.first(), check.asked(asked.first())->length);
    QCOMPARE(check.drop(carol), (Ranges{{0, BLOCK}, {10 * BLOCK, 11 * BLOCK}}));
    QCOMPARE(check.unchecked(), (Ranges{{50 * BLOCK, 51 * BLOCK}}));
    QCOMPARE(check.waiting(), 1);
    for (qint64 offset : check.ask(8)) {
        QCOMPARE(check.asked(offset)->source, dave);
        check.matched(offset, check.asked(offset)->length);
    }
    QVERIFY(check.settled());
}

void tst_KTrafficSourceCheck::without_data()
{
    QTest::addColumn<Ranges>("ranges");
    QTest::addColumn<Ranges>("removed");
    QTest::addColumn<Ranges>("kept");
    QTest::newRow("nothing removed") << Ranges{{0, 100}} << Ranges{} << Ranges{{0, 100}};
    QTest::newRow("a hole") << Ranges{{0, 100}} << Ranges{{40, 60}} << Ranges{{0, 40}, {60, 100}};
    QTest::newRow("over two ranges") << Ranges{{0, 100}, {100, 200}} << Ranges{{50, 150}} << Ranges{{0, 50}, {150, 200}};
    QTest::newRow("a removal begun before") << Ranges{{100, 200}} << Ranges{{50, 120}, {180, 300}}
                                            << Ranges{{120, 180}};
    QTest::newRow("all") << Ranges{{0, 100}, {200, 300}} << Ranges{{0, 300}} << Ranges{};
}

// What a state file keeps: the written ranges less those no sample vouches for.
void tst_KTrafficSourceCheck::without()
{
    QFETCH(Ranges, ranges);
    QFETCH(Ranges, removed);
    QFETCH(Ranges, kept);
    QCOMPARE(KTrafficSourceCheck::without(ranges, removed), kept);
}

QTEST_GUILESS_MAIN(tst_KTrafficSourceCheck)
#include "tst_KTrafficSourceCheck.moc"
