/*
 * Types into the dialogs for the own status message and for a contact's notes, and checks that the
 * trimmed text is kept. Tests run between a sign-in as alice and a sign-out, while the accounts
 * are created once, so text saved by one row is still there for the next. A save is checked twice:
 * on the object once its updating state has ended, and again after a new sign-in.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "KCmdChangeStatusText.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "views/WInputDialog.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
}

// The status message and the notes on a contact, typed in their dialogs and kept by the
// stand-in service.
class tst_KCmdChangeStatusText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD)); }
    void cleanup() { testsupport::signOut(); }
    void savesTheTrimmedText_data();
    void savesTheTrimmedText();
    void cancelSendsNothing();

private:
    testsupport::StandInService _service;
};

void tst_KCmdChangeStatusText::initTestCase()
{
    QVERIFY(_service.addUser(QStringLiteral("alice"), PASSWORD));
    QVERIFY(_service.addUser(QStringLiteral("bob"), PASSWORD));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("accepted")));
    QVERIFY(_service.start());
    _service.useForClient();
}

void tst_KCmdChangeStatusText::savesTheTrimmedText_data()
{
    QTest::addColumn<bool>("notes");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("status message") << false << "  at the lake  " << "at the lake";
    // Blanks alone trim to an empty text, which still has to be sent. The row before left "at the
    // lake" on the service, so an empty result shows that the old text was replaced.
    QTest::newRow("status message cleared") << false << "   " << "";
    // Only the outer blanks go; the tags inside are plain characters of the notes and come back
    // unchanged.
    QTest::newRow("notes") << true << " met at <b>work</b> " << "met at <b>work</b>";
}

void tst_KCmdChangeStatusText::savesTheTrimmedText()
{
    QFETCH(bool, notes);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    // The cast relies on initTestCase() having made bob an accepted contact of alice.
    auto* bob = static_cast<KUserAccepted*>(App->network->users()->userFromName(QStringLiteral("bob")));
    KUserAccepted* target = notes ? bob : KUserMe::me();
    // Bob's own status message must survive both kinds of edit, above all the notes, which are set
    // on the same object.
    const QString bobStatus = bob->statusText();
    WInputDialog* dialog = notes ? KCmdChangeStatusText::editComments(bob, nullptr)
                                 : KCmdChangeStatusText::editStatusText(nullptr);
    QCOMPARE(dialog->lineEdit()->maxLength(), KCmdChangeStatusText::MAX_LENGTH);
    QCOMPARE(dialog->title(), notes ? QStringLiteral("Notes") : QStringLiteral("Status message (WIP)"));
    dialog->lineEdit()->setText(typed);
    dialog->buttonBox()->button(QDialogButtonBox::Ok)->click();
    // Compared straight after the click, with no event loop in between: the click itself has to
    // mark the object as updating.
    QCOMPARE(target->updatingType(), int(OBJECTUPDATING_PROFILE));
    QTRY_COMPARE_WITH_TIMEOUT(target->updatingType(), int(OBJECTUPDATING_NONE), 15000);
    QCOMPARE(notes ? bob->comments() : target->statusText(), saved);
    QCOMPARE(bob->statusText(), bobStatus);

    // Kept by the service for the next session.
    testsupport::signOut();
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    // Signing out ended the session that the earlier pointers came from, so both users are looked
    // up again.
    bob = static_cast<KUserAccepted*>(App->network->users()->userFromName(QStringLiteral("bob")));
    QCOMPARE(notes ? bob->comments() : KUserMe::me()->statusText(), saved);
}

void tst_KCmdChangeStatusText::cancelSendsNothing()
{
    KUserMe* me = KUserMe::me();
    const QString before = me->statusText();
    // The dialog deletes itself after it is cancelled; the guarded pointer turns null then, which
    // is what the test waits for.
    QPointer<WInputDialog> dialog = KCmdChangeStatusText::editStatusText(nullptr);
    dialog->lineEdit()->setText(QStringLiteral("never sent"));
    dialog->buttonBox()->button(QDialogButtonBox::Cancel)->click();
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(me->updatingType(), int(OBJECTUPDATING_NONE));
    QCOMPARE(me->statusText(), before);
}

QUILLMESH_TEST_MAIN(tst_KCmdChangeStatusText)
#include "tst_KCmdChangeStatusText.moc"
