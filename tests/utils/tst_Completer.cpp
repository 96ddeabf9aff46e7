/*
 * Drives the completer's popup list through a real window: a test fills the string model, then
 * checks where the popup stands, how tall it is, which row is current and what was chosen. Setting
 * rows on the model is enough to open the popup and emptying it hides the popup, so complete() is
 * called just where a test wants it placed, measured or opened anew. init() builds a fresh window,
 * field, completer and model for each test. showWindowAt() comes before the rows are set, so that
 * the popup has a visible, focused field to open against.
 */
#include <QFocusEvent>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QSignalSpy>
#include <QStringListModel>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "utils/Completer.h"

namespace {
// Counts the focus-outs that reach the field.
class Field : public QLineEdit {
public:
    // An event that a filter on the field swallows never gets as far as focusOutEvent(), so this
    // stays 0 for it.
    int focusOuts = 0;

protected:
    void focusOutEvent(QFocusEvent* event) override
    {
        ++focusOuts;
        QLineEdit::focusOutEvent(event);
    }
};
} // namespace

class tst_Completer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void popsUpUnderTheFieldAndFollowsTheRows();
    void popsUpUnderAGivenRectangle();
    void aWideSuggestionScrolls();
    void opensAboveNearTheBottomOfTheScreen();
    void keys_data();
    void keys();
    void clickChoosesAndClickOutsideHides();
    void focusOutIsSwallowedWhileVisible();
    void negativeMaxVisibleItemsIsRefused();

private:
    QWidget* window = nullptr;
    Field* field = nullptr;
    Completer* completer = nullptr;
    QStringListModel* model = nullptr;

    void showWindowAt(QPoint topLeft);
    // Measured from row 0, so the model needs at least one row by then. The expected popup heights
    // are this times the rows shown, plus 6.
    int rowHeight() const { return completer->popup()->sizeHintForRow(0); }
};

void tst_Completer::init()
{
    window = new QWidget;
    auto* layout = new QVBoxLayout(window);
    field = new Field;
    layout->addWidget(field);
    window->resize(300, 40);
    completer = new Completer(field);
    completer->setWidget(field);
    model = new QStringListModel(completer);
    completer->setModel(model);
}

void tst_Completer::cleanup()
{
    // Takes the rest along: the layout made the field a child of the window, the completer is a
    // child of the field and the model a child of the completer.
    delete window;
}

void tst_Completer::showWindowAt(QPoint topLeft)
{
    window->move(topLeft);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    // The window may not be active yet; the field then gets the focus when it becomes so, hence
    // the wait for activation afterwards.
    field->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

void tst_Completer::popsUpUnderTheFieldAndFollowsTheRows()
{
    showWindowAt(QPoint(100, 100));
    QListView* popup = completer->popup();
    QVERIFY(!popup->isVisible());

    model->setStringList({"alpha", "beta", "gamma"});
    QVERIFY(popup->isVisible());
    // The popup overlaps the bottom edge of the field by two pixels: its top is at height - 2, not
    // at height.
    const QPoint under = field->mapToGlobal(QPoint(0, field->height() - 2));
    QCOMPARE(popup->geometry(), QRect(under, QSize(field->width(), rowHeight() * 3 + 6)));

    // At most 7 rows are shown.
    model->insertRows(3, 6);
    // The model holds 3 + 6 = 9 rows now, but the height is that of 7. It also shows that a popup
    // already open grows with its model.
    QCOMPARE(popup->height(), rowHeight() * 7 + 6);
    QVERIFY(popup->isVisible());

    model->setStringList({});
    QVERIFY(!popup->isVisible());
}

void tst_Completer::popsUpUnderAGivenRectangle()
{
    showWindowAt(QPoint(100, 100));
    model->setStringList({"alpha", "beta"});
    // QRect counts its last row of pixels as the bottom, so bottomLeft() is (40, 5 + 18 - 1) =
    // (40, 22) in the field. The popup starts at that corner and takes the width 120 instead of
    // the field's.
    const QRect cursor(40, 5, 120, 18);
    completer->complete(cursor);
    QCOMPARE(completer->popup()->geometry(), QRect(field->mapToGlobal(cursor.bottomLeft()), QSize(120, rowHeight() * 2 + 6)));
}

// A suggestion wider than the field is not cut: the list scrolls sideways to it, and makes room
// for its scroll bar once that shows.
void tst_Completer::aWideSuggestionScrolls()
{
    showWindowAt(QPoint(100, 100));
    const QString wide = QStringLiteral("a suggestion far wider than the field it completes, ").repeated(3);
    model->setStringList({QStringLiteral("short"), wide});
    QListView* popup = completer->popup();
    QVERIFY(popup->isVisible());
    QVERIFY(popup->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);
    // Polled, since the view lays out its rows and updates its scroll bars through the event loop,
    // not within setStringList().
    QTRY_VERIFY(popup->horizontalScrollBar()->maximum() > 0);
    QTRY_VERIFY(popup->horizontalScrollBar()->isVisible());
    completer->complete();
    QCOMPARE(popup->height(), rowHeight() * 2 + 6 + popup->horizontalScrollBar()->height());
}

void tst_Completer::opensAboveNearTheBottomOfTheScreen()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The window starts 60 pixels above the bottom of the usable screen, too little for the field
    // and four rows under it.
    showWindowAt(QPoint(100, screen.bottom() - 60));
    model->setStringList({"alpha", "beta", "gamma", "delta"});
    const QRect popup = completer->popup()->geometry();
    QCOMPARE(popup.height(), rowHeight() * 4 + 6);
    // bottom() is the last row of pixels inside the popup, so + 1 is the first one below it: the
    // popup ends exactly where the field begins, without the overlap it has when it opens
    // downwards.
    QCOMPARE(popup.bottom() + 1, field->mapToGlobal(QPoint(0, 0)).y());
}

void tst_Completer::keys_data()
{
    // The keys are sent in order to a popup with rows 0 to 2, and the other columns give the state
    // after the last key. A popup that was hidden keeps its current row, so Down then Escape still
    // expects row 0.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<QStringList>("activated");
    QTest::addColumn<bool>("visible");

    const int none = -1;
    QTest::newRow("Up with no current row selects the last") << QList<int>{Qt::Key_Up} << 2 << QStringList() << true;
    QTest::newRow("Down with no current row selects the first") << QList<int>{Qt::Key_Down} << 0 << QStringList() << true;
    QTest::newRow("Up on row 0 keeps row 0") << QList<int>{Qt::Key_Down, Qt::Key_Up} << 0 << QStringList() << true;
    QTest::newRow("Down on the last row keeps it") << QList<int>{Qt::Key_Up, Qt::Key_Down} << 2 << QStringList() << true;
    QTest::newRow("Down twice") << QList<int>{Qt::Key_Down, Qt::Key_Down} << 1 << QStringList() << true;
    // From no row, the first Up goes to row 2 and the second to row 1.
    QTest::newRow("Up twice") << QList<int>{Qt::Key_Up, Qt::Key_Up} << 1 << QStringList() << true;
    QTest::newRow("Return chooses once") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Return} << 1 << QStringList{"beta"} << false;
    QTest::newRow("Enter chooses") << QList<int>{Qt::Key_Up, Qt::Key_Enter} << 2 << QStringList{"gamma"} << false;
    QTest::newRow("Tab chooses") << QList<int>{Qt::Key_Down, Qt::Key_Tab} << 0 << QStringList{"alpha"} << false;
    QTest::newRow("Escape hides without choosing") << QList<int>{Qt::Key_Down, Qt::Key_Escape} << 0 << QStringList() << false;
    QTest::newRow("Return without a row hides") << QList<int>{Qt::Key_Return} << none << QStringList() << false;
    QTest::newRow("Backtab hides") << QList<int>{Qt::Key_Down, Qt::Key_Backtab} << 0 << QStringList() << false;
    QTest::newRow("typing goes to the field") << QList<int>{Qt::Key_Down, Qt::Key_X} << 0 << QStringList() << true;
}

void tst_Completer::keys()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, currentRow);
    QFETCH(QStringList, activated);
    QFETCH(bool, visible);

    showWindowAt(QPoint(100, 100));
    model->setStringList({"alpha", "beta", "gamma"});
    QSignalSpy spy(completer, &Completer::activated);
    QListView* popup = completer->popup();
    for (int key : keys)
        QTest::keyClick(popup, Qt::Key(key));

    QCOMPARE(popup->currentIndex().row(), currentRow);
    // A selection model keeps the current row and the selected rows apart, so moving one does not
    // prove that the other followed.
    if (popup->currentIndex().isValid())
        QVERIFY(popup->selectionModel()->isSelected(popup->currentIndex()));
    QStringList emitted;
    for (const QList<QVariant>& args : spy)
        emitted << args.at(0).toString();
    QCOMPARE(emitted, activated);
    QCOMPARE(popup->isVisible(), visible);
    // The keys go to the popup, so an "x" in the field shows that the popup passed the typing on.
    // The keys it handles itself must leave no text there.
    QCOMPARE(field->text(), keys.contains(Qt::Key_X) ? QStringLiteral("x") : QString());
}

void tst_Completer::clickChoosesAndClickOutsideHides()
{
    showWindowAt(QPoint(100, 100));
    model->setStringList({"alpha", "beta", "gamma"});
    QListView* popup = completer->popup();
    QSignalSpy spy(completer, &Completer::activated);

    // The position is relative to the popup, so this lies beyond its top left corner.
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(-20, -20));
    QVERIFY(!popup->isVisible());
    QCOMPARE(spy.count(), 0);

    completer->complete();
    QVERIFY(popup->isVisible());
    // visualRect() answers in the viewport's coordinates, so the click has to go to the viewport
    // and not to the popup around it.
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualRect(model->index(1)).center());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("beta"));
    QVERIFY(!popup->isVisible());
}

void tst_Completer::focusOutIsSwallowedWhileVisible()
{
    showWindowAt(QPoint(100, 100));
    QFocusEvent focusOut(QEvent::FocusOut, Qt::OtherFocusReason);
    model->setStringList({"alpha"});
    // sendEvent() delivers before it returns, so the counter can be read at once.
    QCoreApplication::sendEvent(field, &focusOut);
    QCOMPARE(field->focusOuts, 0);

    // With the popup hidden the same event gets through, which ties the 0 above to the visible
    // popup.
    model->setStringList({});
    QCoreApplication::sendEvent(field, &focusOut);
    QCOMPARE(field->focusOuts, 1);
}

void tst_Completer::negativeMaxVisibleItemsIsRefused()
{
    // Has to come before the call that warns; the test also fails if the warning never comes. The
    // refused -1 leaves the limit at 7.
    QTest::ignoreMessage(QtWarningMsg, "Completer::setMaxVisibleItems: Invalid max visible items (-1) must be >= 0");
    completer->setMaxVisibleItems(-1);
    QCOMPARE(completer->maxVisibleItems(), 7);
    completer->setMaxVisibleItems(3);
    QCOMPARE(completer->maxVisibleItems(), 3);
}

QTEST_MAIN(tst_Completer)
#include "tst_Completer.moc"
