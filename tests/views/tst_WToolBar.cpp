#include <QAction>
#include <QLabel>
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
    void narrowBarShowsIconsRatherThanItsMenu();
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

// Too narrow for every text: the widest buttons show their icon alone (their text as tool tip),
// one at a time, and nothing goes to the overflow menu; wider again, the texts come back.
void tst_WToolBar::narrowBarShowsIconsRatherThanItsMenu()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::darkRed);
    WToolBar bar(nullptr);
    QAction* shortText = bar.addAction(QIcon(picture), QStringLiteral("Open"));
    QAction* longText = bar.addAction(QIcon(picture), QStringLiteral("Shut the computer down when the transfers end"));
    QAction* middle = bar.addAction(QIcon(picture), QStringLiteral("Delete the download"));
    bar.show();
    const int wide = bar.sizeHint().width();
    const auto button = [&bar](QAction* action) { return qobject_cast<QToolButton*>(bar.widgetForAction(action)); };
    const auto overflow = [&bar] {
        auto* extension = bar.findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        return extension && extension->isVisible();
    };
    bar.resize(wide - 40, bar.height());
    QTRY_COMPARE(button(longText)->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QCOMPARE(button(longText)->toolTip(), longText->text());
    QCOMPARE(button(middle)->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    QCOMPARE(button(shortText)->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    QTRY_VERIFY(!overflow());
    bar.resize(wide, bar.height());
    QTRY_COMPARE(button(longText)->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    QVERIFY(!overflow());
}

QUILLMESH_TEST_MAIN(tst_WToolBar)
#include "tst_WToolBar.moc"
