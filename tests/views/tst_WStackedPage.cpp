/*
 * Checks a stack of pages laid out in a graphics scene: which page is shown, where pages wait, how
 * large they are and when bullets appear. QTest runs init() before each test function and each
 * data row, so every run starts from a fresh 300 x 120 stack of four labels with page 0 current.
 * The tests switch pages with or without a slide, then read back positions, sizes, visibility and
 * bullets.
 */
#include <QGraphicsItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsProxyWidget>
#include <QLabel>
#include <QTest>

#include "TestMain.h"
#include "views/WStackedPage.h"

class tst_WStackedPage : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newPageWaitsBelow();
    void slide();
    void switchWithoutSliding();
    void pagesKeepTheStackSize_data();
    void pagesKeepTheStackSize();
    void samePageChangesNothing();
    void noPage();
    void widgetThatIsNoPage();
    void bullets_data();
    void bullets();

private:
    QPointF position(int index) const { return m_stack->page(index)->pos(); }
    bool shown(int index) const { return m_stack->page(index)->isVisible(); }

    WStackedPage* m_stack = nullptr;
};

void tst_WStackedPage::init()
{
    m_stack = new WStackedPage(nullptr);
    m_stack->resize(300, 120);
    for (const char* text : {"main", "transfer", "custom", "system"})
        m_stack->addWidget(new QLabel(QString::fromLatin1(text)));
    m_stack->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_stack));
    m_stack->setCurrentIndex(0, false);
}

void tst_WStackedPage::cleanup()
{
    delete m_stack;
}

void tst_WStackedPage::newPageWaitsBelow()
{
    m_stack->addWidget(new QLabel("later"));
    QVERIFY(!shown(4));
    // A waiting page lies just under the visible area: y 120 is the stack's height. Its width is
    // the stack's less 11, here 289.
    QCOMPARE(position(4), QPointF(8, 120));
    QCOMPARE(m_stack->widget(4)->size(), QSize(300 - 11, 120));
    QCOMPARE(m_stack->widget(4)->palette().color(QPalette::Window), QColor(Qt::transparent));
    QCOMPARE(m_stack->scene()->sceneRect(), QRectF(0, 0, 300 - 8, 120));
}

void tst_WStackedPage::slide()
{
    m_stack->setCurrentIndex(1, true);
    QVERIFY(m_stack->isSliding());
    QVERIFY(shown(0) && shown(1));
    // QTRY_VERIFY keeps the event loop running until it catches the slide midway, with the new
    // page on its way up from y 120 and the old one already above y 0.
    QTRY_VERIFY(position(1).y() > 0 && position(1).y() < 120 && position(0).y() < 0);
    QTRY_VERIFY(!m_stack->isSliding());
    QCOMPARE(position(1), QPointF(8, 0));
    QVERIFY(!shown(0));
    QVERIFY(shown(1));
}

void tst_WStackedPage::switchWithoutSliding()
{
    m_stack->setCurrentIndex(2, false);
    QVERIFY(!m_stack->isSliding());
    QCOMPARE(position(2), QPointF(8, 0));
    QVERIFY(shown(2));
    QVERIFY(!shown(0));
    QCOMPARE(position(0), QPointF(8, 120));
    m_stack->setCurrentWidget(m_stack->widget(3), false);
    QCOMPARE(m_stack->currentIndex(), 3);
}

void tst_WStackedPage::pagesKeepTheStackSize_data()
{
    QTest::addColumn<bool>("animate");
    QTest::newRow("sliding") << true;
    QTest::newRow("at once") << false;
}

// A page is as large as the stack whatever its own text asks for: when it is shown, when its text
// grows while shown, when it is shown again, and when the stack grows.
void tst_WStackedPage::pagesKeepTheStackSize()
{
    QFETCH(bool, animate);
    auto* label = static_cast<QLabel*>(m_stack->widget(3));
    m_stack->setCurrentIndex(3, animate);
    QTRY_VERIFY(!m_stack->isSliding());
    QCOMPARE(label->size(), QSize(300 - 11, 120));
    label->setText(QStringLiteral("a system page of a good many more words than it had"));
    // The longer text makes the label post a layout request. Unless it is delivered first, the
    // size check below would prove nothing.
    QCoreApplication::processEvents();
    QCOMPARE(label->size(), QSize(300 - 11, 120));
    // No wait separates these two calls, so in the sliding row page 3 is asked for again while the
    // slide to page 1 has barely begun.
    m_stack->setCurrentIndex(1, animate);
    m_stack->setCurrentIndex(3, animate);
    QTRY_VERIFY(!m_stack->isSliding());
    QCOMPARE(label->size(), QSize(300 - 11, 120));
    m_stack->resize(400, 150);
    QTRY_COMPARE(label->size(), QSize(400 - 11, 150));
    QCOMPARE(m_stack->page(1)->size(), QSizeF(400 - 11, 150));
}

void tst_WStackedPage::samePageChangesNothing()
{
    // With page 0 disabled and three later pages enabled there are bullets to compare. The lists
    // hold pointers, so equality means the same items were kept.
    m_stack->widget(0)->setEnabled(false);
    m_stack->updateBullets();
    const QList<QGraphicsItem*> bullets = m_stack->bullets();
    m_stack->setCurrentIndex(0, true);
    QVERIFY(!m_stack->isSliding());
    QCOMPARE(m_stack->bullets(), bullets);
}

void tst_WStackedPage::noPage()
{
    m_stack->setCurrentIndex(-1, true);
    QCOMPARE(m_stack->currentIndex(), -1);
    QTRY_VERIFY(!m_stack->isSliding());
    QVERIFY(!shown(0));
}

void tst_WStackedPage::widgetThatIsNoPage()
{
    QLabel stranger("stranger");
    m_stack->setCurrentWidget(&stranger, false);
    QCOMPARE(m_stack->currentIndex(), 0);
}

void tst_WStackedPage::bullets_data()
{
    // Bullets appear only when the first page is disabled and at least two later pages are
    // enabled, one for each of those. So {true, false, true} gives 2, while a single later page
    // gives 0.
    QTest::addColumn<bool>("firstEnabled");
    QTest::addColumn<QList<bool>>("laterEnabled");
    QTest::addColumn<int>("bullets");
    QTest::newRow("first page enabled") << true << QList<bool>{true, true, true} << 0;
    QTest::newRow("one later page") << false << QList<bool>{true, false, false} << 0;
    QTest::newRow("three later pages") << false << QList<bool>{true, true, true} << 3;
    QTest::newRow("two of three") << false << QList<bool>{true, false, true} << 2;
}

void tst_WStackedPage::bullets()
{
    QFETCH(bool, firstEnabled);
    QFETCH(QList<bool>, laterEnabled);
    QFETCH(int, bullets);
    m_stack->widget(0)->setEnabled(firstEnabled);
    for (int i = 0; i < laterEnabled.size(); ++i)
        m_stack->widget(i + 1)->setEnabled(laterEnabled[i]);
    // Every row enables page 1, so that page is shown and its bullet comes first. The switch alone
    // must bring the bullets up to date.
    m_stack->setCurrentIndex(laterEnabled[0] ? 1 : 3, false);
    QCOMPARE(m_stack->bullets().size(), bullets);
    const QImage on(":/witemdetails/on");
    for (int i = 0; i < bullets; ++i) {
        auto* bullet = static_cast<QGraphicsPixmapItem*>(m_stack->bullets()[i]);
        QCOMPARE(bullet->pos(), QPointF(1, 6 + 8 * i));
        QCOMPARE(bullet->pixmap().size(), QSize(5, 5));
        // The shown page's bullet is the filled one: the first of the enabled later pages here.
        QCOMPARE(bullet->pixmap().toImage() == on.convertToFormat(bullet->pixmap().toImage().format()), i == 0);
    }
}

QUILLMESH_TEST_MAIN(tst_WStackedPage)
#include "tst_WStackedPage.moc"
