#include <QAction>
#include <QLabel>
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

QUILLMESH_TEST_MAIN(tst_WToolBar)
#include "tst_WToolBar.moc"
