/*
 * Drives the account dialogs as a user would, by filling fields and clicking buttons, and then
 * checks both what the dialog shows and what the service stored. Entries that the dialog can judge
 * itself must be refused right after the click, with no progress step; answers from the service
 * are waited for with a time limit. The service and its accounts last for the whole run, while
 * sessions and dialogs are cleared after each test. A changed password therefore stays changed for
 * the tests that follow.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "DialogSupport.h"
#include "KActionList.h"
#include "KConnectionShareMe.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KRememberedUsers.h"
#include "KUserMe.h"
#include "MemoryCredentialStore.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "views/WChangePasswd.h"
#include "views/WChangeValidationEmail.h"
#include "views/WCloseNetwork.h"
#include "views/WCreateUser.h"
#include "views/WError.h"
#include "views/WProgress.h"
#include "views/WRenameDevice.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
// Upper limit for waits on the service. The QTRY macros go on as soon as their condition holds, so
// a large value costs time just when something fails.
constexpr int SERVICE_MS = 20000;

// Looks the field up by object name at any depth, so the layout may change freely, but a renamed
// field must be renamed here too.
QLineEdit* field(QWidget* dialog, const char* name)
{
    return dialog->findChild<QLineEdit*>(QLatin1String(name));
}

// The texts of the errors on screen over a widget, balloons and dialogs alike.
QString shownErrors(QWidget* widget)
{
    QStringList texts;
    for (WError* error : widget->findChildren<WError*>()) {
        // An error appears either in a dialog of its own or as the WError widget itself.
        // Visibility and labels have to be read from the one that is used, and the visibility
        // check drops errors that still exist but are hidden.
        QWidget* shown = error->dialog() ? static_cast<QWidget*>(error->dialog()) : error;
        if (!shown->isVisible())
            continue;
        for (QLabel* label : shown->findChildren<QLabel*>())
            texts << label->text();
        if (error->dialog())
            texts << error->dialog()->title();
    }
    return texts.join(QLatin1Char('|'));
}

// Finds the button by its standard role, so the tests do not depend on its label. Dialogs swap
// their buttons while they work, so the role must be present at the moment of the call.
void press(WDialog* dialog, QDialogButtonBox::StandardButton which)
{
    QPushButton* button = dialog->buttonBox()->button(which);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}
} // namespace

// The account dialogs against the stand-in service: creating an account, changing the password
// and the address waiting for validation, naming this device, signing out.
class tst_AccountDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void creationChecksEntriesFirst_data();
    void creationChecksEntriesFirst();
    void createsAnAccount();
    void passwordChange();
    void newValidationAddress();
    void deviceName_data();
    void deviceName();
    void signOutShowsTheSteps();
    void renamingThisComputer();

private:
    int accountCount() const;

    // Shared by all tests: once passwordChange has run, alice signs in with new-pass1. The later
    // tests use carol1 and dave01 instead.
    testsupport::StandInService _service;
    // Filled and read directly by passwordChange, to see which remembered passwords the dialog
    // touched.
    MemoryCredentialStore _store;
};

void tst_AccountDialogs::initTestCase()
{
    QVERIFY(_service.addUser(QStringLiteral("alice"), PASSWORD));
    QVERIFY(_service.addUser(QStringLiteral("dave01"), PASSWORD));
    // carol1 starts with an address that is not validated yet, the state newValidationAddress
    // needs.
    QVERIFY(_service.addUser(QStringLiteral("carol1"), PASSWORD, 2,
                             {QStringLiteral("--email"), QStringLiteral("old@example.org"), QStringLiteral("--unvalidated")}));
    QVERIFY(_service.start());
    _service.useForClient();
    // Without these pauses the dialogs go away promptly, and the tests that wait for that can use
    // the default time limit of QTRY_VERIFY.
    WChangePasswd::setAcceptDelay(0);
    WCloseNetwork::setCloseDelay(0);
}

// Runs after each test function and each data row, even a failed one, so tests may return with a
// session and dialogs still open. The settings group removed here is the one passwordChange writes
// to.
void tst_AccountDialogs::cleanup()
{
    testsupport::signOut();
    App->GetSettings()->remove(QStringLiteral("WOpenNetwork"));
    testsupport::deleteDialogs();
}

int tst_AccountDialogs::accountCount() const
{
    // Both value(0) calls fall back to an empty default, so a query without rows counts as 0
    // instead of reading past the end.
    return _service.rows(QStringLiteral("SELECT COUNT(*) FROM accounts")).value(0).value(0).toInt();
}

void tst_AccountDialogs::creationChecksEntriesFirst_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("emailCheck");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("emptied"); // fields that the refusal empties
    QTest::newRow("short name") << "ab" << "secret1" << "secret1" << "a@b.c" << "a@b.c" << "Invalid user" << "";
    // Five characters are too few. Both password fields are emptied, whereas a differing
    // confirmation empties just the confirmation.
    QTest::newRow("short password") << "newuser" << "abcde" << "abcde" << "a@b.c" << "a@b.c" << "Invalid password"
                                    << "password,passwordCheck";
    QTest::newRow("confirmation differs") << "newuser" << "secret1" << "secret2" << "a@b.c" << "a@b.c"
                                          << "The password and the password confirmation are different." << "passwordCheck";
    // Two things are wrong here: the address has no @ and it differs from its repetition. The
    // expected text is the one about the form of the address, which fixes the order of the checks.
    QTest::newRow("no @ before the check") << "newuser" << "secret1" << "secret1" << "ab.c" << "other" << "'x@y.z'" << "";
    QTest::newRow("addresses differ") << "newuser" << "secret1" << "secret1" << "a@b.c" << "a@b.d"
                                      << "The email and the email confirmation are different." << "";
}

void tst_AccountDialogs::creationChecksEntriesFirst()
{
    QFETCH(QString, userName);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, email);
    QFETCH(QString, emailCheck);
    QFETCH(QString, error);
    QFETCH(QString, emptied);
    // Taken before the click, so accounts left by other rows or tests do not matter; an equal
    // count afterwards shows that none was created.
    const int before = accountCount();
    auto* dialog = new WCreateUser(nullptr);
    dialog->show();
    field(dialog, "userName")->setText(userName);
    field(dialog, "password")->setText(password);
    field(dialog, "passwordCheck")->setText(confirmation);
    field(dialog, "email")->setText(email);
    field(dialog, "emailCheck")->setText(emailCheck);
    press(dialog, QDialogButtonBox::Ok);
    // Read straight after the click without waiting, so the refusal must come from the dialog
    // itself and not from an answer of the service.
    QVERIFY2(shownErrors(dialog).contains(error), qPrintable(shownErrors(dialog)));
    QVERIFY(!dialog->progress());
    // password,passwordCheck gives two turns. Skipping empty parts makes an empty column give
    // none, rather than one turn with an empty name.
    for (const QString& name : emptied.split(QLatin1Char(','), Qt::SkipEmptyParts))
        QVERIFY2(field(dialog, qPrintable(name))->text().isEmpty(), qPrintable(name));
    QCOMPARE(accountCount(), before);
}

void tst_AccountDialogs::createsAnAccount()
{
    QPointer<WCreateUser> dialog = new WCreateUser(nullptr);
    dialog->show();
    // A space is refused as it is typed; the rest of the name goes in.
    QTest::keyClicks(field(dialog, "userName"), "new user1");
    QCOMPARE(field(dialog, "userName")->text(), QStringLiteral("newuser1"));
    field(dialog, "password")->setText(QStringLiteral("secret1"));
    field(dialog, "passwordCheck")->setText(QStringLiteral("secret1"));
    // The two addresses differ in case and outer spaces, so they have to be normalised before they
    // are compared. The query below expects the trimmed, lower-case form to be stored.
    field(dialog, "email")->setText(QStringLiteral(" New@Example.ORG "));
    field(dialog, "emailCheck")->setText(QStringLiteral("new@example.org"));
    press(dialog, QDialogButtonBox::Ok);
    // The progress must exist as soon as the click returns, because the wait on the next line
    // reads its state.
    QVERIFY(dialog->progress());
    QTRY_COMPARE_WITH_TIMEOUT(dialog->progress()->state() == WProgress::Finished, true, SERVICE_MS);
    QVERIFY(dialog->buttonBox()->button(QDialogButtonBox::Close));
    const QList<QStringList> rows = _service.rows(
        QStringLiteral("SELECT p.next_email FROM accounts a JOIN profiles p ON p.account_id = a.id WHERE a.name = 'newuser1'"));
    QCOMPARE(rows, QList<QStringList>{{QStringLiteral("new@example.org")}});

    // The same name again: the service refuses it, under the name.
    auto* again = new WCreateUser(nullptr);
    again->show();
    field(again, "userName")->setText(QStringLiteral("newuser1"));
    for (const char* name : {"password", "passwordCheck"})
        field(again, name)->setText(QStringLiteral("secret1"));
    for (const char* name : {"email", "emailCheck"})
        field(again, name)->setText(QStringLiteral("x@example.org"));
    press(again, QDialogButtonBox::Ok);
    // These entries pass the dialog's own checks, so the refusal takes a trip to the service and
    // needs the timed wait. Comparing the code keeps the test independent of the wording.
    QTRY_VERIFY_WITH_TIMEOUT(!again->findChildren<WError*>().isEmpty(), SERVICE_MS);
    QCOMPARE(again->findChildren<WError*>().constFirst()->code(), int(SERVERERROR_NAMEALREADYEXISTS));
    QVERIFY(!again->progress());
}

// Goes from refusals made by the dialog, through one made by the service, to a change that
// succeeds, all in the same dialog. This also shows that a refused attempt leaves the form usable.
void tst_AccountDialogs::passwordChange()
{
    // A password the sign-in dialog keeps for this account, under another letter case.
    App->GetSettings()->setValue(QStringLiteral("WOpenNetwork/users/Alice"), QStringLiteral("yes;"));
    // bob is the control: remembered in the same way as Alice, but his stored password must come
    // through the change untouched.
    App->GetSettings()->setValue(QStringLiteral("WOpenNetwork/users/bob"), QStringLiteral("yes;"));
    _store.setSecret(KRememberedUsers::storeKey(QStringLiteral("Alice")), PASSWORD);
    _store.setSecret(KRememberedUsers::storeKey(QStringLiteral("bob")), QStringLiteral("bobs-secret"));
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));

    auto* dialog = new WChangePasswd(true, nullptr);
    dialog->show();
    // A space cannot be typed; five characters pass the field but not the account rule.
    QTest::keyClicks(field(dialog, "newPassword"), "ab cde");
    QCOMPARE(field(dialog, "newPassword")->text(), QStringLiteral("abcde"));
    // This wrong password stays in the field for three clicks. The first two are refused over the
    // new password, so it is not reported until the third, when the service judges it.
    field(dialog, "currentPassword")->setText(QStringLiteral("wrong-one"));
    field(dialog, "verifyPassword")->setText(QStringLiteral("abcde"));
    press(dialog, QDialogButtonBox::Save);
    // The expected text is taken from the rule itself, so rewording the message does not break the
    // test.
    QVERIFY(shownErrors(dialog).contains(KNetwork::validatePassword(QStringLiteral("abcde"))));
    QVERIFY(!dialog->progress());
    // A confirmation that differs: the balloon stands under the confirmation field.
    field(dialog, "newPassword")->setText(QStringLiteral("new-pass1"));
    field(dialog, "verifyPassword")->setText(QStringLiteral("new-pass2"));
    press(dialog, QDialogButtonBox::Save);
    QVERIFY2(shownErrors(dialog).contains(QStringLiteral("The password confirmation is different.")),
             qPrintable(shownErrors(dialog)));
    QVERIFY(testsupport::balloonUnder(field(dialog, "verifyPassword")));
    QVERIFY(!dialog->progress());

    field(dialog, "newPassword")->setText(QStringLiteral("new-pass1"));
    field(dialog, "verifyPassword")->setText(QStringLiteral("new-pass1"));
    press(dialog, QDialogButtonBox::Save);
    QTRY_VERIFY_WITH_TIMEOUT(shownErrors(dialog).contains(QStringLiteral("The password you precised doesn't match.")), SERVICE_MS);
    // The next click needs the Save button, so wait until the dialog offers it again after the
    // error.
    QTRY_VERIFY(dialog->buttonBox()->button(QDialogButtonBox::Save));

    // The dialog deletes itself after success. The guard turns null then, and the plain pointer
    // must not be used from that point on.
    QPointer<WChangePasswd> guard = dialog;
    // The spy has to be connected before the click, or it could miss the signal.
    QSignalSpy accepted(dialog, &WChangePasswd::acceptChangePassword);
    field(dialog, "currentPassword")->setText(PASSWORD);
    press(dialog, QDialogButtonBox::Save);
    QTRY_COMPARE_WITH_TIMEOUT(accepted.size(), 1, SERVICE_MS);
    QTRY_VERIFY(guard.isNull());
    // The session belongs to alice, but the password was stored under Alice, so the update must
    // find the entry whatever its letter case. It may come after the signal, hence the wait.
    QTRY_COMPARE(_store.secret(KRememberedUsers::storeKey(QStringLiteral("Alice"))), QStringLiteral("new-pass1"));
    QCOMPARE(_store.secret(KRememberedUsers::storeKey(QStringLiteral("bob"))), QStringLiteral("bobs-secret"));
    // Signing in afresh proves that the service holds the new password, not just the local store.
    testsupport::signOut();
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), QStringLiteral("new-pass1")));
}

void tst_AccountDialogs::newValidationAddress()
{
    // No session is open here: the dialog gets the account name as an argument and the password
    // from its field.
    WChangeValidationEmail* dialog = WChangeValidationEmail::changeEmail(QStringLiteral("carol1"),
                                                                         QStringLiteral("old@example.org"), nullptr);
    QCOMPARE(field(dialog, "email")->text(), QStringLiteral("old@example.org"));
    field(dialog, "password")->setText(QStringLiteral(" wrong1 "));
    press(dialog, QDialogButtonBox::Ok);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->findChildren<WError*>().isEmpty(), SERVICE_MS);
    QVERIFY(!dialog->progress());

    // The account's password has no outer spaces, so success shows that they are trimmed from the
    // password as well as from the address.
    field(dialog, "password")->setText(QStringLiteral(" ") + PASSWORD + QStringLiteral(" "));
    field(dialog, "email")->setText(QStringLiteral("  new@example.org "));
    press(dialog, QDialogButtonBox::Ok);
    // The refused attempt left no progress, so the pointer is tested before its state is read.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->progress() && dialog->progress()->state() == WProgress::Finished, true, SERVICE_MS);
    // The table may hold mails from other tests of the run, so look for the address among the rows
    // instead of expecting a single one.
    const QList<QStringList> mails = _service.rows(QStringLiteral("SELECT address FROM sent_mails WHERE kind = 'validation'"));
    QVERIFY2(mails.contains(QStringList{QStringLiteral("new@example.org")}), qPrintable(QString::number(mails.size())));
}

void tst_AccountDialogs::deviceName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("three characters") << "abc" << "abc" << false;
    QTest::newRow("four") << "abcd" << "abcd" << true;
    QTest::newRow("trailing spaces kept") << "abcd  " << "abcd  " << true;
    // The refused space does not count, and the four letters left are just enough.
    QTest::newRow("space first refused") << " abcd" << "abcd" << true;
    QTest::newRow("slash refused") << "ab/cd" << "abcd" << true;
    // Of 30 typed characters the first 25 stay. The surplus is dropped while typing and does not
    // make the name invalid.
    QTest::newRow("at most 25") << QString(30, QLatin1Char('x')) << QString(25, QLatin1Char('x')) << true;
}

void tst_AccountDialogs::deviceName()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, accepted);
    auto* dialog = new WRenameDevice(QString(), nullptr);
    dialog->show();
    QSignalSpy named(dialog, &WRenameDevice::namechanged);
    // Typed key by key because the refusals under test act on keystrokes; setText would put the
    // whole text in at once.
    QTest::keyClicks(field(dialog, "deviceName"), typed);
    QCOMPARE(field(dialog, "deviceName")->text(), shown);
    press(dialog, QDialogButtonBox::Ok);
    // The signal is expected during the click itself, and a refused name must send none.
    QCOMPARE(named.size(), accepted ? 1 : 0);
    if (accepted)
        QCOMPARE(named.constFirst().constFirst().toString(), shown);
    else
        QVERIFY(shownErrors(dialog).contains(QStringLiteral("Invalid device name")));
}

void tst_AccountDialogs::signOutShowsTheSteps()
{
    // Nothing to sign out of: the dialog goes at once.
    QPointer<WCloseNetwork> idle = new WCloseNetwork(nullptr);
    QTRY_VERIFY(idle.isNull());

    // The session's own close request goes through the dialog, which signs out by itself.
    QVERIFY(testsupport::signIn(QStringLiteral("dave01"), PASSWORD));
    App->network->OnClose();
    QPointer<WCloseNetwork> dialog;
    // The client opens this dialog itself and hands out no pointer, so it is searched for among
    // the top-level windows, where it appears because it has no parent.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<WCloseNetwork*>(widget))
            dialog = found;
    }
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible() && !dialog->parentWidget());
    QCOMPARE(dialog->progress()->text(), QStringLiteral("Disconnecting..."));
    // The session must reach the closed state first; the dialog goes after that, without any
    // click.
    QTRY_COMPARE_WITH_TIMEOUT(KNetwork::state(), int(NETWORK_CLOSED), SERVICE_MS);
    QTRY_VERIFY(dialog.isNull());
}

void tst_AccountDialogs::renamingThisComputer()
{
    QVERIFY(testsupport::signIn(QStringLiteral("dave01"), PASSWORD));
    KConnectionShareMe* computer = KUserMe::me()->connectionShareMe();
    QVERIFY(computer);
    QVERIFY(computer->doAction(SHAREDITEMACTION_RENAME_DEVICE, nullptr));
    WRenameDevice* dialog = nullptr;
    // Keeps the first match and passes over the remaining windows.
    for (QWidget* window : QApplication::topLevelWidgets())
        dialog = dialog ? dialog : qobject_cast<WRenameDevice*>(window);
    QVERIFY(dialog);
    // The field starts with the current name, unlike in deviceName, where the dialog is given an
    // empty one.
    QCOMPARE(field(dialog, "deviceName")->text(), computer->deviceName());
    field(dialog, "deviceName")->setText(QStringLiteral("Kitchen PC"));
    press(dialog, QDialogButtonBox::Ok);
    // Compared without waiting: the computer's own entry must carry the new name as soon as the
    // click returns.
    QCOMPARE(computer->deviceName(), QStringLiteral("Kitchen PC"));
}

QUILLMESH_TEST_MAIN(tst_AccountDialogs)
#include "tst_AccountDialogs.moc"
