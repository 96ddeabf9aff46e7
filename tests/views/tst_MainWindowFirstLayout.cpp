// The main window's first layout on a real display (an X server of the test's own, 1280 x 1024,
// run_xvfb.sh), before the user sized anything, in every shipped language (the test runs once per
// catalogue): signed in as alice against the stand-in service, with bob sharing a folder from the
// headless client, as in the demo. At the first size the contacts pane shows bob's whole row; a
// folder view shows every title and cell whole (its horizontal scroll bar reaching the columns
// past its width), and the details of one folder after another each whole; the toolbar of a
// selected folder shows its actions with their text beside their icons, those that do not fit in
// its extension menu, also while the folder downloads; the transfers page shows a folder
// download's name whole; a search shows where each result is, with every cell whole.
#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <memory>

#include "KActionList.h"
#include "KItem.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkViewDelegate.h"
#include "KSharedItem.h"
#include "KSearch.h"
#include "KSearchItemModel.h"
#include "KNetworkSearch.h"
#include "KSharedItemModel.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "KNetworkTraffic.h"
#include "KTrafficItem.h"
#include "KUserShare.h"
#include "PeerSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "TestPeerProcess.h"
#include "views/WFolders.h"
#include "views/WItemDetails.h"
#include "views/WLineEdit.h"
#include "views/WTraffics.h"
#include "views/WTreeView.h"
#include "views/WNetworkWindow.h"
#include "views/WObjectPage.h"
#include "views/WStackedPage.h"
#include "views/WToolBar.h"
#include "views/WView.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
constexpr int LINK_MS = 120000;

QString toText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The row of an object anywhere in a tree.
QModelIndex rowOf(const QAbstractItemModel* model, const KObject* object, const QModelIndex& parent = {})
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data(NETWORKROLE_OBJECT).value<KObject*>() == object)
            return index;
        if (const QModelIndex found = rowOf(model, object, index); found.isValid())
            return found;
    }
    return {};
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
}

int folderDownloads()
{
    const QList<KTrafficItem*> items = App->network->networkTraffic()->items();
    return int(std::count_if(items.cbegin(), items.cend(), [](const KTrafficItem* item) { return item->isDirectory(); }));
}

// The top-level row of a model whose text is `name`.
QModelIndex rowNamed(const QAbstractItemModel* model, const QString& name)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == name)
            return model->index(row, 0);
    }
    return {};
}

// What of a details view is cut: a title or a cell narrower than it needs (the view's own size
// hint of its rows).
QStringList cutInDetails(QTreeView* view)
{
    QStringList cut;
    const QHeaderView* header = view->header();
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        const QString title = header->model()->headerData(column, Qt::Horizontal).toString();
        const int needed = std::max(header->sectionSizeHint(column), static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column));
        if (header->sectionSize(column) < needed)
            cut << QStringLiteral("%1: %2 of %3").arg(title).arg(header->sectionSize(column)).arg(needed);
    }
    return cut;
}

// What of the details panel's system page is cut: the page smaller than the panel's pages, or its
// text larger than the page.
QString cutInSystemPage(const WItemDetails* panel)
{
    const QLabel* page = panel->systemPage();
    const QSize room(panel->pages()->width() - 11, panel->pages()->height());
    if (page->size() != room || page->sizeHint().width() > page->width() || page->sizeHint().height() > page->height())
        return QStringLiteral("text %1 x %2 in a page of %3 x %4 among pages of %5 x %6")
            .arg(page->sizeHint().width()).arg(page->sizeHint().height()).arg(page->width()).arg(page->height())
            .arg(room.width()).arg(room.height());
    return QString();
}

// The actions of a toolbar that the user cannot reach: neither on the bar (a button with its text
// beside its icon) nor in the bar's extension menu.
QStringList unreachable(WToolBar* bar)
{
    auto* extension = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    const QList<QAction*> menu =
        extension && extension->isVisible() && extension->menu() ? extension->menu()->actions() : QList<QAction*>();
    QStringList lost;
    for (QAction* action : bar->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QWidget* widget = bar->widgetForAction(action);
        const auto* button = qobject_cast<const QToolButton*>(widget);
        const bool onBar = widget && widget->isVisible() && bar->rect().contains(widget->geometry())
                        && (!button || button->toolButtonStyle() == Qt::ToolButtonTextBesideIcon);
        if (!onBar && !menu.contains(action))
            lost << action->text();
    }
    return lost;
}
} // namespace

class tst_MainWindowFirstLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstLayoutShowsItAll();

private:
    testsupport::StandInService _service;
    QTemporaryDir _root;
    std::unique_ptr<testsupport::TestPeerProcess> _bob;
};

void tst_MainWindowFirstLayout::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // The sharing part plugged in as the program does.
    WFolders::Sharing sharing;
    sharing.sharedItemModel = [](QObject* parent) -> KItemModel* { return new KSharedItemModel(parent); };
    sharing.searchModel = [](QObject* parent) -> KItemModel* { return new KSearchItemModel(parent); };
    sharing.search = [](const QString& text, const QString& path) {
        const KSearch* search = App->network->networkSearch()->search(text, path);
        return search ? search->path() : QString();
    };
    sharing.searchText = [](const QString& path) {
        const KSearch* search = App->network->networkSearch()->searchFromPath(path);
        return search ? search->text() : QString();
    };
    sharing.searchLocation = [](const QString& path) {
        const KSearch* search = App->network->networkSearch()->searchFromPath(path);
        return search ? search->location() : QString();
    };
    WFolders::setSharing(sharing);
    QVERIFY(_service.startWithAliceAndBob(PASSWORD));
    // bob's share as the demo's: a folder holding folders, newly added; his uploads slowed down,
    // so that a download of the data lasts.
    const QString share = _root.filePath(QStringLiteral("share/Demo files"));
    QVERIFY(QDir().mkpath(share + QStringLiteral("/Data")) && QDir().mkpath(share + QStringLiteral("/Notes")));
    writeFile(share + QStringLiteral("/Data/random.bin"), QByteArray(4 * 1024 * 1024, 'x'));
    for (const char* note : {"note-1.txt", "note-2.txt", "note-3.txt"})
        writeFile(share + QStringLiteral("/Notes/") + QLatin1String(note), "A note shared by bob.");
    _bob = std::make_unique<testsupport::TestPeerProcess>(_root.filePath(QStringLiteral("peer")));
    QVERIFY(_bob->start({QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--share"), share,
                         QStringLiteral("--upload-limit"), QStringLiteral("1")},
                        PASSWORD));
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
}

void tst_MainWindowFirstLayout::cleanupTestCase()
{
    testsupport::signOut();
    _bob.reset();
    WFolders::setSharing({});
}

void tst_MainWindowFirstLayout::firstLayoutShowsItAll()
{
    const KUserMe* me = KUserMe::me();
    WNetworkWindow* window = App->network->networkWindow();
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Two thirds of the screen high, as wide as the layout needs (more than two thirds of this
    // screen's width), in the middle of the screen.
    const QRect available = window->screen()->availableGeometry();
    const QRect first = window->geometry();
    QVERIFY2(available.contains(first), qPrintable(toText(first)));
    QVERIFY2(qAbs(first.height() - available.height() * 2 / 3) <= 1 && first.width() >= available.width() * 2 / 3,
             qPrintable(toText(first)));
    QVERIFY2(qAbs(first.center().x() - available.center().x()) <= 1, qPrintable(toText(first)));

    // bob online, his folder listed: his row in the contacts pane carries his presence and the
    // mark of new files, and all of it is drawn whole (the parts as the row's delegate lays them).
    auto* bob = qobject_cast<KUserAccepted*>(App->network->users()->userFromName(QStringLiteral("bob")));
    QVERIFY(bob);
    QTRY_COMPARE_WITH_TIMEOUT(bob->userShare()->childCount(), 1, LINK_MS);
    KSharedItem* computer = bob->userShare()->children().constFirst();
    auto* tree = window->contactsPane()->findChild<QAbstractItemView*>(QStringLiteral("contactsTree"));
    QVERIFY(tree);
    QModelIndex row;
    QTRY_VERIFY_WITH_TIMEOUT((row = rowOf(tree->model(), bob)).isValid()
                                 && !row.data(NETWORKROLE_ALERTICON).value<QIcon>().isNull()
                                 && !row.data(NETWORKROLE_SUBTITLE).toString().isEmpty(),
                             LINK_MS);
    const QFont captionFont = row.data(Qt::FontRole).canConvert<QFont>() ? row.data(Qt::FontRole).value<QFont>() : QFont();
    const int needed = 3 + KNetworkViewDelegate::STATUS_ICON_ROOM
                     + QFontMetrics(captionFont).horizontalAdvance(row.data(NETWORKROLE_CAPTION).toString())
                     + QFontMetrics(QFont()).horizontalAdvance(QStringLiteral(" - ") + row.data(NETWORKROLE_SUBTITLE).toString())
                     + KNetworkViewDelegate::ALERT_ICON_WIDTH + 2 + 1;
    const QRect drawn = tree->visualRect(row).intersected(tree->viewport()->rect());
    QVERIFY2(drawn.width() >= needed,
             qPrintable(QStringLiteral("row %1 wide, needs %2").arg(drawn.width()).arg(needed)));

    // bob's computer, his shared folder selected: its toolbar offers "Start download".
    const QString folders = KNetwork::pathFromUser(QStringLiteral("folders"), bob, App->network->usersetFromId(-1))
                          + QStringLiteral("/%1:%2").arg(computer->name(), computer->displayName());
    window->cdPath(folders, QStringLiteral("selectitem:Demo files"));
    auto* page = static_cast<WFolders*>(window->objectPage()->page(PAGE_FOLDERS));
    QAction* download = App->actions->action(SHAREDITEMACTION_STARTDOWNLOAD);
    QTRY_VERIFY_WITH_TIMEOUT(page->toolBar()->actions().contains(download), LINK_MS);
    QTRY_VERIFY2(unreachable(page->toolBar()).isEmpty(), qPrintable(unreachable(page->toolBar()).join(QStringLiteral("; "))));

    // Every column of the folder view with its whole title, the name 50 characters wide.
    const QHeaderView* header = page->view()->header();
    QVERIFY(header);
    QCOMPARE(header->sectionSize(0), 50 * page->view()->fontMetrics().averageCharWidth());
    int columns = 0;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        ++columns;
        QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
                 qPrintable(QStringLiteral("column %1: %2 of %3").arg(column).arg(header->sectionSize(column)).arg(header->sectionSizeHint(column))));
    }
    QCOMPARE(columns, 5);

    // Inside the folder, as details: every cell whole (a folder's size tells its file count).
    const QString demo = folders + QStringLiteral("/Demo files");
    window->cdPath(demo);
    page->view()->setViewMode(WView::Details);
    auto* details = qobject_cast<QTreeView*>(page->view()->view());
    QVERIFY(details);
    QTRY_VERIFY_WITH_TIMEOUT(rowNamed(details->model(), QStringLiteral("Notes")).isValid()
                                 && rowNamed(details->model(), QStringLiteral("Data")).isValid(),
                             LINK_MS);
    QTRY_VERIFY2(cutInDetails(details).isEmpty(), qPrintable(cutInDetails(details).join(QStringLiteral("; "))));

    // The facts of Notes, then of Data, in the details panel: each whole, whichever came first.
    const WItemDetails* panel = page->view()->details();
    for (const QString& name : {QStringLiteral("Notes"), QStringLiteral("Data")}) {
        const QModelIndex folder = rowNamed(details->model(), name);
        details->setCurrentIndex(folder);
        QTRY_VERIFY(panel->pages()->currentIndex() == WItemDetails::PAGE_SYSTEM
                    && panel->systemPage()->text().contains(folder.data(ITEMROLE_SIZETEXT).toString().toHtmlEscaped()));
        QVERIFY2(cutInSystemPage(panel).isEmpty(), qPrintable(name + QStringLiteral(": ") + cutInSystemPage(panel)));
    }

    // Both folders downloading, the data slowly: the toolbar of the data folder, selected, offers
    // all its actions.
    const auto startDownload = [&](const QString& name) {
        details->setCurrentIndex(rowNamed(details->model(), name));
        QTRY_VERIFY(page->toolBar()->actions().contains(download));
        download->trigger();
    };
    startDownload(QStringLiteral("Notes"));
    QTRY_COMPARE_WITH_TIMEOUT(folderDownloads(), 1, LINK_MS);
    startDownload(QStringLiteral("Data"));
    QTRY_COMPARE_WITH_TIMEOUT(folderDownloads(), 2, LINK_MS);
    QTRY_VERIFY_WITH_TIMEOUT(!page->toolBar()->actions().contains(download), LINK_MS);
    QTRY_VERIFY2(unreachable(page->toolBar()).isEmpty(), qPrintable(unreachable(page->toolBar()).join(QStringLiteral("; "))));

    // The transfers page: each title whole, a folder download's name and file count whole.
    window->cdPath(QStringLiteral("traffics://?/?/%1:%2").arg(me->id()).arg(me->displayName()));
    auto* transfers = static_cast<WTraffics*>(window->objectPage()->page(PAGE_TRAFFICS));
    QVERIFY(transfers);
    QTRY_VERIFY(transfers->isVisible());
    QTreeView* traffic = transfers->view();
    const QModelIndex downloads = traffic->model()->index(0, 0);
    QModelIndex notes;
    QTRY_VERIFY_WITH_TIMEOUT(traffic->model()->rowCount(downloads) == 2, LINK_MS);
    for (int row = 0; row < traffic->model()->rowCount(downloads); ++row) {
        const QModelIndex index = traffic->model()->index(row, 0, downloads);
        if (index.data().toString().startsWith(QLatin1String("Notes")))
            notes = index;
    }
    QVERIFY(notes.isValid());
    const QHeaderView* trafficHeader = traffic->header();
    for (int column = 0; column < trafficHeader->count(); ++column) {
        if (trafficHeader->isSectionHidden(column))
            continue;
        // The title whole, and the mark of the sorted column beside it.
        const int margin = trafficHeader->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, trafficHeader);
        int title = trafficHeader->fontMetrics().horizontalAdvance(traffic->model()->headerData(column, Qt::Horizontal).toString()) + 2 * margin;
        if (column == trafficHeader->sortIndicatorSection())
            title += trafficHeader->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, trafficHeader) + margin;
        QVERIFY2(trafficHeader->sectionSize(column) >= title,
                 qPrintable(QStringLiteral("transfers column %1: %2 of %3").arg(column).arg(trafficHeader->sectionSize(column)).arg(title)));
    }
    // The name after the icon, as the transfers' delegate draws it.
    const int nameRoom = traffic->visualRect(notes).width() - traffic->iconSize().width() - 3;
    const int nameNeeds = traffic->fontMetrics().horizontalAdvance(notes.data().toString());
    QVERIFY2(nameRoom >= nameNeeds, qPrintable(QStringLiteral("\"%1\" in %2 of %3").arg(notes.data().toString()).arg(nameRoom).arg(nameNeeds)));

    // A search in bob's computer, as details: where each result is, and every cell whole.
    window->cdPath(folders);
    QTRY_VERIFY(page->isVisible());
    page->searchField()->setText(QStringLiteral("note"));
    QTest::keyClick(page->searchField(), Qt::Key_Return);
    QTRY_VERIFY(qobject_cast<KSearchItemModel*>(page->view()->model()));
    page->view()->setViewMode(WView::Details);
    auto* results = qobject_cast<QTreeView*>(page->view()->view());
    QVERIFY(results);
    QTRY_COMPARE_WITH_TIMEOUT(results->model()->rowCount(), 4, LINK_MS);
    const QModelIndex result = rowNamed(results->model(), QStringLiteral("note-1.txt"));
    QVERIFY(result.isValid());
    const QString place = QStringLiteral("Notes ( \\\\bob\\%1\\Demo files )").arg(computer->displayName());
    QCOMPARE(result.siblingAtColumn(5).data().toString(), place);
    QTRY_VERIFY2(cutInDetails(results).isEmpty(), qPrintable(cutInDetails(results).join(QStringLiteral("; "))));
}

QUILLMESH_TEST_MAIN(tst_MainWindowFirstLayout)
#include "tst_MainWindowFirstLayout.moc"
