/*
 * Runs commands that rename, delete, block, move, accept and refuse contacts and groups, and
 * compares the client's model with the expected result after each. initTestCase fills the
 * service's store once for all tests. Each test, and each row of the rename test, then signs in
 * under its own account, because changes stay in the store and would otherwise reach the next one.
 * A command gets its objects and parameters first and then goes to runObjects, whose outcome holds
 * one overall error and a map of errors by object. The rename and delete tests sign in a second
 * time to see what the service itself kept.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "CommandSupport.h"
#include "KCmdDeleteObjects.h"
#include "KCmdRenameObject.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUser.h"
#include "KUserList.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "views/WInputDialog.h"

using testsupport::runObjects;

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");

// Searches the model anew on each call, so the result reflects the last command or sign-in. Null
// means that no such contact is left, which the tests use to check a deletion or a refusal.
KUser* user(const QString& name)
{
    return App->network->users()->userFromName(name);
}

// The tests pass lower-case names here, such as "friends" for the group stored as "Friends", while
// name() gives the stored spelling.
KGroup* group(const QString& name)
{
    return App->network->groups()->groupFromName(name);
}

// Gives every group of the user, so comparing it with a list of one name also shows that the user
// is in no other group.
QStringList groupNames(KUser* user)
{
    QStringList names;
    for (KGroup* group : user->groups())
        names << group->name();
    return names;
}
} // namespace

// The commands on lists of service objects against the stand-in service: each changes the
// service's store, and the answer's records bring the change into the model.
class tst_ObjectCommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls this after each test function and each data row, even when a check has failed,
    // so the next sign-in does not start inside the session before.
    void cleanup() { testsupport::signOut(); }
    void renamesLastBeyondTheSession_data();
    void renamesLastBeyondTheSession();
    void deletesAndBlocks();
    void movesAnswersAndGroupPasswords();

private:
    testsupport::StandInService _service;
};

void tst_ObjectCommands::initTestCase()
{
    for (const char* other : {"bob", "carol", "dave", "eve"})
        QVERIFY(_service.addUser(QString::fromLatin1(other), PASSWORD));
    for (const char* me : {"rename1", "rename2", "deleter", "mover"}) {
        const QString name = QString::fromLatin1(me);
        // Only rename1 gets 1 here, the others get 2: the two rows of the rename test cover both
        // values, the remaining tests run with 2 alone.
        QVERIFY(_service.addUser(name, PASSWORD, name == QLatin1String("rename1") ? 1 : 2));
        QVERIFY(_service.addContact(name, QStringLiteral("bob"), QStringLiteral("accepted")));
        QVERIFY(_service.addGroup(name, QStringLiteral("Friends")));
        QVERIFY(_service.addGroup(name, QStringLiteral("Work")));
    }
    QVERIFY(_service.addContact(QStringLiteral("deleter"), QStringLiteral("carol"), QStringLiteral("accepted")));
    QVERIFY(_service.addMember(QStringLiteral("mover"), QStringLiteral("Friends"), QStringLiteral("bob")));
    // Two open invitations for mover: dave's is accepted in the test, eve's refused.
    QVERIFY(_service.addContact(QStringLiteral("mover"), QStringLiteral("dave"), QStringLiteral("inviting")));
    QVERIFY(_service.addContact(QStringLiteral("mover"), QStringLiteral("eve"), QStringLiteral("inviting")));
    QVERIFY(_service.start());
    _service.useForClient();
}

void tst_ObjectCommands::renamesLastBeyondTheSession_data()
{
    QTest::addColumn<QString>("account");
    // The rows cannot share an account: after the first, its group "Friends" would already be
    // called "Pals" and the lookup of "friends" would fail.
    QTest::newRow("layout 1") << "rename1";
    QTest::newRow("layout 2") << "rename2";
}

void tst_ObjectCommands::renamesLastBeyondTheSession()
{
    QFETCH(QString, account);
    QVERIFY(testsupport::signIn(account, PASSWORD));

    KGroup* friends = group(QStringLiteral("friends"));
    auto* rename = new KCmdRenameObject(friends);
    rename->addParameter(QStringLiteral("name"), QStringLiteral("Pals"));
    rename->addObject(friends);
    auto outcome = runObjects(rename, QStringLiteral("RenameObject"));
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.error, SERVERERROR_OK);
    QCOMPARE(friends->name(), QStringLiteral("Pals"));
    QCOMPARE(friends->updatingType(), int(OBJECTUPDATING_NONE));

    // A name the owner already uses is refused for that group alone, with the status OK.
    KGroup* work = group(QStringLiteral("work"));
    rename = new KCmdRenameObject(work);
    rename->addParameter(QStringLiteral("name"), QStringLiteral("Pals"));
    rename->addObject(work);
    outcome = runObjects(rename, QStringLiteral("RenameObject"));
    QCOMPARE(outcome.error, SERVERERROR_OK);
    // The whole map is compared, so an error reported for any other object would fail the test
    // too.
    QCOMPARE(outcome.errors, (QMap<KObject*, QString> {{work, QStringLiteral("GROUP_ALREADY_EXISTS")}}));
    QCOMPARE(work->name(), QStringLiteral("Work"));

    // The surname dialog trims what was typed.
    KUser* bob = user(QStringLiteral("bob"));
    QPointer<WInputDialog> dialog = KCmdRenameObject::renameObject(bob, nullptr);
    QVERIFY(dialog);
    QCOMPARE(dialog->lineEdit()->text(), bob->displayName());
    QCOMPARE(dialog->lineEdit()->maxLength(), KCmdRenameObject::SURNAME_MAX_LENGTH);
    dialog->lineEdit()->setText(QStringLiteral("  Bobby  "));
    dialog->buttonBox()->button(QDialogButtonBox::Ok)->click();
    // The click does not wait for the service's answer, so the new surname is polled for.
    QTRY_COMPARE_WITH_TIMEOUT(bob->surname(), QStringLiteral("Bobby"), 15000);
    QTRY_COMPARE(bob->updatingType(), int(OBJECTUPDATING_NONE));

    // A new session takes its lists from the service, so the names found below were stored there
    // and not merely changed in the model. The objects are looked up again instead of using the
    // first session's pointers.
    testsupport::signOut();
    QVERIFY(testsupport::signIn(account, PASSWORD));
    QVERIFY(group(QStringLiteral("pals")));
    QVERIFY(group(QStringLiteral("work")));
    QCOMPARE(user(QStringLiteral("bob"))->surname(), QStringLiteral("Bobby"));

    // Renaming an object that has gone sends nothing and the command goes away.
    QPointer<KCmdRenameObject> late = new KCmdRenameObject(nullptr);
    late->startRename(QStringLiteral("x"));
    QVERIFY(!late->running());
    // The QPointer turns null when the command is deleted, so waiting for that never touches a
    // deleted object.
    QTRY_VERIFY(late.isNull());
}

void tst_ObjectCommands::deletesAndBlocks()
{
    QVERIFY(testsupport::signIn(QStringLiteral("deleter"), PASSWORD));
    // The ids are read while the objects still exist: after the command they are the means to ask
    // for exactly these two.
    const int bobId = user(QStringLiteral("bob"))->id();
    const int workId = group(QStringLiteral("work"))->id();
    auto* command = new KCmdDeleteObjects;
    // One command takes a user and a group together.
    command->addObjects({user(QStringLiteral("bob")), group(QStringLiteral("work"))});
    auto outcome = runObjects(command, QStringLiteral("DeleteObjects"));
    QCOMPARE(outcome.error, SERVERERROR_OK);
    QVERIFY(outcome.errors.isEmpty());
    QCOMPARE(App->network->users()->userFromId(bobId), nullptr);
    QCOMPARE(App->network->groups()->groupFromId(workId), nullptr);

    // With "banish" the contact comes back as a blocked user.
    command = new KCmdDeleteObjects;
    command->addObject(user(QStringLiteral("carol")));
    command->addParameter(QStringLiteral("banish"), QStringLiteral("YES"));
    outcome = runObjects(command, QStringLiteral("DeleteObjects"));
    QCOMPARE(outcome.error, SERVERERROR_OK);
    QCOMPARE(user(QStringLiteral("carol"))->userType(), USERTYPE_BANNED);

    testsupport::signOut();
    QVERIFY(testsupport::signIn(QStringLiteral("deleter"), PASSWORD));
    QCOMPARE(user(QStringLiteral("bob")), nullptr);
    QCOMPARE(group(QStringLiteral("work")), nullptr);
    QCOMPARE(user(QStringLiteral("carol"))->userType(), USERTYPE_BANNED);
}

void tst_ObjectCommands::movesAnswersAndGroupPasswords()
{
    QVERIFY(testsupport::signIn(QStringLiteral("mover"), PASSWORD));
    KGroup* friends = group(QStringLiteral("friends"));
    KGroup* work = group(QStringLiteral("work"));
    QCOMPARE(groupNames(user(QStringLiteral("bob"))), QStringList {QStringLiteral("Friends")});

    auto* move = new KCmdObjects(OBJECTUPDATING_GENERIC);
    move->addObject(user(QStringLiteral("bob")));
    move->addParameters(QStringLiteral("sources"), QList<QString> {QString::number(friends->id())});
    move->addParameter(QStringLiteral("dest"), QString::number(work->id()));
    // With "NO" bob has to leave the source group: his list goes from Friends to Work alone, where
    // a copy would leave him in both.
    move->addParameter(QStringLiteral("copy"), QStringLiteral("NO"));
    QCOMPARE(runObjects(move, QStringLiteral("MoveUsers")).error, SERVERERROR_OK);
    QCOMPARE(groupNames(user(QStringLiteral("bob"))), QStringList {QStringLiteral("Work")});

    auto* accept = new KCmdObjects(OBJECTUPDATING_GENERIC);
    accept->addObject(user(QStringLiteral("dave")));
    accept->addParameter(QStringLiteral("message"), QStringLiteral("welcome"));
    accept->addParameter(QStringLiteral("group"), QString::number(friends->id()));
    accept->addParameter(QStringLiteral("banish"), QStringLiteral("NO"));
    QCOMPARE(runObjects(accept, QStringLiteral("AcceptUsers")).error, SERVERERROR_OK);
    QCOMPARE(user(QStringLiteral("dave"))->userType(), USERTYPE_ACCEPTED);
    QCOMPARE(groupNames(user(QStringLiteral("dave"))), QStringList {QStringLiteral("Friends")});

    // Refusing eve takes her invitation away; refusing dave again is refused for him alone.
    auto* refuse = new KCmdObjects(OBJECTUPDATING_GENERIC);
    // Dave's invitation was used up by the acceptance above, so his entry fails while eve's, in
    // the same command, succeeds. The pointer is kept because the outcome's errors are keyed by
    // object.
    KUser* dave = user(QStringLiteral("dave"));
    refuse->addObjects({user(QStringLiteral("eve")), dave});
    refuse->addParameter(QStringLiteral("message"), QString());
    refuse->addParameter(QStringLiteral("group"), QStringLiteral("0"));
    refuse->addParameter(QStringLiteral("banish"), QStringLiteral("NO"));
    auto outcome = runObjects(refuse, QStringLiteral("RefuseUsers"));
    QCOMPARE(outcome.error, SERVERERROR_OK);
    QCOMPARE(user(QStringLiteral("eve")), nullptr);
    QCOMPARE(outcome.errors, (QMap<KObject*, QString> {{dave, QStringLiteral("INVITATION_NOT_FOUND")}}));

    // The refused password comes first and the valid one last, so the final check of work's
    // password finds the valid one.
    for (const QString& password : {QStringLiteral("not valid!"), QStringLiteral("Pass-1.*_")}) {
        auto* change = new KCmdObjects(OBJECTUPDATING_GENERIC);
        change->addObject(work);
        change->addParameter(QStringLiteral("password"), password);
        outcome = runObjects(change, QStringLiteral("ModifyGroupPassword"));
        QCOMPARE(outcome.error, SERVERERROR_OK);
        // value() gives an empty string for an object without an error. "not valid!" contains a
        // space, so INVALID_PASSWORD is expected; "Pass-1.*_" has none, so the expected text is
        // empty.
        QCOMPARE(outcome.errors.value(work), password.contains(QLatin1Char(' ')) ? QStringLiteral("INVALID_PASSWORD") : QString());
    }
    QCOMPARE(work->password(), QStringLiteral("Pass-1.*_"));
}

QUILLMESH_TEST_MAIN(tst_ObjectCommands)
#include "tst_ObjectCommands.moc"
