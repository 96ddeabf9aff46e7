// The path bar: breadcrumbs of a navigation path, what a click on each asks for, and the back
// arrow that replaces the leading breadcrumbs when the bar is too narrow.
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkSearch.h"
#include "KSearch.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "views/WPath.h"

namespace {
// Half of the visible part of a breadcrumb is added to its left edge, so the point stays inside
// the bar when the breadcrumb runs past the right end: with x 100, width 80 and a bar 140 wide,
// min(80, 40) / 2 gives 120. The slot two before firstVisible() counts as 18 wide whatever its
// folder's width; when firstVisible() is 1 that index is -1, so the folders' own widths apply.
QPoint centreOf(const WPath& bar, int index)
{
    const int x = bar.folderX(index);
    const int width = index == bar.firstVisible() - 2 ? 18 : bar.folders().at(index).width;
    return {x + std::min(width, bar.width() - x) / 2, bar.height() / 2};
}
} // namespace

// Qt Test runs init() and cleanup() around each test, and around each row of a test with a _data
// slot, so no path, size or pressed state carries over from one to the next.
class tst_WPath : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void breadcrumbs_data();
    void breadcrumbs();
    void searchTitleIsOneBreadcrumb_data();
    void searchTitleIsOneBreadcrumb();
    void clickRequestsTheBreadcrumbsPath();
    void draggingOffRequestsNothing();
    void narrowBarHidesLeadingBreadcrumbs();

private:
    WPath* m_bar = nullptr;
};

void tst_WPath::init()
{
    m_bar = new WPath(nullptr);
    m_bar->resize(800, m_bar->sizeHint().height());
    // Qt holds back the resize event of a hidden widget until it is shown. With the bar already
    // visible, a later resize() delivers the event at once, and a test can check the layout
    // straight after it.
    m_bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_bar));
}

void tst_WPath::cleanup()
{
    delete m_bar;
}

// The three lists run in parallel, one entry for each breadcrumb. A "?" part yields no breadcrumb,
// and "5:bob" shows as "bob". The last breadcrumb keeps the scheme of the whole path, while those
// before it may lead to another scheme. nextNames holds the text of the following breadcrumb and
// is empty for the last.
void tst_WPath::breadcrumbs_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("nextNames");
    QTest::newRow("my profile: one crumb, no arrow")
        << "profile://?/?/3:alice" << QStringList {"alice"} << QStringList {"profile://?/?/3:alice"} << QStringList {""};
    QTest::newRow("a contact's folder")
        << "folders://?/?/5:bob/01AB:laptop/music/live"
        << QStringList {"bob", "laptop", "music", "live"}
        << QStringList {"folders://?/?/5:bob", "folders://?/?/5:bob/01AB:laptop",
               "folders://?/?/5:bob/01AB:laptop/music", "folders://?/?/5:bob/01AB:laptop/music/live"}
        << QStringList {"laptop", "music", "live", ""};
    QTest::newRow("a profile in a group leads to the users pages")
        << "profile://-1:All users/12:Friends/5:bob" << QStringList {"All users", "Friends", "bob"}
        << QStringList {"users://-1:All users", "users://-1:All users/12:Friends", "profile://-1:All users/12:Friends/5:bob"}
        << QStringList {"Friends", "bob", ""};
    QTest::newRow("a search leads to the folders pages")
        << "search://-1:All users/?/?/7:holiday" << QStringList {"All users", "holiday"}
        << QStringList {"folders://-1:All users", "search://-1:All users/?/?/7:holiday"} << QStringList {"holiday", ""};
    QTest::newRow("no scheme: nothing") << "garbage" << QStringList {} << QStringList {} << QStringList {};
}

void tst_WPath::breadcrumbs()
{
    QFETCH(QString, path);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, nextNames);
    m_bar->setPath(path);
    QStringList gotTexts;
    QStringList gotPaths;
    QStringList gotNext;
    for (const WPath::TPathFolder& folder : m_bar->folders()) {
        gotTexts << folder.text;
        gotPaths << folder.path;
        gotNext << folder.nextName;
        // Compared by address, not by content, so a breadcrumb that looks like the last one still
        // counts as a different one. This relies on folders() giving the same list on both calls.
        QCOMPARE(bool(folder.state & WPath::Arrow), &folder != &m_bar->folders().last());
    }
    QCOMPARE(gotTexts, texts);
    QCOMPARE(gotPaths, paths);
    QCOMPARE(gotNext, nextNames);
}

void tst_WPath::searchTitleIsOneBreadcrumb_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("paths"); // all but the last, which is the search's own
    QTest::newRow("a slash, at the contacts")
        << "AC/DC" << "folders://-1:All users" << QStringList {"All users", "Search results for \"AC/DC\""}
        << QStringList {"folders://-1:All users"};
    // The text holds "12:30", which has the form of an id and a name, and ends in a slash, which
    // would leave an empty part if the title were split.
    QTest::newRow("slashes and an id, in a folder")
        << "live/12:30/" << "folders://?/?/5:bob/01AB:laptop/music"
        << QStringList {"bob", "laptop", "music", "Search results for \"live/12:30/\""}
        << QStringList {"folders://?/?/5:bob", "folders://?/?/5:bob/01AB:laptop", "folders://?/?/5:bob/01AB:laptop/music"};
}

// A search's title holds its text, "/" included: the place searched gives the breadcrumbs before
// it, each leading to a folder page, and the title is the last one, whole.
void tst_WPath::searchTitleIsOneBreadcrumb()
{
    QFETCH(QString, text);
    QFETCH(QString, location);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, paths);
    // The expected titles are in English, so the language is set before the search builds its own.
    QVERIFY(testsupport::useLanguage(QStringLiteral("english")));
    App->network->createSessionModel();
    // A failing QCOMPARE returns early, and the guard still deletes the session then. It runs when
    // the function ends, so the search stays usable for the comparisons below.
    const auto session = qScopeGuard([] { App->network->deleteSessionModel(); });
    const KSearch* search = App->network->networkSearch()->search(text, location);
    m_bar->setPath(search->path());
    QStringList gotTexts;
    QStringList gotPaths;
    for (const WPath::TPathFolder& folder : m_bar->folders()) {
        gotTexts << folder.text;
        gotPaths << folder.path;
    }
    QCOMPARE(gotTexts, texts);
    QCOMPARE(gotPaths, paths << search->path());
    // The breadcrumb just before the title, index 0 in the first row and 2 in the second, has to
    // carry the whole title as its next name. The comparison of the texts above has already shown
    // that the index exists.
    QCOMPARE(m_bar->folders().at(texts.size() - 2).nextName, texts.last());
}

void tst_WPath::clickRequestsTheBreadcrumbsPath()
{
    m_bar->setPath(QStringLiteral("folders://?/?/5:bob/01AB:laptop/music"));
    QSignalSpy requested(m_bar, &WPath::pathRequested);
    QTest::mouseClick(m_bar, Qt::LeftButton, {}, centreOf(*m_bar, 0));
    QCOMPARE(requested.count(), 1);
    QCOMPARE(requested.at(0).at(0).toString(), QStringLiteral("folders://?/?/5:bob"));
    // The second argument names the next breadcrumb, so the page opened for bob can select the
    // laptop the user came from.
    QCOMPARE(requested.at(0).at(1).toString(), QStringLiteral("selectitem:laptop"));
    // Beyond the last breadcrumb there is nothing to click.
    QTest::mouseClick(m_bar, Qt::LeftButton, {}, QPoint(m_bar->width() - 2, m_bar->height() / 2));
    QCOMPARE(requested.count(), 1);
}

void tst_WPath::draggingOffRequestsNothing()
{
    m_bar->setPath(QStringLiteral("folders://?/?/5:bob/01AB:laptop/music"));
    QSignalSpy requested(m_bar, &WPath::pathRequested);
    QTest::mousePress(m_bar, Qt::LeftButton, {}, centreOf(*m_bar, 0));
    QCOMPARE(m_bar->folderWithState(WPath::Pressed), 0);
    // No button changes during a move, so the button is NoButton and the held left one goes in the
    // buttons argument. Breadcrumb 2 is "music", away from the pressed "bob".
    QMouseEvent move(QEvent::MouseMove, QPointF(centreOf(*m_bar, 2)), m_bar->mapToGlobal(QPointF(centreOf(*m_bar, 2))),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_bar, &move);
    // sendEvent() returns after the bar has handled the move, so the state can be read at once; -1
    // means that no breadcrumb is pressed.
    QCOMPARE(m_bar->folderWithState(WPath::Pressed), -1);
    QTest::mouseRelease(m_bar, Qt::LeftButton, {}, centreOf(*m_bar, 2));
    QCOMPARE(requested.count(), 0);
}

void tst_WPath::narrowBarHidesLeadingBreadcrumbs()
{
    // Five breadcrumbs, 0 to 4: bob, the device, music, concerts and live. All fit in the 800
    // pixels set by init().
    m_bar->setPath(QStringLiteral("folders://?/?/5:bob/01AB:a rather long device name/music/concerts/live"));
    QCOMPARE(m_bar->firstVisible(), 1);
    const auto& folders = m_bar->folders();
    // Room for the first breadcrumb and the last two only.
    m_bar->resize(folders.at(0).width + folders.at(3).width + folders.at(4).width + 4, m_bar->height());
    QCOMPARE(m_bar->firstVisible(), 4);
    QSignalSpy requested(m_bar, &WPath::pathRequested);
    // The back arrow stands in the first slot and leads to the parent of the shown place.
    QTest::mouseClick(m_bar, Qt::LeftButton, {}, QPoint(4, m_bar->height() / 2));
    QCOMPARE(requested.count(), 1);
    // Breadcrumb 3 is "concerts", the last but one. The arrow asks for the same as a click on it
    // would: its path, with "live" as the item to select.
    QCOMPARE(requested.at(0).at(0).toString(), folders.at(3).path);
    QCOMPARE(requested.at(0).at(1).toString(), QStringLiteral("selectitem:live"));
    // Hiding is not lasting: once there is room again, the leading breadcrumbs come back.
    m_bar->resize(2000, m_bar->height());
    QCOMPARE(m_bar->firstVisible(), 1);
}

QUILLMESH_TEST_MAIN(tst_WPath)
#include "tst_WPath.moc"
