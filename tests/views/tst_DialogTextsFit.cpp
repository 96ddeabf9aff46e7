// The texts of the dialogs fit where they are shown, in the language the run asks for (the test
// runs in every shipped language): each error balloon a field can show lies inside its dialog, and
// each help text fits its field.
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>

#include "DialogSupport.h"
#include "KMain.h"
#include "KNetwork.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "views/WChangePasswd.h"
#include "views/WCreateUser.h"
#include "views/WError.h"
#include "views/WFolders.h"
#include "views/WLineEdit.h"
#include "views/WNetworkUsers.h"
#include "views/WOpenNetwork.h"
#include "views/WOptionContainer.h"
#include "views/WRenameDevice.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");

// Finds a descendant by object name and type. The result is null when the dialog has none, and the
// callers below use it unchecked, so a name in the cases has to match the dialog's object name
// exactly.
template <typename T>
T* child(const QWidget* parent, const char* name)
{
    return parent->findChild<T*>(QLatin1String(name));
}

// A dialog as a user opens it, and what the user does that makes a balloon come.
struct Case {
    // Becomes the row's name in the test output.
    const char* name;
    // Called once the row runs, so building the list creates no widget. The dialog may come back
    // shown or still hidden.
    std::function<QWidget*()> open;
    // Runs after the dialog is exposed. It has to leave a WError somewhere below the dialog, at
    // once or shortly after.
    std::function<void(QWidget*)> provoke;
};

// Enters the text key by key, because setText() would bypass a validator and the textEdited signal
// that a refused character depends on. Clearing first makes the text replace what the dialog
// filled in: a device field opened with "Desk" ends up with "ab", not "Deskab".
void type(QWidget* dialog, const char* field, const QString& text)
{
    auto* edit = child<QLineEdit>(dialog, field);
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Works on a WDialog that has the given button. The password dialog is confirmed with Save and the
// others with Ok, and asking a box for a button it lacks gives null.
void press(QWidget* dialog, QDialogButtonBox::StandardButton button)
{
    qobject_cast<WDialog*>(dialog)->buttonBox()->button(button)->click();
}

// A status the service answers, shown under the field the dialog hangs it from.
std::function<void(QWidget*)> status(EServerCommandError code, const char* field)
{
    // The case builds the WError itself, so no request has to fail for it. The closure keeps the
    // pointer to the field's name, not a copy of the text, and lives in the static list, so the
    // name has to be a string literal.
    return [code, field](QWidget* dialog) { new WError(code, QString(), dialog, child<QLineEdit>(dialog, field), true); };
}

const QList<Case>& cases()
{
    // Built on the first call and kept until the program ends. The data function and the test
    // therefore see the same order, and a reference to an entry stays valid while its dialog is
    // open.
    static const QList<Case> all {
        {"password: refused character in the new one", [] { return new WChangePasswd(true, nullptr); },
         [](QWidget* d) { type(d, "newPassword", QStringLiteral("!")); }},
        {"password: refused character in the confirmation", [] { return new WChangePasswd(true, nullptr); },
         [](QWidget* d) { type(d, "verifyPassword", QStringLiteral("!")); }},
        {"password: empty confirmation", [] { return new WChangePasswd(true, nullptr); },
         [](QWidget* d) {
             // Both other fields are filled and verifyPassword is left alone, so Save meets
             // nothing but an empty confirmation.
             type(d, "currentPassword", QStringLiteral("old-Pass1"));
             type(d, "newPassword", QStringLiteral("new-Pass1"));
             press(d, QDialogButtonBox::Save);
         }},
        {"password: confirmation differs", [] { return new WChangePasswd(true, nullptr); },
         [](QWidget* d) {
             type(d, "currentPassword", QStringLiteral("old-Pass1"));
             type(d, "newPassword", QStringLiteral("new-Pass1"));
             // Differs from the new password in its last character alone, and has the same length
             // and kinds of characters.
             type(d, "verifyPassword", QStringLiteral("new-Pass2"));
             press(d, QDialogButtonBox::Save);
         }},
        {"password without the current one: refused character in the confirmation",
         [] { return new WChangePasswd(false, nullptr); },
         [](QWidget* d) { type(d, "verifyPassword", QStringLiteral("!")); }},
        {"device name: refused character", [] { return new WRenameDevice(QStringLiteral("Desk"), nullptr); },
         [](QWidget* d) { type(d, "deviceName", QStringLiteral("!")); }},
        {"device name: too short", [] { return new WRenameDevice(QStringLiteral("Desk"), nullptr); },
         [](QWidget* d) {
             // Two plain letters, so that the length is at fault and not a character, unlike the
             // case above.
             type(d, "deviceName", QStringLiteral("ab"));
             press(d, QDialogButtonBox::Ok);
         }},
        {"new account: refused user name", [] { return new WCreateUser(nullptr); },
         [](QWidget* d) { type(d, "userName", QStringLiteral("!")); }},
        {"new account: password too short", [] { return new WCreateUser(nullptr); },
         [](QWidget* d) {
             // The user name is filled in properly in this case and the following ones, so that
             // the balloon comes from the later field under test.
             type(d, "userName", QStringLiteral("alice01"));
             type(d, "password", QStringLiteral("abc"));
             press(d, QDialogButtonBox::Ok);
         }},
        {"new account: confirmation differs", [] { return new WCreateUser(nullptr); },
         [](QWidget* d) {
             type(d, "userName", QStringLiteral("alice01"));
             type(d, "password", QStringLiteral("pass-Word1"));
             type(d, "passwordCheck", QStringLiteral("pass-Word2"));
             press(d, QDialogButtonBox::Ok);
         }},
        {"new account: address without @", [] { return new WCreateUser(nullptr); },
         [](QWidget* d) {
             type(d, "userName", QStringLiteral("alice01"));
             type(d, "password", QStringLiteral("pass-Word1"));
             type(d, "passwordCheck", QStringLiteral("pass-Word1"));
             // The password and its confirmation agree, which leaves the address as the entry to
             // refuse. Its own confirmation stays empty.
             type(d, "email", QStringLiteral("alice"));
             press(d, QDialogButtonBox::Ok);
         }},
        {"new account: address confirmation differs", [] { return new WCreateUser(nullptr); },
         [](QWidget* d) {
             type(d, "userName", QStringLiteral("alice01"));
             type(d, "password", QStringLiteral("pass-Word1"));
             type(d, "passwordCheck", QStringLiteral("pass-Word1"));
             type(d, "email", QStringLiteral("alice@example.org"));
             // The two addresses are well formed and differ only in their ending, .org against
             // .com.
             type(d, "emailCheck", QStringLiteral("alice@example.com"));
             press(d, QDialogButtonBox::Ok);
         }},
        {"new account: user name taken", [] { return new WCreateUser(nullptr); },
         status(SERVERERROR_NAMEALREADYEXISTS, "userName")},
        {"sign-in: user without an address", [] { return WOpenNetwork::openNetwork(false, true, nullptr); },
         status(SERVERERROR_USERHASNOTEMAIL, "userName")},
        {"sign-in: user suspended", [] { return WOpenNetwork::openNetwork(false, true, nullptr); },
         status(SERVERERROR_USERSUSPENDED, "userName")},
        {"sign-in: wrong password", [] { return WOpenNetwork::openNetwork(false, true, nullptr); },
         status(SERVERERROR_WRONGPASSWORD, "password")},
        {"options: refused port", [] { return WOptionContainer::showOptions(nullptr, OPTIONTYPE_NETWORK); },
         [](QWidget* d) {
             // The manual choice comes first, as the field belongs to it. An "x" is no digit, so
             // the key itself is what gets refused.
             child<QRadioButton>(d, "manualPort")->setChecked(true);
             type(d, "manualPortField", QStringLiteral("x"));
         }},
    };
    return all;
}
} // namespace

class tst_DialogTextsFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void balloonsLieInsideTheirDialog_data();
    void balloonsLieInsideTheirDialog();
    void helpTextsFitTheirFields_data();
    void helpTextsFitTheirFields();

private:
    // Serves the one session that lasts from initTestCase() to cleanupTestCase(). Rows share it
    // and differ only in the dialogs they open.
    testsupport::StandInService _service;
};

// The account has to exist before the sign-in. If either step fails, Qt Test skips the test
// functions, which need App->network.
void tst_DialogTextsFit::initTestCase()
{
    QVERIFY(_service.addUser(QStringLiteral("alice"), PASSWORD));
    QVERIFY(testsupport::startAndSignIn(_service, QStringLiteral("alice"), PASSWORD));
}

void tst_DialogTextsFit::cleanupTestCase()
{
    testsupport::signOut();
}

// Runs after every row, also after one that a failed check ended early, so a dialog left open
// cannot lend its balloon or its focus to the next row.
void tst_DialogTextsFit::cleanup()
{
    testsupport::deleteDialogs();
}

void tst_DialogTextsFit::balloonsLieInsideTheirDialog_data()
{
    QTest::addColumn<int>("index");
    // A row carries just the position in cases(), and the test looks the case up again by it.
    for (int i = 0; i < int(cases().size()); ++i)
        QTest::newRow(cases().at(i).name) << i;
}

void tst_DialogTextsFit::balloonsLieInsideTheirDialog()
{
    QFETCH(int, index);
    const Case& shown = cases().at(index);
    QPointer<QWidget> dialog = shown.open();
    // Some openers only construct their dialog. For one that is already visible this call changes
    // nothing.
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    dialog->activateWindow();
    shown.provoke(dialog);
    WError* balloon = nullptr;
    // The balloon may come a moment after the keys, so the search is repeated until it is there
    // and visible. Assigning inside the condition renews the pointer at each try instead of
    // keeping one to a balloon replaced meanwhile.
    QTRY_VERIFY((balloon = dialog->findChild<WError*>()) && balloon->isVisible());
    // The balloon's rectangle in the dialog's coordinates; mapTo() needs the dialog to be one of
    // its ancestors. In a dialog 400 wide, a balloon at 300 may be 100 wide, as its last column is
    // then 399. At 101 it sticks out and the check fails.
    const QRect inDialog(balloon->mapTo(dialog, QPoint(0, 0)), balloon->size());
    QVERIFY2(dialog->rect().contains(inDialog),
             qPrintable(QStringLiteral("balloon at %1,%2 %3 x %4 in a dialog of %5 x %6")
                            .arg(inDialog.x())
                            .arg(inDialog.y())
                            .arg(inDialog.width())
                            .arg(inDialog.height())
                            .arg(dialog->width())
                            .arg(dialog->height())));
    // The balloon shows its whole text: it is as tall as its text needs at its width.
    QVERIFY(balloon->height() >= balloon->heightForWidth(balloon->width()));
}

void tst_DialogTextsFit::helpTextsFitTheirFields_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("contacts pane at its narrowest") << "contacts";
    QTest::newRow("folder page") << "folders";
}

void tst_DialogTextsFit::helpTextsFitTheirFields()
{
    QFETCH(QString, page);
    // Owns the page, so that it is deleted however the function ends, including at a failed check.
    // The field belongs to the page and goes with it.
    std::unique_ptr<QWidget> shown;
    WLineEdit* field = nullptr;
    if (page == QLatin1String("contacts")) {
        auto* pane = new WNetworkUsers(App->network, nullptr);
        // The least width the pane allows leaves the search line the least room, so a text that
        // fits here is tested at its tightest.
        pane->resize(WNetworkUsers::MINIMUM_WIDTH, 600);
        field = pane->searchLine();
        shown.reset(pane);
    } else {
        auto* folders = new WFolders(nullptr);
        folders->resize(600, 400);
        field = folders->searchField();
        shown.reset(folders);
    }
    shown->show();
    // The layout gives the field its final width when the page is shown, so the measuring below
    // has to come after this wait.
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
    // An empty text needs no width and would pass the comparison below without testing anything.
    QVERIFY(!field->helpText().isEmpty());
    // The width of the text on one line in the field's own font. A text that needs 170 passes in a
    // rectangle of 170, and one that needs 171 fails.
    const int needed = field->fontMetrics().horizontalAdvance(field->helpText());
    QVERIFY2(needed <= field->helpTextRect().width(),
             qPrintable(QStringLiteral("\"%1\" needs %2 of %3").arg(field->helpText()).arg(needed).arg(field->helpTextRect().width())));
}

QUILLMESH_TEST_MAIN(tst_DialogTextsFit)
#include "tst_DialogTextsFit.moc"
