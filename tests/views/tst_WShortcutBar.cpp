// The shortcut bar: buttons that follow their actions, buttons wired to a slot by name, and the
// stretch that keeps the last buttons at the right end.
#include <QAction>
#include <QSignalSpy>
#include <QTest>

#include "TestMain.h"
#include "views/WBarButton.h"
#include "views/WShortcutBar.h"

// Counts how often its slot runs. It needs Q_OBJECT because the bar is given the slot by name
// through SLOT().
class Receiver : public QObject {
    Q_OBJECT
public:
    int calls = 0;
public slots:
    void go() { ++calls; }
};

class tst_WShortcutBar : public QObject {
    Q_OBJECT
private slots:
    void emptyBarIsTwoPixelsHigh();
    void buttonsFollowTheirActions();
    void slotButtonsCallTheirReceiverOnly();
    void scalableIconsTakeTheBarsSize();
};

void tst_WShortcutBar::emptyBarIsTwoPixelsHigh()
{
    WShortcutBar bar(nullptr);
    QCOMPARE(bar.sizeHint().height(), 2);
}

// The bar is 800 wide, so the last button must end at 799, as right() is the last pixel inside.
// After the resize to 1200 the stretch has to push it to 1199.
void tst_WShortcutBar::buttonsFollowTheirActions()
{
    WShortcutBar bar(nullptr);
    QAction first(QStringLiteral("First"));
    first.setToolTip(QStringLiteral("tip"));
    QAction last(QStringLiteral("Last"));
    WBarButton* one = bar.addAction(&first);
    bar.addStretch();
    WBarButton* two = bar.addAction(&last);
    bar.resize(800, bar.sizeHint().height());
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // The tool tip comes with the action's first change.
    QVERIFY(one->toolTip().isEmpty());
    QCOMPARE(two->geometry().right(), bar.width() - 1);
    QSignalSpy triggered(&first, &QAction::triggered);
    QTest::mouseClick(one, Qt::LeftButton);
    QCOMPARE(triggered.count(), 1);
    // Any change of the action brings all its properties over, which is why the tool tip arrives
    // with the disabling.
    first.setEnabled(false);
    QVERIFY(!one->isEnabled());
    QCOMPARE(one->toolTip(), QStringLiteral("tip"));
    first.setVisible(false);
    QVERIFY(one->isHidden());
    first.setVisible(true);
    first.setText(QStringLiteral("Renamed"));
    QVERIFY(!one->isHidden());
    QCOMPARE(one->text(), QStringLiteral("Renamed"));
    bar.resize(1200, bar.height());
    // Retried, since the layout may move the button only after the event loop has run.
    QTRY_COMPARE(two->geometry().right(), bar.width() - 1);
}

// A scalable picture is drawn at 24 x 24, so that it does not make the bar tall.
void tst_WShortcutBar::scalableIconsTakeTheBarsSize()
{
    WShortcutBar bar(nullptr);
    QImage large(256, 256, QImage::Format_ARGB32);
    large.fill(Qt::red);
    QIcon icon;
    // Both pictures are far larger than 24, so a button that took the icon at its own size would
    // give itself away.
    icon.addPixmap(QPixmap::fromImage(large));
    icon.addPixmap(QPixmap::fromImage(large.scaled(512, 512)));
    Receiver receiver;
    WBarButton* button = bar.buttonFor(bar.addAction(icon, QStringLiteral("Big"), &receiver, SLOT(go())));
    QCOMPARE(button->icon().actualSize(QSize(128, 128)), QSize(24, 24));
    QVERIFY(bar.sizeHint().height() < 60);
    // Drawn at 24 x 24.
    bar.resize(bar.sizeHint());
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    const QImage drawn = button->grab().toImage();
    // Grows to the smallest rectangle around all pure red pixels, and stays empty if there are
    // none, which fails the comparison.
    QRect red;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixelColor(x, y) == QColor(Qt::red))
                red |= QRect(x, y, 1, 1);
    // A grab is in device pixels: at a ratio of 2 the square measures 48 and is halved to 24.
    QCOMPARE(red.size() / int(drawn.devicePixelRatio()), QSize(24, 24));
}

// The link to the slot starts at the button and not at the action: a click raises the count to 1,
// and triggering the action directly leaves it there.
void tst_WShortcutBar::slotButtonsCallTheirReceiverOnly()
{
    WShortcutBar bar(nullptr);
    Receiver receiver;
    QAction* action = bar.addAction(QStringLiteral("Go"), &receiver, SLOT(go()));
    action->setToolTip(QStringLiteral("Go somewhere"));
    WBarButton* button = bar.buttonFor(action);
    QVERIFY(button);
    QCOMPARE(button->toolTip(), QStringLiteral("Go somewhere"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(receiver.calls, 1);
    action->trigger();
    QCOMPARE(receiver.calls, 1);
}

QUILLMESH_TEST_MAIN(tst_WShortcutBar)
#include "tst_WShortcutBar.moc"
