#include <QTest>

#include "utils/DistantLogPace.h"

using utils::DistantLogPace;

// Whatever the lines' rhythm, the remote log gets at most BURST requests at once and one a second
// on average; what it did not get is counted.
class tst_DistantLogPace : public QObject {
    Q_OBJECT
private slots:
    void requestsKeepThePace_data();
    void requestsKeepThePace();
    void theCountIsOfWhatWasNotSent();
};

void tst_DistantLogPace::requestsKeepThePace_data()
{
    QTest::addColumn<qint64>("lines");
    QTest::addColumn<qint64>("everyMs");
    QTest::addColumn<qint64>("sent");
    // Sent: the burst, then one for each second the lines took.
    QTest::newRow("1,000 at once") << qint64(1000) << qint64(0) << qint64(DistantLogPace::BURST);
    QTest::newRow("1,000 in one second") << qint64(1000) << qint64(1) << qint64(DistantLogPace::BURST);
    QTest::newRow("15 a second for two minutes") << qint64(1800) << qint64(66) << qint64(DistantLogPace::BURST + 118);
    QTest::newRow("one a second") << qint64(300) << qint64(1000) << qint64(300);
    QTest::newRow("a few, seconds apart") << qint64(5) << qint64(5000) << qint64(5);
}

void tst_DistantLogPace::requestsKeepThePace()
{
    QFETCH(qint64, lines);
    QFETCH(qint64, everyMs);
    QFETCH(qint64, sent);
    DistantLogPace pace;
    qint64 taken = 0;
    for (qint64 n = 0; n < lines; ++n)
        taken += pace.take(n * everyMs) ? 1 : 0;
    QCOMPARE(taken, sent);
}

// The count goes as a request of its own once one is free, and the next count starts from zero.
void tst_DistantLogPace::theCountIsOfWhatWasNotSent()
{
    DistantLogPace pace;
    for (int n = 0; n < DistantLogPace::BURST; ++n)
        QVERIFY(pace.take(0));
    QVERIFY(!pace.take(0));
    pace.notSent(QtWarningMsg);
    pace.notSent(QtCriticalMsg);
    pace.notSent(QtWarningMsg);
    QCOMPARE(pace.unsent(), 3);
    QCOMPARE(pace.unsentSeverity(), int(QtCriticalMsg));
    QCOMPARE(pace.untilFree(400), DistantLogPace::REQUEST_MS - 400);
    QVERIFY(!pace.take(400));
    QCOMPARE(pace.untilFree(DistantLogPace::REQUEST_MS), 0);
    QVERIFY(pace.take(DistantLogPace::REQUEST_MS));
    pace.countSent();
    QCOMPARE(pace.unsent(), 0);
    QCOMPARE(pace.unsentSeverity(), 0);
    QVERIFY(!pace.take(DistantLogPace::REQUEST_MS));
}

QTEST_GUILESS_MAIN(tst_DistantLogPace)
#include "tst_DistantLogPace.moc"
