#include <QAction>
#include <QApplication>
#include <QDataStream>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QMimeData>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "DialogSupport.h"
#include "KActionList.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KItem.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkViewModel.h"
#include "KNetworkViewProxyModel.h"
#include "KUser.h"
#include "KUserAccepted.h"
#include "KUserAcceptedSet.h"
#include "KUserList.h"
#include "MessageRecorder.h"
#include "PeerComputer.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "views/WAnswerInvitations.h"
#include "views/WDialog.h"
#include "views/WGroupEdit.h"
#include "views/WInputDialog.h"
#include "views/WInviteUser.h"
#include "views/WLineEdit.h"
#include "views/WNetworkUsers.h"
#include "views/WNetworkView.h"
#include "views/WQuestion.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
// Limit for changes that travel to the service and back, longer than the 5 seconds the plain QTRY
// macros wait.
constexpr int SERVICE_MS = 20000;

// The rows of the view that show an object, by its name.
QList<QModelIndex> rowsOf(WNetworkView* view, const QString& name)
{
    // Walks the view's own model depth first, so rows that a filter hides are not found and a
    // contact in two groups yields two rows. The result is empty when nothing matches, so callers
    // that take constFirst() rely on the row being there.
    QList<QModelIndex> rows;
    QAbstractItemModel* model = view->model();
    // A std::function held by reference, because the lambda has to call itself for the children of
    // each row.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            // The object's name() is compared, not the text of the row, which depends on how names
            // are displayed.
            auto* object = index.data(NETWORKROLE_OBJECT).value<KObject*>();
            if (object && object->name() == name)
                rows.append(index);
            walk(index);
        }
    };
    walk(QModelIndex());
    return rows;
}

// The row of a contact under a group, by their names.
QModelIndex rowUnder(WNetworkView* view, const QString& name, const QString& group)
{
    // Picks one of a contact's several rows by the name of the parent object. When the contact has
    // no row under that group, an invalid index comes back, which tests also use to check that a
    // row is gone.
    for (const QModelIndex& row : rowsOf(view, name)) {
        const auto* parent = row.parent().data(NETWORKROLE_OBJECT).value<KObject*>();
        if (parent && parent->name() == group)
            return row;
    }
    return QModelIndex();
}

QStringList groupNames(const KUser* user)
{
    QStringList names;
    for (const KGroup* group : user->groups())
        names << group->name();
    // A plain sort by character code: upper case comes before lower case, and an accented capital
    // comes after both. Lists compared with this result must be in the same order.
    names.sort();
    return names;
}

// The users that the service commands sent so far named, by id, from their logged forms.
QStringList namedUserIds(const MessageRecorder& recorder)
{
    QStringList ids;
    for (const MessageRecorder::Message& message : recorder.messages()) {
        // The category is compared with its trailing blank; without it no message would match and
        // the result would stay empty.
        if (message.category != "cmd ")
            continue;
        QMap<QString, QString> values;
        for (const QString& pair : message.text.split(u'&')) {
            // The field names are percent-decoded because brackets may be logged as %5B and %5D:
            // "ids%5B0%5D=12" is stored under "ids[0]" with the value "12". Values are kept as
            // logged.
            const QByteArray name = QByteArray::fromPercentEncoding(pair.section(u'=', 0, 0).toUtf8());
            values.insert(QString::fromUtf8(name), pair.section(u'=', 1));
        }
        // ids[i] and types[i] describe the same object, so an id counts as a user's only when the
        // type of the same index says so. The loop ends at the first missing index.
        for (int i = 0; values.contains(QStringLiteral("ids[%1]").arg(i)); ++i) {
            if (values.value(QStringLiteral("types[%1]").arg(i)) == KObject::typeString(OBJECTTYPE_USER))
                ids << values.value(QStringLiteral("ids[%1]").arg(i));
        }
    }
    return ids;
}
} // namespace

// The contacts pane of a signed-in session of the stand-in service: the tree's navigation paths,
// the choices it remembers, the search line, and deletions that change nothing until confirmed.
class tst_ContactsPane : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the slots in the order declared here, and the tests share one session, so the
    // order matters. createdGroupOpensItsPage() leaves a group behind that would otherwise turn up
    // in the menus checked by groupMenusOfAContact(), and the last test deletes "Friends", which
    // the others need.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void clickAsksForThePage();
    void followsTheMainWindow();
    void choicesAreRemembered();
    void expansionIsRemembered();
    void searchLineFilters();
    void filterKeepsTheExpansion_data();
    void filterKeepsTheExpansion();
    void clicksSelectOnRelease_data();
    void clicksSelectOnRelease();
    void arrowKeysSelectAndNavigate();
    void contextMenuPressesTheRow_data();
    void contextMenuPressesTheRow();
    void refusedDeletionMovesNothing();
    void deletingAnInvitationOpensTheRefusal();
    void dropOnAContactCopiesIntoItsGroup();
    void droppedBannedUserIsInvitedAgain();
    void groupMenusOfAContact_data();
    void groupMenusOfAContact();
    void entryOfAMenuWhoseRowWentAway();
    void renameEntryEditsTheRow();
    void createdGroupOpensItsPage();
    void memberDeletedWhileTheGroupDeletionAsks();

private:
    testsupport::StandInService _service;
    // Created in init() and deleted in cleanup(). A test may delete it and put a new pane here, as
    // long as the pointer ends up on a live one.
    WNetworkUsers* _pane = nullptr;
};

// Fills the service before signing in, so that the session starts with the full contact list.
// bobby1 and flo001 are in two groups, carol1 and dave01 in one; mia001 is an open invitation and
// zed001 is banned.
void tst_ContactsPane::initTestCase()
{
    for (const char* name : {"alice", "bobby1", "carol1", "dave01", "flo001", "mia001"})
        QVERIFY(_service.addUser(QString::fromLatin1(name), PASSWORD));
    for (const char* name : {"bobby1", "carol1", "dave01", "flo001"})
        QVERIFY(_service.addContact(QStringLiteral("alice"), QString::fromLatin1(name), QStringLiteral("accepted")));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("mia001"), QStringLiteral("inviting")));
    QVERIFY(_service.addUser(QStringLiteral("zed001"), PASSWORD));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("zed001"), QStringLiteral("banned")));
    QVERIFY(_service.addGroup(QStringLiteral("alice"), QStringLiteral("Friends")));
    QVERIFY(_service.addGroup(QStringLiteral("alice"), QStringLiteral("Work")));
    // The accented name and the lower-case "dance" make the order of the group menus tell: sorted
    // by character code, "Work" would come first, while the menus must give "dance", this one,
    // "Work".
    QVERIFY(_service.addGroup(QStringLiteral("alice"), QString::fromUtf8("\u00c9checs")));
    QVERIFY(_service.addGroup(QStringLiteral("alice"), QStringLiteral("dance")));
    QVERIFY(_service.addMember(QStringLiteral("alice"), QStringLiteral("Friends"), QStringLiteral("dave01")));
    QVERIFY(_service.addMember(QStringLiteral("alice"), QStringLiteral("Friends"), QStringLiteral("bobby1")));
    QVERIFY(_service.addMember(QStringLiteral("alice"), QStringLiteral("Work"), QStringLiteral("bobby1")));
    QVERIFY(_service.addMember(QStringLiteral("alice"), QStringLiteral("Friends"), QStringLiteral("carol1")));
    QVERIFY(_service.addMember(QStringLiteral("alice"), QStringLiteral("Friends"), QStringLiteral("flo001")));
    QVERIFY(_service.addMember(QStringLiteral("alice"), QStringLiteral("Work"), QStringLiteral("flo001")));
    QVERIFY(testsupport::startAndSignIn(_service, QStringLiteral("alice"), PASSWORD));
}

void tst_ContactsPane::cleanupTestCase()
{
    testsupport::signOut();
}

void tst_ContactsPane::init()
{
    _pane = new WNetworkUsers(App->network, nullptr);
    // The pane needs a real size and has to be shown, because several tests send mouse events to
    // the rectangles of its rows.
    _pane->resize(300, 600);
    _pane->show();
    // Activation comes later on a loaded machine; its focus change must not land mid-test.
    _pane->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_pane));
}

void tst_ContactsPane::cleanup()
{
    // Deletes whichever pane is current, also one a test has built itself. The pointer is stale
    // afterwards until init() sets it again.
    delete _pane;
    testsupport::deleteDialogs();
}

void tst_ContactsPane::clickAsksForThePage()
{
    QCOMPARE(_pane->minimumWidth(), WNetworkUsers::MINIMUM_WIDTH);
    WNetworkView* view = _pane->view();
    QSignalSpy paths(_pane, &WNetworkUsers::pathRequested);
    KGroup* friends = App->network->groups()->groupFromName(QStringLiteral("Friends"));
    KUser* carol = App->network->users()->userFromName(QStringLiteral("carol1"));
    const QList<QModelIndex> carolRows = rowsOf(view, QStringLiteral("carol1"));
    // One row, as carol1 is in "Friends" alone at this point; a later test copies her into another
    // group.
    QCOMPARE(carolRows.size(), 1);
    view->selectionModel()->setCurrentIndex(carolRows.constFirst(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTRY_COMPARE(paths.size(), 1);
    // The display name of the set with id -1 is asked for instead of written out, because it is
    // part of the paths expected below.
    const QString all = KNetwork::objectFromPath(QStringLiteral("users://-1"))->displayName();
    // Not connected: the contact's profile.
    QCOMPARE(paths.constLast().constFirst().toString(),
             QStringLiteral("profile://-1:%1/%2:Friends/%3:%4").arg(all).arg(friends->id()).arg(carol->id()).arg(carol->displayName()));
    view->selectionModel()->setCurrentIndex(rowsOf(view, QStringLiteral("Friends")).constFirst(),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Exactly one more request: moving the selection from the contact to the group must not ask
    // twice.
    QTRY_COMPARE(paths.size(), 2);
    QCOMPARE(paths.constLast().constFirst().toString(), QStringLiteral("users://-1:%1/%2:Friends").arg(all).arg(friends->id()));
}

void tst_ContactsPane::followsTheMainWindow()
{
    WNetworkView* view = _pane->view();
    QSignalSpy paths(_pane, &WNetworkUsers::pathRequested);
    KUser* bob = App->network->users()->userFromName(QStringLiteral("bobby1"));
    KGroup* work = App->network->groups()->groupFromName(QStringLiteral("Work"));
    // A contact in two groups: the row under the group the path names.
    _pane->setPath(QStringLiteral("profile://-1:all/%1:Work/%2:bobby1").arg(work->id()).arg(bob->id()));
    QModelIndex current = view->currentIndex();
    QCOMPARE(current.data(NETWORKROLE_OBJECT).value<KObject*>(), bob);
    QCOMPARE(current.parent().data(NETWORKROLE_OBJECT).value<KObject*>(), work);
    // Selecting to follow the window never asks it to navigate, also twice within one pass of the
    // event loop.
    QCoreApplication::processEvents();
    // A request is delivered from the event loop, so the count proves something only after the
    // events have been processed.
    QCOMPARE(paths.size(), 0);
    KUser* carol = App->network->users()->userFromName(QStringLiteral("carol1"));
    KGroup* friends = App->network->groups()->groupFromName(QStringLiteral("Friends"));
    _pane->setPath(QStringLiteral("profile://-1:all/%1:Friends/%2:carol1").arg(friends->id()).arg(carol->id()));
    QCOMPARE(view->currentIndex().data(NETWORKROLE_OBJECT).value<KObject*>(), carol);
    _pane->setPath(QStringLiteral("profile://-1:all/%1:Work/%2:bobby1").arg(work->id()).arg(bob->id()));
    QCOMPARE(view->currentIndex().data(NETWORKROLE_OBJECT).value<KObject*>(), bob);
    QCOMPARE(view->currentIndex().parent().data(NETWORKROLE_OBJECT).value<KObject*>(), work);
    QCoreApplication::processEvents();
    QCOMPARE(paths.size(), 0);
    // A path that names no group: neither of his rows is the one shown.
    _pane->setPath(QStringLiteral("profile://-1:all/99999:Nowhere/%1:bobby1").arg(bob->id()));
    QVERIFY(view->selectionModel()->selectedRows().isEmpty());
    // Selects a row again, so that the next path, which names an unknown object, has a selection
    // to clear.
    _pane->setPath(QStringLiteral("profile://-1:all/%1:Work/%2:bobby1").arg(work->id()).arg(bob->id()));
    QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
    _pane->setPath(QStringLiteral("profile://?/?/99999:nobody"));
    QVERIFY(view->selectionModel()->selectedRows().isEmpty());
}

void tst_ContactsPane::choicesAreRemembered()
{
    WNetworkView* view = _pane->view();
    view->setShowBannedUsers(true);
    view->sortByStatus();
    view->displayByBoth();
    // Building a second pane shows that the choices come from the stored settings and not from the
    // state of the old widget.
    delete _pane;
    _pane = new WNetworkUsers(App->network, nullptr);
    QVERIFY(_pane->view()->showsBanned());
    QCOMPARE(_pane->view()->sortingType(), int(NETWORKROLE_SORTBYSTATUS));
    QCOMPARE(_pane->view()->nameType(), 1);
    // The menu shows them checked.
    QStringList checked;
    for (QAction* action : _pane->displayMenu()->actions()) {
        if (action->isChecked())
            checked << action->text();
    }
    QVERIFY(checked.contains(QStringLiteral("Display banned users")));
    QVERIFY(checked.contains(QStringLiteral("Sort by status")));
    // The choices outlive the pane, so they are set back here; otherwise the panes of the tests
    // that follow would list banned users and sort by status.
    _pane->view()->setShowBannedUsers(false);
    _pane->view()->sortByName();
    _pane->view()->displayBySurname();
}

// Every set and group opens as it was left, in each new pane. The rows' kinds come from the
// contacts model: a proxy index's own internal id once made rows look like user rows depending on
// where memory put them, so several panes are built.
void tst_ContactsPane::expansionIsRemembered()
{
    // One closed group among open ones: the walk below then notices both a state that is lost and
    // a state given to the wrong row.
    _pane->view()->collapse(rowsOf(_pane->view(), QStringLiteral("Work")).constFirst());
    for (int pane = 0; pane < 8; ++pane) {
        delete _pane;
        _pane = new WNetworkUsers(App->network, nullptr);
        WNetworkView* view = _pane->view();
        QAbstractItemModel* model = view->model();
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                // Rows without children have no expansion to remember.
                if (!model->hasChildren(index))
                    continue;
                const bool work = index.data(NETWORKROLE_OBJECT).value<KObject*>()->name() == QLatin1String("Work");
                // Both sides are booleans, so the inequality reads: "Work" must be closed and each
                // other row with children must be open.
                QVERIFY2(view->isExpanded(index) != work, qPrintable(index.data().toString()));
                walk(index);
            }
        };
        walk(QModelIndex());
    }
    // Opens the group again, as the closed state is stored and would carry over to the next tests.
    _pane->view()->expand(rowsOf(_pane->view(), QStringLiteral("Work")).constFirst());
}

void tst_ContactsPane::searchLineFilters()
{
    WNetworkView* view = _pane->view();
    QSignalSpy cleared(view, &WNetworkView::filterCleared);
    // Typed in capitals although the contact is "carol1", so the match has to ignore case.
    QTest::keyClicks(_pane->searchLine(), QStringLiteral("CAR"));
    QVERIFY(rowsOf(view, QStringLiteral("bobby1")).isEmpty());
    QCOMPARE(rowsOf(view, QStringLiteral("carol1")).size(), 1);
    // Blanks only: the filter goes and the line is emptied.
    _pane->searchLine()->setText(QStringLiteral("   "));
    QCOMPARE(cleared.size(), 1);
    QVERIFY(_pane->searchLine()->text().isEmpty());
    // Both rows of bobby1, one under each of his groups, are back.
    QCOMPARE(rowsOf(view, QStringLiteral("bobby1")).size(), 2);
}

void tst_ContactsPane::filterKeepsTheExpansion_data()
{
    QTest::addColumn<QString>("filter");
    // "bob" matches a member of the closed group "Work". "carol" matches none there, so the group
    // loses all its visible children while the filter is on.
    QTest::newRow("a member of the closed group found") << "bob";
    QTest::newRow("no member of the closed group found") << "carol";
}

// Typing a filter opens every row; clearing it puts each row back as it was before, a closed group
// whose members all stayed hidden included, and what was opened or closed meanwhile is not
// remembered.
void tst_ContactsPane::filterKeepsTheExpansion()
{
    QFETCH(QString, filter);
    WNetworkView* view = _pane->view();
    const QModelIndex friends = rowsOf(view, QStringLiteral("Friends")).constFirst();
    const QModelIndex work = rowsOf(view, QStringLiteral("Work")).constFirst();
    const int friendsId = App->network->groups()->groupFromName(QStringLiteral("Friends"))->id();
    const QString friendsKey = QStringLiteral("WNetworkView/Group_%1").arg(friendsId);
    // expand() does nothing on a row that is open already. Closing the group first makes the next
    // line a real change, so that its key holds true for the checks below.
    view->collapse(friends);
    view->expand(friends);
    view->collapse(work);
    QTest::keyClicks(_pane->searchLine(), filter);
    for (const QString& group : {QStringLiteral("Friends"), QStringLiteral("Work")}) {
        // The indexes taken earlier are not persistent and may be stale once the filter has
        // changed the rows, so each group is looked up again. This also needs a group to stay
        // listed when none of its members matches.
        const QModelIndex row = rowsOf(view, group).constFirst();
        QVERIFY2(!view->model()->hasChildren(row) || view->isExpanded(row), qPrintable(group));
    }
    // Closed by hand while the filter is on: the stored value must remain true, and clearing the
    // line must open the group again.
    view->collapse(rowsOf(view, QStringLiteral("Friends")).constFirst());
    QVERIFY(App->network->GetSettings()->value(friendsKey).toBool());
    _pane->searchLine()->clear();
    QVERIFY(view->isExpanded(rowsOf(view, QStringLiteral("Friends")).constFirst()));
    QVERIFY(!view->isExpanded(rowsOf(view, QStringLiteral("Work")).constFirst()));
    QVERIFY(App->network->GetSettings()->value(friendsKey).toBool());
    // Puts "Work" back to open for the tests that follow.
    view->expand(rowsOf(view, QStringLiteral("Work")).constFirst());
}

// A click selects on release over the row it was pressed on; only the first click of an empty
// selection selects on the press. Each selection asks for one page.
void tst_ContactsPane::clicksSelectOnRelease_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("pressOn");
    QTest::addColumn<QString>("releaseOn");
    QTest::addColumn<QString>("afterPress");
    QTest::addColumn<QString>("afterRelease");
    // The row columns are object names; an empty name stands for no selection. With "Friends"
    // selected, pressing on "Work" leaves "Friends" selected, and the release on "Work" then moves
    // the selection and asks for one page.
    QTest::newRow("first click, on press") << "" << "Work" << "Work" << "Work" << "Work";
    QTest::newRow("first press, released elsewhere") << "" << "Work" << "carol1" << "Work" << "Work";
    QTest::newRow("next click, on release") << "Friends" << "Work" << "Work" << "Friends" << "Work";
    QTest::newRow("pressed, dragged away") << "Friends" << "Work" << "carol1" << "Friends" << "Friends";
}

void tst_ContactsPane::clicksSelectOnRelease()
{
    QFETCH(QString, selected);
    QFETCH(QString, pressOn);
    QFETCH(QString, releaseOn);
    QFETCH(QString, afterPress);
    QFETCH(QString, afterRelease);
    WNetworkView* view = _pane->view();
    // A row inside a closed group has no rectangle to click on, and carol1 is one of the targets.
    view->expandAll();
    view->selectionModel()->clearSelection();
    if (!selected.isEmpty())
        view->selectionModel()->setCurrentIndex(rowsOf(view, selected).constFirst(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The starting selection may ask for a page of its own. Running the events before the spy
    // exists keeps that request out of the count.
    QCoreApplication::processEvents();
    QSignalSpy paths(_pane, &WNetworkUsers::pathRequested);
    const auto selectedName = [view] {
        const QModelIndexList rows = view->selectionModel()->selectedRows();
        // Gives an empty name for no selected row and also for several, so a multiple selection
        // fails the comparison with a row's name.
        return rows.size() == 1 ? rows.constFirst().data(NETWORKROLE_OBJECT).value<KObject*>()->name() : QString();
    };
    const QPoint press = view->visualRect(rowsOf(view, pressOn).constFirst()).center();
    const QPoint release = view->visualRect(rowsOf(view, releaseOn).constFirst()).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, press);
    QCOMPARE(selectedName(), afterPress);
    // Releasing elsewhere is a drag, so the view is told of the movement before the button goes
    // up.
    if (release != press)
        QTest::mouseMove(view->viewport(), release);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, release);
    QCOMPARE(selectedName(), afterRelease);
    QCoreApplication::processEvents();
    // A press that ends with the old selection asks for nothing: "Friends" stays selected when the
    // press on "Work" is released over carol1, so 0 requests are expected there.
    QCOMPARE(paths.size(), afterRelease == selected ? 0 : 1);
}

void tst_ContactsPane::arrowKeysSelectAndNavigate()
{
    WNetworkView* view = _pane->view();
    view->expandAll();
    view->selectionModel()->setCurrentIndex(rowsOf(view, QStringLiteral("Friends")).constFirst(),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
    QSignalSpy paths(_pane, &WNetworkUsers::pathRequested);
    // Two steps down from the open "Friends" group go through its first two members. Waiting for
    // the request inside the loop ties each key press to one path.
    for (int step = 1; step <= 2; ++step) {
        QTest::keyClick(view, Qt::Key_Down);
        const QModelIndexList rows = view->selectionModel()->selectedRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.constFirst(), view->currentIndex());
        QTRY_COMPARE(paths.size(), step);
        QCOMPARE(paths.constLast().constFirst().toString(), view->pathOf(view->currentIndex()));
    }
}

// Before its menu opens, the row under the pointer is pressed: it becomes current, and selected
// only when nothing was.
void tst_ContactsPane::contextMenuPressesTheRow_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("afterMenu");
    QTest::newRow("nothing selected") << "" << "Work";
    QTest::newRow("another row selected") << "Friends" << "Friends";
}

void tst_ContactsPane::contextMenuPressesTheRow()
{
    QFETCH(QString, selected);
    QFETCH(QString, afterMenu);
    WNetworkView* view = _pane->view();
    view->expandAll();
    view->selectionModel()->clearSelection();
    if (!selected.isEmpty())
        view->selectionModel()->setCurrentIndex(rowsOf(view, selected).constFirst(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QModelIndex work = rowsOf(view, QStringLiteral("Work")).constFirst();
    bool menuShown = false;
    // Queued before the menu opens, because callContextMenu() does not return until the menu is
    // closed. The callback runs inside the menu's loop and closes it; menuShown tells that it got
    // that far.
    QTimer::singleShot(0, this, [&menuShown] {
        QTRY_VERIFY(QApplication::activePopupWidget());
        menuShown = true;
        QApplication::activePopupWidget()->close();
    });
    view->callContextMenu(view->visualRect(work).center());
    QVERIFY(menuShown);
    // The row under the pointer becomes current in both cases, even when the selection stays on
    // "Friends".
    QCOMPARE(view->currentIndex(), work);
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.constFirst().data(NETWORKROLE_OBJECT).value<KObject*>()->name(), afterMenu);
}

// Deleting a group asks first; answered No, its members are not taken out of it either.
void tst_ContactsPane::refusedDeletionMovesNothing()
{
    WNetworkView* view = _pane->view();
    KGroup* friends = App->network->groups()->groupFromName(QStringLiteral("Friends"));
    KUser* bob = App->network->users()->userFromName(QStringLiteral("bobby1"));
    // The question blocks callDeleteIndexes(), so the refusal has to be queued first. Another
    // modal window is closed as well, since leaving it open would hang the test.
    QTimer::singleShot(0, this, [] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        if (auto* question = qobject_cast<WQuestion*>(QApplication::activeModalWidget()))
            question->reject();
        else
            QApplication::activeModalWidget()->close();
    });
    view->callDeleteIndexes(rowsOf(view, QStringLiteral("Friends")));
    QCoreApplication::processEvents();
    QVERIFY(App->network->groups()->groupFromName(QStringLiteral("Friends")));
    QVERIFY(bob->groups().contains(friends));
    // No update may be pending: a removal already under way would show here before the group lists
    // change.
    QCOMPARE(bob->updatingType(), int(OBJECTUPDATING_NONE));
}

void tst_ContactsPane::deletingAnInvitationOpensTheRefusal()
{
    WNetworkView* view = _pane->view();
    const QList<QModelIndex> mia = rowsOf(view, QStringLiteral("mia001"));
    QCOMPARE(mia.size(), 1);
    // No timer is needed here, as the call returns with the refusal open. The dialog is a child of
    // the view and goes with the pane in cleanup().
    view->callDeleteIndexes(mia);
    auto* refusal = view->findChild<WAnswerInvitations*>();
    QVERIFY(refusal);
    QCOMPARE(refusal->title(), QStringLiteral("Refuse invitation"));
    // Opening the refusal decides nothing yet, so the invitation is still in the user list.
    QVERIFY(App->network->users()->userFromName(QStringLiteral("mia001")));
}

// A contact under a group offers, after its own actions, a menu to move it and one to copy it
// into each group that does not hold it yet, sorted without regard to case or accents; the
// entry chosen sends the move or the copy. With no group left both menus show, disabled.
void tst_ContactsPane::groupMenusOfAContact_data()
{
    const QString chess = QString::fromUtf8("\u00c9checs");
    QTest::addColumn<QString>("under");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("menu");  // the sub-menu to choose from; empty: none
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QStringList>("groupsAfter");
    // The rows build on each other, as memberships stay on the service. dave01 starts in "Friends"
    // alone; this copy adds "Work", and the next row moves him from "Work" to the accented group.
    // The two after that add "dance" and then "Work", so the last row finds him in all four groups
    // with nothing to offer.
    QTest::newRow("copy from Friends") << "Friends" << QStringList {"dance", chess, "Work"} << "Copy user into group"
                                       << "Work" << QStringList {"Friends", "Work"};
    QTest::newRow("move from Work") << "Work" << QStringList {"dance", chess} << "Move user into group" << chess
                                    << QStringList {chess, "Friends"};
    QTest::newRow("copy into the last but one") << "Friends" << QStringList {"dance", "Work"} << "Copy user into group"
                                                << "dance" << QStringList {"dance", chess, "Friends"};
    QTest::newRow("copy into the last") << "Friends" << QStringList {"Work"} << "Copy user into group" << "Work"
                                        << QStringList {"dance", chess, "Friends", "Work"};
    QTest::newRow("in every group") << "Friends" << QStringList {} << "" << ""
                                    << QStringList {"dance", chess, "Friends", "Work"};
}

void tst_ContactsPane::groupMenusOfAContact()
{
    QFETCH(QString, under);
    QFETCH(QStringList, offered);
    QFETCH(QString, menu);
    QFETCH(QString, choice);
    QFETCH(QStringList, groupsAfter);
    // The rows list the groups in menu order, while groupNames() sorts by character code.
    groupsAfter.sort();
    WNetworkView* view = _pane->view();
    view->expandAll();
    KUser* dave = App->network->users()->userFromName(QStringLiteral("dave01"));
    // Later rows have dave01 in several groups, and the menu offers a move out of the group of the
    // row it was opened on, so the group has to be named.
    const QModelIndex row = rowUnder(view, QStringLiteral("dave01"), under);
    QVERIFY(row.isValid());
    view->scrollTo(row);
    // Filled by the callback while the menu is open and checked after callContextMenu() has
    // returned.
    QMap<QString, QStringList> entries;
    QMap<QString, bool> enabled;
    bool chosen = false;
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        auto* top = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* target = nullptr;
        for (QAction* action : top->actions()) {
            if (!action->menu())
                continue;
            // Creates the key even when the sub-menu has no entries, so that a disabled, empty
            // menu still counts as present.
            entries[action->text()] = {};
            for (QAction* entry : action->menu()->actions())
                entries[action->text()] << entry->text();
            enabled[action->text()] = action->menu()->isEnabled();
            if (action->text() == menu)
                target = action;
        }
        // With no sub-menu to choose from, the menu is closed at once; otherwise its loop would
        // keep callContextMenu() from returning.
        if (!target) {
            top->close();
            return;
        }
        // As a user would: open the sub-menu, go to the entry, press Return.
        top->setActiveAction(target);
        // The sub-menu has to be the active popup before the key press, which goes to it and not
        // to the menu above.
        QTRY_COMPARE(QApplication::activePopupWidget(), target->menu());
        for (QAction* entry : target->menu()->actions()) {
            if (entry->text() == choice)
                target->menu()->setActiveAction(entry);
        }
        QCOMPARE(target->menu()->activeAction()->text(), choice);
        QTest::keyClick(target->menu(), Qt::Key_Return);
        chosen = true;
    });
    view->callContextMenu(view->visualRect(row).center());
    // QMap keeps its keys sorted, so "Copy" comes before "Move" whatever their order in the menu.
    QCOMPARE(entries.keys(), (QStringList {"Copy user into group", "Move user into group"}));
    QCOMPARE(entries.value(QStringLiteral("Move user into group")), offered);
    QCOMPARE(entries.value(QStringLiteral("Copy user into group")), offered);
    QCOMPARE(enabled.value(QStringLiteral("Move user into group")), !offered.isEmpty());
    QCOMPARE(enabled.value(QStringLiteral("Copy user into group")), !offered.isEmpty());
    QCOMPARE(chosen, !menu.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(groupNames(dave), groupsAfter, SERVICE_MS);
    // The next row starts from this membership, so the update must be over before the test ends.
    QTRY_COMPARE(dave->updatingType(), int(OBJECTUPDATING_NONE));
}

// The menu runs its own loop: the row it was opened on may go meanwhile, and the entry chosen
// then is dropped instead of running on a row that no longer exists.
void tst_ContactsPane::entryOfAMenuWhoseRowWentAway()
{
    WNetworkView* view = _pane->view();
    view->expandAll();
    auto* friends = App->network->groups()->groupFromName(QStringLiteral("Friends"));
    KUser* carol = App->network->users()->userFromName(QStringLiteral("carol1"));
    const QModelIndex row = rowUnder(view, QStringLiteral("carol1"), QStringLiteral("Friends"));
    QVERIFY(row.isValid());
    view->scrollTo(row);
    // Read from the contact and not written out, because the tests before this one may have
    // changed her groups: the drop test copies her into "Work".
    QStringList groupsAfter = groupNames(carol);
    groupsAfter.removeOne(QStringLiteral("Friends"));
    bool chosen = false;
    QTimer::singleShot(0, this, [&] {
        // A failed check must not leave the menu's loop running.
        const auto closeMenus = qScopeGuard([] {
            // A sub-menu lies on top of its parent menu, so popups are closed one after the other
            // until none is left.
            while (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        });
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        auto* top = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QMenu* copy = nullptr;
        for (QAction* action : top->actions()) {
            if (action->menu() && action->text() == QStringLiteral("Copy user into group")) {
                top->setActiveAction(action);
                copy = action->menu();
            }
        }
        QVERIFY(copy);
        QTRY_COMPARE(QApplication::activePopupWidget(), copy);
        QVERIFY(!copy->actions().isEmpty());
        copy->setActiveAction(copy->actions().constFirst());
        // Takes the row away while the entry is already highlighted, the state a refresh during an
        // open menu would leave. The check after it makes sure that the row is really gone before
        // Return is pressed.
        friends->removeUser(carol);
        QVERIFY(!rowUnder(view, QStringLiteral("carol1"), QStringLiteral("Friends")).isValid());
        QTest::keyClick(copy, Qt::Key_Return);
        chosen = true;
    });
    view->callContextMenu(view->visualRect(row).center());
    QVERIFY(chosen);
    // Gives an entry that was wrongly queued the chance to run before the state is checked.
    QCoreApplication::processEvents();
    QCOMPARE(carol->updatingType(), int(OBJECTUPDATING_NONE));
    QCOMPARE(groupNames(carol), groupsAfter);
    // Puts the membership back, as the following tests look for her row under "Friends".
    friends->addUser(carol);
}

// "Rename user" in a contact's menu opens the tree's own editor on the row, as F2 does, and what
// is typed there becomes the contact's surname; no dialog asks for it.
void tst_ContactsPane::renameEntryEditsTheRow()
{
    WNetworkView* view = _pane->view();
    view->expandAll();
    KUser* carol = App->network->users()->userFromName(QStringLiteral("carol1"));
    const QModelIndex row = rowUnder(view, QStringLiteral("carol1"), QStringLiteral("Friends"));
    QVERIFY(row.isValid());
    view->scrollTo(row);
    bool chosen = false;
    QTimer::singleShot(0, this, [&] {
        const auto closeMenus = qScopeGuard([] {
            while (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        });
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        for (QAction* action : menu->actions()) {
            // The entry is recognised by the action number in its data, so its wording does not
            // matter. Sub-menus are skipped.
            if (!action->menu() && action->data().toLongLong() == USERACTION_RENAMEUSER)
                menu->setActiveAction(action);
        }
        QVERIFY(menu->activeAction());
        QTest::keyClick(menu, Qt::Key_Return);
        chosen = true;
    });
    view->callContextMenu(view->visualRect(row).center());
    QVERIFY(chosen);
    // Looked up again after the menu, since an index taken before its loop ran may be stale.
    const QModelIndex edited = rowUnder(view, QStringLiteral("carol1"), QStringLiteral("Friends"));
    QTRY_VERIFY(qobject_cast<QLineEdit*>(view->indexWidget(edited)));
    auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(edited));
    QVERIFY(!testsupport::shownWindow<WInputDialog>());
    // Selecting all first makes the typed name replace the old one instead of being added to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Caro"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(carol->displayName(), QStringLiteral("Caro"), SERVICE_MS);
    QTRY_COMPARE(carol->updatingType(), int(OBJECTUPDATING_NONE));
}

// A group made through the pane's command opens on its users page while none of its members is
// connected, and on its folders page once one is; a cancelled editor leads nowhere.
void tst_ContactsPane::createdGroupOpensItsPage()
{
    QSignalSpy paths(_pane, &WNetworkUsers::pathRequested);
    const QString all = KNetwork::objectFromPath(QStringLiteral("users://-1"))->displayName();
    _pane->createGroup();
    QPointer<WGroupEdit> editor = _pane->findChild<WGroupEdit*>();
    QVERIFY(editor);
    QTest::mouseClick(editor->buttonBox()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    // Waiting until the cancelled editor is destroyed also keeps the second findChild() from
    // returning it.
    QTRY_VERIFY(editor.isNull());
    QCOMPARE(paths.size(), 0);

    _pane->createGroup();
    editor = _pane->findChild<WGroupEdit*>();
    QVERIFY(editor);
    editor->findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("Hikers"));
    QTest::mouseClick(editor->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // The path comes only once the service has created the group, so the long limit applies.
    QTRY_COMPARE_WITH_TIMEOUT(paths.size(), 1, SERVICE_MS);
    KGroup* hikers = App->network->groups()->groupFromName(QStringLiteral("Hikers"));
    QVERIFY(hikers);
    QCOMPARE(paths.constLast().constFirst().toString(), QStringLiteral("users://-1:%1/%2:Hikers").arg(all).arg(hikers->id()));

    // A member whose computer is linked.
    KUserAccepted* erin = testsupport::createContact(90001, QStringLiteral("erin01"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5E5"));
    QVERIFY(erin);
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(testsupport::computerOf(erin)));
    hikers->addUser(erin);
    // Checked before the page is asked for: without a connected member the expected path would be
    // the users page again.
    QVERIFY(!hikers->connectedUsers()->users().isEmpty());
    _pane->activateGroup(hikers);
    QCOMPARE(paths.size(), 2);
    QCOMPARE(paths.constLast().constFirst().toString(), QStringLiteral("folders://-1:%1/%2:Hikers").arg(all).arg(hikers->id()));
    // Takes her out before the local peer object is destroyed at the end of the test.
    hikers->removeUser(erin);
}

// A contact dropped on another contact lands in that contact's group.
void tst_ContactsPane::dropOnAContactCopiesIntoItsGroup()
{
    WNetworkView* view = _pane->view();
    view->expandAll();
    KUser* carol = App->network->users()->userFromName(QStringLiteral("carol1"));
    KGroup* work = App->network->groups()->groupFromName(QStringLiteral("Work"));
    QVERIFY(!carol->groups().contains(work));
    const QModelIndex carolRow = rowsOf(view, QStringLiteral("carol1")).constFirst();
    // mimeData() hands over a new object that the caller owns. The three events below keep plain
    // pointers to it, so it must live until the drop has been handled.
    std::unique_ptr<QMimeData> data(view->model()->mimeData({carolRow}));
    QVERIFY(data);
    // bobby1 has a row in two groups. The one under "Work" is needed, since the parent of the
    // target row decides where the contact lands.
    QModelIndex bobInWork;
    for (const QModelIndex& row : rowsOf(view, QStringLiteral("bobby1"))) {
        if (row.parent().data(NETWORKROLE_OBJECT).value<KObject*>() == work)
            bobInWork = row;
    }
    QVERIFY(bobInWork.isValid());
    // The position is given in viewport coordinates, so the row must be scrolled into view before
    // its rectangle is taken.
    view->scrollTo(bobInWork);
    const QPointF onBob = view->visualRect(bobInWork).center();
    // Events are sent in the order of a real drag: enter, move, drop. The move must be accepted,
    // or a real drag would not deliver a drop at that place.
    QDragEnterEvent enter(onBob.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(onBob.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    QVERIFY(move.isAccepted());
    QDropEvent drop(onBob, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    QTRY_VERIFY_WITH_TIMEOUT(carol->groups().contains(work), SERVICE_MS);
    // Still in "Friends" too: the drop is a copy, not a move.
    QVERIFY(carol->groups().contains(App->network->groups()->groupFromName(QStringLiteral("Friends"))));
}

// A banned user dropped on a group (what the "Banned users" set gives) opens the invitation wizard
// for that group, searching the user's name.
void tst_ContactsPane::droppedBannedUserIsInvitedAgain()
{
    WNetworkView* view = _pane->view();
    KGroup* friends = App->network->groups()->groupFromName(QStringLiteral("Friends"));
    KUser* zed = App->network->users()->userFromName(QStringLiteral("zed001"));
    QVERIFY(zed);
    QByteArray pairs;
    QDataStream stream(&pairs, QIODevice::WriteOnly);
    // The payload is written by hand in the form the model reads, two 32-bit integers per user:
    // the user's id first, then here -3.
    stream << qint32(zed->id()) << qint32(-3);
    QMimeData data;
    data.setData(KObject::mimeType(OBJECTTYPE_USER), pairs);
    const QModelIndex friendsRow = rowsOf(view, QStringLiteral("Friends")).constFirst();
    // The target is given as the position of "Friends" under its parent, not as a point in the
    // view, so no row has to be visible.
    QVERIFY(view->model()->dropMimeData(&data, Qt::MoveAction, friendsRow.row(), 0, friendsRow.parent()));
    WInviteUser* wizard = nullptr;
    // The wizard is a top-level window and may open later, so the list of windows is searched on
    // each poll and the result is assigned inside the condition. The cast on the null return gives
    // both returns of the lambda the same type, which its deduced return type requires.
    QTRY_VERIFY((wizard = [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<WInviteUser*>(window))
                return found;
        }
        return static_cast<WInviteUser*>(nullptr);
    }()));
    QCOMPARE(wizard->group(), friends);
    QCOMPARE(wizard->findChild<QLineEdit*>(QStringLiteral("searchName"))->text(), QStringLiteral("zed001"));
    // Nothing was moved: the user stays banned, in no group.
    QVERIFY(!zed->groups().contains(friends));
}

// The deletion question runs its own loop, in which a refresh may delete a member of the group:
// "Yes" then still deletes the group and takes its other members out of it, and nothing sent
// names the member that went.
void tst_ContactsPane::memberDeletedWhileTheGroupDeletionAsks()
{
    WNetworkView* view = _pane->view();
    KUserList* users = App->network->users();
    KGroup* work = App->network->groups()->groupFromName(QStringLiteral("Work"));
    // Guarded, as this user is deleted during the test; his id is copied below while he still
    // exists.
    QPointer<KUser> bob = users->userFromName(QStringLiteral("bobby1"));
    KUser* flo = users->userFromName(QStringLiteral("flo001"));
    QVERIFY(bob && flo);
    QCOMPARE(groupNames(bob), (QStringList {"Friends", "Work"}));
    QCOMPARE(groupNames(flo), (QStringList {"Friends", "Work"}));
    const QString bobId = QString::number(bob->id());
    const QString floId = QString::number(flo->id());
    // Records from here on, so the commands of earlier tests, which may have named bobby1, are not
    // in it.
    const MessageRecorder recorder;
    bool answered = false;
    QTimer::singleShot(0, this, [&] {
        // Closes the question if a check below fails; without it callDeleteIndexes() would wait
        // for an answer without end. Once "Yes" is clicked the guard is dismissed, so it cannot
        // close another window.
        auto refuseOnFailure = qScopeGuard([] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        QTRY_VERIFY(qobject_cast<WDialog*>(QApplication::activeModalWidget()));
        auto* question = qobject_cast<WDialog*>(QApplication::activeModalWidget());
        // Deleted in the middle of the question, after the deletion was asked for and before it is
        // confirmed, so what follows the answer must not use a pointer to him taken earlier.
        users->deleteUser(bob);
        QVERIFY(bob.isNull());
        question->buttonBox()->button(QDialogButtonBox::Yes)->click();
        refuseOnFailure.dismiss();
        answered = true;
    });
    view->callDeleteIndexes(rowsOf(view, QStringLiteral("Friends")));
    QVERIFY(answered);
    QTRY_VERIFY_WITH_TIMEOUT(!App->network->groups()->groupFromName(QStringLiteral("Friends")), SERVICE_MS);
    // flo001 was in both groups, so losing "Friends" leaves exactly "Work".
    QTRY_COMPARE_WITH_TIMEOUT(groupNames(flo), QStringList {QStringLiteral("Work")}, SERVICE_MS);
    QTRY_COMPARE(flo->updatingType(), int(OBJECTUPDATING_NONE));
    QVERIFY(work->users().contains(flo));
    const QStringList named = namedUserIds(recorder);
    // Finding flo001 shows that the recorder and the parsing do see user ids; without this, the
    // absence of bobby1 below would prove nothing.
    QVERIFY2(named.contains(floId), qPrintable(named.join(u' ')));
    QVERIFY2(!named.contains(bobId), qPrintable(named.join(u' ')));
}

QUILLMESH_TEST_MAIN(tst_ContactsPane)
#include "tst_ContactsPane.moc"
