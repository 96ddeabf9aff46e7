#include <QTest>

#include "utils/LogRepeats.h"

using utils::LogRepeats;

namespace {
constexpr qint64 WINDOW = LogRepeats::WINDOW_MS;

// A line written at that place of the code; a null file is a line from nowhere known.
QMessageLogContext at(const char* file, int line, const char* category = "conn")
{
    return QMessageLogContext(file, line, file ? "void f()" : nullptr, category);
}
} // namespace

// What a kind of warning that comes again and again leaves in the log: its first line, then one
// line a window for as long as it keeps coming, with the count of those it stands for.
class tst_LogRepeats : public QObject {
    Q_OBJECT
private slots:
    void aWindowStandsForItsLines();
    void whatMakesAKind_data();
    void whatMakesAKind();
    void newTextsCostNoMemoryWithoutEnd();
    void whatIsLeftAtTheEnd();
};

void tst_LogRepeats::aWindowStandsForItsLines()
{
    LogRepeats repeats;
    const QMessageLogContext page = at("/w/src/KConnectionShare.cpp", 120);
    QVERIFY(repeats.admit(QtWarningMsg, page, "page 0 dropped", 0, "10:00:00"));
    QCOMPARE(repeats.nextDue(0), -1);
    for (int n = 1; n < 1000; ++n)
        QVERIFY(!repeats.admit(QtWarningMsg, page, QStringLiteral("page %1 dropped").arg(n), n, "10:00:00"));
    QCOMPARE(repeats.nextDue(1000), WINDOW - 1000);
    QVERIFY(repeats.due(WINDOW - 1, "10:00:59").isEmpty());

    QList<LogRepeats::Summary> summaries = repeats.due(WINDOW, "10:01:00");
    QCOMPARE(summaries.size(), 1);
    QCOMPARE(summaries.first().count, 999);
    QCOMPARE(summaries.first().text, QStringLiteral("page 999 dropped"));
    QCOMPARE(summaries.first().since, QStringLiteral("10:00:00"));
    QCOMPARE(summaries.first().file, QByteArray("/w/src/KConnectionShare.cpp"));
    QCOMPARE(summaries.first().line, 120);
    QCOMPARE(summaries.first().function, QByteArray("void f()"));
    QCOMPARE(summaries.first().category, QByteArray("conn"));
    QCOMPARE(repeats.nextDue(WINDOW), -1);

    // Still coming: one line a window, counted from the last summary.
    QVERIFY(!repeats.admit(QtCriticalMsg, page, "page 1000 dropped", WINDOW + 1, "10:01:00"));
    summaries = repeats.due(2 * WINDOW, "10:02:00");
    QCOMPARE(summaries.size(), 1);
    QCOMPARE(summaries.first().count, 1);
    QCOMPARE(summaries.first().type, QtCriticalMsg);
    QCOMPARE(summaries.first().since, QStringLiteral("10:01:00"));

    // A window without any: the next line is a first one again.
    QVERIFY(repeats.due(3 * WINDOW, "10:03:00").isEmpty());
    QVERIFY(repeats.admit(QtWarningMsg, page, "page 1001 dropped", 3 * WINDOW + 1, "10:03:00"));
}

void tst_LogRepeats::whatMakesAKind_data()
{
    QTest::addColumn<QByteArray>("firstFile");
    QTest::addColumn<int>("firstLine");
    QTest::addColumn<QByteArray>("firstCategory");
    QTest::addColumn<QString>("firstText");
    QTest::addColumn<int>("firstContact");
    QTest::addColumn<QByteArray>("secondFile");
    QTest::addColumn<int>("secondLine");
    QTest::addColumn<QByteArray>("secondCategory");
    QTest::addColumn<QString>("secondText");
    QTest::addColumn<int>("secondContact");
    QTest::addColumn<bool>("sameKind");
    const QByteArray file = "/w/src/KUserConnection.cpp";
    const int none = LogRepeats::NO_CONTACT;
    // A contact names herself in it: whatever she calls herself, it is the same line of the code.
    QTest::newRow("same place, other texts") << file << 40 << QByteArray("conn") << "alice sent a bad record" << none
                                             << file << 40 << QByteArray("conn") << "mallory\u202e sent a bad record"
                                             << none << true;
    QTest::newRow("same place, one contact") << file << 40 << QByteArray("conn") << "mallory sent a bad record" << 7
                                             << file << 40 << QByteArray("conn") << "mallory\u202e sent a bad record"
                                             << 7 << true;
    // Neither hides the other.
    QTest::newRow("same place, two contacts") << file << 40 << QByteArray("conn") << "mallory sent other bytes" << 7
                                              << file << 40 << QByteArray("conn") << "carol sent other bytes" << 8
                                              << false;
    QTest::newRow("same place, a contact and none") << file << 40 << QByteArray("conn") << "mallory sent other bytes"
                                                    << 7 << file << 40 << QByteArray("conn") << "bad record" << none
                                                    << false;
    QTest::newRow("another line of the file") << file << 40 << QByteArray("conn") << "bad record" << none << file << 41
                                              << QByteArray("conn") << "bad record" << none << false;
    QTest::newRow("another file") << file << 40 << QByteArray("conn") << "bad record" << none
                                  << QByteArray("/w/src/KNetworkTunnel.cpp") << 40 << QByteArray("conn") << "bad record"
                                  << none << false;
    QTest::newRow("from nowhere known, same text") << QByteArray() << 0 << QByteArray("qt.network.ssl") << "handshake failed"
                                                   << none << QByteArray() << 0 << QByteArray("qt.network.ssl")
                                                   << "handshake failed" << none << true;
    QTest::newRow("from nowhere known, other texts") << QByteArray() << 0 << QByteArray("default") << "cannot open a.png"
                                                     << none << QByteArray() << 0 << QByteArray("default")
                                                     << "cannot open b.png" << none << false;
    QTest::newRow("from nowhere known, other categories")
        << QByteArray() << 0 << QByteArray("default") << "failed" << none << QByteArray() << 0 << QByteArray("qt.qpa")
        << "failed" << none << false;
}

void tst_LogRepeats::whatMakesAKind()
{
    QFETCH(QByteArray, firstFile);
    QFETCH(int, firstLine);
    QFETCH(QByteArray, firstCategory);
    QFETCH(QString, firstText);
    QFETCH(int, firstContact);
    QFETCH(QByteArray, secondFile);
    QFETCH(int, secondLine);
    QFETCH(QByteArray, secondCategory);
    QFETCH(QString, secondText);
    QFETCH(int, secondContact);
    QFETCH(bool, sameKind);
    LogRepeats repeats;
    const auto file = [](const QByteArray& name) { return name.isEmpty() ? nullptr : name.constData(); };
    QVERIFY(repeats.admit(QtWarningMsg, at(file(firstFile), firstLine, firstCategory.constData()), firstText, 0, "t",
                          firstContact));
    QCOMPARE(repeats.admit(QtWarningMsg, at(file(secondFile), secondLine, secondCategory.constData()), secondText, 1, "t",
                           secondContact),
             !sameKind);
}

// Lines of ever new texts from nowhere known (the toolkit may quote what a contact sent) are
// written once the table of kinds is full, and the table never grows past it; kinds whose window
// ended make room again.
void tst_LogRepeats::newTextsCostNoMemoryWithoutEnd()
{
    LogRepeats repeats;
    const QMessageLogContext nowhere = at(nullptr, 0, "default");
    for (int n = 0; n < LogRepeats::MAX_KINDS; ++n)
        QVERIFY(repeats.admit(QtWarningMsg, nowhere, QStringLiteral("text %1").arg(n), 0, "t"));
    QVERIFY(!repeats.admit(QtWarningMsg, nowhere, "text 0", 1, "t"));
    for (int n = 0; n < 3; ++n)
        QVERIFY(repeats.admit(QtWarningMsg, nowhere, QStringLiteral("new text %1").arg(n), 1, "t"));
    // Not remembered: said again.
    QVERIFY(repeats.admit(QtWarningMsg, nowhere, "new text 0", 2, "t"));
    // Once their window ended, only the kind with lines counted is kept.
    QVERIFY(repeats.admit(QtWarningMsg, nowhere, "newest", WINDOW, "t"));
    QVERIFY(!repeats.admit(QtWarningMsg, nowhere, "newest", WINDOW + 1, "t"));
    QCOMPARE(repeats.takeAll().size(), 2);
}

// At the end of the run each kind with lines counted leaves its summary, whatever its window.
void tst_LogRepeats::whatIsLeftAtTheEnd()
{
    LogRepeats repeats;
    const QMessageLogContext first = at("/w/src/a.cpp", 1);
    const QMessageLogContext second = at("/w/src/b.cpp", 2);
    const QMessageLogContext third = at("/w/src/c.cpp", 3);
    for (const QMessageLogContext* context : {&first, &second, &second, &third, &third, &third})
        repeats.admit(QtWarningMsg, *context, "x", 0, "t");
    QList<LogRepeats::Summary> left = repeats.takeAll();
    std::sort(left.begin(), left.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
    QCOMPARE(left.size(), 2);
    QCOMPARE(left.at(0).count, 1);
    QCOMPARE(left.at(1).count, 2);
    QVERIFY(repeats.takeAll().isEmpty());
    QVERIFY(repeats.admit(QtWarningMsg, third, "x", 1, "t"));
}

QTEST_GUILESS_MAIN(tst_LogRepeats)
#include "tst_LogRepeats.moc"
