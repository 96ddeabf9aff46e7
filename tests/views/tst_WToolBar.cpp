#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>
#include <QTest>

#include "KMain.h"
#include "TestMain.h"
#include "views/WToolBar.h"

class tst_WToolBar : public QObject {
    Q_OBJECT
private slots:
    void styles_data();
    void styles();
    void looks();
    void narrowBarSendsTheRestToItsMenu();
    void onlyWhatDoesNotFitIsInTheMenu_data();
    void onlyWhatDoesNotFitIsInTheMenu();
    void noButtonLeavesItsGroup();
};

void tst_WToolBar::styles_data()
{
    QTest::addColumn<bool>("ownStyle");
    QTest::addColumn<int>("style");
    QTest::newRow("default") << false << int(Qt::ToolButtonTextBesideIcon);
    QTest::newRow("icons only") << true << int(Qt::ToolButtonIconOnly);
}

void tst_WToolBar::styles()
{
    QFETCH(bool, ownStyle);
    QFETCH(int, style);
    std::unique_ptr<WToolBar> bar(ownStyle ? new WToolBar(Qt::ToolButtonStyle(style), nullptr) : new WToolBar(nullptr));
    QCOMPARE(int(bar->toolButtonStyle()), style);
    QCOMPARE(bar->iconSize(), QSize(16, 16));
    QVERIFY(!bar->isMovable());
    bar->addSpacing();
    auto* blank = bar->findChild<QLabel*>();
    QVERIFY(blank);
    QCOMPARE(blank->text(), QStringLiteral(" "));
}

void tst_WToolBar::looks()
{
    WToolBar bar(nullptr);
    bar.addAction("Share a folder");
    bar.resize(300, 30);
    const QImage image = bar.grab().toImage();
    const QColor ground = App->colors.palette.color(QPalette::AlternateBase);
    const int bottom = image.height() - 1;
    QCOMPARE(image.pixel(298, 2), ground.rgb());
    QCOMPARE(image.pixel(298, bottom - 1), ground.rgb());
    QCOMPARE(image.pixel(298, bottom), ground.darker(120).rgb());
    QCOMPARE(image.pixel(2, bottom), ground.darker(120).rgb());
}

// Too narrow for every button: the buttons on the bar keep their text beside their 16 x 16 icon,
// and what does not fit is in the toolkit's extension menu; wider again, every button is on the
// bar.
void tst_WToolBar::narrowBarSendsTheRestToItsMenu()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::darkRed);
    WToolBar bar(nullptr);
    const QList<QAction*> actions{bar.addAction(QIcon(picture), QStringLiteral("Open")),
                                  bar.addAction(QIcon(picture), QStringLiteral("Shut the computer down when the transfers end")),
                                  bar.addAction(QIcon(picture), QStringLiteral("Delete the download"))};
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    const int wide = bar.sizeHint().width();
    const auto button = [&bar](QAction* action) { return qobject_cast<QToolButton*>(bar.widgetForAction(action)); };
    const auto extension = [&bar] { return bar.findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")); };
    const auto onBar = [&] {
        QList<QAction*> shown;
        for (QAction* action : actions) {
            if (button(action) && button(action)->isVisible())
                shown << action;
        }
        return shown;
    };
    bar.resize(wide - 40, bar.height());
    QTRY_VERIFY(extension() && extension()->isVisible());
    const QList<QAction*> shown = onBar();
    QVERIFY(!shown.isEmpty() && shown.size() < actions.size());
    QVERIFY(extension()->menu());
    for (QAction* action : actions) {
        if (shown.contains(action)) {
            QCOMPARE(button(action)->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
            QCOMPARE(button(action)->iconSize(), QSize(16, 16));
        } else {
            QVERIFY2(extension()->menu()->actions().contains(action), qPrintable(action->text()));
        }
    }
    bar.resize(wide, bar.height());
    QTRY_COMPARE(onBar(), actions);
    QVERIFY(!extension()->isVisible());
}

void tst_WToolBar::onlyWhatDoesNotFitIsInTheMenu_data()
{
    QTest::addColumn<bool>("byLittle");
    QTest::newRow("half the long button short") << false;
    QTest::newRow("short of the long button and the menu's") << true;
}

// A folder page's bar: a search field and a display button, then the buttons of what is chosen.
// Buttons given and taken back on a bar wide enough for all of them: none goes to the menu. Too
// narrow for one long button between two short ones: only the long one is in the menu, and the
// short one given after it stays on the bar, also when the long one would fit but for the menu's
// own button; wider again, the buttons are in their given order.
void tst_WToolBar::onlyWhatDoesNotFitIsInTheMenu()
{
    QFETCH(bool, byLittle);
    QPixmap picture(16, 16);
    picture.fill(Qt::darkRed);
    QWidget page;
    auto* bar = new WToolBar(&page);
    auto* search = new QLineEdit(&page);
    search->setFixedWidth(140);
    bar->addWidget(search);
    bar->addAction(QIcon(picture), QStringLiteral("Display"));
    QAction* separator = bar->addSeparator();
    bar->placeAbove(new QWidget(&page));
    const auto action = [&](const char* text) { return new QAction(QIcon(picture), QString::fromLatin1(text), &page); };
    QAction* start = action("Start download");
    QAction* pause = action("Pause download");
    QAction* shutdown = action("Shut down the computer when the transfers are complete");
    QAction* remove = action("Delete download");
    const QList<QAction*> running {pause, shutdown, remove};
    bar->replaceActionsAfter(separator, {start});
    page.resize(1400, 300);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const auto extension = [bar] { return bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")); };
    const auto inMenu = [bar](const QList<QAction*>& actions) {
        QList<QAction*> hidden;
        for (QAction* each : actions) {
            if (!bar->widgetForAction(each) || !bar->widgetForAction(each)->isVisible())
                hidden << each;
        }
        return hidden;
    };
    for (int round = 0; round < 4; ++round) {
        bar->replaceActionsAfter(separator, round % 2 ? running : QList<QAction*> {start});
        QTest::qWait(1);
    }
    QTRY_COMPARE(bar->actions().mid(3), running);
    QTRY_COMPARE(inMenu(running), QList<QAction*>());
    QVERIFY(!extension() || !extension()->isVisible());

    const int all = bar->sizeHint().width();
    const int longest = bar->widgetForAction(shutdown)->sizeHint().width();
    const int last = bar->widgetForAction(remove)->sizeHint().width() + bar->layout()->spacing();
    page.resize(byLittle ? all - last + 4 : all - longest / 2, 300);
    QTRY_COMPARE(inMenu(running), QList<QAction*> {shutdown});
    QVERIFY(extension() && extension()->isVisible());

    page.resize(1400, 300);
    QTRY_COMPARE(bar->actions().mid(3), running);
    QTRY_COMPARE(inMenu(running), QList<QAction*>());
}

// A folder page's bar so narrow that its display button does not fit: the button stays before the
// page's separator (in the menu), so that the page's next change of its own buttons, which
// replaces what follows the separator, leaves it; wider again, every button is back in order.
void tst_WToolBar::noButtonLeavesItsGroup()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::darkRed);
    QWidget page;
    auto* bar = new WToolBar(&page);
    auto* search = new QLineEdit(&page);
    search->setFixedWidth(140);
    bar->addWidget(search);
    QAction* display = bar->addAction(QIcon(picture), QStringLiteral("Display"));
    QAction* separator = bar->addSeparator();
    bar->placeAbove(new QWidget(&page));
    QAction* open = new QAction(QIcon(picture), QStringLiteral("Open"), &page);
    QAction* download = new QAction(QIcon(picture), QStringLiteral("Start download"), &page);
    bar->replaceActionsAfter(separator, {open});
    page.resize(200, 300);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const auto shown = [bar](QAction* action) { return bar->widgetForAction(action) && bar->widgetForAction(action)->isVisible(); };
    QTRY_VERIFY(!shown(display));
    QTest::qWait(50);
    QCOMPARE(bar->actions().indexOf(display) < bar->actions().indexOf(separator), true);
    bar->replaceActionsAfter(separator, {download, open});
    QTest::qWait(50);
    QVERIFY(bar->actions().contains(display));
    page.resize(1400, 300);
    QTRY_COMPARE(bar->actions(), (QList<QAction*>{bar->actions().first(), display, separator, download, open}));
    QTRY_VERIFY(shown(display) && shown(download) && shown(open));
}

QUILLMESH_TEST_MAIN(tst_WToolBar)
#include "tst_WToolBar.moc"
