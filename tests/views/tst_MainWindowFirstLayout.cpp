// The main window's first layout on a real display (an X server of the test's own, 1280 x 1024,
// run_xvfb.sh), before the user sized anything: signed in as alice against the stand-in service,
// with bob sharing a folder from the headless client, as in the demo. At the first size the
// contacts pane shows bob's whole row, a folder view shows every column title whole, and the
// toolbar of a selected folder holds "Start download" as a button, not in its overflow menu.
#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "KActionList.h"
#include "KItem.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkViewDelegate.h"
#include "KSharedItem.h"
#include "KSharedItemModel.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "KUserShare.h"
#include "PeerSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "TestPeerProcess.h"
#include "views/WFolders.h"
#include "views/WNetworkWindow.h"
#include "views/WObjectPage.h"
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
    WFolders::Sharing sharing;
    sharing.sharedItemModel = [](QObject* parent) -> KItemModel* { return new KSharedItemModel(parent); };
    WFolders::setSharing(sharing);
    QVERIFY(_service.startWithAliceAndBob(PASSWORD));
    // bob's share as the demo's: a folder holding folders, newly added.
    const QString share = _root.filePath(QStringLiteral("share/Demo files"));
    QVERIFY(QDir().mkpath(share + QStringLiteral("/Data")) && QDir().mkpath(share + QStringLiteral("/Notes")));
    writeFile(share + QStringLiteral("/Data/random.bin"), QByteArray(4096, 'x'));
    writeFile(share + QStringLiteral("/Notes/note.txt"), "A note shared by bob.");
    _bob = std::make_unique<testsupport::TestPeerProcess>(_root.filePath(QStringLiteral("peer")));
    QVERIFY(_bob->start({QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--share"), share}, PASSWORD));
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

    // bob's computer, his shared folder selected: its toolbar shows "Start download" itself.
    const QString folders = KNetwork::pathFromUser(QStringLiteral("folders"), bob, App->network->usersetFromId(-1))
                          + QStringLiteral("/%1:%2").arg(computer->name(), computer->displayName());
    window->cdPath(folders, QStringLiteral("selectitem:Demo files"));
    auto* page = static_cast<WFolders*>(window->objectPage()->page(PAGE_FOLDERS));
    QAction* download = App->actions->action(SHAREDITEMACTION_STARTDOWNLOAD);
    QTRY_VERIFY_WITH_TIMEOUT(page->toolBar()->actions().contains(download), LINK_MS);
    WToolBar* bar = page->toolBar();
    QWidget* button = bar->widgetForAction(download);
    QVERIFY(button);
    QTRY_VERIFY(button->isVisible());
    QVERIFY2(bar->rect().contains(button->geometry()), qPrintable(toText(button->geometry())));
    auto* overflow = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    QVERIFY(!overflow || !overflow->isVisible());

    // Every column of the folder view inside the view, with its whole title.
    const QHeaderView* header = page->view()->header();
    QVERIFY(header);
    int columns = 0;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        ++columns;
        const int end = header->sectionViewportPosition(column) + header->sectionSize(column);
        QVERIFY2(end <= header->viewport()->width(),
                 qPrintable(QStringLiteral("column %1 ends at %2 of %3").arg(column).arg(end).arg(header->viewport()->width())));
        QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
                 qPrintable(QStringLiteral("column %1: %2 of %3").arg(column).arg(header->sectionSize(column)).arg(header->sectionSizeHint(column))));
    }
    QCOMPARE(columns, 5);
}

QUILLMESH_TEST_MAIN(tst_MainWindowFirstLayout)
#include "tst_MainWindowFirstLayout.moc"
