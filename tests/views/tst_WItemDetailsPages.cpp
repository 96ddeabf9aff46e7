// The item details panel: its title, the status line and selection totals, the transfer page, a
// contact's custom page (reduced and with its links checked), the system facts, which page shows,
// when it refreshes, and the rating and picture it writes back.
#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMovie>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include "KItem.h"
#include "KTranslator.h"
#include "OpenedUrls.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "views/WItemDetails.h"
#include "views/WItemDetailsMain.h"
#include "views/WItemDetailsProgress.h"
#include "views/WLabel.h"
#include "views/WLabelMovie.h"
#include "views/WRating.h"
#include "views/WStackedPage.h"

// Each test or data row gets a new model, list and panel. Most tests add rows, set item roles on
// them, call select() and read the page the panel then shows. The status line and the progress bar
// are tested on pages built alone, without the list.
class tst_WItemDetailsPages : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void statusLine_data();
    void statusLine();
    void emptyTextFadesOut();
    void sameTextTwiceDoesNothing_data();
    void sameTextTwiceDoesNothing();
    void selectionTotal_data();
    void selectionTotal();
    void systemPageEscapesOtherPeoplesText();
    void systemPageRowsFit_data();
    void systemPageRowsFit();
    void trafficRows_data();
    void trafficRows();
    void customPageIsReducedAndItsLinksChecked();
    void pageChoiceAndPaging();
    void progressBarGeometry_data();
    void progressBarGeometry();
    void title_data();
    void title();
    void refreshesWait_data();
    void refreshesWait();
    void ratingAndPictureAreWrittenBack_data();
    void ratingAndPictureAreWrittenBack();
    // Last: it leaves the English catalogue in use, where the others read the texts as written.
    void systemPageShowsItsTextWhole_data();
    void systemPageShowsItsTextWhole();

private:
    // The model owns the item it returns; the pointer is good until the row is removed or
    // cleanup() deletes the model.
    QStandardItem* addRow(const QString& name);
    // Replaces the selection with the given rows, an empty list meaning none, and refreshes the
    // panel without the usual wait.
    void select(const QList<int>& rows);

    QStandardItemModel* m_model = nullptr;
    QListView* m_view = nullptr;
    WItemDetails* m_details = nullptr;
};

void tst_WItemDetailsPages::init()
{
    // Deleting a child object also takes it off its parent, so the delete in cleanup() and this
    // parent do not clash.
    m_model = new QStandardItemModel(this);
    m_view = new QListView;
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setModel(m_model);
    m_details = new WItemDetails(m_view, nullptr);
    // Only the width is set; the height stays the one the panel chose for itself.
    m_details->resize(500, m_details->height());
    m_details->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_details));
}

void tst_WItemDetailsPages::cleanup()
{
    // Users go before what they use: the panel watches the list, and the list shows the model.
    delete m_details;
    delete m_view;
    delete m_model;
}

QStandardItem* tst_WItemDetailsPages::addRow(const QString& name)
{
    // Roles set by the tests after this call reach an item already in the model, so they arrive at
    // the panel as data changes.
    auto* item = new QStandardItem(name);
    m_model->appendRow(item);
    return item;
}

void tst_WItemDetailsPages::select(const QList<int>& rows)
{
    // Clearing first makes the result depend on the given rows alone; the loop then adds row by
    // row, which allows gaps such as rows 0 and 2.
    m_view->selectionModel()->clearSelection();
    for (int row : rows)
        m_view->selectionModel()->select(m_model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The selection change has started the panel's 400 ms wait. This call refreshes at once, and
    // refreshesWait() expects that no wait is left running after it.
    m_details->updateDetailsFromView();
}

void tst_WItemDetailsPages::statusLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("offset");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QString>("shown");
    // A known marker is cut off the text and gives a picture, for which the text moves 18 px to
    // the right.
    QTest::newRow("updating") << "[UPDATING]Reading" << 18.0 << true << "Reading";
    QTest::newRow("warning") << "[WARNING]Gone" << 18.0 << true << "Gone";
    // Markers are matched by case: this one stays in the text, with no picture and no shift.
    QTest::newRow("lower case is no marker") << "[updating]Reading" << 0.0 << false << "[updating]Reading";
    QTest::newRow("a contact's name is text") << "Waiting for <b>bob</b>'s result" << 0.0 << false
                                              << "Waiting for &lt;b&gt;bob&lt;/b&gt;&#x27;s result";
}

void tst_WItemDetailsPages::statusLine()
{
    QFETCH(QString, text);
    QFETCH(double, offset);
    QFETCH(bool, picture);
    QFETCH(QString, shown);
    WItemDetailsMain page(nullptr);
    page.setText(text);
    QCOMPARE(page.offset(), offset);
    QCOMPARE(!page.statusPicture()->isEmpty(), picture);
    // The expected text writes the apostrophe as an entity, but toHtmlEscaped() leaves apostrophes
    // alone, so it is turned back before the search. The replacement changes the fetched copy, not
    // the data row.
    QVERIFY2(page.html().contains(shown.replace(QLatin1String("&#x27;"), QLatin1String("'"))), qPrintable(page.html()));
}

void tst_WItemDetailsPages::emptyTextFadesOut()
{
    WItemDetailsMain page(nullptr);
    page.setText(QStringLiteral("Ready"));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.setText(QString());
    // An empty text does not vanish at once: the progress starts again at 0 and the timer carries
    // it to 1, which is also the value at rest.
    QCOMPARE(page.fadeProgress(), 0.0);
    QVERIFY(page.fadeTimer()->isActive());
    // A new text in the middle of a fade ends it: the progress jumps to 1 and the timer stops, so
    // the new line is not faded away with the old one.
    page.setText(QStringLiteral("Again"));
    QCOMPARE(page.fadeProgress(), 1.0);
    QVERIFY(!page.fadeTimer()->isActive());
    page.setText(QString());
    // This time the fade is left alone and has to reach its end by the timer.
    QTRY_COMPARE(page.fadeProgress(), 1.0);
}

void tst_WItemDetailsPages::sameTextTwiceDoesNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("animation") << "[UPDATING]Reading";
    QTest::newRow("picture") << "[WARNING]Gone";
    QTest::newRow("no picture") << "Ready";
}

// The panel gives the same line at every refresh: the picture keeps playing, nothing fades and
// nothing is painted again.
void tst_WItemDetailsPages::sameTextTwiceDoesNothing()
{
    QFETCH(QString, text);
    WItemDetailsMain page(nullptr);
    page.resize(300, 20);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.setText(text);
    // The picture's own fade has to be over first; otherwise a fade still running from the first
    // call could not be told from one started by the second.
    QTRY_COMPARE(page.statusPicture()->fade(), 1.0);
    // Null for a status without a movie. The same pointer after the second setText() shows that
    // the movie was not replaced.
    const QMovie* shown = page.statusPicture()->movie();
    const QString html = page.html();
    page.setText(text);
    QCOMPARE(page.statusPicture()->movie(), shown);
    QCOMPARE(page.statusPicture()->fade(), 1.0);
    QCOMPARE(page.fadeProgress(), 1.0);
    QVERIFY(!page.fadeTimer()->isActive());
    QCOMPARE(page.html(), html);

    // Another marker changes the picture, the same text without a marker removes it.
    page.setText(QStringLiteral("[INFO]") + text.section(u']', -1));
    QVERIFY(!page.statusPicture()->isEmpty());
    // With no movie before, there is no pointer to compare with, and the check passes.
    QVERIFY(page.statusPicture()->movie() != shown || !shown);
    // The last section after "]" is the bare text: "[UPDATING]Reading" gives "Reading", and
    // "Ready", which has no bracket, stays whole.
    page.setText(text.section(u']', -1));
    QTRY_VERIFY(page.statusPicture()->isEmpty());
}

void tst_WItemDetailsPages::selectionTotal_data()
{
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QString>("value");
    // The rows weigh 10, 20 and 30, so three files make 60.
    QTest::newRow("three files") << QList<int> {1, 1, 1} << KTranslator::fileWeightString(3, 60);
    // -1 stands for an unknown count and makes the whole count unknown. The expected size is 10,
    // that of the first row: neither the 20 of the unknown row nor the 30 after it is added.
    QTest::newRow("one unknown") << QList<int> {1, -1, 1} << KTranslator::fileWeightString(-1, 10);
}

void tst_WItemDetailsPages::selectionTotal()
{
    QFETCH(QList<int>, counts);
    QFETCH(QString, value);
    for (int i = 0; i < counts.size(); ++i) {
        QStandardItem* item = addRow(QStringLiteral("file%1").arg(i));
        item->setData(counts.at(i), ITEMROLE_FILECOUNT);
        // Stored as a 64-bit value: 10 for the first row, 20 for the second, 30 for the third.
        item->setData(qint64(10 * (i + 1)), ITEMROLE_SIZE);
    }
    select({0, 1, 2});
    QVERIFY(m_details->mainPage()->isEnabled());
    // Several rows have no details in common to show, so the panel falls back to the main page
    // with the total.
    QCOMPARE(m_details->pages()->currentIndex(), int(WItemDetails::PAGE_MAIN));
    QVERIFY2(m_details->mainPage()->html().contains(value.toHtmlEscaped()), qPrintable(m_details->mainPage()->html()));
}

void tst_WItemDetailsPages::systemPageEscapesOtherPeoplesText()
{
    QStandardItem* item = addRow(QStringLiteral("song"));
    // Type and groups are given as markup here; both must come out as visible text, without
    // loading the picture or offering the link.
    item->setData(QStringLiteral("<img src='file:///etc/passwd'>"), ITEMROLE_TYPE);
    item->setData(QStringLiteral("#live"), ITEMROLE_TAGS);
    item->setData(QStringLiteral("3 MB"), ITEMROLE_SIZETEXT);
    item->setData(QStringLiteral("<a href='file:///'>x</a>"), ITEMROLE_GROUPS);
    select({0});
    QVERIFY(m_details->systemPage()->isEnabled());
    QCOMPARE(m_details->pages()->currentIndex(), int(WItemDetails::PAGE_SYSTEM));
    const QString html = m_details->systemPage()->text();
    QVERIFY(!html.contains(QLatin1String("<img")));
    QVERIFY(!html.contains(QLatin1String("<a ")));
    // The escaped form must be there, which shows that the text was kept and not merely dropped.
    QVERIFY(html.contains(QLatin1String("&lt;img src=")));
    // Description and hashtags share a row; the size has the row to itself.
    QVERIFY(html.contains(QLatin1String("&nbsp;&nbsp;&nbsp;</td><td>")));
    // The expected row is made by the panel's own fieldHtml(), so the check follows its markup and
    // tests only that the size is a field over the whole row.
    QVERIFY(html.contains(m_details->fieldHtml(QStringLiteral("Size:"), QStringLiteral("3 MB"), WItemDetails::FIELD_WHOLE)));
}

void tst_WItemDetailsPages::systemPageRowsFit_data()
{
    QTest::addColumn<int>("points");
    for (int points : {8, 9, 10, 11, 12, 14})
        QTest::addRow("%d pt", points) << points;
}

// One's own shared folder has the most rows of the usual ones: its description, size, access with
// quota, and groups. In the panel's fixed height, under the title, all four show whole whatever
// the font's size.
void tst_WItemDetailsPages::systemPageRowsFit()
{
    QFETCH(int, points);
    const QFont before = QApplication::font();
    // The font belongs to the whole application, so it is put back even when a check fails. The
    // saved font is declared before the guard and outlives it.
    const auto restore = qScopeGuard([&before] { QApplication::setFont(before); });
    QFont font = before;
    font.setPointSize(points);
    QApplication::setFont(font);
    // init() built its panel with the old font. A new one is built under the new font, and the
    // member is set to it so that cleanup() deletes the right one.
    delete m_details;
    m_details = new WItemDetails(m_view, nullptr);
    m_details->resize(600, m_details->height());
    m_details->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_details));
    QStandardItem* item = addRow(QStringLiteral("Documents"));
    item->setData(QStringLiteral("Shared folder"), ITEMROLE_TYPE);
    item->setData(QStringLiteral("204.5 KB (3 files)"), ITEMROLE_SIZETEXT);
    item->setData(QStringLiteral("Read and write"), ITEMROLE_ACCESS);
    item->setData(QStringLiteral("Unlimited"), ITEMROLE_QUOTA);
    item->setData(QStringLiteral("All"), ITEMROLE_GROUPS);
    select({0});
    QCOMPARE(m_details->pages()->currentIndex(), int(WItemDetails::PAGE_SYSTEM));
    const QLabel* page = m_details->systemPage();
    // Five fields make four rows, since access and quota share one.
    QCOMPARE(page->text().count(QLatin1String("<tr>")), 4);
    // The height the text wants is compared with the stack's, which stays fixed while the font
    // grows from 8 to 14 points.
    QVERIFY2(page->sizeHint().height() <= m_details->pages()->height(),
             qPrintable(QStringLiteral("rows %1 px high in a page of %2 px")
                            .arg(page->sizeHint().height())
                            .arg(m_details->pages()->height())));
}

void tst_WItemDetailsPages::trafficRows_data()
{
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<bool>("shutdown");
    // Label and value, parted by "|"; the test looks for the two separately, since they stand in
    // different cells of the table.
    QTest::addColumn<QString>("row");
    QTest::newRow("speed and remaining") << "5 KB/s" << "2 min" << false << "Remaining time:|2 min";
    QTest::newRow("speed alone") << "5 KB/s" << "" << false << "Speed:|5 KB/s";
    // The shutdown note needs a place even when no time is known, so the row appears with "N/A" in
    // front of it.
    QTest::newRow("shutdown without remaining time")
        << "" << "" << true << "Remaining time:|N/A (Shutdown computer when completed)";
}

void tst_WItemDetailsPages::trafficRows()
{
    QFETCH(QString, speed);
    QFETCH(QString, remaining);
    QFETCH(bool, shutdown);
    QFETCH(QString, row);
    QStandardItem* item = addRow(QStringLiteral("movie"));
    item->setData(QStringLiteral("Downloading"), ITEMROLE_TRAFFICSTATE);
    item->setData(QStringLiteral("bob"), ITEMROLE_TRAFFICUSER);
    item->setData(speed, ITEMROLE_TRAFFICSPEED);
    item->setData(remaining, ITEMROLE_TRAFFICREMAINING);
    item->setData(shutdown, ITEMROLE_TRAFFICSHUTDOWN);
    // Beyond the full value on purpose: the page must hold it at 1.0.
    item->setData(1.5, ITEMROLE_TRAFFICPROGRESS);
    select({0});
    // A transfer state on the selected row is enough to bring up the transfer page.
    QCOMPARE(m_details->pages()->currentIndex(), int(WItemDetails::PAGE_TRAFFIC));
    QCOMPARE(m_details->trafficPage()->progress(), 1.0);
    const QString plain = m_details->trafficPage()->table()->toPlainText();
    // section(0, 0) is the part before "|", section(1) everything after it: "Speed:|5 KB/s" gives
    // "Speed:" and "5 KB/s".
    QVERIFY2(plain.contains(row.section(u'|', 0, 0)) && plain.contains(row.section(u'|', 1)), qPrintable(plain));
    QVERIFY(plain.contains(QLatin1String("Downloading")) && plain.contains(QLatin1String("bob")));
}

void tst_WItemDetailsPages::customPageIsReducedAndItsLinksChecked()
{
    QStandardItem* item = addRow(QStringLiteral("folder"));
    item->setData(QStringLiteral("<p>Hi <b>there</b> <img src='file:///etc/hosts'><script>x()</script>"
                                 "<a href='https://example.org/'>site</a></p>"),
        ITEMROLE_CUSTOMTEXT);
    select({0});
    QVERIFY(m_details->customPage()->isEnabled());
    const QString html = m_details->customPage()->toHtml();
    QVERIFY(!html.contains(QLatin1String("/etc/hosts")));
    // Either half is enough: the script's text may stay as plain text as long as no script tag is
    // left.
    QVERIFY(!html.contains(QLatin1String("x()")) || !html.contains(QLatin1String("<script")));
    QVERIFY(m_details->customPage()->toPlainText().contains(QLatin1String("Hi there")));
    // Collects the URLs the panel hands out to be opened, so it has to exist before the first
    // goToUrl().
    OpenedUrls urls;
    // Links to files and network shares are dropped without a word; only the https one below is
    // passed on.
    m_details->goToUrl(QUrl(QStringLiteral("file:///etc/hosts")));
    m_details->goToUrl(QUrl(QStringLiteral("smb://host/share")));
    QVERIFY(urls.urls.isEmpty());
    m_details->goToUrl(QUrl(QStringLiteral("https://example.org/")));
    QCOMPARE(urls.urls, QList<QUrl> {QUrl(QStringLiteral("https://example.org/"))});
}

void tst_WItemDetailsPages::pageChoiceAndPaging()
{
    // One row for each case: details alone, a custom page as well, and a transfer.
    addRow(QStringLiteral("plain"));
    QStandardItem* custom = addRow(QStringLiteral("custom"));
    custom->setData(QStringLiteral("<p>mine</p>"), ITEMROLE_CUSTOMTEXT);
    QStandardItem* transfer = addRow(QStringLiteral("transfer"));
    transfer->setData(QStringLiteral("Queued"), ITEMROLE_TRAFFICSTATE);
    select({0});
    QCOMPARE(m_details->pages()->currentIndex(), int(WItemDetails::PAGE_SYSTEM));
    // Only the system page: a press goes nowhere.
    QVERIFY(!m_details->goToNextPage());
    select({2});
    QCOMPARE(m_details->pages()->currentIndex(), int(WItemDetails::PAGE_TRAFFIC));
    select({1});
    QCOMPARE(m_details->pages()->currentIndex(), int(WItemDetails::PAGE_CUSTOM));
    // The custom row has two pages to turn, custom and system. Two presses lead from one to the
    // other and back.
    QVERIFY(m_details->goToNextPage());
    QTRY_COMPARE(m_details->pages()->currentIndex(), int(WItemDetails::PAGE_SYSTEM));
    // The pages slide into place, and the next press is made only when the slide is over.
    QTRY_VERIFY(!m_details->pages()->isSliding());
    QVERIFY(m_details->goToNextPage());
    QTRY_COMPARE(m_details->pages()->currentIndex(), int(WItemDetails::PAGE_CUSTOM));
    // Nothing selected: the main page, where presses do not page.
    select({});
    QCOMPARE(m_details->pages()->currentIndex(), int(WItemDetails::PAGE_MAIN));
    QVERIFY(!m_details->goToNextPage());
}

void tst_WItemDetailsPages::progressBarGeometry_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("bar");
    QTest::newRow("wide") << 150 << 100;
    // At 80 px the bar takes 62 and leaves 18. The same 18 at 150 px would give 132, but the bar
    // there is 100: it does not grow on with the page.
    QTest::newRow("narrow") << 80 << 62;
}

void tst_WItemDetailsPages::progressBarGeometry()
{
    QFETCH(int, width);
    QFETCH(int, bar);
    WItemDetailsProgress page(nullptr);
    page.resize(width, 60);
    QCOMPARE(page.barWidth(), bar);
}

void tst_WItemDetailsPages::title_data()
{
    QTest::addColumn<bool>("users");
    QTest::addColumn<QString>("listTitle"); // role 259 of the list
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("shown");
    QTest::newRow("two users") << true << "" << 2 << QList<int> {} << "2 users";
    QTest::newRow("one user") << true << "" << 1 << QList<int> {} << "1 user";
    // An empty list of users has a wording of its own, while an empty folder is counted as "0
    // elements".
    QTest::newRow("no users") << true << "" << 0 << QList<int> {} << "No users";
    QTest::newRow("empty folder") << false << "" << 0 << QList<int> {} << "0 elements";
    QTest::newRow("folder of one") << false << "" << 1 << QList<int> {} << "1 element";
    QTest::newRow("folder of three") << false << "" << 3 << QList<int> {} << "3 elements";
    QTest::newRow("the list's own title") << false << "Holidays" << 3 << QList<int> {} << "Holidays";
    // A selection goes before the list's own title.
    QTest::newRow("one row selected") << false << "Holidays" << 3 << QList<int> {1} << "row1";
    QTest::newRow("elements selected") << false << "Holidays" << 3 << QList<int> {0, 2} << "2 elements selected";
    QTest::newRow("users selected") << true << "" << 3 << QList<int> {0, 1, 2} << "3 users selected";
}

// With nothing selected the title names the list (its own title, else a count of its rows);
// with one row, the row; with several, how many.
void tst_WItemDetailsPages::title()
{
    QFETCH(bool, users);
    QFETCH(QString, listTitle);
    QFETCH(int, rows);
    QFETCH(QList<int>, selected);
    QFETCH(QString, shown);
    // What concerns the list as a whole is kept on the invisible root item, not on a row.
    m_model->invisibleRootItem()->setData(users, ITEMROLE_HOLDSUSERS);
    // An empty title counts as none, and the title then falls back to the count of rows.
    m_model->invisibleRootItem()->setData(listTitle, ITEMROLE_TITLE);
    for (int row = 0; row < rows; ++row)
        addRow(QStringLiteral("row%1").arg(row));
    // Needed for the empty selection too: select() is what refreshes the title after the rows were
    // added.
    select(selected);
    QCOMPARE(m_details->findChild<WLabel*>(QStringLiteral("title"))->text(), shown);
}

void tst_WItemDetailsPages::refreshesWait_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("withSelection");
    QTest::addColumn<int>("wait"); // ms; 0: no refresh comes
    QTest::newRow("selection") << "select" << false << 400;
    QTest::newRow("selected row changed") << "selected row" << true << 50;
    QTest::newRow("other row changed") << "other row" << true << 0;
    QTest::newRow("row added, nothing selected") << "insert" << false << 50;
    // With a row selected the title names that row, so a further row changes nothing the panel
    // shows.
    QTest::newRow("row added under a selection") << "insert" << true << 0;
    QTest::newRow("row removed, nothing selected") << "remove" << false << 50;
}

// A selection change refreshes after 400 ms, each further change waiting again; a change of what
// the panel shows after 50 ms; other changes not at all.
void tst_WItemDetailsPages::refreshesWait()
{
    QFETCH(QString, change);
    QFETCH(bool, withSelection);
    QFETCH(int, wait);
    for (int row = 0; row < 3; ++row)
        addRow(QStringLiteral("row%1").arg(row));
    // Adding the rows may have started a wait. Both branches refresh at once, so the change below
    // starts from a panel at rest.
    if (withSelection)
        select({0});
    else
        m_details->updateDetailsFromView();
    const QString before = m_details->findChild<WLabel*>(QStringLiteral("title"))->text();
    if (change == QLatin1String("select")) {
        m_view->selectionModel()->select(m_model->index(1, 0), QItemSelectionModel::ClearAndSelect);
        QVERIFY(m_details->refreshTimer()->isActive());
        // A second choice while the first still waits: the title must end as "row2".
        m_view->selectionModel()->select(m_model->index(2, 0), QItemSelectionModel::ClearAndSelect);
    } else if (change == QLatin1String("selected row")) {
        m_model->item(0)->setText(QStringLiteral("renamed"));
    } else if (change == QLatin1String("other row")) {
        m_model->item(1)->setText(QStringLiteral("renamed"));
    } else if (change == QLatin1String("insert")) {
        addRow(QStringLiteral("row3"));
    } else {
        m_model->removeRow(2);
    }
    // With no refresh expected this picks the quick timer, but the function returns before using
    // it.
    const QTimer* timer = wait == 400 ? m_details->refreshTimer() : m_details->quickRefreshTimer();
    // The two checks together allow one timer at most: the slow one for a selection, the quick one
    // for shown data, neither for the rest.
    QCOMPARE(m_details->refreshTimer()->isActive(), wait == 400);
    QCOMPARE(m_details->quickRefreshTimer()->isActive(), wait == 50);
    if (wait == 0)
        return;
    QCOMPARE(timer->interval(), wait);
    QVERIFY(timer->isSingleShot());
    // Nothing shows the change before the wait is over.
    QCOMPARE(m_details->findChild<WLabel*>(QStringLiteral("title"))->text(), before);
    QTRY_VERIFY(!timer->isActive());
    // For example "3 elements" has become "4 elements" after an added row, "2 elements" after a
    // removed one, and "row0" has become "renamed".
    QVERIFY(m_details->findChild<WLabel*>(QStringLiteral("title"))->text() != before);
}

void tst_WItemDetailsPages::ratingAndPictureAreWrittenBack_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::newRow("one row") << QList<int> {1};
    QTest::newRow("two rows") << QList<int> {0, 1};
    QTest::newRow("none") << QList<int> {};
}

// The rating edited and the picture dropped or reset go to the one selected row through the
// model; with any other selection nothing is written.
void tst_WItemDetailsPages::ratingAndPictureAreWrittenBack()
{
    QFETCH(QList<int>, selected);
    for (int row = 0; row < 2; ++row) {
        QStandardItem* item = addRow(QStringLiteral("row%1").arg(row));
        // Both rows allow rating and picture, so the number of selected rows alone decides whether
        // anything is written.
        item->setData(true, ITEMROLE_CANRATE);
        item->setData(true, ITEMROLE_CANSETPICTURE);
        item->setData(2, ITEMROLE_RATING);
    }
    select(selected);
    const bool one = selected.size() == 1;
    auto* rating = m_details->findChild<WRating*>(QStringLiteral("rating"));
    auto* picture = m_details->findChild<WLabelMovie*>(QStringLiteral("picture"));
    // With no row or several, the rating is hidden, while the picture stays and only refuses
    // changes.
    QCOMPARE(rating->isVisible(), one);
    QCOMPARE(picture->isReadOnly(), !one);

    // The signals are sent directly, even when the rating is hidden or the picture read-only. The
    // panel must therefore check the selection itself before it writes.
    emit rating->ratingEdited(4);
    QImage dropped(10, 10, QImage::Format_RGB32);
    dropped.fill(Qt::red);
    emit picture->imageDropped(dropped);
    for (int row = 0; row < 2; ++row) {
        // The count is tested first, so constFirst() is not reached with an empty list.
        const bool written = one && row == selected.constFirst();
        QCOMPARE(m_model->item(row)->data(ITEMROLE_RATING).toInt(), written ? 4 : 2);
        QCOMPARE(m_model->item(row)->data(ITEMROLE_PICTURE).value<QImage>(), written ? dropped : QImage());
        // An image read from a role that was not set is null as well; only isValid() tells
        // "nothing written" from "a null image written".
        QCOMPARE(m_model->item(row)->data(ITEMROLE_PICTURE).isValid(), written);
    }
    if (!one)
        return;
    emit picture->resetClicked();
    const QVariant reset = m_model->item(selected.constFirst())->data(ITEMROLE_PICTURE);
    // A reset writes a value, a null image, and does not clear the role: the model can tell it
    // from a picture that was left alone.
    QVERIFY(reset.isValid());
    QVERIFY(reset.value<QImage>().isNull());
}

void tst_WItemDetailsPages::systemPageShowsItsTextWhole_data()
{
    QTest::addColumn<QString>("language");
    // Two ways to a longer text: the first goes through a new selection, the second through data
    // changed under the same one.
    QTest::addColumn<bool>("grows"); // the selected folder grows, else another is selected
    for (const char* language : {"english", "french"}) {
        QTest::addRow("%s, a longer text after a shorter one", language) << language << false;
        QTest::addRow("%s, a folder that grows while selected", language) << language << true;
    }
}

// The system page is as large as the stack's pages whatever it showed first, and its table keeps
// the toolkit's spacing: each label stands apart from its value.
void tst_WItemDetailsPages::systemPageShowsItsTextWhole()
{
    QFETCH(QString, language);
    QFETCH(bool, grows);
    QVERIFY(testsupport::useLanguage(language));
    // Restores English on an early return too, so that a failed row does not leave French to the
    // next.
    const auto english = qScopeGuard([] { testsupport::useLanguage(QStringLiteral("english")); });
    m_details->resize(931, m_details->height());
    QStandardItem* empty = addRow(QStringLiteral("Empty"));
    QStandardItem* full = addRow(QStringLiteral("Documents"));
    for (QStandardItem* folder : {empty, full}) {
        folder->setData(QStringLiteral("Shared folder"), ITEMROLE_TYPE);
        folder->setData(KTranslator::fileWeightString(0, 0), ITEMROLE_SIZETEXT);
    }
    // 209408 bytes are 204.5 x 1024, the size that systemPageRowsFit() writes out as text.
    full->setData(KTranslator::fileWeightString(3, 209408), ITEMROLE_SIZETEXT);
    full->setData(QStringLiteral("Read and write"), ITEMROLE_ACCESS);
    full->setData(QStringLiteral("Unlimited"), ITEMROLE_QUOTA);
    // The folder with the shorter text is shown first, so a page that kept the size of its first
    // text would be found out below.
    select({0});
    QCOMPARE(m_details->pages()->currentIndex(), int(WItemDetails::PAGE_SYSTEM));
    if (grows) {
        // The three roles are copied before the event loop runs again, so the one refresh that
        // brings the new size brings access and quota with it.
        for (const auto role : {ITEMROLE_SIZETEXT, ITEMROLE_ACCESS, ITEMROLE_QUOTA})
            empty->setData(full->data(role), role);
        QTRY_VERIFY(m_details->systemPage()->text().contains(KTranslator::fileWeightString(3, 209408).toHtmlEscaped()));
    } else {
        select({1});
    }
    const QLabel* page = m_details->systemPage();
    const WStackedPage* stack = m_details->pages();
    // The page must fill the stack's height and its width less 11 px, whatever the text it held
    // before.
    QCOMPARE(page->size(), QSize(stack->width() - 11, stack->height()));
    QVERIFY2(page->sizeHint().width() <= page->width(),
             qPrintable(QStringLiteral("text %1 px wide in a page of %2 px").arg(page->sizeHint().width()).arg(page->width())));

    // The label does not tell where its cells lie, so its text is laid out again in a document
    // with the same font and measured there.
    QTextDocument shown;
    shown.setDefaultFont(page->font());
    shown.setHtml(page->text());
    // The table is the first frame below the root. With no frame there, value(0) is null, the cast
    // stays null and the check fails cleanly.
    const auto* table = qobject_cast<QTextTable*>(shown.rootFrame()->childFrames().value(0));
    QVERIFY(table);
    // Type, size, and access together with quota: no groups are set here, so there is no fourth
    // row.
    QCOMPARE(table->rows(), 3);
    for (int row = 0; row < table->rows(); ++row) {
        const QTextBlock label = table->cellAt(row, 0).firstCursorPosition().block();
        const QTextBlock value = table->cellAt(row, 1).firstCursorPosition().block();
        // The label ends at its block's left edge plus the natural width of its first line. The
        // block's own width would not do, as it can be wider than the text.
        const qreal labelEnd = shown.documentLayout()->blockBoundingRect(label).left() + label.layout()->lineAt(0).naturalTextWidth();
        const qreal valueStart = shown.documentLayout()->blockBoundingRect(value).left();
        // At least 2 px have to lie between the two, for example a label ending at 60 and a value
        // starting at 62 or later.
        QVERIFY2(valueStart - labelEnd >= 2, qPrintable(QStringLiteral("\"%1\" ends at %2, \"%3\" starts at %4")
                                                           .arg(label.text()).arg(labelEnd).arg(value.text()).arg(valueStart)));
    }
}

QUILLMESH_TEST_MAIN(tst_WItemDetailsPages)
#include "tst_WItemDetailsPages.moc"
