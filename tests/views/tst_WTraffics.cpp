#include <QAbstractItemModelTester>
#include <QAction>
#include <QActionGroup>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KTrafficItem.h"
#include "KTrafficItemDelegate.h"
#include "KTrafficItemModel.h"
#include "KTrafficItemProxyModel.h"
#include "DialogSupport.h"
#include "PeerComputer.h"
#include "SessionSupport.h"
#include "TestMain.h"
#include "views/WTraffics.h"
#include "views/WTreeView.h"

namespace {
// A transfer at a given progress, started by me or by the contact.
class Transfer : public KTrafficItem {
public:
    Transfer(int kind, bool mine, const QString& name, KNetworkTraffic* traffic)
        : KTrafficItem(kind, mine, QStringLiteral("\\\\bob\\films\\") + name, nullptr, traffic)
    {
    }
    qint64 size() const override { return 100; }
    qint64 sizeTransfered() const override { return done; }
    qint64 done = 50;
};

QStringList rowNames(const QAbstractItemModel& model, const QModelIndex& parent)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row)
        names << model.index(row, 0, parent).data().toString();
    return names;
}

// The cell as the row delegate paints it on white, 200 by 20 pixels.
QImage paintedCell(const QModelIndex& index, QStyle::State state)
{
    QImage image(200, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.state = state;
    option.decorationSize = QSize(16, 16);
    option.fontMetrics = painter.fontMetrics();
    KTrafficItemDelegate(nullptr).paint(&painter, option, index);
    return image;
}

QStringList texts(const QList<QAction*>& actions)
{
    QStringList list;
    for (const QAction* action : actions)
        list << action->text();
    return list;
}
} // namespace

// The transfers page with its row delegate and sort proxy: root rows kept in order, painting,
// filters and their setting, the offered actions, the context menu.
class tst_WTraffics : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rootRowsKeepTheirOrder();
    void sortsAsTheKeysSay_data();
    void sortsAsTheKeysSay();
    void changedRowTakesItsPlace_data();
    void changedRowTakesItsPlace();
    void sizeHint();
    void paintsProgressAndFades();
    void textInItsColour_data();
    void textInItsColour();
    void filters();
    void largeSelectionStopsSorting();
    void contextMenus();
    void actionsOnlyWhileShown();
    void columnsFitThePage_data();
    void columnsFitThePage();

private:
    Transfer* add(int kind, bool mine, const QString& name);
    // Transfers whose sort keys differ in case, accents, digits, folder or file, ids of one or
    // two digits under the same name, progress, state and who started them.
    QList<Transfer*> addSortCases();

    KNetworkTraffic* _traffic = nullptr;
    std::unique_ptr<WTraffics> _page;
};

void tst_WTraffics::init()
{
    App->network->createSessionModel();
    testsupport::createMe(QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5Z9"), QStringLiteral("key"));
    App->network->GetSettings()->remove(QStringLiteral("WTrafficsFilter"));
    App->network->GetSettings()->remove(QStringLiteral("WTrafficsState"));
    _traffic = App->network->networkTraffic();
}

void tst_WTraffics::cleanup()
{
    _page.reset();
    App->network->deleteSessionModel();
}

Transfer* tst_WTraffics::add(int kind, bool mine, const QString& name)
{
    auto* transfer = new Transfer(kind, mine, name, _traffic);
    _traffic->addTrafficItem(transfer);
    return transfer;
}

void tst_WTraffics::rootRowsKeepTheirOrder()
{
    for (const char* name : {"b.avi", "c.avi", "a.avi"})
        add(TRAFFICTYPE_UPLOAD, true, QString::fromLatin1(name));
    KTrafficItemModel model(_traffic, nullptr);
    KTrafficItemProxyModel proxy(nullptr);
    proxy.setSortRole(ITEMROLE_SORTKEY);
    proxy.setSourceModel(&model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QStringList roots{"Downloads (0)", "Uploads (3)", "Uploads to private area (0)", "Audio/video preview (0)"};
    proxy.sort(0, Qt::AscendingOrder);
    QCOMPARE(rowNames(proxy, QModelIndex()), roots);
    QCOMPARE(rowNames(proxy, proxy.index(1, 0)), (QStringList{"a.avi", "b.avi", "c.avi"}));
    proxy.sort(0, Qt::DescendingOrder);
    QCOMPARE(rowNames(proxy, QModelIndex()), roots);
    QCOMPARE(rowNames(proxy, proxy.index(1, 0)), (QStringList{"c.avi", "b.avi", "a.avi"}));
}

QList<Transfer*> tst_WTraffics::addSortCases()
{
    QList<Transfer*> transfers;
    const struct {
        int kind;
        const char* name;
        int done;
        int state;
    } cases[] = {
        {TRAFFICTYPE_DOWNLOAD, "clip.avi", 0, TRAFFICSTATE_STANDBY},
        {TRAFFICTYPE_DIRECTORY, "clip.avi", 10, TRAFFICSTATE_QUEUED},
        {TRAFFICTYPE_UPLOAD, "b.avi", 20, TRAFFICSTATE_UPLOAD},
        {TRAFFICTYPE_UPLOAD, "B.avi", 30, TRAFFICSTATE_COMPLETED},
        {TRAFFICTYPE_UPLOAD, "\u00e9t\u00e9.avi", 40, TRAFFICSTATE_QUEUED},
        {TRAFFICTYPE_UPLOAD, "ete.avi", 50, TRAFFICSTATE_STANDBY},
        {TRAFFICTYPE_UPLOAD, "a10.avi", 60, TRAFFICSTATE_UPLOAD},
        {TRAFFICTYPE_UPLOAD, "a9.avi", 70, TRAFFICSTATE_COMPLETED},
        {TRAFFICTYPE_UPLOAD, "same.avi", 80, TRAFFICSTATE_STANDBY},
        {TRAFFICTYPE_UPLOAD, "zz.avi", 90, TRAFFICSTATE_QUEUED},
        {TRAFFICTYPE_UPLOAD, "Zz.avi", 95, TRAFFICSTATE_STANDBY},
        {TRAFFICTYPE_UPLOAD, "same.avi", 0, TRAFFICSTATE_UPLOAD},
    };
    int index = 0;
    for (const auto& each : cases) {
        Transfer* transfer = add(each.kind, index++ % 3 != 0, QString::fromUtf8(each.name));
        transfer->done = each.done;
        transfer->setState(each.state, TRAFFICERROR_NONE);
        transfers << transfer;
    }
    return transfers;
}

namespace {
// A plain proxy set up as the page sets its own: the order the sort keys give.
void setUpLikeThePage(QSortFilterProxyModel& proxy, QAbstractItemModel& model)
{
    proxy.setSortRole(ITEMROLE_SORTKEY);
    proxy.setSortLocaleAware(true);
    proxy.setFilterRole(ITEMROLE_FILTER);
    proxy.setDynamicSortFilter(true);
    proxy.setSourceModel(&model);
}

// The source rows below each root row (in the order of the root ids), in the proxy's order.
QList<QList<int>> sourceOrder(const QSortFilterProxyModel& proxy)
{
    QList<QList<int>> order;
    const QAbstractItemModel& model = *proxy.sourceModel();
    for (int root = 0; root < model.rowCount(); ++root) {
        const QModelIndex parent = proxy.mapFromSource(model.index(root, 0));
        QList<int> rows;
        for (int row = 0; row < proxy.rowCount(parent); ++row)
            rows << proxy.mapToSource(proxy.index(row, 0, parent)).row();
        order << rows;
    }
    return order;
}
} // namespace

void tst_WTraffics::sortsAsTheKeysSay_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<Qt::SortOrder>("order");
    for (int column = 0; column < KTrafficItemModel::COLUMN_COUNT; ++column) {
        QTest::addRow("column %d ascending", column) << column << Qt::AscendingOrder;
        QTest::addRow("column %d descending", column) << column << Qt::DescendingOrder;
    }
}

void tst_WTraffics::sortsAsTheKeysSay()
{
    QFETCH(int, column);
    QFETCH(Qt::SortOrder, order);
    addSortCases();
    KTrafficItemModel model(_traffic, nullptr);
    KTrafficItemProxyModel proxy(nullptr);
    QSortFilterProxyModel reference;
    setUpLikeThePage(proxy, model);
    setUpLikeThePage(reference, model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.sort(column, order);
    reference.sort(column, order);
    const QList<QList<int>> expected = sourceOrder(reference);
    QCOMPARE(sourceOrder(proxy), expected);
    // The folder comes before the file of the same name.
    if (column == KTrafficItemModel::NAME && order == Qt::AscendingOrder)
        QVERIFY(proxy.index(0, 0, proxy.index(0, 0)).data(ITEMROLE_SORTKEY).toString().startsWith(u'0'));
}

void tst_WTraffics::changedRowTakesItsPlace_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("state");
    QTest::addRow("progress to the top") << int(KTrafficItemModel::PROGRESS) << 100 << int(TRAFFICSTATE_UPLOAD);
    QTest::addRow("progress to the bottom") << int(KTrafficItemModel::PROGRESS) << 0 << int(TRAFFICSTATE_UPLOAD);
    QTest::addRow("state text changes") << int(KTrafficItemModel::STATE) << 40 << int(TRAFFICSTATE_STANDBY);
    QTest::addRow("state text stays") << int(KTrafficItemModel::STATE) << 45 << int(TRAFFICSTATE_QUEUED);
}

void tst_WTraffics::changedRowTakesItsPlace()
{
    QFETCH(int, column);
    QFETCH(int, done);
    QFETCH(int, state);
    const QList<Transfer*> transfers = addSortCases();
    _page = std::make_unique<WTraffics>(nullptr);
    QAbstractItemModelTester tester(_page->proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    _page->view()->header()->setSortIndicator(column, Qt::AscendingOrder);
    QSortFilterProxyModel reference;
    setUpLikeThePage(reference, *_page->model());
    reference.sort(column, Qt::AscendingOrder);
    Transfer* changed = transfers.at(4);
    const QModelIndex uploads = _page->proxy()->index(1, 0);
    const QPersistentModelIndex row = _page->proxy()->mapFromSource(_page->model()->indexFromItem(changed));
    const int before = row.row();
    changed->done = done;
    changed->setState(state, TRAFFICERROR_NONE);
    QCOMPARE(sourceOrder(*_page->proxy()), sourceOrder(reference));
    // The row moved, not a copy of it: the view's index of it follows.
    QCOMPARE(_page->proxy()->mapToSource(row), _page->model()->indexFromItem(changed));
    if (column == KTrafficItemModel::PROGRESS)
        QCOMPARE(row.row(), done == 100 ? _page->proxy()->rowCount(uploads) - 1 : 0);
    if (column == KTrafficItemModel::STATE)
        QCOMPARE(row.row() == before, QTest::currentDataTag() == QLatin1String("state text stays"));
}

void tst_WTraffics::sizeHint()
{
    KTrafficItemDelegate delegate(nullptr);
    QStyleOptionViewItem option;
    option.decorationSize = QSize(16, 16);
    QFont font;
    font.setPixelSize(12);
    option.fontMetrics = QFontMetrics(font);
    QCOMPARE(delegate.sizeHint(option, QModelIndex()), QSize(116, std::max(option.fontMetrics.height(), 16) + 2));
    option.decorationSize = QSize(16, 40);
    QCOMPARE(delegate.sizeHint(option, QModelIndex()), QSize(116, 42));
}

void tst_WTraffics::paintsProgressAndFades()
{
    Transfer* mine = add(TRAFFICTYPE_UPLOAD, true, QStringLiteral("mine.avi"));
    Transfer* theirs = add(TRAFFICTYPE_UPLOAD, false, QStringLiteral("theirs.avi"));
    KTrafficItemModel model(_traffic, nullptr);
    const auto paint = [](const QModelIndex& index) { return paintedCell(index, QStyle::State_Enabled); };
    // Half done: the left part of the bar is filled in the upload's colour (the colour table's
    // red), the right part not.
    const QImage bar = paint(model.indexFromItem(mine).siblingAtColumn(KTrafficItemModel::PROGRESS));
    QCOMPARE(bar.pixelColor(30, 10), App->colors.red);
    QVERIFY(bar.pixelColor(170, 10) != App->colors.red);
    // The same bar of a contact's transfer is faded.
    const QImage faded = paint(model.indexFromItem(theirs).siblingAtColumn(KTrafficItemModel::PROGRESS));
    QVERIFY(faded.pixelColor(30, 10) != App->colors.red);
    QVERIFY(faded.pixelColor(30, 10).green() > App->colors.red.green());
    // A root row has no bar.
    const QImage root = paint(model.index(1, KTrafficItemModel::PROGRESS));
    QCOMPARE(root.pixelColor(30, 10), QColor(Qt::white));
}

// A text cell is written in its transfer's colour, and over the selection in the selection's.
void tst_WTraffics::textInItsColour_data()
{
    QTest::addColumn<bool>("selected");
    QTest::newRow("not selected") << false;
    QTest::newRow("selected") << true;
}

void tst_WTraffics::textInItsColour()
{
    QFETCH(bool, selected);
    Transfer* mine = add(TRAFFICTYPE_UPLOAD, true, QStringLiteral("mine.avi"));
    KTrafficItemModel model(_traffic, nullptr);
    const QModelIndex size = model.indexFromItem(mine).siblingAtColumn(KTrafficItemModel::SIZE);
    QVERIFY(!size.data().toString().isEmpty());
    QStyle::State state = QStyle::State_Enabled;
    if (selected)
        state |= QStyle::State_Selected | QStyle::State_HasFocus;
    const QImage image = paintedCell(size, state);
    const QColor expected = selected ? App->colors.palette.color(QPalette::Current, QPalette::HighlightedText)
                                     : size.data(Qt::ForegroundRole).value<QColor>();
    // The stems of the letters are covered whole: there the pen's own colour shows.
    int stems = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            stems += image.pixelColor(x, y) == expected;
    }
    QVERIFY(stems > 0);
}

void tst_WTraffics::filters()
{
    add(TRAFFICTYPE_UPLOAD, true, QStringLiteral("waiting.avi"));
    add(TRAFFICTYPE_UPLOAD, true, QStringLiteral("queued.avi"))->setState(TRAFFICSTATE_QUEUED, TRAFFICERROR_NONE);
    add(TRAFFICTYPE_UPLOAD, true, QStringLiteral("done.avi"))->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    _page = std::make_unique<WTraffics>(nullptr);
    QAbstractItemModelTester tester(_page->proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QModelIndex uploads = _page->proxy()->index(1, 0);
    QCOMPARE(_page->filterActions().at(0)->isChecked(), true);
    QCOMPARE(_page->view()->header()->sectionSize(0), _page->fontMetrics().averageCharWidth() * 50);
    const QStringList shown[] = {{"done.avi", "queued.avi", "waiting.avi"}, {"done.avi"}, {"done.avi", "queued.avi"}};
    // "Display" itself moves to the next entry, round and round.
    for (int step = 1; step <= 3; ++step) {
        _page->displayAction()->trigger();
        const int entry = step % 3;
        QVERIFY(_page->filterActions().at(entry)->isChecked());
        QCOMPARE(rowNames(*_page->proxy(), uploads), shown[entry]);
        QCOMPARE(_page->proxy()->rowCount(), 4);
    }
    // The chosen entry is kept for the next time the page is made.
    _page->filterActions().at(2)->trigger();
    _page = std::make_unique<WTraffics>(nullptr);
    QVERIFY(_page->filterActions().at(2)->isChecked());
    QCOMPARE(rowNames(*_page->proxy(), _page->proxy()->index(1, 0)), shown[2]);
}

void tst_WTraffics::largeSelectionStopsSorting()
{
    for (int i = 0; i < 6; ++i)
        add(TRAFFICTYPE_UPLOAD, true, QStringLiteral("t%1.avi").arg(i));
    _page = std::make_unique<WTraffics>(nullptr);
    QItemSelectionModel* selection = _page->view()->selectionModel();
    const QModelIndex uploads = _page->proxy()->index(1, 0);
    for (int row = 0; row < 5; ++row)
        selection->select(_page->proxy()->index(row, 0, uploads), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QVERIFY(!_page->proxy()->dynamicSortFilter());
    selection->select(_page->proxy()->index(0, 0, uploads), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    QVERIFY(_page->proxy()->dynamicSortFilter());
    // The toolbar follows the selection once it settles: four rows offer the batch actions.
    QTRY_COMPARE(texts(_page->selectionActions()),
                 (QStringList{App->actions->action(TRAFFICITEMACTION_PAUSETRAFFICS)->text(),
                              App->actions->action(TRAFFICITEMACTION_DELETETRAFFICS)->text()}));
}

void tst_WTraffics::contextMenus()
{
    add(TRAFFICTYPE_UPLOAD, true, QStringLiteral("t.avi"));
    _page = std::make_unique<WTraffics>(nullptr);
    _page->resize(800, 600);
    _page->show();
    QVERIFY(QTest::qWaitForWindowExposed(_page.get()));
    WTreeView* view = _page->view();
    // On empty space: the display and sort entries.
    QMenu* background = _page->contextMenu(QPoint(5, view->viewport()->height() - 5));
    QVERIFY(!view->selectionModel()->hasSelection());
    QCOMPARE(texts(background->actions()).mid(0, 2), (QStringList{"Display", "Sort by"}));
    QMenu* sortBy = background->actions().at(1)->menu();
    QVERIFY(texts(sortBy->actions()).contains(QStringLiteral("Remaining time")));
    sortBy->actions().at(2)->trigger(); // "User"
    QCOMPARE(view->header()->sortIndicatorSection(), 2);
    // On a row: the row is selected and its actions are the menu.
    const QModelIndex row = _page->proxy()->index(0, 0, _page->proxy()->index(1, 0));
    QMenu* menu = _page->contextMenu(view->visualRect(row).center());
    QCOMPARE(view->selectionModel()->selectedRows(), QModelIndexList{row});
    QCOMPARE(menu->actions(), _page->selectionActions());
    QVERIFY(menu->actions().contains(App->actions->action(TRAFFICITEMACTION_PAUSEUPLOAD)));
}

void tst_WTraffics::actionsOnlyWhileShown()
{
    Transfer* transfer = add(TRAFFICTYPE_UPLOAD, true, QStringLiteral("t.avi"));
    _page = std::make_unique<WTraffics>(nullptr);
    const QModelIndex row = _page->proxy()->index(0, 0, _page->proxy()->index(1, 0));
    _page->view()->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    App->actions->action(TRAFFICITEMACTION_PAUSEUPLOAD)->trigger();
    QCOMPARE(transfer->state(), int(TRAFFICSTATE_STANDBY));
    _page->show();
    QVERIFY(QTest::qWaitForWindowExposed(_page.get()));
    _page->view()->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    App->actions->action(TRAFFICITEMACTION_PAUSEUPLOAD)->trigger();
    QCOMPARE(transfer->error(), int(TRAFFICERROR_PAUSED));
    // Hidden again: the selection is dropped and the actions no longer reach the page.
    _page->hide();
    QVERIFY(!_page->view()->selectionModel()->hasSelection());
}

void tst_WTraffics::columnsFitThePage_data()
{
    testsupport::addTextSizeRows();
}

// First use, the page as wide as in a main window of 1200 x 800: every column shows its title and
// its values whole, the name column is 50 average characters of the page's font; once the user
// sizes a column, the widths are his, and the next page restores them as they were kept.
void tst_WTraffics::columnsFitThePage()
{
    QFETCH(int, pixels);
    const testsupport::ApplicationFont textSize(pixels);
    add(TRAFFICTYPE_UPLOAD, true, QStringLiteral("concert.avi"))->setState(TRAFFICSTATE_UPLOAD, TRAFFICERROR_NONE);
    add(TRAFFICTYPE_UPLOAD, true, QStringLiteral("holidays.avi"))->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    _page = std::make_unique<WTraffics>(nullptr);
    _page->resize(930, 600);
    _page->show();
    QVERIFY(QTest::qWaitForWindowExposed(_page.get()));
    WTreeView* view = _page->view();
    QHeaderView* header = view->header();
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    const int headerMargin = 2 * view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // The Shutdown column stays away: no transfer can be marked for it here.
    QVERIFY(header->isSectionHidden(KTrafficItemModel::SHUTDOWN));
    for (int column = 0; column < KTrafficItemModel::SHUTDOWN; ++column) {
        const QString title = header->model()->headerData(column, Qt::Horizontal).toString();
        QVERIFY2(header->sectionSize(column) >= header->fontMetrics().horizontalAdvance(title) + headerMargin,
                 qPrintable(title));
    }
    for (int root = 0; root < _page->proxy()->rowCount(); ++root) {
        const QModelIndex parent = _page->proxy()->index(root, 0);
        for (int row = 0; row < _page->proxy()->rowCount(parent); ++row) {
            for (int column : {KTrafficItemModel::STATE, KTrafficItemModel::SIZE, KTrafficItemModel::SPEED,
                               KTrafficItemModel::REMAINING}) {
                const QString text = _page->proxy()->index(row, column, parent).data().toString();
                QVERIFY2(view->fontMetrics().horizontalAdvance(text) + margin <= header->sectionSize(column),
                         qPrintable(text));
            }
        }
    }
    QCOMPARE(header->sectionSize(0), _page->fontMetrics().averageCharWidth() * 50);
    // The user's own width stays, also when the page changes size.
    header->resizeSection(0, 150);
    _page->resize(1000, 600);
    QTRY_COMPARE(header->sectionSize(0), 150);

    // Kept widths wider than the page the next time are restored as they were: the horizontal
    // scroll bar reaches the rest.
    header->resizeSection(0, 2000);
    const int state = header->sectionSize(KTrafficItemModel::STATE);
    _page = std::make_unique<WTraffics>(nullptr);
    _page->resize(930, 600);
    _page->show();
    QVERIFY(QTest::qWaitForWindowExposed(_page.get()));
    QTRY_VERIFY(_page->view()->horizontalScrollBar()->maximum() > 0);
    QCoreApplication::processEvents();
    QCOMPARE(_page->view()->header()->sectionSize(0), 2000);
    QCOMPARE(_page->view()->header()->sectionSize(KTrafficItemModel::STATE), state);
}

QUILLMESH_TEST_MAIN(tst_WTraffics)
#include "tst_WTraffics.moc"
