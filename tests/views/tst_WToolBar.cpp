#include <QAction>
#include <QLabel>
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

QUILLMESH_TEST_MAIN(tst_WToolBar)
#include "tst_WToolBar.moc"
