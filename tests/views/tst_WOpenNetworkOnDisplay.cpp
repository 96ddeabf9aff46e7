// The sign-in dialog's messages on a real display (an X server of the test's own, run_xvfb.sh),
// where windows are stacked and input reaches the window on top: what a user sees and clicks is
// read from the screen and done with xdotool.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QScopeGuard>
#include <QScreen>
#include <QElapsedTimer>
#include <QTest>

#include "DialogSupport.h"
#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KObject.h"
#include "KRememberedUsers.h"
#include "MemoryCredentialStore.h"
#include "PeerSupport.h"
#include "ScreenDriver.h"
#include "StandInService.h"
#include "TestMain.h"
#include "views/WBarButton.h"
#include "views/WDialog.h"
#include "views/WNetworkWindow.h"
#include "views/WObjectPage.h"
#include "views/WError.h"
#include "views/WOpenNetwork.h"
#include "views/WShortcutBar.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
constexpr int SCREEN_MS = 30000;

QPoint centreOf(QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// Whether the window is on top at its own centre.
bool onTop(QWidget* window)
{
    return testsupport::windowAt(centreOf(window)) == QString::number(window->winId());
}

// What the screen shows where a widget is.
QImage onScreen(QWidget* widget)
{
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return widget->screen()->grabWindow(0, at.x(), at.y(), widget->width(), widget->height()).toImage();
}

// Whether the screen shows the widget as it draws itself, in nine pixels of ten: not when another
// window or a widget painted over it covers it.
bool shownAsDrawn(QWidget* widget)
{
    const QImage drawn = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage shown = onScreen(widget).convertToFormat(QImage::Format_RGB32);
    if (shown.size() != drawn.size())
        return false;
    qint64 same = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x)
            same += drawn.pixel(x, y) == shown.pixel(x, y) ? 1 : 0;
    }
    return same * 10 >= qint64(drawn.width()) * drawn.height() * 9;
}

WDialog* shownMessage(const QString& name)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == name && window->isVisible())
            return qobject_cast<WDialog*>(window);
    }
    return nullptr;
}

WBarButton* shortcut(WNetworkWindow* window, const QString& text)
{
    for (WBarButton* button : window->shortcutBar()->findChildren<WBarButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}
// alice as the last sign-in leaves her with "Save password": the name to sign in with next, her
// password kept. Forgotten again when the returned guard goes.
auto rememberAlice(MemoryCredentialStore& store)
{
    store.setSecret(KRememberedUsers::storeKey(QStringLiteral("alice")), PASSWORD);
    App->GetSettings()->setValue(QStringLiteral("WOpenNetwork/users/alice"), QStringLiteral("yes;"));
    App->GetSettings()->setValue(QStringLiteral("WOpenNetwork/defaultUser"), QStringLiteral("alice"));
    return qScopeGuard([] { App->GetSettings()->remove(QStringLiteral("WOpenNetwork")); });
}

// Whether the field shows a blinking caret on screen: what the screen shows of it changes within
// a blink or two, while nothing else in it does.
bool blinks(QLineEdit* field)
{
    const QImage first = onScreen(field);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2 * QApplication::cursorFlashTime()) {
        QTest::qWait(60);
        if (onScreen(field) != first)
            return true;
    }
    return false;
}
} // namespace

class tst_WOpenNetworkOnDisplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void refusedPasswordIsToldOverTheMainWindow();
    void signInAtLoginStaysInTheTray();
    void caretIsWhereTheKeysGo_data();
    void caretIsWhereTheKeysGo();
    void passwordTypedOverTheRememberedName();

private:
    testsupport::StandInService _service;
};

void tst_WOpenNetworkOnDisplay::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(testsupport::xdotool({QStringLiteral("version")}), "xdotool is missing: run scripts/setup.sh");
    QVERIFY(_service.addUser(QStringLiteral("alice"), PASSWORD));
    QVERIFY(_service.start());
    _service.useForClient();
    App->firstRun = false;
}

void tst_WOpenNetworkOnDisplay::cleanup()
{
    testsupport::signOut();
    testsupport::deleteDialogs();
}

// "Save password" with a credential store that refuses it (a machine without a session bus): the
// message comes over the main window once the sign-in dialog hands over to it, whole, and its
// button closes it; the main window takes clicks again.
void tst_WOpenNetworkOnDisplay::refusedPasswordIsToldOverTheMainWindow()
{
    MemoryCredentialStore store;
    store.setReachable(false);
    QPointer<WOpenNetwork> dialog = WOpenNetwork::openNetwork(false, true, nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    dialog->findChild<QLineEdit*>(QStringLiteral("userName"))->setText(QStringLiteral("alice"));
    dialog->findChild<QLineEdit*>(QStringLiteral("password"))->setText(PASSWORD);
    dialog->findChild<QCheckBox*>(QStringLiteral("savePassword"))->setChecked(true);
    QVERIFY(testsupport::clickAt(centreOf(dialog->buttonBox()->button(QDialogButtonBox::Ok))));

    // "Connected", then the dialog closes and the main window takes its place.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), testsupport::SCREEN_WAIT_MS);
    WNetworkWindow* window = App->network->networkWindow();
    QVERIFY(window);
    QTRY_VERIFY(window->isVisible());
    QTRY_VERIFY(shownMessage(QStringLiteral("passwordNotSaved")));
    const QPointer<WDialog> message = shownMessage(QStringLiteral("passwordNotSaved"));
    QCOMPARE(message->title(), QStringLiteral("Password not saved"));
    // Each look at the screen takes a while: waited for by the clock, not by a count of tries.
    QVERIFY(QTest::qWaitFor([&message] { return onTop(message); }, SCREEN_MS));
    // Whole on screen: its title in the header, its button where it belongs.
    QPushButton* ok = message->buttonBox()->button(QDialogButtonBox::Ok);
    QVERIFY(ok && ok->isVisible());
    QVERIFY(QTest::qWaitFor([ok] { return shownAsDrawn(ok); }, SCREEN_MS));
    QCOMPARE(testsupport::headerProblem(message, onScreen(message)), QString());

    QVERIFY(testsupport::clickAt(centreOf(ok)));
    QTRY_VERIFY(message.isNull() || !message->isVisible());

    WBarButton* transfers = shortcut(window, QStringLiteral("Transfers"));
    QVERIFY(transfers);
    QVERIFY(QTest::qWaitFor([window] { return onTop(window); }, SCREEN_MS));
    QVERIFY(testsupport::clickAt(centreOf(transfers)));
    QTRY_VERIFY2(window->objectPage()->currentPath().startsWith(QLatin1String("traffics://")),
                 qPrintable(window->objectPage()->currentPath()));
}

// Started at login with a kept password, the sign-in runs with its dialog hidden: once signed in,
// nothing comes on screen, the main window included; the tray's Open brings the window.
void tst_WOpenNetworkOnDisplay::signInAtLoginStaysInTheTray()
{
    MemoryCredentialStore store;
    const auto forget = rememberAlice(store);
    QPointer<WOpenNetwork> dialog = WOpenNetwork::openNetwork(true, false, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(KNetwork::state(), int(NETWORK_OPENED), testsupport::SCREEN_WAIT_MS);
    // "Connected", and the dialog closes the usual while later.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), testsupport::SCREEN_WAIT_MS);
    WNetworkWindow* window = App->network->networkWindow();
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    QVERIFY(testsupport::windowTitled(QStringLiteral("^alice - ")).isEmpty());

    aOpen->trigger();
    QVERIFY(!testsupport::waitForWindow(QStringLiteral("^alice - ")).isEmpty());
    QVERIFY(window->isVisible());
}

// Typed on the keyboard, with names remembered so that the list completes the one typed: the name,
// Tab Tab, then a wrong password. Each time the field that takes the keys is the one with the
// focus, and the only one that shows a caret. This display has no window manager: the dialog
// itself gives the keyboard back when a question over it goes.
void tst_WOpenNetworkOnDisplay::caretIsWhereTheKeysGo_data()
{
    QTest::addColumn<bool>("firstRun");
    QTest::newRow("name clicked") << false;
    QTest::newRow("first-run question answered") << true;
}

void tst_WOpenNetworkOnDisplay::caretIsWhereTheKeysGo()
{
    QFETCH(bool, firstRun);
    App->GetSettings()->setValue(QStringLiteral("WOpenNetwork/users/alice"), QStringLiteral(";"));
    App->GetSettings()->setValue(QStringLiteral("WOpenNetwork/users/alan"), QStringLiteral(";"));
    const auto forget = qScopeGuard([] {
        App->GetSettings()->remove(QStringLiteral("WOpenNetwork"));
        App->firstRun = false;
    });
    App->firstRun = firstRun;
    QPointer<WOpenNetwork> dialog = WOpenNetwork::openNetwork(false, true, nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("userName"));
    auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("password"));
    if (firstRun) {
        QPointer<WDialog> question = dialog->findChild<WDialog*>(QStringLiteral("firstRun"));
        QVERIFY(question);
        QVERIFY(QTest::qWaitForWindowActive(question));
        QVERIFY(testsupport::clickAt(centreOf(question->buttonBox()->button(QDialogButtonBox::No))));
        QTRY_VERIFY(question.isNull() || !question->isVisible());
    } else {
        QVERIFY(testsupport::clickAt(centreOf(name)));
    }
    // The editable list of names takes the focus and hands the keys to its field.
    QTRY_COMPARE(QApplication::focusWidget(), name->parentWidget());
    QVERIFY2(blinks(name), "no caret in the user name");
    QVERIFY(testsupport::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("alice")}));
    QTRY_COMPARE(name->text(), QStringLiteral("alice"));
    QVERIFY(testsupport::xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("Tab"), QStringLiteral("Tab")}));
    QTRY_COMPARE(QApplication::focusWidget(), password);
    QVERIFY2(blinks(password), "no caret where the keys go");
    QVERIFY2(!blinks(name), "a caret in the user name");
    // A field that keeps a selection draws a steady caret in it, focus or not.
    QVERIFY2(!name->hasSelectedText(), "the user name selected");

    QVERIFY(testsupport::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("wrong")}));
    QTRY_COMPARE(password->text(), QStringLiteral("wrong"));
    QVERIFY(testsupport::xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    QTRY_VERIFY_WITH_TIMEOUT(dialog->findChild<WError*>() && dialog->findChild<WError*>()->isVisible(), testsupport::SCREEN_WAIT_MS);
    QTRY_COMPARE(QApplication::focusWidget(), password);
    QVERIFY2(blinks(password), "no caret where the keys go after a wrong password");
    QVERIFY2(!blinks(name), "a caret in the user name after a wrong password");
    QVERIFY2(!name->hasSelectedText(), "the user name selected after a wrong password");
    QVERIFY(testsupport::xdotool({QStringLiteral("type"), QStringLiteral("x")}));
    QTRY_VERIFY(password->text().endsWith(u'x'));
    QCOMPARE(name->text(), QStringLiteral("alice"));
}

// With a remembered password the password field is off and the name selected: a click on the
// field leaves the keys in the name, and a new password typed there goes over the name. Ok goes
// grey, and Return does what Ok does: nothing. No sign-in starts, nothing is told, the typed text
// is not remembered as a name, and the remembered password stays.
void tst_WOpenNetworkOnDisplay::passwordTypedOverTheRememberedName()
{
    MemoryCredentialStore store;
    const auto forget = rememberAlice(store);
    QPointer<WOpenNetwork> dialog = WOpenNetwork::openNetwork(false, true, nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("userName"));
    auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("password"));
    QPushButton* ok = dialog->buttonBox()->button(QDialogButtonBox::Ok);
    QTRY_COMPARE(password->text(), PASSWORD);
    QVERIFY(!password->isEnabled());
    QVERIFY(ok->isEnabled());

    QVERIFY(testsupport::clickAt(centreOf(password)));
    QVERIFY(testsupport::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("new-pass1")}));
    QTRY_COMPARE(name->text(), QStringLiteral("new-pass1"));
    QVERIFY(password->text().isEmpty());
    QVERIFY(!ok->isEnabled());
    // The key typed after Return shows that Return has been handled.
    QVERIFY(testsupport::xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("Return"), QStringLiteral("x")}));
    QTRY_COMPARE(name->text(), QStringLiteral("new-pass1x"));
    QCoreApplication::processEvents();
    QCOMPARE(KNetwork::state(), int(NETWORK_CLOSED));
    QVERIFY(dialog->findChildren<WError*>().isEmpty());
    QCOMPARE(KRememberedUsers::defaultUser(), QStringLiteral("alice"));
    QCOMPARE(KRememberedUsers::names(), QStringList{QStringLiteral("alice")});
    QCOMPARE(store.secret(KRememberedUsers::storeKey(QStringLiteral("alice"))), PASSWORD);
}

QUILLMESH_TEST_MAIN(tst_WOpenNetworkOnDisplay)
#include "tst_WOpenNetworkOnDisplay.moc"
