/*
 * Exercises a list view in list and icon mode: keys passing over rows that cannot be selected,
 * clicks on empty space, drops, the wheel, and the picture shown while dragging. Each test fills
 * the model first, then calls useMode() where the layout matters, and only then sends input,
 * because keys and scroll ranges depend on a finished layout. Events go to the viewport where the
 * view expects mouse, wheel and drag input.
 */
#include <QDragEnterEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "ItemTableModel.h"
#include "TestMain.h"
#include "views/WListView.h"
#include "views/WView.h"

namespace {
// Rows 0 to 9; the rows in `headings` cannot be selected.
QList<ItemTableModel::Row> rows(int n, const QList<int>& headings)
{
    // Each entry of headings indexes this list, so it must lie below n.
    QList<ItemTableModel::Row> result = ItemTableModel::numbered(n);
    for (int row : headings)
        result[row].selectable = false;
    return result;
}
} // namespace

class tst_WListView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void keysSkipRowsThatCannotBeSelected_data();
    void keysSkipRowsThatCannotBeSelected();
    void iconModeKeys_data();
    void iconModeKeys();
    void clickOnEmptySpace_data();
    void clickOnEmptySpace();
    void dragNeedsTheModelsConsent_data();
    void dragNeedsTheModelsConsent();
    void wheelScrollsColumnsSideways();
    void dragPicture_data();
    void dragPicture();

private:
    void useMode(QListView::ViewMode mode);

    ItemTableModel* m_model = nullptr;
    WListView* m_list = nullptr;
};

void tst_WListView::init()
{
    m_model = new ItemTableModel;
    m_list = new WListView(nullptr);
    m_list->setModel(m_model);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->resize(300, 200);
    m_list->show();
    QVERIFY(QTest::qWaitForWindowActive(m_list));
}

void tst_WListView::cleanup()
{
    // setModel() does not pass ownership, so both are deleted here, the view before the model it
    // still refers to.
    delete m_list;
    delete m_model;
}

void tst_WListView::useMode(QListView::ViewMode mode)
{
    m_list->setViewMode(mode);
    // With wrapping on, list mode fills a column from the top and continues in the next column, so
    // a long list grows sideways.
    m_list->setFlow(mode == QListView::ListMode ? QListView::TopToBottom : QListView::LeftToRight);
    m_list->setWrapping(true);
    m_list->setResizeMode(QListView::Adjust);
    // Lays the items out now instead of leaving it to the view's delayed layout, since the tests
    // press keys and read scroll bars right afterwards.
    m_list->doItemsLayout();
}

void tst_WListView::keysSkipRowsThatCannotBeSelected_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("row");
    // Rows 0, 3, 4 and 9 are headings.
    QTest::newRow("Down over two headings") << 2 << int(Qt::Key_Down) << 5;
    QTest::newRow("Up over two headings") << 5 << int(Qt::Key_Up) << 2;
    // Row 0 is a heading, so Home ends at 1; in the same way End stops at 8 before heading 9.
    QTest::newRow("Home skips the first heading") << 6 << int(Qt::Key_Home) << 1;
    QTest::newRow("End skips the last heading") << 2 << int(Qt::Key_End) << 8;
    // Above row 1 there is only heading 0, so the current row must not move, nor end up on the
    // heading.
    QTest::newRow("Up at the first selectable row stays") << 1 << int(Qt::Key_Up) << 1;
}

void tst_WListView::keysSkipRowsThatCannotBeSelected()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, row);
    m_model->setRows(rows(10, {0, 3, 4, 9}));
    useMode(QListView::ListMode);
    m_list->setCurrentIndex(m_model->index(start, 0));
    QTest::keyClick(m_list, Qt::Key(key));
    QCOMPARE(m_list->currentIndex().row(), row);
}

void tst_WListView::iconModeKeys_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("row");
    // The rows flow from left to right in this mode, so Right and Left do what Down and Up do in
    // list mode: from 2 over 3 and 4 to 5.
    QTest::newRow("Right over a heading") << 2 << int(Qt::Key_Right) << 5;
    QTest::newRow("Left over a heading") << 5 << int(Qt::Key_Left) << 2;
    QTest::newRow("End") << 1 << int(Qt::Key_End) << 8;
}

void tst_WListView::iconModeKeys()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, row);
    m_model->setRows(rows(10, {0, 3, 4, 9}));
    useMode(QListView::IconMode);
    m_list->setCurrentIndex(m_model->index(start, 0));
    QTest::keyClick(m_list, Qt::Key(key));
    QCOMPARE(m_list->currentIndex().row(), row);
}

void tst_WListView::clickOnEmptySpace_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("plain click") << int(Qt::NoModifier) << true;
    // With Ctrl held, a click that misses the rows must leave the selection as it was.
    QTest::newRow("Ctrl+click") << int(Qt::ControlModifier) << false;
}

void tst_WListView::clickOnEmptySpace()
{
    QFETCH(int, modifiers);
    QFETCH(bool, cleared);
    m_model->setRows(ItemTableModel::numbered(3));
    useMode(QListView::ListMode);
    m_list->selectionModel()->select(m_model->index(1, 0), QItemSelectionModel::Select);
    // The point is near the lower right corner of the 300 by 200 view, away from the three rows.
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::KeyboardModifiers(modifiers), QPoint(280, 180));
    QCOMPARE(m_list->selectionModel()->hasSelection(), !cleared);
}

void tst_WListView::dragNeedsTheModelsConsent_data()
{
    QTest::addColumn<bool>("takes");
    QTest::newRow("model takes the files") << true;
    QTest::newRow("model refuses them") << false;
}

void tst_WListView::dragNeedsTheModelsConsent()
{
    QFETCH(bool, takes);
    m_model->setRows(ItemTableModel::numbered(3));
    // The drag mode and the accepted drops are the same in both runs, so the model's answer alone
    // decides the outcome.
    m_model->takesDrops = takes;
    m_list->setDragDropMode(QAbstractItemView::DragDrop);
    m_list->setAcceptDrops(true);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/a.txt")});
    // A drag-enter event made by hand avoids starting a real drag, which would run its own event
    // loop.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(m_list->viewport(), &enter);
    QCOMPARE(enter.isAccepted(), takes);
}

void tst_WListView::wheelScrollsColumnsSideways()
{
    m_model->setRows(ItemTableModel::numbered(200));
    useMode(QListView::ListMode);
    QScrollBar* bar = m_list->horizontalScrollBar();
    // Makes sure there is something to scroll; without a range the bar could not move and the last
    // check would say nothing about the wheel.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    const QPointF at(50, 50);
    // Only the vertical angle is set, to one notch of 120 towards the user, yet the horizontal bar
    // is the one that must move.
    QWheelEvent wheel(at, m_list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_list->viewport(), &wheel);
    QVERIFY(bar->value() > 0);
}

void tst_WListView::dragPicture_data()
{
    QTest::addColumn<QList<int>>("dragged");
    QTest::addColumn<bool>("ownPicture");
    QTest::newRow("one row") << QList<int>{1} << true;
    QTest::newRow("three rows") << QList<int>{0, 1, 2} << false;
}

void tst_WListView::dragPicture()
{
    QFETCH(QList<int>, dragged);
    QFETCH(bool, ownPicture);
    QList<ItemTableModel::Row> list = ItemTableModel::numbered(3);
    QPixmap red(40, 40);
    red.fill(Qt::red);
    // Every row gets the red picture, so red in the middle of the three-row picture would show
    // that one row's own was used.
    for (auto& row : list)
        row.picture = red;
    // Row 1 takes part in both cases; its very long name must not widen the picture beyond 85
    // pixels.
    list[1].name = QString(60, QLatin1Char('W'));
    m_model->setRows(list);
    QModelIndexList indexes;
    // One row therefore passes two indexes, and must still count as one row when the picture is
    // chosen.
    for (int row : dragged)
        indexes << m_model->index(row, 0) << m_model->index(row, 1); // a tree drags every cell
    const QPixmap picture = WView::dragPixmapFromIndexes(indexes, m_list);
    // The width is fixed and the height follows the font: a line spacing of 15 gives 85 by 104.
    QCOMPARE(picture.deviceIndependentSize().toSize(), QSize(85, m_list->fontMetrics().lineSpacing() + 89));
    const QImage image = picture.toImage();
    // The row's own picture (red) or the several-users picture, centred 4 px from the top.
    const QColor middle = image.pixelColor(42, 24);
    // x 42 is the middle of 85, and y 24 is the 4 pixels of space plus half of the 40 pixel
    // picture.
    QCOMPARE(middle.red() > 200 && middle.green() < 80, ownPicture);
    // x 20 lies just left of the centred picture, so red there would mean that it was shifted or
    // enlarged.
    QCOMPARE(image.pixelColor(42 - 20 - 2, 24).red() > 200 && image.pixelColor(42 - 20 - 2, 24).green() < 80, false);
    // Nothing dragged gives a null pixmap and not an empty frame.
    QVERIFY(WView::dragPixmapFromIndexes({}, m_list).isNull());
}

QUILLMESH_TEST_MAIN(tst_WListView)
#include "tst_WListView.moc"
