/*
 * Drives a dialog whose pages are chosen by a column of tab buttons, by mouse, by keyboard and
 * from code, and checks that index, checked button, visible page and focus stay in step. Most
 * tests use the three-tab dialog that init() builds anew for each run and cleanup() deletes. The
 * looks test builds its own, because its font and texts differ, and compares geometry and grabbed
 * pixels with the application palette.
 */
#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "DialogSupport.h"
#include "KMain.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "views/WTabDialog.h"
#include "views/WTabDialogButton.h"

namespace {
// A page with one field, so that the keyboard focus has somewhere to go.
QWidget* page(const QString& name, bool enabled = true)
{
    auto* widget = new QWidget;
    widget->setObjectName(name);
    auto* field = new QLineEdit;
    // The field's name is derived from the page's, so "traffic" gives "trafficField", which the
    // focus check looks up.
    field->setObjectName(name + QStringLiteral("Field"));
    (new QVBoxLayout(widget))->addWidget(field);
    // Focus given to the page lands in its field, where key presses can be sent.
    widget->setFocusProxy(field);
    widget->setEnabled(enabled);
    return widget;
}

QIcon icon()
{
    // One solid colour lets a test compare a single pixel with exact red.
    QPixmap red(16, 16);
    red.fill(Qt::red);
    return QIcon(red);
}
} // namespace

class tst_WTabDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstTabShowsItsPage();
    void clickingATab();
    void currentTabAgainEmitsNothing();
    void outOfRangeIsIgnored();
    void disabledPageDisabledTab();
    void tabsDisabled();
    void keyboard_data();
    void keyboard();
    void looks_data();
    void looks();
    void tabsFollowAGrowingHeader();

private:
    // Becomes null if the dialog is destroyed earlier, and the delete in cleanup() then does
    // nothing.
    QPointer<WTabDialog> m_dialog;
};

void tst_WTabDialog::init()
{
    m_dialog = new WTabDialog(nullptr);
    m_dialog->setTitle("Options");
    m_dialog->addTab(page("general"), icon(), "General");
    m_dialog->addTab(page("network"), icon(), "Network");
    m_dialog->addTab(page("traffic"), icon(), "Transfers");
    m_dialog->show();
    // The window must be active, not merely exposed: without an active window there is no focus
    // widget, and the focus and keyboard tests depend on one.
    QVERIFY(QTest::qWaitForWindowActive(m_dialog));
}

void tst_WTabDialog::cleanup()
{
    delete m_dialog;
}

void tst_WTabDialog::firstTabShowsItsPage()
{
    QCOMPARE(m_dialog->flags(), 0x13);
    QCOMPARE(m_dialog->count(), 3);
    QCOMPARE(m_dialog->currentIndex(), 0);
    QVERIFY(m_dialog->findChild<QWidget*>("general")->isVisible());
    QVERIFY(!m_dialog->findChild<QWidget*>("network")->isVisible());
    QVERIFY(m_dialog->tabButton(0)->isChecked());
    QVERIFY(!m_dialog->tabButton(1)->isChecked());
}

void tst_WTabDialog::clickingATab()
{
    // The spy is attached after init() has added the tabs, so only the click is counted.
    QSignalSpy changed(m_dialog.data(), &WTabDialog::currentChanged);
    QTest::mouseClick(m_dialog->tabButton(2), Qt::LeftButton);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toInt(), 2);
    QVERIFY(m_dialog->findChild<QWidget*>("traffic")->isVisible());
    QVERIFY(m_dialog->tabButton(2)->isChecked());
    QVERIFY(!m_dialog->tabButton(0)->isChecked());
    QTRY_COMPARE(QApplication::focusWidget(), m_dialog->findChild<QWidget*>("trafficField"));
}

void tst_WTabDialog::currentTabAgainEmitsNothing()
{
    QSignalSpy changed(m_dialog.data(), &WTabDialog::currentChanged);
    m_dialog->setCurrentTab(0);
    QCOMPARE(changed.size(), 0);
    // A real change follows on the same spy, which shows that the zero above was not due to a dead
    // connection.
    m_dialog->setCurrentTab(1);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(m_dialog->currentIndex(), 1);
}

void tst_WTabDialog::outOfRangeIsIgnored()
{
    // The expectation must be set before the call that logs the message, and the test fails if the
    // message never comes. The pattern stops at "in file", so the path and line that follow do not
    // matter. With three tabs, index 3 is the first one out of range.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ASSERT: 0 <= i && i < _buttons.buttons\\(\\).count\\(\\) in file"));
    m_dialog->setCurrentTab(3);
    QCOMPARE(m_dialog->currentIndex(), 0);
}

void tst_WTabDialog::disabledPageDisabledTab()
{
    m_dialog->addTab(page("chat", false), icon(), "Chat");
    QCOMPARE(m_dialog->currentIndex(), 0);
    QVERIFY(!m_dialog->tabButton(3)->isEnabled());
    // The disabled page is refused from code as well, not only through its button.
    m_dialog->setCurrentTab(3);
    QCOMPARE(m_dialog->currentIndex(), 0);
    // The disabled tab's icon is drawn in the disabled look: not the plain red of the icon.
    auto* tab = m_dialog->tabButton(3);
    // x = 4 + 8 is the middle of the 16 px icon, which starts 4 px into the tab. Tab 1 serves as
    // the comparison: it is unchecked too, so only the enabled state differs between the two.
    const QImage image = tab->grab().toImage();
    QVERIFY(image.pixelColor(4 + 8, tab->height() / 2) != QColor(Qt::red));
    QCOMPARE(m_dialog->tabButton(1)->grab().toImage().pixelColor(4 + 8, tab->height() / 2), QColor(Qt::red));
}

void tst_WTabDialog::tabsDisabled()
{
    m_dialog->setTabsEnabled(false);
    QTest::mouseClick(m_dialog->tabButton(1), Qt::LeftButton);
    QCOMPARE(m_dialog->currentIndex(), 0);
    QVERIFY(m_dialog->findChild<QWidget*>("general")->isVisible());
    // The same click is repeated after enabling, so the first one had no effect because of the
    // disabled tabs and not because it missed the button.
    m_dialog->setTabsEnabled(true);
    QTest::mouseClick(m_dialog->tabButton(1), Qt::LeftButton);
    QCOMPARE(m_dialog->currentIndex(), 1);
}

void tst_WTabDialog::keyboard_data()
{
    QTest::addColumn<QKeyCombination>("keys");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("current");
    // Each row starts at tab 0 of three. Three steps forward go 1, 2, 0, and one step back goes
    // straight to 2. With Shift held, Qt reports the Tab key as Key_Backtab, so that row uses it.
    QTest::newRow("Ctrl+Tab") << QKeyCombination(Qt::ControlModifier, Qt::Key_Tab) << 1 << 1;
    QTest::newRow("Ctrl+Tab wraps around") << QKeyCombination(Qt::ControlModifier, Qt::Key_Tab) << 3 << 0;
    QTest::newRow("Ctrl+Shift+Tab") << QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Backtab) << 1
                                    << 2;
    QTest::newRow("Ctrl+PgDown") << QKeyCombination(Qt::ControlModifier, Qt::Key_PageDown) << 2 << 2;
    QTest::newRow("Ctrl+PgUp") << QKeyCombination(Qt::ControlModifier, Qt::Key_PageUp) << 1 << 2;
}

void tst_WTabDialog::keyboard()
{
    QFETCH(QKeyCombination, keys);
    QFETCH(int, presses);
    QFETCH(int, current);
    // The focus widget is asked for again at each press, because a switch hides the page whose
    // field had the focus and the next key has to go to the new page's field.
    for (int i = 0; i < presses; ++i)
        QTest::keyClick(QApplication::focusWidget(), keys.key(), keys.keyboardModifiers());
    QCOMPARE(m_dialog->currentIndex(), current);
    // Tab buttons never take the focus: the page's field has it.
    QCOMPARE(m_dialog->tabButton(current)->focusPolicy(), Qt::NoFocus);
}

void tst_WTabDialog::looks_data()
{
    QTest::addColumn<int>("pixels");
    QTest::newRow("small") << 11;
    QTest::newRow("large") << 20;
}

void tst_WTabDialog::looks()
{
    QFETCH(int, pixels);
    // The font is set before the dialog is built, so that the size hints and the header are worked
    // out with it.
    const testsupport::ApplicationFont textSize(pixels);
    WTabDialog dialog(nullptr);
    dialog.setTitle("Shared folder");
    dialog.setSubTitle("Choose who can see it");
    const QString longText = "A tab text far too long to fit in the column of tabs";
    dialog.addTab(page("one"), icon(), "General");
    dialog.addTab(page("two"), icon(), longText);
    dialog.resize(600, 400);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(testsupport::headerProblem(&dialog), QString());

    auto* first = dialog.tabButton(0);
    auto* second = dialog.tabButton(1);
    const int m = dialog.tabsMargin();
    // Equal widths whatever the text; the content starts past the column.
    QCOMPARE(first->width(), second->width());
    // With a size hint of 100 the tabs' margin is 108 and the content begins at x 116. The hint of
    // the short tab is used, so the long text must not widen the column.
    QCOMPARE(m, first->sizeHint().width() + 8);
    QCOMPARE(dialog.contentsRect().left(), m + 8);
    QCOMPARE(dialog.findChild<QWidget*>("one")->geometry().left(), m + 8);
    // The tabs stand one under the other, the first 5 px into the band.
    QCOMPARE(first->pos(), QPoint(8, dialog.headerHeight() + dialog.topBase() + 4));
    QCOMPARE(second->y(), first->y() + first->height() + 2);
    const QImage image = dialog.grab().toImage();
    const QPalette& palette = App->colors.palette;
    // The checked tab takes the band's colour, the other the alternate one.
    QCOMPARE(image.pixelColor(first->x() + first->width() - 4, first->y() + 2), palette.color(QPalette::Base));
    QCOMPARE(image.pixelColor(second->x() + second->width() - 4, second->y() + 2),
             palette.color(QPalette::AlternateBase));
    // The long text is cut: nothing is written past the tab.
    for (int y = second->y() + 2; y < second->y() + second->height() - 2; ++y)
        QCOMPARE(image.pixelColor(second->x() + second->width() + 2, y), palette.color(QPalette::Base));
}

// A page whose subtitle takes the header a line more, as an options page's does in large text,
// moves the tabs down with the band, in a dialog taller than it needs (which does not resize).
void tst_WTabDialog::tabsFollowAGrowingHeader()
{
    m_dialog->resize(500, 500);
    QTRY_COMPARE(m_dialog->size(), QSize(500, 500));
    const int before = m_dialog->headerHeight();
    m_dialog->setSubTitle(QStringLiteral("A subtitle that is far too long for one line of the header of a dialog of "
                                         "this width, in any language that the program speaks"));
    // The size is unchanged, so no resize can have moved the tabs. The checks below do not wait
    // either: the tabs must be in place when setSubTitle() returns.
    QCOMPARE(m_dialog->size(), QSize(500, 500));
    QVERIFY(m_dialog->headerHeight() > before);
    QCOMPARE(m_dialog->tabButton(0)->pos(), QPoint(8, m_dialog->headerHeight() + m_dialog->topBase() + 4));
    // These helpers return an empty string when they find nothing wrong, and a failed comparison
    // prints the problem they describe.
    QCOMPARE(testsupport::subTitleProblem(m_dialog), QString());
    QCOMPARE(testsupport::headerProblem(m_dialog), QString());
}

QUILLMESH_TEST_MAIN(tst_WTabDialog)
#include "tst_WTabDialog.moc"
