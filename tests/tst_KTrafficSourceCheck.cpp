#include <QTest>

#include "KTrafficSourceCheck.h"

using Ranges = QMap<qint64, qint64>;

namespace {
constexpr qint64 BLOCK = 8192;
constexpr qint64 WINDOW = KTrafficSourceCheck::WINDOW_BYTES;

// The check only tells sources apart: any two distinct addresses do.
const char SOURCES[2] = {};
const auto* const carol = reinterpret_cast<const KTrafficDownloadSource*>(&SOURCES[0]);
const auto* const dave = reinterpret_cast<const KTrafficDownloadSource*>(&SOURCES[1]);

// A run of `blocks` blocks from `offset`, its first block the start of the run.
void run(KTrafficSourceCheck& check, const KTrafficDownloadSource* source, qint64 offset, int blocks)
{
    for (int i = 0; i < blocks; ++i)
        check.written(source, offset + i * BLOCK, BLOCK, i == 0);
}
} // namespace

class tst_KTrafficSourceCheck : public QObject {
    Q_OBJECT
private slots:
    void eachStretchGetsOneSample();
    void aShortAnswerLeavesTheRestWaiting();
    void droppingGivesBackAllItWrote();
    void without_data();
    void without();
};

// The first block of a run, each full window after it and what is left at the run's end get a
// sample each, inside their own bytes; once every sample matched, nothing is left unchecked.
void tst_KTrafficSourceCheck::eachStretchGetsOneSample()
{
    KTrafficSourceCheck check;
    const int perWindow = int(WINDOW / BLOCK);
    run(check, carol, 0, 1 + perWindow + 5);
    QCOMPARE(check.waiting(), 2);
    check.runEnded(carol);
    QCOMPARE(check.waiting(), 3);
    QVERIFY(!check.settled());
    QCOMPARE(check.unchecked(), (Ranges{{0, (1 + perWindow + 5) * BLOCK}}));

    const QList<qint64> asked = check.ask(8);
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked.at(0), 0);
    QVERIFY(asked.at(1) >= BLOCK && asked.at(1) < BLOCK + WINDOW);
    QVERIFY(asked.at(2) >= BLOCK + WINDOW);
    QVERIFY(std::is_sorted(asked.cbegin(), asked.cend()));
    QCOMPARE(check.waiting(), 0);
    for (qint64 offset : asked) {
        QCOMPARE(check.asked(offset)->source, carol);
        check.matched(offset, BLOCK);
    }
    QVERIFY(check.settled());
    QVERIFY(check.unchecked().isEmpty());
}

// A block shorter than the sample vouches for its own bytes only; unanswered samples are asked
// again.
void tst_KTrafficSourceCheck::aShortAnswerLeavesTheRestWaiting()
{
    KTrafficSourceCheck check;
    check.written(carol, 0, 4 * BLOCK, true);
    check.written(dave, 100 * BLOCK, BLOCK, true);
    QCOMPARE(check.ask(8), (QList<qint64>{0, 100 * BLOCK}));
    check.matched(0, BLOCK);
    QVERIFY(!check.asked(0));
    check.unanswered();
    QCOMPARE(check.ask(8), (QList<qint64>{BLOCK, 100 * BLOCK}));
    QCOMPARE(check.asked(BLOCK)->length, 3 * BLOCK);
    check.matched(BLOCK, 3 * BLOCK);
    check.matched(100 * BLOCK, BLOCK);
    QVERIFY(check.settled());
}

// A dropped source's samples go, matched or not, and every range it wrote comes back; the other
// source's samples stay.
void tst_KTrafficSourceCheck::droppingGivesBackAllItWrote()
{
    KTrafficSourceCheck check;
    run(check, carol, 0, 3);
    run(check, dave, 50 * BLOCK, 2);
    run(check, carol, 10 * BLOCK, 2);
    check.allRunsEnded();
    const QList<qint64> asked = check.ask(1);
    QCOMPARE(asked, QList<qint64>{0});
    check.matched(0, BLOCK);
    QCOMPARE(check.drop(carol), (Ranges{{0, 3 * BLOCK}, {10 * BLOCK, 12 * BLOCK}}));
    QCOMPARE(check.unchecked(), (Ranges{{50 * BLOCK, 52 * BLOCK}}));
    QCOMPARE(check.waiting(), 2);
    for (qint64 offset : check.ask(8)) {
        QCOMPARE(check.asked(offset)->source, dave);
        check.matched(offset, BLOCK);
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
