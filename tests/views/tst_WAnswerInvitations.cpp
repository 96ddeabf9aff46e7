/*
 * Answers invitations as alice through the accept and refuse dialogs, against a local service
 * prepared with three inviters. Each test opens a dialog, reads or operates its controls, and the
 * two that press OK wait for the service's reply to show in the dialog or in the user list. The
 * tests share one signed-in session and run in the order declared, which matters because refusing
 * with a block uses up two of the inviters.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "DialogSupport.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUser.h"
#include "KUserInviteMe.h"
#include "KUserInviteMeList.h"
#include "KUserList.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "views/WAnswerInvitations.h"
#include "views/WGroupComboBox.h"
#include "views/WProgress.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
constexpr int SERVICE_MS = 20000;

// Gives null when the user is not known or is not, or is no longer, an inviter, so it finds a
// person just while the invitation is open.
KUserInviteMe* inviter(const QString& name)
{
    return qobject_cast<KUserInviteMe*>(App->network->users()->userFromName(name));
}
} // namespace

// The answers to invitations received, against the stand-in service: the two forms, refusals
// that block, and the contact limits of either side reported in words.
class tst_WAnswerInvitations : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void groupGivenIsFixed();
    void refusalBlocksBoth();
    void limitOfTheInviter();

private:
    testsupport::StandInService _service;
};

void tst_WAnswerInvitations::initTestCase()
{
    QVERIFY(_service.addUser(QStringLiteral("alice"), PASSWORD));
    // The extra options go to full01 alone and limit that account to one contact; the other two
    // get an empty list.
    for (const char* name : {"ann001", "ben001", "full01"})
        QVERIFY(_service.addUser(QString::fromLatin1(name), PASSWORD, 2,
                                 QString::fromLatin1(name) == QLatin1String("full01")
                                     ? QStringList{QStringLiteral("--contacts-limit"), QStringLiteral("1")}
                                     : QStringList{}));
    // Makes each of the three an open invitation in alice's list.
    for (const char* name : {"ann001", "ben001", "full01"})
        QVERIFY(_service.addContact(QStringLiteral("alice"), QString::fromLatin1(name), QStringLiteral("inviting")));
    // full01 may have one contact, and has it.
    QVERIFY(_service.addContact(QStringLiteral("full01"), QStringLiteral("ben001"), QStringLiteral("accepted")));
    QVERIFY(_service.addGroup(QStringLiteral("alice"), QStringLiteral("Friends")));
    QVERIFY(testsupport::startAndSignIn(_service, QStringLiteral("alice"), PASSWORD));
}

void tst_WAnswerInvitations::cleanupTestCase()
{
    testsupport::signOut();
}

// Two of the tests leave their dialog open, so what remains is deleted here before the next test
// starts.
void tst_WAnswerInvitations::cleanup()
{
    testsupport::deleteDialogs();
}

// A group passed by the caller is preselected and cannot be changed, and the accept form has no
// box for blocking. The dialog is not confirmed, so ann001 and ben001 are still inviters for the
// next test.
void tst_WAnswerInvitations::groupGivenIsFixed()
{
    KGroup* friends = App->network->groups()->groupFromName(QStringLiteral("Friends"));
    WAnswerInvitations* dialog = WAnswerInvitations::acceptInvitations({inviter(QStringLiteral("ann001")), inviter(QStringLiteral("ben001"))},
                                                                       friends, nullptr);
    QCOMPARE(dialog->title(), QStringLiteral("Accept invitations"));
    auto* groups = dialog->findChild<WGroupComboBox*>(QStringLiteral("group"));
    QCOMPARE(groups->currentGroupId(), friends->id());
    QVERIFY(!groups->isEnabled());
    QVERIFY(!dialog->findChild<QCheckBox*>());
}

void tst_WAnswerInvitations::refusalBlocksBoth()
{
    QPointer<WAnswerInvitations> dialog =
        WAnswerInvitations::refuseInvitations({inviter(QStringLiteral("ann001")), inviter(QStringLiteral("ben001"))}, nullptr);
    QCOMPARE(dialog->title(), QStringLiteral("Refuse invitations"));
    QVERIFY(!dialog->findChild<WGroupComboBox*>());
    auto* block = dialog->findChild<QCheckBox*>(QStringLiteral("block"));
    QCOMPARE(block->text(), QStringLiteral("Block users"));
    // Set before OK is pressed, because the answer is sent with the choice made at that moment.
    block->setChecked(true);
    QTest::mouseClick(dialog->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // Read directly after the click, while the answers are still under way; on success the dialog
    // then closes and deletes itself.
    QCOMPARE(dialog->progress()->text(), QStringLiteral("Sending answers"));
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), SERVICE_MS);
    for (const char* name : {"ann001", "ben001"}) {
        // The users are looked up again by name, since the inviter objects from before the answer
        // may no longer stand for them. The name is printed if the check fails.
        KUser* user = App->network->users()->userFromName(QString::fromLatin1(name));
        QVERIFY2(user && user->userType() == USERTYPE_BANNED, name);
    }
}

// The inviter can have no more contacts: the dialog says so and stays until closed; the
// inviter carries the mark that his profile shows.
void tst_WAnswerInvitations::limitOfTheInviter()
{
    KUserInviteMe* full = inviter(QStringLiteral("full01"));
    QVERIFY(full);
    // No group is passed this time, and a single invitation gives the title in the singular.
    QPointer<WAnswerInvitations> dialog = WAnswerInvitations::acceptInvitations({full}, nullptr, nullptr);
    QCOMPARE(dialog->title(), QStringLiteral("Accept invitation"));
    QTest::mouseClick(dialog->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->progress()->finalText(),
                              QStringLiteral("This user has reached his/her user limit. He/She cannot have any more user."), SERVICE_MS);
    // The failed answer leaves a Close button in the dialog. The user must still be an inviter
    // afterwards, so the invitation is not lost.
    QVERIFY(dialog->buttonBox()->button(QDialogButtonBox::Close));
    QVERIFY(full->isContactsFull());
    QCOMPARE(full->userType(), USERTYPE_INVITEME);
}

QUILLMESH_TEST_MAIN(tst_WAnswerInvitations)
#include "tst_WAnswerInvitations.moc"
