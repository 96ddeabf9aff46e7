/*
 * Checks the program's action table through the shared App object: the names, texts, icons,
 * shortcuts and signals of actions identified by integer ids, and a few global actions tied to the
 * network state. The data functions supply rows to the test of the same name, and the expected
 * values there are written out by hand, so a change to the id order or to a text shows up as a
 * failure. The tests share App and its network state, which is why each run is followed by a
 * reset. Copies made for menus and views are tested apart from the table's own actions.
 */
#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "SessionSupport.h"
#include "TestMain.h"
#include "views/WOpenNetwork.h"

namespace {
// The resource pictures of some of the table's actions.
const QMap<int, QString> kPictures = {{0, ":/actions/open"}, {1, ":/actions/gotolocation.png"},
    {3, ":/actions/parentfolder"}, {5, ":/actions/delete.png"}, {11, ":/actions/delete.png"},
    {15, ":/actions/uploadobject"}, {18, ":/actions/delete.png"}, {21, ":/actions/delete.png"},
    {24, ":/actions/shutdownatend.png"}, {28, ":/actions/delete.png"}, {31, ":/actions/delete.png"},
    {36, ":/actions/delete.png"}, {40, ":/actions/browse.png"}, {41, ":/actions/sendmessage.png"},
    {45, ":/actions/editdetails.png"},
    {51, ":/actions/inviteuser.png"}, {55, ":/actions/delete.png"}};

// Takes the links the program asks the desktop to open.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    // The handler is found by the slot name "open", so renaming that slot breaks the link at run
    // time and not at compile time.
    LinkCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // Gives file links back to the desktop once the catcher goes out of scope, so later tests are
    // not affected.
    ~LinkCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};
} // namespace

class tst_KActionList : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void actionName_data();
    void actionName();
    void globalActions();
    void open_data();
    void open();
    void table_data();
    void table();
    void triggering();
    void contextMenuCopies();
    void deleteKeyStaysInItsView();
    void downloadsFolder();
};

// QTest runs this after every test function and every data row. A sign-in window left visible by
// the "signed out" row of open() would make the next row, which expects it hidden, fail.
void tst_KActionList::cleanup()
{
    App->network->setState(NETWORK_CLOSED);
    delete WOpenNetwork::openNetwork(false, false, nullptr);
}

void tst_KActionList::actionName_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("first") << int(ITEMACTION_OPEN) << "ITEMACTION_OPEN";
    QTest::newRow("12") << 12 << "SHAREDITEMACTION_RENAME_DEVICE";
    QTest::newRow("28") << 28 << "TRAFFICITEMACTION_DELETETRAFFICS";
    QTest::newRow("34") << 34 << "ZARVEACTION_INVITEUSER";
    QTest::newRow("39") << int(USERACTION_VIEWPROFILE) << "USERACTION_VIEWPROFILE";
    QTest::newRow("last") << 55 << "USERACTION_DELETEUSERS";
    QTest::newRow("count") << int(ITEMACTION_LAST) << "ITEMACTION_LAST";
    // Ids outside the enumeration come back as their decimal text. The count value 56 still has a
    // name, so 57 is the first id above the range.
    QTest::newRow("below") << -1 << "-1";
    QTest::newRow("above") << 57 << "57";
}

void tst_KActionList::actionName()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    QCOMPARE(KActionList::actionName(id), name);
    // Pins the numbering: ids run from 0 to 55 and 56 is the count. The rows here use literal ids,
    // so inserting an entry in the enumeration means renumbering them.
    QCOMPARE(int(ITEMACTION_LAST), 56);
    QCOMPARE(int(USERACTION_DELETEUSERS), 55);
}

void tst_KActionList::globalActions()
{
    QCOMPARE(aOpen->text(), QStringLiteral("Open Quillmesh"));
    QCOMPARE(aQuit->text(), QStringLiteral("Quit"));
    QCOMPARE(aCloseNetwork->text(), QStringLiteral("Disconnect"));
    QCOMPARE(aOpen->parent(), App->actions);
    QVERIFY(!aQuit->icon().pixmap(16).isNull());
    QVERIFY(!aOpenDownloadsFolder->icon().pixmap(32).isNull());
    // Disconnect is enabled in the opened state only; a connection that is still opening does not
    // count.
    QVERIFY(!aCloseNetwork->isEnabled());
    App->network->setState(NETWORK_OPENING);
    QVERIFY(!aCloseNetwork->isEnabled());
    App->network->setState(NETWORK_OPENED);
    QVERIFY(aCloseNetwork->isEnabled());
    App->network->setState(NETWORK_CLOSED);
    QVERIFY(!aCloseNetwork->isEnabled());
}

void tst_KActionList::open_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("signInShown");
    QTest::newRow("signed out") << int(NETWORK_CLOSED) << true;
    QTest::newRow("signing in") << int(NETWORK_OPENING) << false;
    QTest::newRow("signed in") << int(NETWORK_OPENED) << false;
    // Signing out is treated like signed out: the sign-in window appears. While signing in or
    // signed in it stays hidden.
    QTest::newRow("signing out") << int(NETWORK_CLOSING) << true;
}

void tst_KActionList::open()
{
    QFETCH(int, state);
    QFETCH(bool, signInShown);
    App->network->setState(ENetworkState(state));
    aOpen->trigger();
    // Asking for the window with these arguments must not show it, otherwise the rows expecting
    // false would fail.
    QCOMPARE(WOpenNetwork::openNetwork(false, false, nullptr)->isVisible(), signInShown);
}

void tst_KActionList::table_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("deleteKey");
    QTest::addColumn<QString>("picture"); // "resource", "contact", "none"
    QTest::newRow("0") << 0 << "Open with shell" << false << "resource";
    QTest::newRow("1") << 1 << "Go to his location" << false << "resource";
    QTest::newRow("3") << 3 << "Parent folder" << false << "resource";
    QTest::newRow("5") << 5 << "Delete" << true << "resource";
    QTest::newRow("11") << 11 << "Unshare folder" << true << "resource";
    QTest::newRow("15") << 15 << "Upload files" << false << "resource";
    QTest::newRow("18") << 18 << "Delete upload" << true << "resource";
    QTest::newRow("21") << 21 << "Delete download" << true << "resource";
    QTest::newRow("24") << 24 << "Shutdown computer when transfer is completed" << false << "resource";
    QTest::newRow("28") << 28 << "Delete transfers" << true << "resource";
    // The Delete key cannot be inferred from the text: ids 31 and 33 have none, while the similar
    // 28 and 54 do.
    QTest::newRow("31") << 31 << "Delete category" << false << "resource";
    QTest::newRow("33") << 33 << "Refuse all invitations" << false << "contact";
    QTest::newRow("36") << 36 << "Delete community" << true << "resource";
    QTest::newRow("39") << 39 << "View user" << false << "contact";
    QTest::newRow("40") << 40 << "Browse folders" << false << "resource";
    QTest::newRow("41") << 41 << "Send message" << false << "resource";
    QTest::newRow("45") << 45 << "Edit note" << false << "resource";
    QTest::newRow("48") << 48 << "Refuse invitation" << true << "contact";
    QTest::newRow("51") << 51 << "Invite again the user" << false << "resource";
    QTest::newRow("54") << 54 << "Refuse invitations" << true << "contact";
    QTest::newRow("55") << 55 << "Delete users" << true << "resource";
}

void tst_KActionList::table()
{
    QFETCH(int, id);
    QFETCH(QString, text);
    QFETCH(bool, deleteKey);
    QAction* action = App->actions->action(id);
    QVERIFY(action);
    QCOMPARE(action->parent(), App->actions);
    QCOMPARE(action->text(), text);
    QCOMPARE(action->data().toInt(), id);
    QCOMPARE(action->shortcut(), deleteKey ? QKeySequence(QKeySequence::Delete) : QKeySequence());
    QCOMPARE(action->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    QVERIFY(action->isEnabled());
    // A resource picture when the resources hold it (the trash picture comes with the toolkit's
    // pictures); the contact icons are composed by the users' icon store.
    QFETCH(QString, picture);
    const QString resource = kPictures.value(id);
    // Compares both ways: if the resource exists the icon must render at 16 pixels, and if it is
    // absent the pixmap must be null.
    if (picture == QLatin1String("resource"))
        QCOMPARE(action->icon().pixmap(16).isNull(), !QFile::exists(resource));
    else
        QCOMPARE(action->icon().isNull(), picture == QLatin1String("none"));
    // Both neighbours of the valid range, -1 and 56, give null instead of an action.
    QCOMPARE(App->actions->action(-1), nullptr);
    QCOMPARE(App->actions->action(ITEMACTION_LAST), nullptr);
}

void tst_KActionList::triggering()
{
    QSignalSpy triggered(App->actions, &KActionList::actionTriggered);
    // Has to be set before the trigger. It also acts as a check, since QTest fails the test if the
    // expected message never arrives.
    QTest::ignoreMessage(QtInfoMsg, "TRAFFICITEMACTION_DELETEDOWNLOAD");
    App->actions->action(TRAFFICITEMACTION_DELETEDOWNLOAD)->trigger();
    QCOMPARE(triggered.size(), 1);
    QCOMPARE(triggered.at(0).at(0).toInt(), 21);
}

void tst_KActionList::contextMenuCopies()
{
    QSignalSpy triggered(App->actions, &KActionList::actionTriggered);
    auto* menu = new QMenu;
    // QPointer becomes null when the action is destroyed, which lets the test see that deleting
    // the menu deletes its copy.
    QPointer<QAction> copy = App->actions->createAction(USERACTION_CHAT, menu);
    QCOMPARE(copy->text(), QStringLiteral("Send message"));
    QCOMPARE(copy->shortcut(), QKeySequence());
    QCOMPARE(copy->data().toInt(), 41);
    QCOMPARE(copy->parent(), menu);
    QAction* deleting = App->actions->createAction(SHAREDITEMACTION_DELETE, menu);
    QCOMPARE(deleting->shortcut(), QKeySequence(QKeySequence::Delete));
    QCOMPARE(deleting->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    // A copy is connected to nothing: the menu's owner reads its data.
    copy->trigger();
    QVERIFY(triggered.isEmpty());
    delete menu;
    QVERIFY(copy.isNull());
    // The table's own action outlives the copy.
    QCOMPARE(App->actions->action(USERACTION_CHAT)->text(), QStringLiteral("Send message"));
    // The count value is no real action: the call logs a critical message starting with "ASSERT:
    // model" and returns null.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^ASSERT: model")));
    QCOMPARE(App->actions->createAction(ITEMACTION_LAST, nullptr), nullptr);
}

void tst_KActionList::deleteKeyStaysInItsView()
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    QWidget* views[2] = {new QWidget, new QWidget};
    QList<QAction*> copies;
    for (QWidget* view : views) {
        view->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(view);
        copies << App->actions->createAction(SHAREDITEMACTION_DELETE, view);
        // Being the action's parent is not enough for a shortcut; the widget must also have the
        // action added to it.
        view->addAction(copies.last());
    }
    QSignalSpy first(copies.at(0), &QAction::triggered);
    QSignalSpy second(copies.at(1), &QAction::triggered);
    window.show();
    // Keyboard focus and shortcuts need an active window, so the keys are sent only after this
    // wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Both views hold an action with the same key in one window. The widget-level shortcut context
    // lets only the focused view's action fire; a window-wide one would make the key ambiguous.
    views[1]->setFocus();
    QTest::keyClick(views[1], Qt::Key_Delete);
    QCOMPARE(first.size(), 0);
    QCOMPARE(second.size(), 1);
    views[0]->setFocus();
    QTest::keyClick(views[0], Qt::Key_Delete);
    // The spies accumulate, so the second count staying at 1 shows that this key press reached the
    // first view alone.
    QCOMPARE(first.size(), 1);
    QCOMPARE(second.size(), 1);
}

void tst_KActionList::downloadsFolder()
{
    QCOMPARE(aOpenDownloadsFolder->text(), QStringLiteral("Downloads"));
    QCOMPARE(aOpenDownloadsFolder->toolTip(), QStringLiteral("Show downloads folder with explorer"));
    // Installed before the first trigger, so no real file manager opens during the test.
    LinkCatcher links;
    // Signed out there is no download folder to show.
    aOpenDownloadsFolder->trigger();
    QVERIFY(links.opened.isEmpty());
    // The session model comes first, then the own user, then the traffic settings; after these
    // steps the action has a download path to open.
    App->network->createSessionModel();
    testsupport::createMe(QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5M0"), QStringLiteral("00aa"));
    App->network->networkTraffic()->readSettings();
    aOpenDownloadsFolder->trigger();
    // Comparing whole lists also proves that exactly one link was opened.
    QCOMPARE(links.opened, QList<QUrl>{QUrl::fromLocalFile(App->network->networkTraffic()->downloadPath())});
    // cleanup() resets just the state and the sign-in window, so the session made here is removed
    // here.
    App->network->deleteSessionModel();
}

QUILLMESH_TEST_MAIN(tst_KActionList)
#include "tst_KActionList.moc"
