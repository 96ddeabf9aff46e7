/*
 * Checks the fade of a button's hover look and the size and action link of the bar button. The
 * hover value runs from 0 to 1: setHovering() gives the direction, each animate() call moves it
 * one step, and a pressed, checked or disabled button drops it to 0. Most checks read the value
 * straight after a call, without an event loop, so the button's own timers do not interfere.
 */
#include <QAction>
#include <QSignalSpy>
#include <QTest>

#include "TestMain.h"
#include "views/WAbstractButton.h"
#include "views/WBarButton.h"

// The hover look follows setHovering and the 20 ms steps of animate(); both are driven by hand
// here, since the real pointer is not under test control.
class tst_WAbstractButton : public QObject {
    Q_OBJECT
private slots:
    void fadeIn();
    void fadeOut();
    void pressedCheckedOrDisabled_data();
    void pressedCheckedOrDisabled();
    void styleSheet();
    void barButtonSize_data();
    void barButtonSize();
    void barButtonFromAnAction();
};

// Each step adds 0.3: 0.3, 0.6, 0.9, and then 1.0 because the value is capped where 1.2 would
// follow. The fifth step shows that it stays there. The first three are compared loosely, since
// repeated sums of 0.3 are not exact.
void tst_WAbstractButton::fadeIn()
{
    WAbstractButton button(nullptr);
    QCOMPARE(button.hoverValue(), 0.0);
    button.setHovering(true);
    QList<double> values;
    for (int i = 0; i < 5; ++i) {
        button.animate();
        values << button.hoverValue();
    }
    QVERIFY(qFuzzyCompare(values[0], 0.3) && qFuzzyCompare(values[1], 0.6) && qFuzzyCompare(values[2], 0.9));
    QCOMPARE(values[3], 1.0);
    QCOMPARE(values[4], 1.0);
}

void tst_WAbstractButton::fadeOut()
{
    WAbstractButton button(nullptr);
    button.setHovering(true);
    // Four steps bring the value to its full 1.0 before the fade out begins.
    for (int i = 0; i < 4; ++i)
        button.animate();
    button.setHovering(false);
    double previous = button.hoverValue();
    // Fixes the direction and the end but not the step size: the value may not rise, and must be 0
    // within eight steps.
    for (int i = 0; i < 8; ++i) {
        button.animate();
        QVERIFY(button.hoverValue() <= previous);
        previous = button.hoverValue();
    }
    QCOMPARE(button.hoverValue(), 0.0);
    // The real timers run the fade too.
    button.setHovering(true);
    QTRY_COMPARE(button.hoverValue(), 1.0);
}

void tst_WAbstractButton::pressedCheckedOrDisabled_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("pressed") << 0;
    QTest::newRow("checked") << 1;
    QTest::newRow("disabled") << 2;
}

void tst_WAbstractButton::pressedCheckedOrDisabled()
{
    QFETCH(int, how);
    WAbstractButton button(nullptr);
    // Without this, setChecked(true) would have no effect and the checked row would test nothing.
    button.setCheckable(true);
    button.setHovering(true);
    button.animate();
    QVERIFY(button.hoverValue() > 0);
    if (how == 0)
        button.setDown(true);
    else if (how == 1)
        button.setChecked(true);
    else
        button.setEnabled(false);
    QCOMPARE(button.hoverValue(), 0.0);
    // This step runs while the button is still held in its state, and must not build up a value.
    // The limit of 0.31 below leaves room for one step of 0.3, but not for two.
    button.animate();
    button.setDown(false);
    button.setChecked(false);
    button.setEnabled(true);
    // Back from the pressed, checked or disabled state the fade starts again from 0.
    QVERIFY(button.hoverValue() < 0.31);
}

void tst_WAbstractButton::styleSheet()
{
    WAbstractButton button(nullptr);
    QCOMPARE(button.styleSheet(), QStringLiteral("WAbstractButton:!hover:!pressed {border: transparent}"));
    QCOMPARE(button.toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
}

void tst_WAbstractButton::barButtonSize_data()
{
    QTest::addColumn<bool>("withIcon");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixels");
    QTest::newRow("empty") << false << "" << 11;
    QTest::newRow("text") << false << "Downloads" << 11;
    QTest::newRow("icon and text") << true << "Downloads" << 11;
    QTest::newRow("icon and text, large font") << true << "Downloads" << 22;
}

void tst_WAbstractButton::barButtonSize()
{
    QFETCH(bool, withIcon);
    QFETCH(QString, text);
    QFETCH(int, pixels);
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    WBarButton button(withIcon ? QIcon(picture) : QIcon(), text, nullptr);
    QFont font = button.font();
    font.setPixelSize(pixels);
    button.setFont(font);
    const QFontMetrics metrics = button.fontMetrics();
    // With the icon the height is at least 16 + 4 = 20 and the minimum width 16 + 12 = 28; without
    // it the width is 8. The preferred width adds the text's advance, so for the empty row both
    // hints are equal.
    const int height = std::max(metrics.height(), withIcon ? 16 : 0) + 4;
    const int minimum = withIcon ? 16 + 12 : 8;
    QCOMPARE(button.minimumSizeHint(), QSize(minimum, height));
    QCOMPARE(button.sizeHint(), QSize(minimum + metrics.horizontalAdvance(text), height));
    QCOMPARE(button.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
}

void tst_WAbstractButton::barButtonFromAnAction()
{
    QAction action("Downloads");
    action.setToolTip("Open the downloads folder");
    WBarButton button(&action, nullptr);
    QSignalSpy triggered(&action, &QAction::triggered);
    // The button took its text from the action when it was built, so a later change does not reach
    // it, while a click still triggers the action.
    action.setText("Changed");
    QCOMPARE(button.text(), QStringLiteral("Downloads"));
    QCOMPARE(button.toolTip(), QStringLiteral("Open the downloads folder"));
    // The button is not in a layout, so it gets its size here before the click at its centre.
    button.resize(button.sizeHint());
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(triggered.size(), 1);
}

QUILLMESH_TEST_MAIN(tst_WAbstractButton)
#include "tst_WAbstractButton.moc"
