/*
 * Checks a browsing-style history of paths by replaying short scripts against it. Each data row
 * gives steps that build a history, one more step to test, and the list, current index and signal
 * count expected afterwards. The steps go through one small interpreter, so the set-up and the
 * tested step use the same calls. The signal spy is attached between the two, which keeps the
 * set-up's signals out of the count.
 */
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "KNavHistory.h"

namespace {
// One step of a script: "+p" adds p, "<" goes back, ">" goes forward, "-p<" and "-p>" remove p
// with the direction back or forward.
void run(KNavHistory& history, const QString& step)
{
    // Adding is tested first, so whatever follows the plus sign is taken as the path. For a
    // removal the first and last characters are cut off: "-b<" gives path "b" and the direction
    // back.
    if (step.startsWith(u'+'))
        history.addPath(step.mid(1));
    else if (step == QLatin1String("<"))
        history.goBack();
    else if (step == QLatin1String(">"))
        history.goForward();
    else if (step.startsWith(u'-'))
        history.delPath(step.mid(1).chopped(1),
            step.endsWith(u'<') ? KNavHistory::HISTORY_BACK : KNavHistory::HISTORY_FORWARD);
    else
        QFAIL(qPrintable("unknown step " + step));
}

QStringList split(const char* text)
{
    // Skipping empty parts lets a script hold extra blanks: "+a +b < " yields three steps, and the
    // trailing blank does not become an unknown empty one.
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}
} // namespace

class tst_KNavHistory : public QObject {
    Q_OBJECT
private slots:
    void operations_data();
    void operations();
};

void tst_KNavHistory::operations_data()
{
    QTest::addColumn<QStringList>("before"); // steps that set the scene
    QTest::addColumn<QString>("step");       // the step under test
    QTest::addColumn<QStringList>("paths");
    // The index counts from the oldest entry at 0, and -1 stands for an empty history.
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("announced");
    QTest::addColumn<QString>("assertion"); // logged by the step, when not empty

    QTest::newRow("first path") << QStringList() << "+a" << split("a") << 0 << true << "";
    QTest::newRow("the current path again") << split("+a +b") << "+b" << split("a b") << 1 << false << "";
    QTest::newRow("a path seen before becomes last") << split("+a +b") << "+a" << split("a b a") << 2 << true << "";
    QTest::newRow("adding drops the forward side") << split("+a +b +c < <") << "+d" << split("a d") << 1 << true << "";
    QTest::newRow("adding the next forward path drops it too") << split("+a +b <") << "+b" << split("a b") << 1 << true << "";
    QTest::newRow("back") << split("+a +b +c") << "<" << split("a b c") << 1 << true << "";
    QTest::newRow("forward") << split("+a +b +c < <") << ">" << split("a b c") << 1 << true << "";
    QTest::newRow("back at the first entry") << split("+a") << "<" << split("a") << 0 << false << "_currentIndex > 0";
    QTest::newRow("forward at the last entry")
        << split("+a +b") << ">" << split("a b") << 1 << false << "_currentIndex < _paths.count() - 1";
    QTest::newRow("removing a path that is not there") << split("+a +b") << "-x<" << split("a b") << 1 << false << "";
    // The set-up leaves a b c b d with index 3 current. Both b entries go, leaving a c d; back
    // selects the nearest survivor before the gap, c at 1, while the next row's forward selects d
    // at 2.
    QTest::newRow("removing the current path back")
        << split("+a +b +c +b +d <") << "-b<" << split("a c d") << 1 << true << "";
    QTest::newRow("removing the current path forward")
        << split("+a +b +c +b +d <") << "-b>" << split("a c d") << 2 << true << "";
    QTest::newRow("removing the last and current path forward") << split("+a +b") << "-b>" << split("a") << 0 << true << "";
    QTest::newRow("removing an earlier path keeps the current entry")
        << split("+a +b +c") << "-a<" << split("b c") << 1 << true << "";
    // The index stays at 1 here, yet the signal is still expected, because the list itself
    // changed.
    QTest::newRow("removing a later path keeps the current entry")
        << split("+a +b +c <") << "-c>" << split("a b") << 1 << true << "";
    QTest::newRow("removing the first and current path back")
        << split("+a +b < ") << "-a<" << split("b") << 0 << true << "";
    QTest::newRow("removing the only path") << split("+a") << "-a>" << QStringList() << -1 << true << "";
    QTest::newRow("adding after the list emptied") << split("+a -a<") << "+b" << split("b") << 0 << true << "";
    QTest::newRow("comparison is case-sensitive") << split("+a") << "+A" << split("a A") << 1 << true << "";

    QStringList sixteen;
    for (int i = 1; i <= 16; ++i)
        sixteen << QStringLiteral("+p%1").arg(i);
    QStringList kept;
    // p1 is the entry that drops out, so p2 to p17 remain: 16 entries with the newest at index 15.
    for (int i = 2; i <= 17; ++i)
        kept << QStringLiteral("p%1").arg(i);
    QTest::newRow("the 17th path pushes out the oldest") << sixteen << "+p17" << kept << 15 << true << "";
}

void tst_KNavHistory::operations()
{
    QFETCH(QStringList, before);
    QFETCH(QString, step);
    QFETCH(QStringList, paths);
    QFETCH(int, current);
    QFETCH(bool, announced);
    QFETCH(QString, assertion);

    KNavHistory history(nullptr);
    QCOMPARE(history.currentIndex(), -1);
    for (const QString& s : before)
        run(history, s);
    QSignalSpy changed(&history, &KNavHistory::historyChanged);
    // The message has to be announced before the step runs, and the test fails if it never
    // arrives. Escaping is needed because the assertion text contains parentheses and a dot.
    if (!assertion.isEmpty())
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ASSERT: " + QRegularExpression::escape(assertion) + " in file"));
    run(history, step);

    QCOMPARE(history.paths(), paths);
    QCOMPARE(history.currentIndex(), current);
    QCOMPARE(changed.size(), announced ? 1 : 0);
    // An emptied history has index -1, for which there is no entry to compare.
    if (current >= 0)
        QCOMPARE(history.currentPath(), paths.at(current));
    QCOMPARE(history.canGoBack(), current > 0);
    // This also holds for the empty list: -1 < -1 is false, so going forward is not possible.
    QCOMPARE(history.canGoForward(), current < paths.size() - 1);
}

QTEST_GUILESS_MAIN(tst_KNavHistory)
#include "tst_KNavHistory.moc"
