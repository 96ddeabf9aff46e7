// The main window of a real session against the stand-in service: signing in through the sign-in
// dialog, the first page, the pages each object allows, the path bar, back and forward over
// vanished objects, the shortcuts, the status bar, and signing out through the tray's action.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QLineEdit>
#include <QActionGroup>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QToolButton>
#include <QSignalSpy>
#include <QTest>

#include "DialogSupport.h"
#include "HttpsTestServer.h"
#include "KActionList.h"
#include "KGroup.h"
#include "KItemModel.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KNetworkTunnel.h"
#include "KUserAccepted.h"
#include "KSharedItem.h"
#include "KUserList.h"
#include "KUserShare.h"
#include "KTranslator.h"
#include "KUserMe.h"
#include "OpenedUrls.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestCertificates.h"
#include "TestPeerProcess.h"
#include "TestMain.h"
#include "net/ServiceEndpoint.h"
#include "debug/WDevelopperDialog.h"
#include "views/WAvatar.h"
#include "views/WBarButton.h"
#include "views/WLinkButton.h"
#include "views/WError.h"
#include "views/WFolders.h"
#include "views/WLineEdit.h"
#include "views/WNav.h"
#include "views/WNetworkWindow.h"
#include "views/WNews.h"
#include "views/WObjectPage.h"
#include "views/WOpenNetwork.h"
#include "views/WPageTitle.h"
#include "views/WPath.h"
#include "views/WShortcutBar.h"
#include "views/WStatusBar.h"
#include "views/WTabs.h"
#include "views/WTabsBar.h"
#include "views/WUsers.h"
#include "views/WView.h"

namespace {
// Shared by the accounts admin, alice and bob, so any of them can be signed in with it.
const QString PASSWORD = QStringLiteral("pass-Word1");

// Formats a rectangle for failure messages, for example "10,20 300x200".
QString toText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Null while no session is open, which signedIn() uses as its test. The window goes away with the
// session, so the tests ask for it anew instead of keeping the pointer.
WNetworkWindow* window()
{
    return App->network->networkWindow();
}

QStringList tabTitles()
{
    QStringList titles;
    WTabsBar* bar = window()->objectPage()->tabs()->bar();
    for (int i = 0; i < bar->count(); ++i)
        titles << bar->tabTitle(i);
    return titles;
}

QString currentTab()
{
    WTabsBar* bar = window()->objectPage()->tabs()->bar();
    return bar->tabTitle(bar->currentIndex());
}

// Adds up the widths of the tabs before the wanted one and clicks 10 pixels into it: after tabs of
// 80 and 90 pixels, that is START_X + 180. With an unknown title the sum runs over all the tabs,
// so the click lands past the last one and the caller's next comparison has to notice.
void clickTab(const QString& title)
{
    WTabsBar* bar = window()->objectPage()->tabs()->bar();
    int x = WTabsBar::START_X;
    for (int i = 0; i < bar->count() && bar->tabTitle(i) != title; ++i)
        x += bar->tabWidth(i);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(x + 10, bar->height() / 2));
}

// Finds the part by its shown text and clicks 5 pixels into it. Where two parts carry the same
// text, the first one from the left is taken.
void clickCrumb(const QString& text)
{
    WPath* bar = window()->nav()->pathBar();
    for (int i = 0; i < bar->folders().size(); ++i) {
        if (bar->folders().at(i).text == text) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->folderX(i) + 5, bar->height() / 2));
            return;
        }
    }
    // QFAIL records the failure and returns from this helper only; the calling test goes on to its
    // next statement.
    QFAIL("no such breadcrumb");
}

// Fills the dialog in as a user would and presses OK. It returns while the sign-in is still under
// way, so callers wait for the state or the window themselves. The fields are found by their
// object names, which therefore have to stay "userName" and "password".
void signInThroughTheDialog(const QString& user)
{
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(false, true, nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("userName"));
    auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("password"));
    // The dialog can still hold a name from an earlier sign-in, and typed keys would be added to
    // it.
    name->clear();
    QTest::keyClicks(name, user);
    password->clear();
    QTest::keyClicks(password, PASSWORD);
    QTest::mouseClick(dialog->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
}
} // namespace

// The tests that begin with signedIn() share one session of alice, so history, filters, presence
// and names changed by one are seen by the next. That is why several put a value back at their
// end, and why comparisons of the history look at its last entries or at a copy taken just before.
// A test that signs out leaves it to the next signedIn() to open a session again.
class tst_WNetworkWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cancelDuringSignInLeavesAUsableDialog();
    void signInOpensTheNewsPage();
    void pagesOfEachObject_data();
    void pagesOfEachObject();
    void headerBandBehindAvatarAndTabs();
    void tabsRememberTheirPlace();
    void pathBarBackAndForward();
    void vanishedObjects_data();
    void vanishedObjects();
    void shortcuts();
    void nothingToOpenWithIsTold();
    void focusStopsAreNamed_data();
    void focusStopsAreNamed();
    void foldersPageModels_data();
    void foldersPageModels();
    void foldersSearchField();
    void usersFilterPerSet();
    void splitterAndGeometryAreKept();
    void statusBarShowsTheRelayAsItIs();
    void statusBarSpeedsPointTheirWay();
    void statusBarPresenceAndChat();
    void titleStripEscapesOtherPeoplesText();
    void demoContactComesOnline();
    void developerDialogIsModal();
    void signOutThroughTheTray();

private:
    // Signs alice in when no earlier test did, with her window shown, so that each test can run
    // alone; true when she is.
    bool signedIn();
    QString path(const QString& scheme, const QString& rest) const { return scheme + QStringLiteral("://") + rest; }
    QString bobPath(const QString& scheme) const;

    // Lives as long as the test object, so accounts and recorded sign-outs add up over all the
    // tests.
    testsupport::StandInService m_service;
    // Becomes null by itself when the session's user objects are deleted; signedIn() sets it again
    // on each call.
    QPointer<KUser> m_bob;
};

void tst_WNetworkWindow::initTestCase()
{
    // The administrator is needed by developerDialogIsModal(), since alice has no "Debug" button.
    // The account is added before the service starts.
    QVERIFY(m_service.addUser(QStringLiteral("admin"), PASSWORD, 2, {QStringLiteral("--admin")}));
    QVERIFY(m_service.startWithAliceAndBob(PASSWORD));
}

void tst_WNetworkWindow::cleanupTestCase()
{
    // Signing out can bring the sign-in dialog back, so the dialog is deleted after it and not
    // before.
    testsupport::signOut();
    delete WOpenNetwork::openNetwork(false, false, nullptr);
}

bool tst_WNetworkWindow::signedIn()
{
    if (!window()) {
        m_service.useForClient();
        if (!testsupport::signIn(QStringLiteral("alice"), PASSWORD) || !window())
            return false;
        window()->show();
        if (!QTest::qWaitForWindowExposed(window()))
            return false;
    }
    // Looked up on every call, not only after a new sign-in, so the pointer belongs to the session
    // now open.
    m_bob = App->network->users()->userFromName(QStringLiteral("bob"));
    // Also false when alice is signed in but bob is not among her contacts.
    return m_bob;
}

QString tst_WNetworkWindow::bobPath(const QString& scheme) const
{
    // Leads to bob from user set -1. The last part of the result is bob's own and the one before
    // it is his group's, which pathBarBackAndForward() relies on when it cuts the last part off.
    return KNetwork::pathFromUser(scheme, m_bob, App->network->usersetFromId(-1));
}

// Cancel stops a sign-in the service does not answer; the dialog stays, filled in, and signs in
// once the service answers.
void tst_WNetworkWindow::cancelDuringSignInLeavesAUsableDialog()
{
    testsupport::TestCertificates certs;
    QVERIFY2(certs.isValid(), qPrintable(certs.error()));
    // A server that accepts the connection but never answers keeps the sign-in waiting for as long
    // as the test needs. It uses a certificate of its own because the client talks to it over
    // HTTPS.
    testsupport::HttpsTestServer silent(certs.certFile(), certs.keyFile());
    QVERIFY(silent.listen());
    silent.setSilent(true);
    // Set before the dialog is used, so that this sign-in goes to the silent server.
    qputenv(net::SERVICE_HOST_ENV, silent.hostPort().toUtf8());
    signInThroughTheDialog(QStringLiteral("alice"));
    // Cancel has to meet a sign-in that is really running; clicked earlier it would have nothing
    // to stop.
    QTRY_COMPARE(KNetwork::state(), int(NETWORK_OPENING));
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(false, false, nullptr);
    QTest::mouseClick(dialog->buttonBox()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    QTRY_COMPARE(KNetwork::state(), int(NETWORK_CLOSED));
    // The error tells that the user's Cancel ended the attempt, and not a timeout or a refused
    // connection.
    QCOMPARE(App->network->error(), SERVERERROR_ABORTED);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->buttonBox()->button(QDialogButtonBox::Ok)->isEnabled());
    QVERIFY(!window());
    // An announcement of a session that is no longer open leaves the dialog (closing it would quit).
    emit App->network->opened();
    // Gives slots that were queued by the signal a chance to run before the dialog is looked at.
    QCoreApplication::processEvents();
    QVERIFY(dialog->isVisible());
    // Returns the client to the answering service, so the dialog left open here can sign in with
    // just its OK button in signInOpensTheNewsPage().
    m_service.useForClient();
}

void tst_WNetworkWindow::signInOpensTheNewsPage()
{
    // The dialog that the cancelled sign-in left filled in signs in now; run alone, the test fills
    // one in.
    WOpenNetwork* dialog = WOpenNetwork::openNetwork(false, false, nullptr);
    // The dialog may be hidden or deleted once the session is open; the guarded pointer lets the
    // wait below accept both.
    QPointer<WOpenNetwork> guard(dialog);
    if (dialog->isVisible()) {
        QTest::mouseClick(dialog->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    } else {
        m_service.useForClient();
        signInThroughTheDialog(QStringLiteral("alice"));
    }
    // The long limit covers the whole sign-in, from the first request to the visible window.
    QTRY_VERIFY_WITH_TIMEOUT(window() && window()->isVisible(), 30000);
    QTRY_VERIFY(!guard || !guard->isVisible());
    // No geometry kept yet: two thirds of the screen's free area, in its middle.
    const QRect available = window()->screen()->availableGeometry();
    const QRect shown = window()->geometry();
    QVERIFY2(available.contains(shown), qPrintable(QStringLiteral("%1 %2").arg(toText(shown), toText(available))));
    // The division is done in whole pixels: a free area of 1920 by 1080 asks for at least 1280 by
    // 720.
    QVERIFY2(shown.width() >= available.width() * 2 / 3 && shown.height() >= available.height() * 2 / 3,
             qPrintable(toText(shown)));
    // One pixel of difference is allowed because the centre of a rectangle with an even size falls
    // between two pixels and is rounded.
    QVERIFY(qAbs(shown.center().x() - available.center().x()) <= 1);
    QVERIFY(qAbs(shown.center().y() - available.center().y()) <= 1);
    const KUserMe* me = KUserMe::me();
    m_bob = App->network->users()->userFromName(QStringLiteral("bob"));
    QVERIFY(m_bob);
    const QString news = QStringLiteral("news://?/?/%1:%2").arg(me->id()).arg(me->displayName());
    QCOMPARE(window()->objectPage()->currentPath(), news);
    // The first page is the only entry, which is why back and forward are both expected to be
    // disabled at the end of this test.
    QCOMPARE(window()->history()->paths(), QStringList {news});
    QCOMPARE(tabTitles(), (QStringList {"Home", "Profile", "Folders", "Transfers"}));
    QCOMPARE(currentTab(), QStringLiteral("Home"));
    QVERIFY(window()->windowTitle().startsWith(me->displayName() + QStringLiteral(" - Quillmesh")));
    // The news come from the service's feed.
    auto* page = static_cast<WNews*>(window()->objectPage()->page(PAGE_NEWS));
    // The feed arrives after the page is shown, so the items can be read only once loading is
    // over.
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 20000);
    QVERIFY(!page->findChildren<WNewsItemWidget*>().isEmpty());
    // Each title is a plain text button, as wide as the item, that folds and unfolds its content:
    // no picture, no tool tip, in either state.
    for (WNewsItemWidget* item : page->findChildren<WNewsItemWidget*>()) {
        QPushButton* title = item->titleButton();
        QVERIFY(!title->text().isEmpty());
        QCOMPARE(title->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(title->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        // isVisibleTo() tells whether the item itself shows its content, whatever the windows
        // around it do; isVisible() would also depend on them.
        const bool open = item->contentLabel()->isVisibleTo(item);
        // Each pass checks one state and then clicks, so two passes see both states and end in the
        // one the item started with.
        for (bool shown : {open, !open}) {
            QCOMPARE(item->contentLabel()->isVisibleTo(item), shown);
            QVERIFY(title->icon().isNull());
            QCOMPARE(title->toolTip(), QString());
            item->titleClicked();
        }
        QCOMPARE(item->contentLabel()->isVisibleTo(item), open);
    }
    QVERIFY(!window()->nav()->backAction()->isEnabled());
    QVERIFY(!window()->nav()->forwardAction()->isEnabled());
}

void tst_WNetworkWindow::pagesOfEachObject_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("object"); // "bob", "me", "group" or a user set id
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QString>("selected");
    // The scheme expected in the final address; it differs from the requested one when the object
    // does not offer that page.
    QTest::addColumn<QString>("shownScheme");
    QTest::newRow("a contact's profile") << "profile" << "bob" << QStringList {"Profile", "Folders", "Chat"} << "Profile"
                                         << "profile";
    QTest::newRow("a contact's transfers are not shown: profile instead")
        << "traffics" << "bob" << QStringList {"Profile", "Folders", "Chat"} << "Profile" << "profile";
    // Transfers are a page of the signed-in user only: the same scheme with bob falls back to his
    // profile in the row above.
    QTest::newRow("my transfers") << "traffics" << "me" << QStringList {"Home", "Profile", "Folders", "Transfers"}
                                  << "Transfers" << "traffics";
    QTest::newRow("a group") << "users" << "group" << QStringList {"Profile", "Users", "Folders", "Chat"} << "Users"
                             << "users";
    QTest::newRow("all users") << "folders" << "-1" << QStringList {"Users", "Folders", "Chat"} << "Folders" << "folders";
    QTest::newRow("unconnected users") << "chat" << "-2" << QStringList {"Users", "Chat"} << "Chat" << "chat";
    // This set offers a single tab, so asking for its folders ends on its users.
    QTest::newRow("received invitations") << "folders" << "-4" << QStringList {"Users"} << "Users" << "users";
    // A search has no tab of its own: the folders tab is selected while the address keeps the
    // scheme "search".
    QTest::newRow("a search lands on the folders tab") << "search" << "-1" << QStringList {"Users", "Folders", "Chat"}
                                                       << "Folders" << "search";
}

void tst_WNetworkWindow::pagesOfEachObject()
{
    QFETCH(QString, scheme);
    QFETCH(QString, object);
    QFETCH(QStringList, tabs);
    QFETCH(QString, selected);
    QFETCH(QString, shownScheme);
    QVERIFY(signedIn());
    QString target;
    if (object == QLatin1String("bob")) {
        target = bobPath(scheme);
    } else if (object == QLatin1String("me")) {
        target = path(scheme, QStringLiteral("?/?/%1:me").arg(KUserMe::me()->id()));
    } else if (object == QLatin1String("group")) {
        // The group's id and name are known only after signing in, so the address is put together
        // here and not in the table.
        KGroup* group = m_bob->groups().first();
        target = path(scheme, QStringLiteral("-1:All/%1:%2").arg(group->id()).arg(group->displayName()));
    } else {
        // "set" is a made-up name, as "me" is above: the id in front of the colon picks the
        // object.
        target = path(scheme, object + QStringLiteral(":set"));
    }
    window()->cdPath(target, QStringLiteral("selectitem:x"));
    QCOMPARE(tabTitles(), tabs);
    QCOMPARE(currentTab(), selected);
    const QString shown = window()->objectPage()->currentPath();
    QCOMPARE(shown.section(QStringLiteral("://"), 0, 0), shownScheme);
    // A change of page replaces the scheme alone; what follows "://" must come back exactly as
    // asked, made-up names included.
    QCOMPARE(shown.section(QStringLiteral("://"), 1), target.section(QStringLiteral("://"), 1));
    // The data goes along only with the path as asked.
    QCOMPARE(window()->objectPage()->currentData().toString(), shown == target ? QStringLiteral("selectitem:x") : QString());
    // The last part of the path bar has to lead to the object shown, whichever page was chosen for
    // it.
    QCOMPARE(window()->nav()->pathBar()->folders().constLast().path.section(QStringLiteral("://"), 1),
        target.section(QStringLiteral("://"), 1));
}

// The band of the page's header, as the page paints it under its children: from the top down to
// the tab bar's height plus the taller of the avatar and the title strip plus 10 pixels, past the
// avatar's bottom and the tab bar's, across the whole width.
void tst_WNetworkWindow::headerBandBehindAvatarAndTabs()
{
    QVERIFY(signedIn());
    // A page outside the main window can be given a fixed size, which makes the sampled columns
    // below known in advance.
    WObjectPage page(nullptr);
    page.resize(800, 400);
    page.setPath(path(QStringLiteral("profile"), QStringLiteral("?/?/%1:me").arg(KUserMe::me()->id())));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const int band = page.tabs()->tabsBarHeight() + std::max(WObjectPage::AVATAR_SIZE, page.pageTitle()->maxHeight()) + 10;
    const QWidget* bar = page.tabs()->bar();
    QVERIFY(band > page.avatar()->geometry().bottom());
    QVERIFY(band > bar->mapTo(&page, QPoint(0, bar->height() - 1)).y());
    QImage own(page.size(), QImage::Format_ARGB32);
    // A green that marks untouched pixels: where it is still found after rendering, the page
    // painted nothing.
    const QColor unpainted(0, 255, 0);
    own.fill(unpainted);
    // Empty flags leave out the window background and the children, so only the page's own
    // painting reaches the image. With the default flags both would cover the green and the band
    // could not be measured.
    page.render(&own, QPoint(), QRegion(), QWidget::RenderFlags());
    // The left edge, the middle and the right edge of the 800 pixel page stand for the whole
    // width.
    for (int x : {0, 400, 799}) {
        for (int y = 0; y < band; ++y)
            QVERIFY2(own.pixelColor(x, y) != unpainted, qPrintable(QStringLiteral("%1,%2 of %3").arg(x).arg(y).arg(band)));
        // The first row below the band must still be untouched; this fixes the height exactly,
        // where the loop above only shows that the band is high enough.
        QCOMPARE(own.pixelColor(x, band), unpainted);
    }
}

// Going to another tab and back returns to the place last shown there, for the same object.
void tst_WNetworkWindow::tabsRememberTheirPlace()
{
    QVERIFY(signedIn());
    // Deeper than the place a first click on the tab opens, so coming back to it shows that it was
    // remembered and not worked out afresh.
    const QString folders = bobPath(QStringLiteral("folders")) + QStringLiteral("/01ABC:laptop");
    window()->cdPath(bobPath(QStringLiteral("profile")));
    window()->cdPath(folders);
    clickTab(QStringLiteral("Chat"));
    QCOMPARE(window()->objectPage()->currentPath(), bobPath(QStringLiteral("chat")));
    clickTab(QStringLiteral("Folders"));
    QCOMPARE(window()->objectPage()->currentPath(), folders);
    // The remembered place has to be entered in the history as well, or back would lead somewhere
    // else than the page shown.
    QCOMPARE(window()->history()->currentPath(), folders);
}

// bob's share opened through the tabs and the path bar; back and forward walk the history.
void tst_WNetworkWindow::pathBarBackAndForward()
{
    QVERIFY(signedIn());
    // Another object first, so that bob's tabs start again from bob.
    window()->goToMyProfile();
    window()->cdPath(bobPath(QStringLiteral("profile")));
    clickTab(QStringLiteral("Folders"));
    const QString bobFolders = bobPath(QStringLiteral("folders"));
    QCOMPARE(window()->objectPage()->currentPath(), bobFolders);
    QCOMPARE(currentTab(), QStringLiteral("Folders"));
    KUser* bob = m_bob;
    KGroup* group = bob->groups().first();
    clickCrumb(group->displayName());
    const QString groupFolders = bobFolders.section(u'/', 0, -2);
    QCOMPARE(window()->objectPage()->currentPath(), groupFolders);
    // Going up passes on the name of the entry just left, so the page can select it in the list.
    QCOMPARE(window()->objectPage()->currentData().toString(), QStringLiteral("selectitem:") + bob->displayName());
    // Only the last three entries are compared, because earlier tests in the same session have
    // left theirs before them.
    QCOMPARE(window()->history()->paths().mid(window()->history()->paths().size() - 3),
        (QStringList {bobPath(QStringLiteral("profile")), bobFolders, groupFolders}));
    QVERIFY(window()->nav()->backAction()->isEnabled());
    QVERIFY(!window()->nav()->forwardAction()->isEnabled());
    // Stepping back moves within the history and removes nothing, so forward becomes available and
    // leads to the group again.
    QTest::mouseClick(window()->nav()->backButton(), Qt::LeftButton);
    QCOMPARE(window()->objectPage()->currentPath(), bobFolders);
    QVERIFY(window()->nav()->forwardAction()->isEnabled());
    QTest::mouseClick(window()->nav()->forwardButton(), Qt::LeftButton);
    QCOMPARE(window()->objectPage()->currentPath(), groupFolders);
    QVERIFY(!window()->nav()->forwardAction()->isEnabled());
}

void tst_WNetworkWindow::vanishedObjects_data()
{
    QTest::addColumn<QStringList>("history"); // "gone" names no object; "bob", "news" do
    // The index in the history at which the test starts before it goes one step back or forward.
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("back");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("after");
    // From bob at index 2 the step back meets the vanished contact at 1, drops it and goes on to
    // the news at 0; two entries remain.
    QTest::newRow("back onto a vanished contact shows the entry before it")
        << QStringList {"news", "gone", "bob"} << 2 << true << "news" << QStringList {"news", "bob"};
    // Once the vanished entry is dropped nothing lies before bob. My profile is shown instead, but
    // it is not added to the history, which keeps bob alone.
    QTest::newRow("back with nothing left shows my profile")
        << QStringList {"gone", "bob"} << 1 << true << "profile" << QStringList {"bob"};
    // The vanished entry is dropped although the page does not change, so forward will not try it
    // again.
    QTest::newRow("forward onto a vanished contact at the end leaves the page")
        << QStringList {"news", "bob", "gone"} << 1 << false << "bob" << QStringList {"news", "bob"};
    QTest::newRow("forward past a vanished contact")
        << QStringList {"news", "gone", "bob"} << 0 << false << "bob" << QStringList {"news", "bob"};
}

void tst_WNetworkWindow::vanishedObjects()
{
    QFETCH(QStringList, history);
    QFETCH(int, from);
    QFETCH(bool, back);
    QFETCH(QString, shown);
    QFETCH(QStringList, after);
    QVERIFY(signedIn());
    const KUserMe* me = KUserMe::me();
    // Translates the short names of the table into addresses. No user has the id 999999, so "gone"
    // is well formed but leads to nobody.
    const QMap<QString, QString> paths {{"news", QStringLiteral("news://?/?/%1:%2").arg(me->id()).arg(me->displayName())},
        {"bob", bobPath(QStringLiteral("profile"))}, {"gone", QStringLiteral("profile://?/?/999999:gone")},
        {"profile", window()->myProfilePath()}};
    KNavHistory* navigation = window()->history();
    // A copy, because the loop below removes entries from the history while it walks over them.
    const QStringList old = navigation->paths();
    for (const QString& entry : old)
        navigation->delPath(entry, KNavHistory::HISTORY_FORWARD);
    for (const QString& entry : history)
        navigation->addPath(paths.value(entry));
    // Adding entries leaves the last one current, so the test walks back from there to its
    // starting index.
    while (navigation->currentIndex() > from)
        navigation->goBack();
    // The history was rebuilt without the window's knowledge; this brings the page in line with
    // the current entry before the step is taken.
    window()->setPath(navigation->currentPath(), QVariant());
    if (back)
        window()->cdBack();
    else
        window()->cdForward();
    QCOMPARE(window()->objectPage()->currentPath(), paths.value(shown));
    QStringList expected;
    for (const QString& entry : after)
        expected << paths.value(entry);
    QCOMPARE(navigation->paths(), expected);
}

void tst_WNetworkWindow::shortcuts()
{
    QVERIFY(signedIn());
    window()->goToMyProfile();
    // Going to the profile a second time must not add an entry, or back would seem to do nothing.
    const QStringList before = window()->history()->paths();
    QCOMPARE(window()->objectPage()->currentPath(), window()->myProfilePath());
    window()->goToMyProfile();
    QCOMPARE(window()->history()->paths(), before);
    window()->searchFiles();
    const QString all = window()->objectPage()->currentPath();
    QVERIFY2(all.startsWith(QLatin1String("folders://-1:")), qPrintable(all));
    // This data asks the folders page to put the focus into its search field, which
    // foldersSearchField() then checks.
    QCOMPARE(window()->objectPage()->currentData().toString(), QStringLiteral("focussearch:"));
    QCOMPARE(currentTab(), QStringLiteral("Folders"));
    // Separators are actions without a text, so they appear as empty strings and their places are
    // compared too.
    QStringList entries;
    for (QAction* action : window()->burgerMenu()->actions())
        entries << action->text();
    QCOMPARE(entries, (QStringList {"Options", "", "Contact us", "About Quillmesh", "", "Disconnect", "Quit"}));
    // alice is no administrator: no developer button.
    QStringList buttons;
    for (WBarButton* button : window()->shortcutBar()->findChildren<WBarButton*>())
        buttons << button->text();
    QCOMPARE(buttons, (QStringList {"Shares", "Transfers", "Profile", "Search", "Invite", "Downloads", ""}));
    // The tray's open action brings a closed window back.
    window()->close();
    // Closing only hides the window; the session goes on and window() still returns it.
    QVERIFY(!window()->isVisible());
    aOpen->trigger();
    QVERIFY(window()->isVisible());
    // The shortcut bar's buttons are wired to these slots by name.
    QVERIFY(window()->shortcutBar()->buttonFor(window()->profileAction()));
    QTest::mouseClick(window()->shortcutBar()->buttonFor(window()->profileAction()), Qt::LeftButton);
    QCOMPARE(window()->objectPage()->currentPath(), window()->myProfilePath());
}

// Downloads and Contact us on a desktop with no program to open them: the user is told so, with
// the address, instead of nothing happening; with a browser, nothing is said.
void tst_WNetworkWindow::nothingToOpenWithIsTold()
{
    QVERIFY(signedIn());
    // Saved before it is changed, as the whole process uses it, and put back by the guard also
    // when a check fails and returns early.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArrayLiteral("/nonexistent"));
    const auto restore = qScopeGuard([path] { qputenv("PATH", path); });
    // Finds the visible notice by its object name among the top-level windows, or gives null while
    // there is none, so it can be polled.
    const auto told = [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == QLatin1String("cannotOpen") && top->isVisible())
                return qobject_cast<WDialog*>(top);
        }
        return static_cast<WDialog*>(nullptr);
    };
    // Goes through told() without a null check, so it may be used only after the wait for told()
    // has succeeded.
    const auto text = [&told] { return told()->findChild<QLabel*>(QStringLiteral("text"))->text(); };
    aOpenDownloadsFolder->trigger();
    QTRY_VERIFY(told());
    const QString folder = QDir::toNativeSeparators(App->network->networkTraffic()->downloadPath());
    QVERIFY2(text().contains(folder.toHtmlEscaped()), qPrintable(text()));
    // Deleted before the next action; otherwise told() would find this notice again and the second
    // wait would end at once.
    delete told();
    WNetworkWindow::contactUs();
    QTRY_VERIFY(told());
    // The address is compared in its escaped form because the label holds rich text, where an "&"
    // is written as "&amp;".
    QVERIFY2(text().contains(KTranslator::url(QStringLiteral("help_contact")).toHtmlEscaped()), qPrintable(text()));
    delete told();

    // From here on addresses are collected in a list instead of being handed to the desktop, which
    // plays the part of a working browser.
    OpenedUrls browser;
    WNetworkWindow::contactUs();
    QCOMPARE(browser.urls.size(), 1);
    QVERIFY(!told());
}

void tst_WNetworkWindow::focusStopsAreNamed_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::newRow("an empty page") << "profile";
    QTest::newRow("the news") << "news";
    QTest::newRow("my folders") << "folders";
}

void tst_WNetworkWindow::focusStopsAreNamed()
{
    QFETCH(QString, scheme);
    QVERIFY(signedIn());
    window()->cdPath(QStringLiteral("%1://?/?/%2:me").arg(scheme).arg(KUserMe::me()->id()));
    window()->activateWindow();
    // The focus moves only inside an active window, and the list of stops below is about focus.
    QVERIFY(QTest::qWaitForWindowActive(window()));
    // Starts the round at the contacts pane, with the reason a Tab key would give, whatever had
    // the focus before.
    window()->contactsPane()->setFocus(Qt::TabFocusReason);
    const QStringList unnamed = testsupport::unnamedFocusStops(window());
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u' ')));
}

void tst_WNetworkWindow::foldersPageModels_data()
{
    QTest::addColumn<QString>("rest");
    QTest::addColumn<QString>("model");
    // User sets get one model and groups another; the id decides, with or without a name behind
    // it. Set -4 is the exception: its id is negative like a set's, yet it is served by the group
    // model.
    QTest::newRow("the whole network") << "-1:All" << "KUserSetModel";
    QTest::newRow("unconnected, with a name") << "-1:All/-2:Unconnected" << "KUserSetModel";
    QTest::newRow("blocked, id alone") << "-1:All/-3" << "KUserSetModel";
    QTest::newRow("a group") << "-1:All/GROUP" << "KGroupModel";
    QTest::newRow("invitations count as a group") << "-1:All/-4:Invitations" << "KGroupModel";
}

void tst_WNetworkWindow::foldersPageModels()
{
    QFETCH(QString, rest);
    QFETCH(QString, model);
    QVERIFY(signedIn());
    KGroup* group = m_bob->groups().first();
    // "GROUP" stands in the table for an id and a name that exist only once alice is signed in.
    rest.replace(QLatin1String("GROUP"), QStringLiteral("%1:%2").arg(group->id()).arg(group->displayName()));
    auto* page = static_cast<WFolders*>(window()->objectPage()->page(PAGE_FOLDERS));
    // The page is given the path directly, so neither the window's history nor its choice of tabs
    // takes part.
    page->setPath(QStringLiteral("folders://") + rest);
    QVERIFY(page->view()->model());
    // Comparing the class name demands exactly this model; a cast would accept a derived class as
    // well.
    QCOMPARE(QString::fromLatin1(page->view()->model()->metaObject()->className()), model);
    // Without the sharing part plugged in, a contact's share shows an empty view.
    page->setPath(bobPath(QStringLiteral("folders")));
    QVERIFY(!page->view()->model());
}

void tst_WNetworkWindow::foldersSearchField()
{
    QVERIFY(signedIn());
    window()->searchFiles();
    auto* page = static_cast<WFolders*>(window()->objectPage()->page(PAGE_FOLDERS));
    window()->activateWindow();
    // The focus counts only in an active window and may arrive a little later, hence the
    // activation above and the waiting here.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(page->searchField()));
    QTest::keyClicks(page->searchField(), QStringLiteral("a/b"));
    // The slash separates the parts of a path, so the field drops it and keeps the letters around
    // it.
    QCOMPARE(page->searchField()->text(), QStringLiteral("ab"));
    // The result of the typed search comes after the keys are handled, so the error notice is
    // waited for.
    QTRY_VERIFY(page->findChild<WError*>());
    QTest::keyClick(page->searchField(), Qt::Key_Down);
    // The focus may land on the view itself or on a widget inside it, and both count as having
    // moved into the list.
    QVERIFY(page->view()->hasFocus() || page->view()->isAncestorOf(QApplication::focusWidget()));
    // A folders path empties the field.
    window()->cdPath(bobPath(QStringLiteral("folders")));
    QVERIFY(page->searchField()->text().isEmpty());
}

void tst_WNetworkWindow::usersFilterPerSet()
{
    QVERIFY(signedIn());
    KGroup* group = m_bob->groups().first();
    const QString groupUsers = QStringLiteral("users://-1:All/%1:%2").arg(group->id()).arg(group->displayName());
    window()->cdPath(groupUsers);
    auto* page = static_cast<WUsers*>(window()->objectPage()->page(PAGE_USERS));
    QCOMPARE(page->setId(), group->id());
    // Both filters start switched on for a group whose settings hold nothing yet.
    QVERIFY(page->showUnconnected()->isChecked() && page->showInvited()->isChecked());
    page->showUnconnected()->setChecked(false);
    // The filter is stored under a key made from the set's id. Switching the unconnected users off
    // takes the "U" out of "C|U|O" and leaves "C|O".
    QCOMPARE(App->network->GetSettings()->value(WUsers::filterKey(group->id())).toString(), QStringLiteral("C|O"));
    window()->cdPath(QStringLiteral("users://-2:Unconnected"));
    // The other set must not take over the group's choice, although the same page object shows
    // both.
    QVERIFY(page->showUnconnected()->isChecked());
    QCOMPARE(page->pattern(), QStringLiteral("C|U|O"));
    window()->cdPath(groupUsers);
    QVERIFY(!page->showUnconnected()->isChecked());
    QCOMPARE(page->pattern(), QStringLiteral("C|O"));
    // Stores the full filter again, so the first checks of this test hold if the group is opened
    // once more with the same settings.
    page->showUnconnected()->setChecked(true);
}

void tst_WNetworkWindow::splitterAndGeometryAreKept()
{
    QVERIFY(signedIn());
    QSettings* settings = App->network->GetSettings();
    QSplitter* splitter = window()->splitter();
    QList<int> sizes = splitter->sizes();
    // The 17 pixels given to one side are taken from the other, so the total stays the same and
    // the splitter need not share out a difference.
    sizes[0] += 17;
    sizes[1] -= 17;
    splitter->setSizes(sizes);
    window()->saveSplitter();
    QCOMPARE(settings->value(QStringLiteral("WNetworkWindowQSplitter")).toByteArray(), splitter->saveState());
    // Where the user put the window, it comes back.
    const QRect placed = window()->screen()->availableGeometry().adjusted(40, 30, -60, -50);
    // The margins are uneven on purpose: the centre moves 10 pixels left and 10 up, so the default
    // centred placement cannot pass for the restored one.
    window()->setGeometry(placed);
    // Hiding the window is what stores its geometry, and showing it again reads it back.
    window()->hide();
    QVERIFY(!settings->value(QStringLiteral("NetworkWindowGeometry")).toByteArray().isEmpty());
    window()->show();
    QCOMPARE(window()->geometry(), placed);
}

void tst_WNetworkWindow::statusBarShowsTheRelayAsItIs()
{
    QVERIFY(signedIn());
    const KNetworkTunnel* tunnel = App->network->tunnel();
    QVERIFY(tunnel);
    // A second bar can be fed made-up states without disturbing the one in the window.
    WStatusBar bar(App->network, nullptr);
    // Whether the relay is connected at this moment is not fixed, so the test asks that the
    // message be empty exactly when it is.
    const bool established = tunnel->state() == QAbstractSocket::ConnectedState;
    QCOMPARE(bar.currentMessage().isEmpty(), established);
    QCOMPARE(window()->statusBar()->currentMessage().isEmpty(), established);
    bar.updateStatusTunnelState(QAbstractSocket::ConnectingState);
    QCOMPARE(bar.currentMessage(), QStringLiteral("Connecting ..."));
    bar.updateStatusTunnelState(QAbstractSocket::UnconnectedState);
    QCOMPARE(bar.currentMessage(), QStringLiteral("Connection retry scheduled"));
    QCOMPARE(bar.connectedLabel()->text(), QStringLiteral("No user connected"));
}

// The picture before each speed tells its way by its shape, not by its colour alone: the
// download's weight is in its upper half (pointing down), the upload's in its lower half; green
// for the download and orange for the upload, as the transfers show them.
void tst_WNetworkWindow::statusBarSpeedsPointTheirWay()
{
    QVERIFY(signedIn());
    WStatusBar* bar = window()->statusBar();
    // The picture is the label that stands just before the speed in the same row. Any other widget
    // there yields a null image, which the check below reports.
    const auto pictureBefore = [](QLabel* speed) {
        QLayout* row = speed->parentWidget()->layout();
        auto* label = qobject_cast<QLabel*>(row->itemAt(row->indexOf(speed) - 1)->widget());
        return label ? label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32) : QImage();
    };
    struct Weight {
        double upperShare = 0;
        double green = 0;
        double red = 0;
    };
    // Adds up the opacity of all pixels and of those in the upper half, and weighs green and red
    // by the same opacity so that transparent pixels count for nothing. Opaque pixels in the upper
    // half alone give a share of 1, an evenly spread shape gives 0.5.
    const auto weigh = [](const QImage& image) {
        double upper = 0, total = 0, green = 0, red = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                const double alpha = pixel.alphaF();
                total += alpha;
                upper += y < image.height() / 2 ? alpha : 0;
                green += alpha * pixel.greenF();
                red += alpha * pixel.redF();
            }
        }
        // A wholly transparent picture has no share to compute and gives zeros: the download then
        // fails on 0 > 0.6, the upload on red 0 > green 0.
        return total > 0 ? Weight{upper / total, green, red} : Weight{};
    };
    const QImage download = pictureBefore(bar->downloadLabel());
    const QImage upload = pictureBefore(bar->uploadLabel());
    QVERIFY(!download.isNull() && !upload.isNull());
    const Weight down = weigh(download);
    const Weight up = weigh(upload);
    // Limits of 0.6 and 0.4 leave a gap around 0.5, so a shape that does not lean clearly to one
    // side fails.
    QVERIFY2(down.upperShare > 0.6, qPrintable(QString::number(down.upperShare)));
    QVERIFY2(up.upperShare < 0.4, qPrintable(QString::number(up.upperShare)));
    QVERIFY(down.green > down.red);
    QVERIFY(up.red > up.green);
}

void tst_WNetworkWindow::statusBarPresenceAndChat()
{
    QVERIFY(signedIn());
    WStatusBar* bar = window()->statusBar();
    QAction* busy = nullptr;
    // The actions carry their status as a number, so the search does not depend on the order or
    // the language of the menu.
    for (QAction* action : bar->presenceActions()->actions())
        busy = action->data().toInt() == USERSTATUS_BUSY ? action : busy;
    QVERIFY(busy);
    busy->trigger();
    QCOMPARE(KUserMe::me()->status(), USERSTATUS_BUSY);
    QCOMPARE(bar->presenceButton()->text(), QStringLiteral("Busy"));
    QVERIFY(busy->isChecked());
    // The notice leads to the chat that is still unread when it is clicked.
    QVERIFY(bar->chatNotice()->isHidden());
    // Calls the slot directly, in place of a message that another user would have to send.
    bar->on_message(CHATTYPE_PUBLIC);
    QVERIFY(!bar->chatNotice()->isHidden());
    QCOMPARE(bar->chatNotice()->text(), QStringLiteral("Unread message(s)"));
    bar->chatNotice()->click();
    // A public message belongs to the chat of all users, which is the set -1.
    QVERIFY2(window()->objectPage()->currentPath().startsWith(QLatin1String("chat://-1")),
        qPrintable(window()->objectPage()->currentPath()));
    bar->on_allMessRead(CHATTYPE_PUBLIC);
    QVERIFY(bar->chatNotice()->isHidden());
    // The session is kept for later tests, so the presence is set back.
    KUserMe::me()->forceStatus(USERSTATUS_AVAILABLE);
}

// A contact's name goes into the strip's rich tool tip escaped.
void tst_WNetworkWindow::titleStripEscapesOtherPeoplesText()
{
    QVERIFY(signedIn());
    KUser* bob = m_bob;
    window()->cdPath(bobPath(QStringLiteral("profile")));
    WPageTitle* strip = window()->objectPage()->pageTitle();
    QCOMPARE(strip->object(), bob);
    // Joins markup, which must be escaped, with 80 letters that cannot fit, so that the strip has
    // a reason to offer a tool tip.
    const QString name = QStringLiteral("<img src='file:///etc/x'>") + QString(80, u'w');
    bob->setName(name);
    QTRY_COMPARE(strip->title(), bob->displayName());
    strip->resize(60, strip->height());
    // Grabbing paints the strip at its new width of 60 pixels before the tool tip is read.
    strip->grab();
    QVERIFY(!strip->toolTip().isEmpty());
    // The tag must not survive as markup, while the next check makes sure that the name is still
    // there in escaped form and was not simply left out.
    QVERIFY(!strip->toolTip().contains(QLatin1String("<img")));
    QVERIFY(strip->toolTip().contains(bob->displayName().toHtmlEscaped()));
    // signedIn() looks this contact up by the name "bob", so the later tests need it back.
    bob->setName(QStringLiteral("bob"));
}

// bob signed in by the headless client, as the run script does: the window sees him come online.
void tst_WNetworkWindow::demoContactComesOnline()
{
    QVERIFY(signedIn());
    // Declared before the peer process, so it is destroyed after it: the folder stays in place for
    // as long as the process object uses it.
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("share/Demo files")));
    QFile note(root.filePath(QStringLiteral("share/Demo files/note.txt")));
    QVERIFY(note.open(QIODevice::WriteOnly) && note.write("demo") == 4);
    // Closing writes the content out before the other process gets to read the file.
    note.close();
    testsupport::TestPeerProcess bob(root.filePath(QStringLiteral("peer")));
    QVERIFY(bob.start({QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--share"),
                          root.filePath(QStringLiteral("share/Demo files"))},
        PASSWORD));
    // A whole second client has to start, sign in and be announced to this one, hence the limit of
    // a minute.
    QTRY_COMPARE_WITH_TIMEOUT(window()->statusBar()->connectedLabel()->text(), QStringLiteral("1 connected user"), 60000);
    window()->cdPath(bobPath(QStringLiteral("profile")));
    QVERIFY(!window()->objectPage()->isGreyed());
    QCOMPARE(window()->objectPage()->pageTitle()->outlineColor(), QColor(0xFB, 0xD3, 0x87));
    // bob's one computer: the folders tab opens its share at once.
    const KUserShare* share = static_cast<KUserAccepted*>(m_bob.data())->userShare();
    // Being online and showing a share are separate events, so the list of computers is waited for
    // on its own.
    QTRY_COMPARE_WITH_TIMEOUT(share->childCount(), 1, 30000);
    const KSharedItem* computer = share->children().constFirst();
    // A visit to another object makes bob's tabs start afresh; otherwise the folders tab could
    // return to a place remembered from before.
    window()->goToMyProfile();
    window()->cdPath(bobPath(QStringLiteral("profile")));
    clickTab(QStringLiteral("Folders"));
    QCOMPARE(window()->objectPage()->currentPath(),
        bobPath(QStringLiteral("folders")) + QStringLiteral("/%1:%2").arg(computer->name(), computer->displayName()));
    // bob's breadcrumb opens his share, selecting the computer the user came from.
    clickCrumb(m_bob->displayName());
    QCOMPARE(window()->objectPage()->currentPath(), bobPath(QStringLiteral("folders")));
    // As with the group, going up carries the name of the entry that was left.
    QCOMPARE(window()->objectPage()->currentData().toString(), QStringLiteral("selectitem:") + computer->displayName());
    QTest::mouseClick(window()->nav()->backButton(), Qt::LeftButton);
    QVERIFY(window()->objectPage()->currentPath().endsWith(computer->displayName()));
    // bob leaving greys his header without a change of tabs.
    const QStringList tabs = tabTitles();
    // The tab titles are taken before the process ends, to show that greying the header leaves
    // them alone.
    bob.kill();
    // The service and this client need a while to notice that bob is gone, so this wait is as long
    // as the one for his arrival.
    QTRY_VERIFY_WITH_TIMEOUT(window()->objectPage()->isGreyed(), 60000);
    QCOMPARE(tabTitles(), tabs);
    QCOMPARE(window()->statusBar()->connectedLabel()->text(), QStringLiteral("No user connected"));
}

// The tray's sign-out sends the sign-out with the transfer totals, the window goes, and the
// sign-in dialog comes back once the disconnection dialog is gone.
// An administrator's "Debug" button opens the developer dialog modal: a second click finds the
// window blocked and opens no second copy.
void tst_WNetworkWindow::developerDialogIsModal()
{
    // The client holds one session at a time, so alice's has to end before the administrator can
    // sign in.
    testsupport::signOut();
    m_service.useForClient();
    QVERIFY(testsupport::signIn(QStringLiteral("admin"), PASSWORD));
    // Runs however the test ends, so a failed check does not leave the administrator signed in;
    // the next signedIn() then opens alice's session.
    const auto backToAlice = qScopeGuard([] { testsupport::signOut(); });
    QVERIFY(window());
    window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    WBarButton* debug = nullptr;
    for (WBarButton* button : window()->shortcutBar()->findChildren<WBarButton*>()) {
        if (button->text() == QLatin1String("Debug"))
            debug = button;
    }
    QVERIFY(debug);
    // Through the window system, which holds back input to windows that a modal one blocks.
    const auto clickDebug = [debug] {
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, debug->mapTo(window(), debug->rect().center()));
    };
    // Counts the visible developer dialogs among all top-level windows, so a second copy would be
    // noticed even if it were not the active one.
    const auto opened = [] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::count_if(windows.cbegin(), windows.cend(), [](QWidget* shown) {
            return qobject_cast<WDevelopperDialog*>(shown) && shown->isVisible();
        });
    };
    clickDebug();
    QTRY_COMPARE(opened(), 1);
    auto* dialog = qobject_cast<WDevelopperDialog*>(QApplication::activeModalWidget());
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    // Application-wide blocking is what keeps the second click from reaching the button.
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QCOMPARE(dialog->parentWidget(), window());
    clickDebug();
    // Lets a wrongly opened second dialog appear before the count is taken.
    QCoreApplication::processEvents();
    QCOMPARE(opened(), 1);
    // Closed, it goes, and the window takes clicks again.
    QPointer<WDevelopperDialog> closed(dialog);
    dialog->close();
    // Waits for the dialog to be deleted, not merely hidden, which may happen after close() has
    // returned.
    QTRY_VERIFY(!closed);
    QVERIFY(!QApplication::activeModalWidget());
    // A new dialog opens for the same button once the first has gone, and it is left open for the
    // last check.
    clickDebug();
    QTRY_COMPARE(opened(), 1);
    // The session closing under it takes it away with the window.
    QPointer<QWidget> open(QApplication::activeModalWidget());
    QVERIFY(qobject_cast<WDevelopperDialog*>(open));
    // Ends the session while the dialog is still open; the window is the dialog's parent, so both
    // have to go.
    testsupport::signOut();
    QTRY_VERIFY(!open);
}

void tst_WNetworkWindow::signOutThroughTheTray()
{
    QVERIFY(signedIn());
    // Reads the sign-outs from the service's own table, which shows what was received and not just
    // what the client meant to send.
    const auto signOuts = [this] {
        return m_service.rows(QStringLiteral("SELECT download_size, upload_size, upload_speed, download_speed FROM sign_outs"));
    };
    // Other tests sign out too, so the test looks for one more row than now and not for a fixed
    // number.
    const qsizetype before = signOuts().size();
    // Turns null when the window is deleted, which is what the wait further down looks for.
    QPointer<WNetworkWindow> shown = window();
    QVERIFY(aCloseNetwork->isEnabled());
    aCloseNetwork->trigger();
    // The disconnection dialog signs out once it shows the user's avatar.
    QTRY_COMPARE_WITH_TIMEOUT(KNetwork::state(), int(NETWORK_CLOSED), 20000);
    QTRY_VERIFY(!shown);
    // Waited for separately from the closed state, as the row need not be readable at the same
    // moment.
    QTRY_COMPARE(signOuts().size(), before + 1);
    // The four columns are in the order of the query; each is zero because no file was moved in
    // this session.
    QCOMPARE(signOuts().constLast(), (QStringList {"0", "0", "0", "0"}));
    QTRY_VERIFY(WOpenNetwork::openNetwork(false, false, nullptr)->isVisible());
}

QUILLMESH_TEST_MAIN(tst_WNetworkWindow)
#include "tst_WNetworkWindow.moc"
