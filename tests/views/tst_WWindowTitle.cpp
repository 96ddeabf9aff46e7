// The title strip over a window without a menu of its own, and the About box.
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "KMain.h"
#include "TestMain.h"
#include "config.h"
#include "views/WDialog.h"
#include "views/WWindowTitle.h"

class tst_WWindowTitle : public QObject {
    Q_OBJECT
private slots:
    void stripFollowsItsWindow();
    void menuOpensUnderTheBurger();
    void aboutNamesTheVersion_data();
    void aboutNamesTheVersion();
};

void tst_WWindowTitle::stripFollowsItsWindow()
{
    QDialog window;
    window.resize(300, 200);
    // Read before the strip exists, because constructing it adds 30 px to the window's top margin.
    const int top = window.contentsMargins().top();
    auto* strip = new WWindowTitle(&window);
    QCOMPARE(window.contentsMargins().top(), top + 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(420, 260);
    // The new size reaches the strip through events, so the width is polled; the height depends on
    // the burger button and not on the window.
    QTRY_COMPARE(strip->width(), 420);
    QCOMPARE(strip->height(), strip->burgerButton()->sizeHint().height() + 26);
    QCOMPARE(strip->pos(), QPoint(0, 0));
}

void tst_WWindowTitle::menuOpensUnderTheBurger()
{
    QDialog window;
    window.resize(400, 200);
    auto* strip = new WWindowTitle(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList entries;
    for (QAction* action : strip->menu()->actions())
        entries << action->text();
    QCOMPARE(entries, (QStringList {"Options", "Reset", "", "Contact us", "About Quillmesh", "", "Quit"}));
    QPushButton* burger = strip->burgerButton();
    const QPoint corner = burger->mapToGlobal(QPoint(burger->width(), burger->height() + 2));
    // The menu is right-aligned, its top right corner 2 px below the burger's bottom right one.
    // With that corner at x 390 and a menu 120 wide, menuPosition() has x 270.
    QCOMPARE(strip->menuPosition() + QPoint(strip->menu()->sizeHint().width(), 0), corner);
}

void tst_WWindowTitle::aboutNamesTheVersion_data()
{
    QTest::addColumn<QString>("branding");
    QTest::addColumn<QString>("edition");
    QTest::newRow("no branding") << "" << "";
    QTest::newRow("branding") << "acme" << " - acme edition";
}

void tst_WWindowTitle::aboutNamesTheVersion()
{
    QFETCH(QString, branding);
    QFETCH(QString, edition);
    // App outlives this row, so the branding set here is undone by resetBranding() at the end.
    App->branding = branding;
    // The dash comes with the channel, so an empty channel adds nothing to the version.
    const QString channel = config::RELEASE_CHANNEL.isEmpty() ? QString() : u'-' + config::RELEASE_CHANNEL;
    QCOMPARE(WWindowTitle::versionText(),
        QStringLiteral("Version ") + config::VERSION + u'.' + config::PRIVATE_BUILD + channel + edition);
    QPointer<WDialog> about = WWindowTitle::about(nullptr);
    QVERIFY(about->isVisible() && about->isModal());
    QCOMPARE(about->windowTitle(), QStringLiteral("About Quillmesh"));
    about->buttonBox()->button(QDialogButtonBox::Ok)->click();
    // The box deletes itself after OK closes it, perhaps only after a turn of the event loop; the
    // QPointer then reads null.
    QTRY_VERIFY(!about);
    App->resetBranding();
}

QUILLMESH_TEST_MAIN(tst_WWindowTitle)
#include "tst_WWindowTitle.moc"
