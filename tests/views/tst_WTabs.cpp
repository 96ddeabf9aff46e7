// The page area's tab widget: tabs and pages in step, clicks, removal and the drag wait.
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include "TestMain.h"
#include "views/WTabs.h"
#include "views/WTabsBar.h"

namespace {
QPoint tabCentre(WTabsBar* bar, int index)
{
    // Tabs adjoin without gaps from START_X on. With widths of 60 and 70, the centre of tab 1 is
    // at START_X + 60 + 35.
    int x = WTabsBar::START_X;
    for (int i = 0; i < index; ++i)
        x += bar->tabWidth(i);
    return {x + bar->tabWidth(index) / 2, bar->height() / 2};
}
} // namespace

class tst_WTabs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void clicksChangeTheTab();
    void insertAndRemoveKeepTheCurrentTab();
    void dragWaitSelectsTheTab();

private:
    WTabs* m_tabs = nullptr;
    QList<QWidget*> m_pages;
};

void tst_WTabs::init()
{
    m_tabs = new WTabs(nullptr);
    // QTest runs all the test functions on one object, so pointers to the previous run's pages are
    // still in the list.
    m_pages.clear();
    for (const char* title : {"Home", "Profile", "Folders"}) {
        auto* page = new QLabel(QString::fromLatin1(title));
        // A label takes no focus by default, and the click test expects the chosen page to have
        // it.
        page->setFocusPolicy(Qt::StrongFocus);
        m_pages << page;
        m_tabs->addTab(page, QString::fromLatin1(title), int(m_pages.size() - 1));
    }
    m_tabs->resize(600, 300);
    m_tabs->show();
    QVERIFY(QTest::qWaitForWindowActive(m_tabs));
}

void tst_WTabs::cleanup()
{
    delete m_tabs;
}

void tst_WTabs::clicksChangeTheTab()
{
    WTabsBar* bar = m_tabs->bar();
    m_tabs->setCurrentIndex(0);
    QSignalSpy barChanged(bar, &WTabsBar::currentChanged);
    QSignalSpy changed(m_tabs, &WTabs::currentChanged);
    // Over the header's avatar there is no tab.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(WTabsBar::START_X - 5, bar->height() / 2));
    QCOMPARE(bar->tabAt(QPoint(WTabsBar::START_X - 5, 1)), -1);
    QTest::mouseClick(bar, Qt::LeftButton, {}, tabCentre(bar, 0));
    // Clicking the tab that is already current is no change, so neither click so far has emitted
    // anything.
    QCOMPARE(changed.count(), 0);
    QTest::mouseClick(bar, Qt::LeftButton, {}, tabCentre(bar, 2));
    QCOMPARE(barChanged.count(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 2);
    QCOMPARE(m_tabs->currentWidget(), m_pages.at(2));
    QTRY_VERIFY(m_pages.at(2)->hasFocus());
    // Selecting from code says nothing.
    m_tabs->setCurrentIndex(1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(bar->currentIndex(), 1);
}

void tst_WTabs::insertAndRemoveKeepTheCurrentTab()
{
    WTabsBar* bar = m_tabs->bar();
    m_tabs->setCurrentIndex(1);
    auto* users = new QLabel(QStringLiteral("Users"));
    m_tabs->insertTab(1, users, QStringLiteral("Users"), 9);
    // A tab inserted before the current one shifts its index from 1 to 2, and the same page stays
    // current.
    QCOMPARE(bar->currentIndex(), 2);
    QCOMPARE(m_tabs->currentIndex(), 2);
    QCOMPARE(m_tabs->tabData(1).toInt(), 9);
    QSignalSpy changed(bar, &WTabsBar::currentChanged);
    // The order is now Home, Users, Profile, Folders, and this removes Profile, the current tab.
    // The bar is left with no current tab, index -1, and emits no signal.
    m_tabs->removeTab(m_pages.at(1));
    QCOMPARE(bar->currentIndex(), -1);
    QCOMPARE(bar->count(), 3);
    QCOMPARE(changed.count(), 0);
    m_tabs->removeTab(users);
    QCOMPARE(bar->tabTitle(1), QStringLiteral("Folders"));
    // The test deletes the pages it has removed. takeAt() also drops the pointer from m_pages.
    delete users;
    delete m_pages.takeAt(1);
}

void tst_WTabs::dragWaitSelectsTheTab()
{
    WTabsBar* bar = m_tabs->bar();
    // A short wait keeps the test quick; the timer is still checked as running before it fires.
    bar->dragTimer()->setInterval(50);
    m_tabs->setCurrentIndex(0);
    QSignalSpy changed(m_tabs, &WTabs::currentChanged);
    // Drag events only keep a pointer to the data, so it has to outlive all of them.
    QMimeData data;
    data.setText(QStringLiteral("file"));
    QDragEnterEvent enter(tabCentre(bar, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &enter);
    QDragMoveEvent move(tabCentre(bar, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    // The move is refused although it starts the wait: hovering selects a tab, but nothing can be
    // dropped there.
    QVERIFY(!move.isAccepted());
    QVERIFY(bar->dragTimer()->isActive());
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(m_tabs->currentIndex(), 1);
    // Leaving the bar cancels a wait under way.
    QDragMoveEvent other(tabCentre(bar, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &other);
    // Tab 1 is current by now, so hovering over tab 2 starts a new wait.
    QVERIFY(bar->dragTimer()->isActive());
    QDragLeaveEvent leave;
    QApplication::sendEvent(bar, &leave);
    QVERIFY(!bar->dragTimer()->isActive());
    QCOMPARE(bar->hoverIndex(), -1);
}

QUILLMESH_TEST_MAIN(tst_WTabs)
#include "tst_WTabs.moc"
