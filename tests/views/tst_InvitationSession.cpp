/*
 * Plays both sides of an invitation with one client, which signs in as one account, signs out and
 * signs in as the other, so whatever the second side sees has passed through the service. The
 * service runs for the whole test program, while each test opens its own sessions and cleanup()
 * closes the last one. The wizard and the answers dialog are worked through their own fields and
 * buttons, and the outcome is read from the client's user and group lists. Contacts made by one
 * test remain on the service for those after it.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "KGroup.h"
#include "KGroupList.h"
#include "DialogSupport.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KTranslator.h"
#include "KUser.h"
#include "KUserInviteMe.h"
#include "KUserInviteMeList.h"
#include "KUserList.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "views/WAnswerInvitations.h"
#include "views/WError.h"
#include "views/WGroupComboBox.h"
#include "views/WInviteUser.h"
#include "views/WProgress.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
constexpr int SERVICE_MS = 20000;

KUser* userNamed(const QString& name)
{
    // There is no user list without a session. The null result then fails a check instead of
    // crashing in the lookup.
    return App->network->users() ? App->network->users()->userFromName(name) : nullptr;
}
} // namespace

// Inviting through the wizard and answering through the answers dialog, two accounts of the
// stand-in service: the search finds the person, the invitation reaches him, his acceptance makes
// both contacts.
class tst_InvitationSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void invitedUserAcceptsAndBothAreContacts();
    void nobodyFoundIsShownUnderTheName();
    void sameLanguageFindsItsUsers_data();
    void sameLanguageFindsItsUsers();

private:
    testsupport::StandInService _service;
};

void tst_InvitationSession::initTestCase()
{
    // lucie1 and lucas1 both begin with "luc", so that one search matches the two and only their
    // language tells them apart.
    for (const char* name : {"alice", "bobby1", "lucie1", "lucas1"})
        QVERIFY(_service.addUser(QString::fromLatin1(name), PASSWORD));
    QVERIFY(_service.addGroup(QStringLiteral("alice"), QStringLiteral("Friends")));
    QVERIFY(_service.addGroup(QStringLiteral("bobby1"), QStringLiteral("Work")));
    QVERIFY(_service.start());
    _service.useForClient();
}

// Also ends the session of a test that stopped at a failed check, so that the next one can sign in
// from a clean state.
void tst_InvitationSession::cleanup()
{
    testsupport::signOut();
    testsupport::deleteDialogs();
}

void tst_InvitationSession::invitedUserAcceptsAndBothAreContacts()
{
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    // A guarded pointer, because the wizard deletes itself when it is closed and the test waits
    // for that.
    QPointer<WInviteUser> wizard = new WInviteUser(nullptr, QStringLiteral("bobby1"), QString(), nullptr);
    wizard->show();
    // The given name is searched at once, and the one user found is offered checked.
    QTRY_COMPARE_WITH_TIMEOUT(wizard->currentPage(), wizard->findChild<QWizardPage*>(QStringLiteral("usersPage")), SERVICE_MS);
    auto* users = wizard->findChild<QTreeWidget*>(QStringLiteral("users"));
    QCOMPARE(users->topLevelItemCount(), 1);
    QCOMPARE(users->topLevelItem(0)->text(0), QStringLiteral("Bobby1"));
    QCOMPARE(users->topLevelItem(0)->checkState(0), Qt::Checked);
    auto* groups = wizard->findChild<WGroupComboBox*>(QStringLiteral("group"));
    KGroup* friends = App->network->groups()->groupFromName(QStringLiteral("Friends"));
    QVERIFY(friends);
    // The chooser is set by the group's id and not by a fixed position, which would depend on the
    // sorting and on other entries.
    groups->setCurrentIndex(groups->indexOfGroup(friends->id()));
    // The extra blanks are deliberate: bobby1 has to receive "hello bob", trimmed and with single
    // blanks.
    wizard->findChild<QLineEdit*>(QStringLiteral("message"))->setText(QStringLiteral("  hello   bob "));
    // The same button sends the invitation and later closes the wizard. Its text tells the two
    // states apart, so the second click has to wait until it reads "Close".
    QAbstractButton* invite = wizard->button(QWizard::FinishButton);
    QCOMPARE(invite->text(), QStringLiteral("Invite"));
    QTest::mouseClick(invite, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(invite->text(), QStringLiteral("Close"), SERVICE_MS);
    QCOMPARE(wizard->findChild<WProgress*>()->finalText(), QStringLiteral("Invitation sent. Answer will generate notification."));
    QVERIFY(userNamed(QStringLiteral("bobby1")));
    // Until bobby1 answers, he is in alice's list as invited and not yet as a contact.
    QCOMPARE(userNamed(QStringLiteral("bobby1"))->userType(), USERTYPE_INVITED);
    QTest::mouseClick(invite, Qt::LeftButton);
    QTRY_VERIFY(wizard.isNull());
    // The client holds one session at a time, so alice has to leave before bobby1 can sign in.
    testsupport::signOut();

    QVERIFY(testsupport::signIn(QStringLiteral("bobby1"), PASSWORD));
    // The invitation may reach the list only after the sign-in has returned, hence the wait.
    QTRY_COMPARE(App->network->users()->inviteMeList()->users().size(), 1);
    KUserInviteMe* alice = App->network->users()->inviteMeList()->users().constFirst();
    QCOMPARE(alice->name(), QStringLiteral("alice"));
    QCOMPARE(alice->message(), QStringLiteral("hello bob"));
    QPointer<WAnswerInvitations> answer = WAnswerInvitations::acceptInvitations({alice}, nullptr, nullptr);
    QCOMPARE(answer->title(), QStringLiteral("Accept invitation"));
    auto* into = answer->findChild<WGroupComboBox*>(QStringLiteral("group"));
    QVERIFY(into->isEnabled());
    KGroup* work = App->network->groups()->groupFromName(QStringLiteral("Work"));
    into->setCurrentIndex(into->indexOfGroup(work->id()));

    // The service cannot be reached: the failure is shown and the dialog stays for another try.
    const QString host = _service.host();
    // Set in the middle of the session, it has to take effect with the next request, which then
    // finds no service to answer it.
    qputenv("QUILLMESH_SERVICE_HOST", "127.0.0.1:1");
    QTest::mouseClick(answer->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!answer->findChildren<WError*>().isEmpty(), SERVICE_MS);
    QVERIFY(!answer.isNull());
    // The dialog must have left its waiting state, or the second click on Ok could not be tried.
    QVERIFY(!answer->progress());
    QCOMPARE(userNamed(QStringLiteral("alice"))->userType(), USERTYPE_INVITEME);
    // Directs the client back to the running service. This has to happen before the next click,
    // which repeats the request from the same dialog with the group still chosen.
    _service.useForClient();

    QTest::mouseClick(answer->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(answer.isNull(), SERVICE_MS);
    // Waited for separately, as the dialog may close before the user's new type has reached the
    // list.
    QTRY_COMPARE_WITH_TIMEOUT(userNamed(QStringLiteral("alice"))->userType(), USERTYPE_ACCEPTED, SERVICE_MS);
    QVERIFY(userNamed(QStringLiteral("alice"))->groups().contains(work));
    testsupport::signOut();

    // Signing in again loads alice's lists from the service, so the checks below show that
    // bobby1's answer was stored there, along with the group she chose when inviting him.
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    KUser* bob = userNamed(QStringLiteral("bobby1"));
    QVERIFY(bob);
    QCOMPARE(bob->userType(), USERTYPE_ACCEPTED);
    QVERIFY(bob->groups().contains(App->network->groups()->groupFromName(QStringLiteral("Friends"))));
}

// A name that finds nobody: the service's answer is on screen under the name, which stays for
// another try.
void tst_InvitationSession::nobodyFoundIsShownUnderTheName()
{
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    QPointer<WInviteUser> wizard = new WInviteUser(nullptr, QStringLiteral("nobody9"), QString(), nullptr);
    wizard->show();
    auto* name = wizard->findChild<QLineEdit*>(QStringLiteral("searchName"));
    // The search starts by itself from the name given to the wizard, so there is nothing to press
    // and the test just waits for the balloon.
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::balloonUnder(name), SERVICE_MS);
    QCOMPARE(testsupport::balloonUnder(name)->findChild<QLabel*>(QStringLiteral("text"))->text(),
             QStringLiteral("No user matches the specified request"));
    // The users page must not come up for an empty result.
    QCOMPARE(wizard->currentPage(), wizard->findChild<QWizardPage*>(QStringLiteral("namePage")));
    QCOMPARE(name->text(), QStringLiteral("nobody9"));
}

void tst_InvitationSession::sameLanguageFindsItsUsers_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("found");
    // The accounts are lucie1 and lucas1, but the wizard shows names with a capital first letter.
    QTest::newRow("english") << "en" << "Lucie1";
    QTest::newRow("french") << "fr" << "Lucas1";
}

// "Only search users with the same software language" asks for the language code that every
// command sends: the service finds those whose software signed in with the same one.
void tst_InvitationSession::sameLanguageFindsItsUsers()
{
    QFETCH(QString, code);
    QFETCH(QString, found);
    const QString interfaceCode = App->translator->languageCode;
    // The translator belongs to the whole program. The guard puts its code back however the test
    // ends, also when a failed QVERIFY returns early.
    const auto restore = qScopeGuard([interfaceCode] { App->translator->languageCode = interfaceCode; });
    // One short session for each user is enough for the service to note the language: lucie1 comes
    // in with "en" and lucas1 with "fr".
    for (const auto& [name, language] : {std::pair {"lucie1", "en"}, std::pair {"lucas1", "fr"}}) {
        App->translator->languageCode = QString::fromLatin1(language);
        QVERIFY(testsupport::signIn(QString::fromLatin1(name), PASSWORD));
        testsupport::signOut();
    }
    // Now the code of the one who searches, set before alice signs in. With "fr", the search has
    // to find lucas1 and leave out lucie1.
    App->translator->languageCode = code;
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    // Without a name the wizard starts no search of its own, so the test can go through its pages
    // by hand.
    QPointer<WInviteUser> wizard = new WInviteUser(nullptr, QString(), QString(), nullptr);
    wizard->show();
    wizard->findChild<QRadioButton*>(QStringLiteral("byName"))->setChecked(true);
    wizard->next();
    QCOMPARE(wizard->currentPage(), wizard->findChild<QWizardPage*>(QStringLiteral("namePage")));
    // Matches both users. A single result can therefore come only from the language box checked on
    // the next line.
    wizard->findChild<QLineEdit*>(QStringLiteral("searchName"))->setText(QStringLiteral("luc"));
    wizard->findChild<QCheckBox*>(QStringLiteral("sameLanguage"))->setChecked(true);
    // The first next() changed the page at once. This one starts the search, and the users page
    // appears only when the answer is in.
    wizard->next();
    QTRY_COMPARE_WITH_TIMEOUT(wizard->currentPage(), wizard->findChild<QWizardPage*>(QStringLiteral("usersPage")), SERVICE_MS);
    auto* users = wizard->findChild<QTreeWidget*>(QStringLiteral("users"));
    QCOMPARE(users->topLevelItemCount(), 1);
    QCOMPARE(users->topLevelItem(0)->text(0), found);
}

QUILLMESH_TEST_MAIN(tst_InvitationSession)
#include "tst_InvitationSession.moc"
