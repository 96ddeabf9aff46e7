// The dialogs with a field, opened as the user opens them in a signed-in session and typed into at
// once on a real display (an X server of the test's own, run_xvfb.sh), before any click: the keys
// go into the first field, and a space among them presses no button.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "DialogSupport.h"
#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserInviteMe.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "ScreenDriver.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "views/WAnswerInvitations.h"
#include "views/WChangePasswd.h"
#include "views/WChangeValidationEmail.h"
#include "views/WDialog.h"
#include "views/WGroupEdit.h"
#include "views/WSharedFolderEdit.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
// Only a failure waits this long.
constexpr int TYPED_MS = 30000;

KUserAccepted* bob()
{
    return static_cast<KUserAccepted*>(App->network->users()->userFromName(QStringLiteral("bob")));
}

// Opens a dialog the way the program's menus and pages do; the dialog shows itself.
using Opener = std::function<QWidget*(const QString& folder)>;
} // namespace

Q_DECLARE_METATYPE(Opener)

class tst_DialogCaretOnDisplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup() { testsupport::deleteDialogs(); }
    void typedAtOnceGoesIntoTheFirstField_data();
    void typedAtOnceGoesIntoTheFirstField();

private:
    testsupport::StandInService _service;
    QTemporaryDir _disk;
};

void tst_DialogCaretOnDisplay::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(testsupport::xdotool({QStringLiteral("version")}), "xdotool is missing: run scripts/setup.sh");
    QVERIFY(testsupport::useLanguage(QStringLiteral("english")));
    for (const char* name : {"alice", "bob", "carol1"})
        QVERIFY(_service.addUser(QString::fromLatin1(name), PASSWORD));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("accepted")));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("carol1"), QStringLiteral("inviting")));
    QVERIFY(testsupport::startAndSignIn(_service, QStringLiteral("alice"), PASSWORD));
    QVERIFY(bob());
    QVERIFY(QDir(_disk.path()).mkdir(QStringLiteral("Holiday")));
}

void tst_DialogCaretOnDisplay::cleanupTestCase()
{
    testsupport::signOut();
}

void tst_DialogCaretOnDisplay::typedAtOnceGoesIntoTheFirstField_data()
{
    QTest::addColumn<Opener>("open");
    QTest::addColumn<QString>("field");
    // The text shown at opening is selected, and what is typed replaces it; otherwise it follows it.
    QTest::addColumn<bool>("replaces");
    QTest::newRow("status message") << Opener([](const QString&) {
        KUserMe::me()->doAction(USERACTION_EDITMYMESSAGE, nullptr);
        return nullptr;
    }) << "text" << true;
    QTest::newRow("notes on a contact") << Opener([](const QString&) {
        bob()->doAction(USERACTION_EDITCOMMENTS, nullptr);
        return nullptr;
    }) << "text" << true;
    QTest::newRow("a contact's surname") << Opener([](const QString&) {
        bob()->doAction(USERACTION_RENAMEUSER, nullptr);
        return nullptr;
    }) << "text" << true;
    QTest::newRow("password change") << Opener([](const QString&) {
        auto* dialog = new WChangePasswd(true, nullptr);
        dialog->show();
        return dialog;
    }) << "currentPassword" << false;
    QTest::newRow("e-mail change") << Opener([](const QString&) {
        return WChangeValidationEmail::changeEmail(QStringLiteral("alice"), QString(), nullptr);
    }) << "password" << false;
    QTest::newRow("refusing an invitation") << Opener([](const QString&) {
        auto* carol = qobject_cast<KUserInviteMe*>(App->network->users()->userFromName(QStringLiteral("carol1")));
        return carol ? WAnswerInvitations::refuseInvitations({carol}, nullptr) : nullptr;
    }) << "message" << false;
    QTest::newRow("new group") << Opener([](const QString&) { return WGroupEdit::createGroup(nullptr); }) << "name"
                               << false;
    QTest::newRow("new shared folder") << Opener([](const QString& folder) {
        return WSharedFolderEdit::createSharedFolder(folder, nullptr);
    }) << "name" << true;
}

void tst_DialogCaretOnDisplay::typedAtOnceGoesIntoTheFirstField()
{
    QFETCH(Opener, open);
    QFETCH(QString, field);
    QFETCH(bool, replaces);
    QWidget* opened = open(_disk.filePath(QStringLiteral("Holiday")));
    // The user's actions open their dialog without handing it over: it is the one shown.
    QPointer<WDialog> dialog = qobject_cast<WDialog*>(opened ? opened : QApplication::activeModalWidget());
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QPointer<QLineEdit> line = dialog->findChild<QLineEdit*>(field);
    QVERIFY(line);
    const QString before = line->text();
    QSignalSpy finished(dialog.data(), &QDialog::finished);

    QVERIFY(testsupport::typeInto(QString::number(dialog->winId()), {QStringLiteral("a b")}));
    // A space that pressed OK closes the dialog, which goes with its field.
    const auto shown = [&line] { return line ? line->text() : QStringLiteral("(dialog closed)"); };
    QTRY_COMPARE_WITH_TIMEOUT(shown(), replaces ? QStringLiteral("a b") : before + QStringLiteral("a b"), TYPED_MS);
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(dialog->buttonBox()->isEnabled());
    QCOMPARE(finished.size(), 0);
    // Cancelled, as the user would: what the dialog started for its answer goes with it.
    dialog->reject();
    QTRY_VERIFY(dialog.isNull());
}

QUILLMESH_TEST_MAIN(tst_DialogCaretOnDisplay)
#include "tst_DialogCaretOnDisplay.moc"
