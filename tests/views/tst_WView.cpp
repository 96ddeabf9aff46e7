/*
 * Exercises WView through its calls, its actions and the widgets it builds. ItemTableModel plays
 * the data source: its rows carry the actions they offer, and it records the actions run, the
 * password answers and the pictures it receives. init() wipes the stored settings and shows a new
 * 600 by 500 view without a model; a test then installs rows through setModel(), which also points
 * m_model at the current model. The inner view and header can be replaced with the mode or the
 * model, so they are fetched again from view() and header(). Some results arrive only through the
 * event loop, hence the QTRY checks.
 */
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <QUrlQuery>
#include <optional>

#include "DialogSupport.h"
#include "ItemTableModel.h"
#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "MemoryCredentialStore.h"
#include "OpenedUrls.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "views/WItemDetails.h"
#include "views/WRequestPassword.h"
#include "views/WView.h"

namespace {
// The names of the rows in the order the view shows them.
QStringList shownNames(WView* view)
{
    QStringList names;
    // The inner view's model is the sorting and filtering proxy, so its row order is the order on
    // screen. There must be an inner view, which needs a model and a valid mode.
    const QAbstractItemModel* proxy = view->view()->model();
    for (int row = 0; row < proxy->rowCount(); ++row)
        names << proxy->index(row, 0).data().toString();
    return names;
}

// Matches the visible text, so the names passed in must be in the language the view was built
// with. Gives nullptr when no entry has that text.
QAction* modeAction(WView* view, const QString& text)
{
    for (QAction* action : view->displayAction()->menu()->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Separators become "-", so an expected list can also pin down where the groups of a menu begin.
QStringList texts(const QList<QAction*>& actions)
{
    QStringList result;
    for (const QAction* action : actions)
        result << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
}

// Finds the menu by its object name among the view's children. The result is nullptr once a closed
// menu has been deleted, and contextMenuOnRows() waits for exactly that.
QMenu* openMenu(WView* view)
{
    return view->findChild<QMenu*>("contextMenu");
}
} // namespace

class tst_WView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstModelComesUpInLargeIcons();
    void modeRememberedPerColumnLayout();
    void displayActionCycles();
    void currentModeAgainRebuildsNothing();
    void invalidStoredMode();
    void headerStateSavedAndRestored();
    void defaultColumnsAndSorting();
    void rowsArrivingAfterAResetAreSorted();
    void filter();
    void activation_data();
    void activation();
    void keyboard();
    void selectionActionsWaitForTheSelection();
    void hiddenViewIgnoresActions();
    void passwordPrompt();
    void selectByName();
    void detailsPanelNeedsRoom();
    void oldModelOutlivesItsOwnCall();
    void focusStaysWithTheView();
    void focusStopsAreNamed();
    void contextMenuOnRows();
    void contextMenuOnEmptySpace();
    void sortThroughTheMenu();
    void pasteImageOffered_data();
    void pasteImageOffered();
    void copyAddresses();
    void pasteImage();
    void reportIllegalSelectionEncodesTheAddress();
    void looks_data();
    void looks();
    void french();

private:
    ItemTableModel* setModel(const QList<ItemTableModel::Row>& rows,
                             const QStringList& headers = {"Name", "Size", "", "Date"});
    void select(const QList<int>& rows);

    WView* m_view = nullptr;
    // The model set last. cleanup() does not delete it, and oldModelOutlivesItsOwnCall() checks
    // that a replaced one is disposed of.
    ItemTableModel* m_model = nullptr;
    MemoryCredentialStore* m_store = nullptr;
    // One directory for the whole run, removed together with the test object. The picture tests
    // write their files here.
    QTemporaryDir m_dir;
};

void tst_WView::init()
{
    // Modes and header layouts are remembered under this group. Without the wipe, a test that ends
    // in List mode would make the next one start in it.
    App->network->GetSettings()->remove("WView");
    m_store = new MemoryCredentialStore;
    m_view = new WView(nullptr);
    m_view->resize(600, 500);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowActive(m_view));
}

void tst_WView::cleanup()
{
    // The view goes before the store, in reverse order of creation. The clipboard is shared by the
    // application, so it is emptied too, or a picture left there could change the next test's
    // context menu.
    delete m_view;
    delete m_store;
    QApplication::clipboard()->clear();
}

ItemTableModel* tst_WView::setModel(const QList<ItemTableModel::Row>& rows, const QStringList& headers)
{
    m_model = new ItemTableModel(headers);
    // The rows are in place before the view sees the model. Tests for later changes call setRows()
    // or appendRows() on m_model afterwards.
    m_model->setRows(rows);
    m_view->setModel(m_model, new QStyledItemDelegate);
    return m_model;
}

void tst_WView::select(const QList<int>& rows)
{
    // The numbers are proxy rows, as shown after sorting and filtering. They match the model's
    // rows in tests such as hiddenViewIgnoresActions() because the numbered names are already in
    // order.
    QItemSelectionModel* selection = m_view->view()->selectionModel();
    selection->clearSelection();
    for (const int row : rows)
        selection->select(m_view->proxy()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void tst_WView::firstModelComesUpInLargeIcons()
{
    // Without a model there is no inner view at all, so view() is null until setModel().
    QVERIFY(!m_view->view());
    setModel(ItemTableModel::numbered(5));
    QCOMPARE(m_view->viewMode(), int(WView::LargeIcons));
    auto* list = qobject_cast<QListView*>(m_view->view());
    QVERIFY(list);
    QCOMPARE(list->viewMode(), QListView::IconMode);
    QCOMPARE(list->iconSize(), QSize(81, 81));
    QCOMPARE(list->spacing(), 8);
    QVERIFY(list->uniformItemSizes());
    QVERIFY(modeAction(m_view, "Large icons")->isChecked());
    // Focus given to the WView goes on to the list, which keyboard() and focusStopsAreNamed() rely
    // on.
    QCOMPARE(m_view->focusProxy(), list);
}

void tst_WView::modeRememberedPerColumnLayout()
{
    setModel(ItemTableModel::numbered(5));
    modeAction(m_view, "List")->trigger();
    QCOMPARE(m_view->viewMode(), int(WView::List));
    // The key has one digit for each column: 1 with a header text, 0 without. Name, Size, empty
    // and Date give 1101, while the two titled columns further down give 11.
    QCOMPARE(App->network->GetSettings()->value("WView/Mode1101").toInt(), 2);
    auto* list = qobject_cast<QListView*>(m_view->view());
    QCOMPARE(list->viewMode(), QListView::ListMode);
    QCOMPARE(list->flow(), QListView::TopToBottom);
    QCOMPARE(list->iconSize(), QSize(16, 16));

    // Another model with the same columns comes up in the stored mode. The one with Name and
    // Status has a key without a value and falls back to large icons.
    setModel(ItemTableModel::numbered(3));
    QCOMPARE(m_view->viewMode(), int(WView::List));
    m_view->setListIconSize(QSize(24, 16));
    setModel(ItemTableModel::numbered(3), {"Name", "Status"});
    QCOMPARE(m_view->viewMode(), int(WView::LargeIcons));
    modeAction(m_view, "Details")->trigger();
    // The icon size was set in List mode on the previous model, yet it holds in Details and for
    // the new model as well.
    QCOMPARE(m_view->view()->iconSize(), QSize(24, 16));
    QCOMPARE(App->network->GetSettings()->value("WView/Mode11").toInt(), 1);
}

void tst_WView::displayActionCycles()
{
    setModel(ItemTableModel::numbered(5));
    QList<int> modes;
    for (int i = 0; i < 5; ++i) {
        m_view->displayAction()->trigger();
        modes << m_view->viewMode();
    }
    // Each trigger moves on by one mode and wraps after 4. The view starts in large icons, whose
    // successor is 1, Details, so five triggers give 1, 2, 3, 4, 1 and end in a tree.
    QCOMPARE(modes, QList<int>({1, 2, 3, 4, 1}));
    QVERIFY(qobject_cast<QTreeView*>(m_view->view()));
    QCOMPARE(m_view->displayAction()->text(), QStringLiteral("Display"));
    QVERIFY(!m_view->displayAction()->isIconVisibleInMenu());
}

void tst_WView::currentModeAgainRebuildsNothing()
{
    setModel(ItemTableModel::numbered(5));
    // Comparing the pointers shows that the same widget stays, and with it its selection and
    // scroll position.
    QAbstractItemView* inner = m_view->view();
    modeAction(m_view, "Large icons")->trigger();
    QCOMPARE(m_view->view(), inner);
}

void tst_WView::invalidStoredMode()
{
    // 9 lies outside the modes 1 to 4. The view keeps the number but builds no inner view, so
    // actionsEnabled() and callContextMenu() have to cope with a null view().
    App->network->GetSettings()->setValue("WView/Mode1101", 9);
    setModel(ItemTableModel::numbered(5));
    QCOMPARE(m_view->viewMode(), 9);
    QVERIFY(!m_view->view());
    QVERIFY(m_view->actionsEnabled().isEmpty());
    m_view->callContextMenu(QPoint(5, 5)); // nothing to do, nothing breaks
    // From an unknown mode the cycle starts over at Details, so the user can get out of an invalid
    // setting.
    m_view->displayAction()->trigger();
    QCOMPARE(m_view->viewMode(), int(WView::Details));
    QVERIFY(m_view->view());
}

void tst_WView::headerStateSavedAndRestored()
{
    setModel(ItemTableModel::numbered(5));
    modeAction(m_view, "Details")->trigger();
    QHeaderView* header = m_view->header();
    // The column without a header text is hidden; its layout has keys of its own.
    QVERIFY(header->isSectionHidden(2));
    QVERIFY(!header->isSectionHidden(1));
    // Here a 1 marks a hidden column. Only column 2 is hidden, which gives 0010, whereas the mode
    // key marks the titled columns.
    const QString key = "WView/State0010";
    header->resizeSection(1, 123);
    // The state is read straight after the resize, without running the event loop, so it has to be
    // stored at once.
    const QByteArray stored = App->network->GetSettings()->value(key).toByteArray();
    QVERIFY(!stored.isEmpty());
    header->moveSection(1, 0);
    QVERIFY(App->network->GetSettings()->value(key).toByteArray() != stored);
    // Kept to compare byte for byte after the rows change: restoring resizes and moves sections
    // itself, and storing in the middle of that could overwrite the user's layout.
    const QByteArray moved = App->network->GetSettings()->value(key).toByteArray();

    m_model->setRows(ItemTableModel::numbered(7));
    // Restored, and nothing stored while restoring.
    QCOMPARE(header->sectionSize(1), 123);
    QCOMPARE(header->visualIndex(1), 0);
    QCOMPARE(App->network->GetSettings()->value(key).toByteArray(), moved);

    // The list modes' sort bar takes the same layout.
    modeAction(m_view, "List")->trigger();
    // The bar is another widget than the tree's header held above, so it is fetched again. It
    // belongs to the WView itself and not to the inner list.
    QCOMPARE(m_view->header()->sectionSize(1), 123);
    QCOMPARE(m_view->header()->parentWidget(), m_view);
}

void tst_WView::defaultColumnsAndSorting()
{
    QList<ItemTableModel::Row> rows = ItemTableModel::numbered(3);
    rows[0].name = "carol";
    rows[1].name = "alice";
    rows[2].name = "Bob";
    const int character = m_view->fontMetrics().averageCharWidth();
    // Widths are counted in characters so that the test does not depend on the font. 120
    // characters leave room for the 50 of the name column and the short columns beside it.
    m_view->resize(120 * character, 500);
    setModel(rows, {"Name", "Size", "", "Modification date and time"});
    modeAction(m_view, "Details")->trigger();
    // The base class pointer is needed because sizeHintForColumn() is public in QAbstractItemView
    // but protected in QTreeView.
    auto* tree = qobject_cast<QAbstractItemView*>(m_view->view());
    QHeaderView* header = m_view->header();
    // The short columns as wide as their title or their rows need; the name 50 characters.
    QTRY_COMPARE(header->sectionSize(1), std::max(header->sectionSizeHint(1), tree->sizeHintForColumn(1)));
    // The long title makes the header decide the width of column 3. For column 1 the larger of the
    // title and the rows counts.
    QVERIFY(header->sectionSizeHint(3) > tree->sizeHintForColumn(3));
    QCOMPARE(header->sectionSize(3), header->sectionSizeHint(3));
    QTRY_COMPARE(header->sectionSize(0), 50 * character);
    // A narrower view: every column keeps its width, the horizontal scroll bar reaches the rest.
    m_view->resize(40 * character, 500);
    QTRY_VERIFY(tree->horizontalScrollBar()->maximum() > 0);
    // Lets a delayed resize happen first, so that a column shrinking to the narrower view would be
    // noticed.
    QCoreApplication::processEvents();
    QCOMPARE(header->sectionSize(0), 50 * character);
    QCOMPARE(header->sectionSize(3), header->sectionSizeHint(3));
    // A longer value widens its column, until the user sizes a column himself.
    ItemTableModel::Row longer;
    longer.name = QStringLiteral("dave");
    longer.size = 123456789012345;
    m_model->setRows({longer});
    QTRY_COMPARE(header->sectionSize(1), std::max(header->sectionSizeHint(1), tree->sizeHintForColumn(1)));
    // A resize from outside the view counts as the user's own. From here on the automatic widths
    // must leave the column at 200, even though the rows change twice.
    header->resizeSection(1, 200);
    m_model->setRows(rows);
    QCoreApplication::processEvents();
    QCOMPARE(header->sectionSize(1), 200);
    m_model->setRows(rows);
    QCOMPARE(header->sortIndicatorSection(), 0);
    QCOMPARE(m_view->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    // The order ignores case. By character code "Bob" would come first, since B is 66 and a is 97.
    QCOMPARE(shownNames(m_view), QStringList({"alice", "Bob", "carol"}));
    QVERIFY(!m_view->header()->stretchLastSection());
    QCOMPARE(m_view->header()->sectionResizeMode(0), QHeaderView::Interactive);
}

void tst_WView::rowsArrivingAfterAResetAreSorted()
{
    setModel({});
    // The model is reset while empty and the rows then arrive as insertions in two batches: zeta
    // alone, then alpha and mu. Sorting only on a reset would leave them in that order.
    m_model->setRows({});
    QList<ItemTableModel::Row> late = ItemTableModel::numbered(3);
    late[0].name = "zeta";
    late[1].name = "alpha";
    late[2].name = "mu";
    m_model->appendRows(late.mid(0, 1));
    m_model->appendRows(late.mid(1));
    QCOMPARE(shownNames(m_view), QStringList({"alpha", "mu", "zeta"}));
}

void tst_WView::filter()
{
    setModel(ItemTableModel::numbered(6));
    // No name contains "odd", so the pattern is matched against something other than the shown
    // text. Of the six rows, 1, 3 and 5 pass.
    m_view->setFilterRegExp(QRegularExpression("^odd$"));
    QCOMPARE(shownNames(m_view), QStringList({"row 1", "row 3", "row 5"}));
    modeAction(m_view, "Details")->trigger(); // the new proxy keeps the filter
    QCOMPARE(m_view->proxy()->rowCount(), 3);
    // An empty pattern lets every row through again.
    m_view->setFilterRegExp(QRegularExpression());
    QCOMPARE(m_view->proxy()->rowCount(), 6);
    QVERIFY(m_view->proxy()->dynamicSortFilter());
}

void tst_WView::activation_data()
{
    QTest::addColumn<QList<int>>("offered");
    QTest::addColumn<int>("run");
    // "run" is the number of the action expected to run, or -1 for none. Where two actions are
    // offered the expected one stands second, so simply taking the first would fail.
    QTest::newRow("profile before folders") << QList<int>{USERACTION_BROWSEFOLDERS, USERACTION_VIEWPROFILE} << 39;
    QTest::newRow("browse") << QList<int>{SHAREDITEMACTION_DELETE, SHAREDITEMACTION_BROWSE} << 4;
    QTest::newRow("download before open") << QList<int>{ITEMACTION_OPEN, SHAREDITEMACTION_STARTDOWNLOAD} << 8;
    QTest::newRow("nothing to activate") << QList<int>{SHAREDITEMACTION_DELETE} << -1;
}

void tst_WView::activation()
{
    QFETCH(QList<int>, offered);
    QFETCH(int, run);
    QList<ItemTableModel::Row> rows = ItemTableModel::numbered(3);
    for (auto& row : rows)
        row.actions = offered;
    setModel(rows);
    modeAction(m_view, "Details")->trigger();
    auto* tree = m_view->view();
    const QRect first = tree->visualRect(m_view->proxy()->index(0, 0));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, first.center());
    TableItem* item = m_model->item(0);
    if (run < 0) {
        // A QTRY check would pass at once on an empty list. Running the pending events first gives
        // a delayed action its chance to show up.
        QCoreApplication::processEvents();
        QVERIFY(item->ran.isEmpty());
    } else {
        QTRY_COMPARE(item->ran, QList<int>({run}));
    }

    // Two selected rows: activating does nothing.
    item->ran.clear();
    // Activation needs exactly one selected row; with two, neither item may run anything.
    select({0, 1});
    m_view->activateSelection();
    QVERIFY(item->ran.isEmpty() && m_model->item(1)->ran.isEmpty());
}

void tst_WView::keyboard()
{
    QList<ItemTableModel::Row> rows = ItemTableModel::numbered(4);
    for (auto& row : rows)
        row.actions = {SHAREDITEMACTION_BROWSE};
    setModel(rows);
    modeAction(m_view, "List")->trigger();
    m_view->setFocus();
    QCOMPARE(QApplication::focusWidget(), m_view->view());
    // Home leads to row 0 and two steps down to row 2, whichever row was current before.
    QTest::keyClick(m_view->view(), Qt::Key_Home);
    QTest::keyClick(m_view->view(), Qt::Key_Down);
    QTest::keyClick(m_view->view(), Qt::Key_Down);
    QCOMPARE(m_view->view()->currentIndex().row(), 2);
    QTest::keyClick(m_view->view(), Qt::Key_Return);
    QTRY_COMPARE(m_model->item(2)->ran, QList<int>({SHAREDITEMACTION_BROWSE}));
}

void tst_WView::selectionActionsWaitForTheSelection()
{
    QList<ItemTableModel::Row> rows = ItemTableModel::numbered(12);
    for (auto& row : rows)
        row.actions = {SHAREDITEMACTION_BROWSE, SHAREDITEMACTION_DELETE};
    setModel(rows);
    QSignalSpy changed(m_view, &WView::actionsChanged);
    for (int i = 0; i < 10; ++i)
        select({i});
    // Ten changes in a row announce nothing by themselves. Once the event loop runs, they lead to
    // a single signal for the final selection.
    QCOMPARE(changed.size(), 0);
    QTRY_COMPARE(changed.size(), 1);
    QCOMPARE(m_view->selectionActions(),
             QList<QAction*>({App->actions->action(SHAREDITEMACTION_BROWSE), App->actions->action(SHAREDITEMACTION_DELETE)}));
    // The actions are the view's own while selected, so that their shortcuts work inside it.
    QVERIFY(m_view->actions().contains(App->actions->action(SHAREDITEMACTION_DELETE)));
    select({11}); // same actions: nothing to announce
    // Does the delayed update at once, so the count can be checked without waiting. select()
    // passes through an empty selection, but only the final state is compared, and that offers the
    // same two actions.
    m_view->updateSelectionActions();
    QCOMPARE(changed.size(), 1);
    m_view->view()->selectionModel()->clearSelection();
    m_view->updateSelectionActions();
    QCOMPARE(changed.size(), 2);
    QVERIFY(!m_view->actions().contains(App->actions->action(SHAREDITEMACTION_DELETE)));
    // With nothing selected, actionsEnabled() gives the model's general actions. The action is a
    // child of the model and is deleted with it.
    QAction* create = new QAction("Create a folder", m_model);
    m_model->general = {create};
    QCOMPARE(m_view->actionsEnabled(), QList<QAction*>({create}));
}

void tst_WView::hiddenViewIgnoresActions()
{
    QList<ItemTableModel::Row> rows = ItemTableModel::numbered(3);
    rows[1].actions = {SHAREDITEMACTION_DELETE};
    setModel(rows);
    select({1});
    m_view->hide();
    // The action comes from the application's shared list, so triggering it does not depend on
    // which view is visible. A hidden view still has its selection and must not act on it.
    App->actions->action(SHAREDITEMACTION_DELETE)->trigger();
    QVERIFY(m_model->item(1)->ran.isEmpty());
    m_view->show();
    App->actions->action(SHAREDITEMACTION_DELETE)->trigger();
    // Exactly one entry: the selection survived hiding, and the earlier trigger was dropped rather
    // than saved up.
    QCOMPARE(m_model->item(1)->ran, QList<int>({SHAREDITEMACTION_DELETE}));
}

void tst_WView::passwordPrompt()
{
    setModel(ItemTableModel::numbered(3));
    emit m_model->passwordRequested("\\\\carol\\Holidays", 1);
    QPointer<WRequestPassword> prompt = m_view->findChild<WRequestPassword*>();
    QVERIFY(prompt);
    // While a prompt is open, a second request opens no other. The answer below still carries the
    // path and the number 1 of the first request.
    emit m_model->passwordRequested("\\\\carol\\Other", 0);
    QCOMPARE(m_view->findChildren<WRequestPassword*>().size(), 1);
    prompt->findChild<QLineEdit*>("password")->setText("s3cret");
    prompt->acceptPassword();
    QCOMPARE(m_model->answers, QStringList({"password \\\\carol\\Holidays s3cret 1"}));
    // The prompt is deleted through the event loop. The QPointer turns null when that happens, and
    // only then is the next request sent.
    QTRY_VERIFY(!prompt);

    emit m_model->passwordRequested("\\\\carol\\Holidays", 2);
    prompt = m_view->findChild<WRequestPassword*>();
    // Cancelling answers too: the model is sent to its root instead of getting a password.
    prompt->reject();
    QCOMPARE(m_model->answers.last(), QStringLiteral("root"));
}

void tst_WView::selectByName()
{
    setModel(ItemTableModel::numbered(8));
    // Case does not matter, so "ROW 5" finds "row 5". The row has to become both current and
    // selected.
    emit m_model->selectRequested("ROW 5");
    QCOMPARE(m_view->view()->currentIndex().data().toString(), QStringLiteral("row 5"));
    QVERIFY(m_view->view()->selectionModel()->isRowSelected(m_view->view()->currentIndex().row(), {}));
    emit m_model->selectRequested("row"); // whole names only
    QCOMPARE(m_view->view()->currentIndex().data().toString(), QStringLiteral("row 5"));
}

void tst_WView::detailsPanelNeedsRoom()
{
    setModel(ItemTableModel::numbered(3));
    WItemDetails* panel = m_view->details();
    const int p = panel->sizeHint().height();
    // Six lines at least; more where the details' rows need it.
    QVERIFY(p >= 6 * panel->fontMetrics().lineSpacing() + 8);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->geometry(), QRect(0, 500 - p, 600, p));
    // QRect::bottom() is the last row of pixels inside. The panel starts at 500 - p, so the inner
    // view ends one pixel above that, without gap or overlap.
    QCOMPARE(m_view->view()->geometry().bottom(), 500 - p - 1);
    QCOMPARE(m_view->header()->geometry(), QRect(0, 0, 600, m_view->header()->sizeHint().height()));
    // At three times its own height the view has no room for the panel. It is hidden, and the
    // inner view reaches down to the last pixel, 3 * p - 1.
    m_view->resize(600, 3 * p);
    QVERIFY(!panel->isVisible());
    QCOMPARE(m_view->view()->geometry().bottom(), 3 * p - 1);
}

void tst_WView::oldModelOutlivesItsOwnCall()
{
    QList<ItemTableModel::Row> rows = ItemTableModel::numbered(3);
    rows[0].actions = {SHAREDITEMACTION_BROWSE};
    setModel(rows);
    QPointer<ItemTableModel> old = m_model;
    QPointer<QAbstractItemView> oldView = m_view->view();
    bool aliveDuringTheCall = false;
    // Browsing asks for another path, whose page hands the view a new model at once.
    m_model->item(0)->onAction = [&] {
        // This runs inside the old model's item, several calls deep. Deleting the model or the old
        // view here would destroy objects whose functions are still running, this lambda among
        // them, so they may only be hidden for now.
        setModel(ItemTableModel::numbered(2));
        aliveDuringTheCall = old && oldView && oldView->model() && !oldView->isVisible();
    };
    select({0});
    m_view->execAction(SHAREDITEMACTION_BROWSE);
    QVERIFY(aliveDuringTheCall);
    QCOMPARE(m_view->model(), m_model);
    // Both are deleted once control is back in the event loop.
    QTRY_VERIFY(!old && !oldView);
}

void tst_WView::focusStaysWithTheView()
{
    setModel(ItemTableModel::numbered(3));
    m_view->view()->setFocus();
    // A new model brings a new inner view. The old one had the focus, which would otherwise be
    // lost or land on another widget.
    setModel(ItemTableModel::numbered(4));
    QCOMPARE(QApplication::focusWidget(), m_view->view());
}

void tst_WView::contextMenuOnRows()
{
    QList<ItemTableModel::Row> rows = ItemTableModel::numbered(4);
    for (auto& row : rows)
        row.actions = {SHAREDITEMACTION_DELETE, SHAREDITEMACTION_BROWSE};
    setModel(rows);
    modeAction(m_view, "Details")->trigger();
    QAbstractItemView* tree = m_view->view();
    const QRect second = tree->visualRect(m_view->proxy()->index(1, 0));
    // Nothing is selected yet, so the click has to select the row under it and make it current
    // before the menu is filled.
    m_view->callContextMenu(second.center());
    QCOMPARE(tree->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(tree->currentIndex().row(), 1);
    QMenu* menu = openMenu(m_view);
    QVERIFY(menu && menu->isVisible());
    // The row's own actions come first, in the order the row offers them. Only the first four
    // entries are compared, because others may follow.
    QCOMPARE(texts(menu->actions()).mid(0, 4), QStringList({App->actions->action(SHAREDITEMACTION_DELETE)->text(),
                                                            App->actions->action(SHAREDITEMACTION_BROWSE)->text(),
                                                            "-", "Copy address"}));
    // The bold entry is what a double click would run.
    QCOMPARE(menu->defaultAction(), App->actions->action(SHAREDITEMACTION_BROWSE));
    menu->close();
    // The closed menu goes away through the event loop. Without the wait, the next openMenu()
    // could find the old one.
    QTRY_VERIFY(!openMenu(m_view));

    // A right click inside a selection keeps it.
    select({0, 1, 2});
    m_view->callContextMenu(second.center());
    QCOMPARE(tree->selectionModel()->selectedRows().size(), 3);
    openMenu(m_view)->close();
}

void tst_WView::contextMenuOnEmptySpace()
{
    setModel(ItemTableModel::numbered(2));
    auto* create = new QAction("Create a folder", m_model);
    m_model->general = {create};
    modeAction(m_view, "Details")->trigger();
    // With only two rows in the tree this point lies below them, so the menu is the one for the
    // folder and not for a row.
    m_view->callContextMenu(QPoint(300, 400));
    QVERIFY(!m_view->view()->selectionModel()->hasSelection());
    QMenu* menu = openMenu(m_view);
    QVERIFY(menu);
    QCOMPARE(texts(menu->actions()), QStringList({"Display", "Sort by", "-", "Create a folder"}));
    QMenu* sortBy = menu->actions().at(1)->menu();
    // The column without a title is left out, so Date is entry 2 here although it is column 3. The
    // separator at 3 puts the two orders at 4 and 5.
    QCOMPARE(texts(sortBy->actions()), QStringList({"Name", "Size", "Date", "-", "Ascending order", "Descending order"}));
    QVERIFY(sortBy->actions().at(0)->isChecked());
    QVERIFY(sortBy->actions().at(4)->isChecked());
    QCOMPARE(menu->actions().at(0)->menu(), m_view->displayAction()->menu());
    menu->close();
}

void tst_WView::sortThroughTheMenu()
{
    setModel(ItemTableModel::numbered(3));
    m_view->callContextMenu(QPoint(300, 300));
    // Entry 1 is "Sort by", as contextMenuOnEmptySpace() pins down.
    QMenu* sortBy = openMenu(m_view)->actions().at(1)->menu();
    sortBy->actions().at(1)->trigger(); // Size
    QCOMPARE(m_view->header()->sortIndicatorSection(), 1);
    // The numbered rows get smaller sizes as their number grows, so ascending by size turns the
    // name order round.
    QCOMPARE(shownNames(m_view), QStringList({"row 2", "row 1", "row 0"}));
    sortBy->actions().at(5)->trigger(); // Descending
    QCOMPARE(shownNames(m_view), QStringList({"row 0", "row 1", "row 2"}));
    // No column was moved or resized here, so choosing a sort order must itself store the header
    // state.
    QVERIFY(!App->network->GetSettings()->value("WView/State0010").toByteArray().isEmpty());
    openMenu(m_view)->close();
}

void tst_WView::pasteImageOffered_data()
{
    QTest::addColumn<bool>("customisable");
    // 0 is picture data, 1 a picture file, 2 another file together with picture data, and 3 plain
    // text.
    QTest::addColumn<int>("clipboard");
    QTest::addColumn<bool>("offered");
    QTest::newRow("picture") << true << 0 << true;
    QTest::newRow("one picture file") << true << 1 << true;
    // The file decides: picture data beside it does not count if the single file is no picture.
    QTest::newRow("one other file and a picture") << true << 2 << false;
    QTest::newRow("nothing") << true << 3 << false;
    QTest::newRow("row takes no picture") << false << 0 << false;
}

void tst_WView::pasteImageOffered()
{
    QFETCH(bool, customisable);
    QFETCH(int, clipboard);
    QFETCH(bool, offered);
    QList<ItemTableModel::Row> rows = ItemTableModel::numbered(2);
    // Only the first row is changed, because the menu is opened on that one.
    rows[0].canSetPicture = customisable;
    setModel(rows);
    auto* data = new QMimeData;
    const QString picture = m_dir.filePath("p.png");
    QImage(4, 4, QImage::Format_ARGB32).save(picture, "PNG");
    if (clipboard == 0) {
        data->setImageData(QImage(4, 4, QImage::Format_ARGB32));
    } else if (clipboard == 1) {
        data->setUrls({QUrl::fromLocalFile(picture)});
    } else if (clipboard == 2) {
        // The test program itself serves as a file that surely exists and is no picture.
        data->setUrls({QUrl::fromLocalFile(QCoreApplication::applicationFilePath())});
        data->setImageData(QImage(4, 4, QImage::Format_ARGB32));
    } else {
        data->setText("words");
    }
    // The clipboard takes ownership of the data.
    QApplication::clipboard()->setMimeData(data);
    const QRect first = m_view->view()->visualRect(m_view->proxy()->index(0, 0));
    m_view->callContextMenu(first.center());
    QCOMPARE(texts(openMenu(m_view)->actions()).contains("Paste image"), offered);
    openMenu(m_view)->close();
}

void tst_WView::copyAddresses()
{
    QList<ItemTableModel::Row> rows = ItemTableModel::numbered(4);
    // An item without an address. Selected alone, it must leave the clipboard as it was instead of
    // emptying it.
    rows[3].link = QUrl();
    setModel(rows);
    QApplication::clipboard()->setText("before");
    select({3});
    m_view->copySelectionToClipboard();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before")); // no address: untouched
    select({0, 1, 2});
    m_view->copySelectionToClipboard();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QCOMPARE(data->urls().size(), 3);
    // Each address ends with a carriage return and line feed, the last one too. The same addresses
    // are also offered as a list of URLs.
    QCOMPARE(data->text(), QStringLiteral("quillmesh:/bob/Music/row0\r\nquillmesh:/bob/Music/row1\r\n"
                                          "quillmesh:/bob/Music/row2\r\n"));
}

void tst_WView::pasteImage()
{
    setModel(ItemTableModel::numbered(3));
    select({1});
    QImage red(6, 6, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QApplication::clipboard()->setImage(red);
    m_view->pasteImageFromClipboard();
    QCOMPARE(m_model->pictures.size(), 1);
    // The pixel shows that the picture itself arrived and not just one of the right type.
    QCOMPARE(m_model->pictures.first().value<QImage>().pixelColor(1, 1), QColor(Qt::red));

    const QString file = m_dir.filePath("green.png");
    QImage green(5, 5, QImage::Format_ARGB32);
    green.fill(Qt::green);
    green.save(file, "PNG");
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(file)});
    QApplication::clipboard()->setMimeData(data);
    m_view->pasteImageFromClipboard();
    QCOMPARE(m_model->pictures.size(), 2);
    QCOMPARE(m_model->pictures.last().value<QImage>().size(), QSize(5, 5));

    auto* unreadable = new QMimeData;
    // The file does not exist, so nothing can be loaded. The model gets no third picture, and no
    // override cursor may be left behind on this path.
    unreadable->setUrls({QUrl::fromLocalFile(m_dir.filePath("missing.png"))});
    QApplication::clipboard()->setMimeData(unreadable);
    m_view->pasteImageFromClipboard();
    QCOMPARE(m_model->pictures.size(), 2);
    QVERIFY(!QApplication::overrideCursor());
}

void tst_WView::reportIllegalSelectionEncodesTheAddress()
{
    QList<ItemTableModel::Row> rows = ItemTableModel::numbered(2);
    // Unencoded, this link would break the report's address apart: the & would start a param_sid
    // parameter of its own, and the # would cut off the rest as a fragment.
    rows[0].link = QUrl("quillmesh:/mallory/x&param_sid=stolen#top?a=1");
    setModel(rows);
    OpenedUrls browser;
    m_view->reportIllegalSelection(); // no selection: nothing
    QVERIFY(browser.urls.isEmpty());
    select({0, 1});
    m_view->reportIllegalSelection();
    QCOMPARE(browser.urls.size(), 1);
    const QUrl url = browser.urls.first();
    const QUrlQuery query(url);
    // Two rows are selected, but only the first one's address is sent. Decoding the parameter has
    // to give back that address unchanged.
    QCOMPARE(query.queryItemValue("param_page", QUrl::FullyDecoded),
             "illegal!" + rows[0].link.toString() + "!...");
    QVERIFY(!query.hasQueryItem("param_sid"));
    QVERIFY(url.fragment().isEmpty());
}

void tst_WView::looks_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("sixLines"); // the details panel is exactly six lines high
    QTest::newRow("small") << 11 << false;
    QTest::newRow("large") << 20 << true;
}

void tst_WView::looks()
{
    QFETCH(int, pixels);
    QFETCH(bool, sixLines);
    // The optional lets reset() end the font change before the checks. Everything is measured
    // until then, and the copied font keeps the tested size for the metrics.
    std::optional<testsupport::ApplicationFont> textSize(std::in_place, pixels);
    const QFont font = QApplication::font();
    setModel(ItemTableModel::numbered(5));
    modeAction(m_view, "Details")->trigger();
    auto* tree = m_view->view();
    const QRect first = tree->visualRect(m_view->proxy()->index(0, 0));
    const QRect second = tree->visualRect(m_view->proxy()->index(1, 0));
    const QImage image = m_view->grab().toImage();
    const int top = m_view->details()->geometry().top();
    const int panel = m_view->details()->height();
    textSize.reset();

    QVERIFY(first.height() >= QFontMetrics(font).height());
    // bottom() is still inside the row, so the next one starts a pixel later: the rows touch
    // without a gap.
    QCOMPARE(second.top(), first.bottom() + 1);
    QVERIFY(m_view->header()->height() >= QFontMetrics(font).height());
    // The details panel's band along the bottom, with its top line.
    const QColor ground = App->colors.palette.color(QPalette::AlternateBase);
    QCOMPARE(image.pixel(300, top), ground.darker(120).rgb());
    // Near the right edge and two pixels down, past the top line, the plain background shows.
    QCOMPARE(image.pixel(590, top + 2), ground.rgb());
    // Six lines; at small sizes, as many more pixels as the rows of the details need.
    if (sixLines)
        QCOMPARE(panel, 6 * QFontMetrics(font).lineSpacing() + 8);
    else
        QVERIFY(panel >= 6 * QFontMetrics(font).lineSpacing() + 8);
    QCOMPARE(top, m_view->height() - panel);
}

void tst_WView::french()
{
    QVERIFY(testsupport::useLanguage("french"));
    // The texts are set when a view is built. m_view was made in init() before the switch, so the
    // test needs a view of its own.
    WView view(nullptr);
    QStringList modes = texts(view.displayAction()->menu()->actions());
    modes.prepend(view.displayAction()->text());
    // A failing comparison returns from the function at once, so English is put back first, or the
    // tests after it would run in French.
    QVERIFY(testsupport::useLanguage("english"));
    QCOMPARE(modes, QStringList({"Affichage", "Grandes icônes", "Petites icônes", "Liste", "Détails", "-"}));
}

void tst_WView::focusStopsAreNamed()
{
    // The name is given to the WView, but the focus lands on the inner view. A screen reader reads
    // the focused widget, so that one needs a name as well.
    m_view->setAccessibleName("Shared folders");
    setModel(ItemTableModel::numbered(3));
    m_view->setFocus();
    QCOMPARE(QApplication::focusWidget(), m_view->view());
    QCOMPARE(testsupport::unnamedFocusStops(m_view), QStringList());
}

QUILLMESH_TEST_MAIN(tst_WView)
#include "tst_WView.moc"
