/*
 * Drives a WTreeView over a small model of three top-level rows, each with one child that has one
 * grandchild, all three columns wide. init() builds a new view before each test function and each
 * data row. The tests then act on it through the selection model, a direct setSelection() call, a
 * simulated click or a grabbed image. The model belongs to the test object and outlives the views,
 * so init() empties and refills it before the next view is made.
 */
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTest>

#include "TestMain.h"
#include "views/WTreeView.h"

namespace {
// Exposes the rubber band's selection step.
class Tree : public WTreeView {
public:
    using WTreeView::WTreeView;
    using WTreeView::setSelection;
};

// The items have no owner until appendRow() takes them, so a returned list must be appended
// exactly once.
QList<QStandardItem*> row(const QString& name)
{
    return {new QStandardItem(name), new QStandardItem(name + " size"), new QStandardItem(name + " date")};
}
} // namespace

class tst_WTreeView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void collapsingDeselectsTheBranch();
    void rubberBandSelectsWholeRows();
    void clickOnEmptySpace_data();
    void clickOnEmptySpace();
    void columnSeparators();

private:
    QStandardItemModel m_model;
    Tree* m_tree = nullptr;
};

void tst_WTreeView::init()
{
    m_model.clear();
    // clear() drops the header labels together with the rows, so they are set anew.
    m_model.setHorizontalHeaderLabels({"Name", "Size", "Date"});
    for (int i = 0; i < 3; ++i) {
        QList<QStandardItem*> top = row(QStringLiteral("folder %1").arg(i));
        QList<QStandardItem*> child = row(QStringLiteral("sub %1").arg(i));
        // Children hang on the first column's item, because a tree view shows only the children of
        // column 0.
        child.first()->appendRow(row(QStringLiteral("file %1").arg(i)));
        top.first()->appendRow(child);
        m_model.appendRow(top);
    }
    m_tree = new Tree(nullptr);
    m_tree->setModel(&m_model);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->resize(400, 300);
    m_tree->show();
    QVERIFY(QTest::qWaitForWindowActive(m_tree));
}

void tst_WTreeView::cleanup()
{
    // setModel() gives the view no ownership, so m_model stays valid here.
    delete m_tree;
}

void tst_WTreeView::collapsingDeselectsTheBranch()
{
    const QModelIndex folder = m_model.index(0, 0);
    const QModelIndex sub = m_model.index(0, 0, folder);
    // The file sits two levels below the folder that gets collapsed, so deselecting only direct
    // children would not pass.
    const QModelIndex file = m_model.index(0, 0, sub);
    m_tree->expandAll();
    m_tree->selectionModel()->select(file, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_tree->selectionModel()->select(m_model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_tree->collapse(folder);
    QVERIFY(!m_tree->selectionModel()->isSelected(file));
    QVERIFY(m_tree->selectionModel()->isRowSelected(1, {}));
}

void tst_WTreeView::rubberBandSelectsWholeRows()
{
    // A band over the last column only, across the first two rows.
    const QRect second = m_tree->visualRect(m_model.index(1, 2));
    // The x range stays inside the Date column. The band starts at y 2, in row 0, and ends halfway
    // down row 1.
    const QRect band(QPoint(second.left() + 5, 2), QPoint(second.right() - 2, second.center().y()));
    m_tree->setSelection(band, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QVERIFY(m_tree->selectionModel()->isRowSelected(0, {}));
    QVERIFY(m_tree->selectionModel()->isRowSelected(1, {}));
    QVERIFY(!m_tree->selectionModel()->isRowSelected(2, {}));
}

void tst_WTreeView::clickOnEmptySpace_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("plain click") << int(QAbstractItemView::ExtendedSelection) << int(Qt::NoModifier) << true;
    QTest::newRow("Ctrl+click") << int(QAbstractItemView::ExtendedSelection) << int(Qt::ControlModifier) << false;
}

void tst_WTreeView::clickOnEmptySpace()
{
    QFETCH(int, mode);
    QFETCH(int, modifiers);
    QFETCH(bool, cleared);
    m_tree->setSelectionMode(QAbstractItemView::SelectionMode(mode));
    m_tree->setCurrentIndex(m_model.index(1, 0));
    m_tree->selectionModel()->select(m_model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Nothing is expanded in the new view, so only three rows are shown and y 250 falls below
    // them.
    QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, Qt::KeyboardModifiers(modifiers), QPoint(200, 250));
    QCOMPARE(m_tree->selectionModel()->hasSelection(), !cleared);
}

void tst_WTreeView::columnSeparators()
{
    const QImage image = m_tree->viewport()->grab().toImage();
    // The last pixel of column 0: a section at 0 that is 100 wide gives x 99.
    const int x = m_tree->header()->sectionViewportPosition(0) + m_tree->header()->sectionSize(0) - 1;
    const QRgb ground = image.pixel(x - 6, 250);
    // A faint line at the end of each visible column, over empty space too.
    QVERIFY(image.pixel(x, 250) != ground);
    QVERIFY(qGray(image.pixel(x, 250)) > qGray(ground) - 40);
}

QUILLMESH_TEST_MAIN(tst_WTreeView)
#include "tst_WTreeView.moc"
