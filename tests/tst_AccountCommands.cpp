#include <QCryptographicHash>
#include <QFile>
#include <QTest>

#include "CommandSupport.h"
#include "KCmdObjects.h"
#include "KCmdSearchUsers.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KServerCommand.h"
#include "KUser.h"
#include "KUserInviteMe.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"

using testsupport::runObjects;

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");

// Searches the list of the session signed in at that moment. The tests look users up again after
// each sign-in instead of carrying a pointer from one session to the next.
KUser* user(const QString& name)
{
    return App->network->users()->userFromName(name);
}

// The tests ask in lower case for groups stored as "Friends" or "Brass band", so they rely on a
// lookup that disregards case. They also rely on null for an unknown name, as in the check that
// "mine" does not exist.
KGroup* group(const QString& name)
{
    return App->network->groups()->groupFromName(name);
}

// Starts a plain command as the views build it and waits for its report.
EServerCommandError run(KServerCommand& command, const QString& name)
{
    command.start(name);
    // A command that does not report in time gives SERVERERROR_INITIALIZED, a status no comparison
    // here names, so a timeout does not pass for an expected answer.
    return testsupport::waitDone(&command) ? command.error() : SERVERERROR_INITIALIZED;
}

// The same, then the records of a successful answer are applied to the session, as the views
// that show them do (which empties the answer).
EServerCommandError runAndApply(KServerCommand& command, const QString& name)
{
    // The status is taken before the answer is applied and emptied. A test that needs something
    // out of the answer itself must call run(), read it, and apply the answer afterwards, as
    // createsAndEditsGroups() does with the new group's id.
    const EServerCommandError status = run(command, name);
    command.updateObjectsFromXml();
    return status;
}

// Gives the 32 lower-case hex digits of the digest of the Latin-1 bytes. Characters outside
// Latin-1 have no byte of their own there, so test passwords have to stay within that set.
QString md5(const QString& password)
{
    return QString::fromLatin1(QCryptographicHash::hash(password.toLatin1(), QCryptographicHash::Md5).toHex());
}

// The id of a user found by an exact search of the name.
int searchId(const QString& name)
{
    KCmdSearchUsers search;
    search.startCmd(TUserAdvancedSearch {name, QString(), QString(), false}, 0, false);
    // A timeout, an error, no hit and more than one hit all end as 0, so a caller needs a single
    // check, id > 0, before using the result.
    if (!testsupport::waitDone(&search) || search.error() != SERVERERROR_OK || search.users().size() != 1)
        return 0;
    return search.users().first()->id;
}

// Builds the reply to an invitation for runObjects(), with the inviter as the object acted on. A
// null group is sent as "0", the id of the default group, while a real one is sent as its own id
// in decimal.
KCmdObjects* answer(KUser* inviter, KGroup* into)
{
    auto* command = new KCmdObjects(OBJECTUPDATING_GENERIC);
    command->addObject(inviter);
    command->addParameter(QStringLiteral("message"), QString());
    command->addParameter(QStringLiteral("group"), QString::number(into ? into->id() : 0));
    command->addParameter(QStringLiteral("banish"), QStringLiteral("NO"));
    return command;
}
} // namespace

// The account, invitation, group and profile commands of the contact views, sent with the
// parameters the views send, against the stand-in service.
class tst_AccountCommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls this after each test function and each data row, even when a check has
    // returned early. Tests may therefore end signed in, and every row starts signed out.
    void cleanup() { testsupport::signOut(); }
    void createsAnAccount_data();
    // Qt Test runs the slots in the order they are declared, and the next test signs in with an
    // account made by this one. The two must keep this order, and the second cannot be run by
    // itself.
    void createsAnAccount();
    void newAccountSignsInOnceItsAddressIsValidated();
    void changesThePassword();
    void invitesAndAccepts();
    void acceptanceBeyondTheContactsLimit();
    void createsAndEditsGroups();
    void savesAndShowsTheProfile();
    void invitesByEmail_data();
    void invitesByEmail();

private:
    QStringList mailsTo(const QString& address) const;

    // Lives as long as the test object, so its store gathers what all tests do. A new test needs
    // names and addresses that do not collide with those already used.
    testsupport::StandInService _service;
};

// Runs once before the tests. Accounts are added before the contacts and groups that refer to
// them, and the store is filled before the service starts and the client is set to use it.
void tst_AccountCommands::initTestCase()
{
    for (const char* name : {"alice", "bob", "carol", "dan", "erin", "hank", "ivan"})
        QVERIFY(_service.addUser(QString::fromLatin1(name), PASSWORD));
    QVERIFY(_service.addUser(QStringLiteral("pwuser"), PASSWORD));
    // This contact lets bob view alice's profile as an accepted contact in
    // savesAndShowsTheProfile().
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("accepted")));
    QVERIFY(_service.addGroup(QStringLiteral("carol"), QStringLiteral("Friends")));
    QVERIFY(_service.addGroup(QStringLiteral("dan"), QStringLiteral("Family")));
    // "Club" gets no password and is added before "Secret". When carol later turns up in "Secret",
    // the group was therefore chosen by its pass and not by being the first.
    QVERIFY(_service.addGroup(QStringLiteral("erin"), QStringLiteral("Club")));
    QVERIFY(_service.command({QStringLiteral("add-group"), QStringLiteral("--user"), QStringLiteral("erin"),
                                 QStringLiteral("--group"), QStringLiteral("Secret"), QStringLiteral("--password-stdin")},
        "club-42\n"));
    // "full" may have one contact and has it already; it invites hank.
    QVERIFY(_service.addUser(QStringLiteral("full"), PASSWORD, 2, {QStringLiteral("--contacts-limit"), QStringLiteral("1")}));
    // ivan takes the single place that the limit of 1 allows, so one more contact for "full"
    // exceeds it.
    QVERIFY(_service.addContact(QStringLiteral("full"), QStringLiteral("ivan"), QStringLiteral("accepted")));
    // The state is the one seen from the first name: when hank signs in, "full" is listed as
    // someone inviting him.
    QVERIFY(_service.addContact(QStringLiteral("hank"), QStringLiteral("full"), QStringLiteral("inviting")));
    QVERIFY(_service.start());
    _service.useForClient();
}

QStringList tst_AccountCommands::mailsTo(const QString& address) const
{
    QStringList kinds;
    for (const QStringList& row :
        _service.rows(QStringLiteral("SELECT kind, address FROM sent_mails ORDER BY id"))) {
        if (row.value(1) == address)
            kinds << row.value(0);
    }
    return kinds;
}

void tst_AccountCommands::createsAnAccount_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    // The status is stored as int, so the rows cast the enumerator and the test fetches an int. Qt
    // Test stops with an assertion when the fetched type differs from the column's.
    QTest::addColumn<int>("status");
    // The next test needs this account with this name and PASSWORD.
    QTest::newRow("new account") << "newbie1" << "newbie@example.org" << int(SERVERERROR_OK);
    // Collides with "pwuser" from initTestCase(), which differs in case alone.
    QTest::newRow("name taken, whatever its case") << "PWUSER" << "a@example.org" << int(SERVERERROR_NAMEALREADYEXISTS);
    QTest::newRow("name too short") << "abc" << "a@example.org" << int(SERVERERROR_INVALIDNAME);
    QTest::newRow("name with a blank") << "ab cdef" << "a@example.org" << int(SERVERERROR_INVALIDNAME);
    QTest::newRow("name ending in a line feed") << "newbie4\n" << "b@example.org" << int(SERVERERROR_INVALIDNAME);
    // SERVERERROR_TOOMUCHEMAILS is also the answer to a malformed address, whatever its name
    // suggests. invitesByEmail_data() expects it for the same reason, and for an empty list too.
    QTest::newRow("address without @") << "newbie2" << "example.org" << int(SERVERERROR_TOOMUCHEMAILS);
    QTest::newRow("address without a dot is taken") << "newbie3" << "me@localhost" << int(SERVERERROR_OK);
}

void tst_AccountCommands::createsAnAccount()
{
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(int, status);
    KServerCommand command;
    command.addParameter(QStringLiteral("u"), name);
    // The password travels as typed here. Only "currentpassword" in changesThePassword() is sent
    // as a digest.
    command.addParameter(QStringLiteral("p"), PASSWORD);
    command.addParameter(QStringLiteral("email"), email);
    command.addParameter(QStringLiteral("mailing"), QStringLiteral("YES"));
    command.addParameter(QStringLiteral("community"), QString());
    QCOMPARE(int(run(command, QStringLiteral("CreateUser"))), status);
    // Only a new account gets a validation e-mail.
    QCOMPARE(mailsTo(email), status == SERVERERROR_OK ? QStringList {QStringLiteral("validation")} : QStringList());
}

void tst_AccountCommands::newAccountSignsInOnceItsAddressIsValidated()
{
    // "newbie1" was made by the account dialog's command above.
    QVERIFY(!testsupport::signIn(QStringLiteral("newbie1"), PASSWORD));
    // signIn() tells just that it failed; the reason is read from the network object, and must be
    // the missing validation and not a wrong password.
    QCOMPARE(App->network->error(), SERVERERROR_EMAILNOTVALIDATED);

    // The e-mail dialog: a wrong password tells nothing and changes nothing.
    KServerCommand change;
    // Nobody is signed in at this point, so the command names the account and carries its password
    // itself.
    change.addParameter(QStringLiteral("u"), QStringLiteral("newbie1"));
    change.addParameter(QStringLiteral("p"), QStringLiteral("wrong-Pass1"));
    change.addParameter(QStringLiteral("email"), QStringLiteral("second@example.org"));
    QCOMPARE(run(change, QStringLiteral("ChangeEmail")), SERVERERROR_WRONGPASSWORD);
    QCOMPARE(mailsTo(QStringLiteral("second@example.org")), QStringList());
    // The object is used again, so the old parameters go first; otherwise the wrong password would
    // still be among them.
    change.clear();
    change.addParameter(QStringLiteral("u"), QStringLiteral("newbie1"));
    change.addParameter(QStringLiteral("p"), PASSWORD);
    change.addParameter(QStringLiteral("email"), QStringLiteral("second@example.org"));
    QCOMPARE(run(change, QStringLiteral("ChangeEmail")), SERVERERROR_OK);
    // A list with exactly one entry also shows that the refused attempt did not send a mail
    // belatedly.
    QCOMPARE(mailsTo(QStringLiteral("second@example.org")), QStringList {QStringLiteral("validation")});

    // Validates the address through the service's own command, in place of the user's answer to
    // the mail.
    QVERIFY(_service.command({QStringLiteral("validate-email"), QStringLiteral("--name"), QStringLiteral("newbie1")}));
    QVERIFY(testsupport::signIn(QStringLiteral("newbie1"), PASSWORD));
    QCOMPARE(searchId(QStringLiteral("newbie1")), KUserMe::me()->id());
}

void tst_AccountCommands::changesThePassword()
{
    const QString newPassword = QStringLiteral("New.pass-2");
    QVERIFY(testsupport::signIn(QStringLiteral("pwuser"), PASSWORD));
    const QString me = QString::number(KUserMe::me()->id());
    struct Attempt {
        QString id;
        QString current;
        EServerCommandError status;
    };
    // The refusals come first, while PASSWORD is still the current one, and the successful change
    // comes last because it makes md5(PASSWORD) outdated. The second attempt has the right digest
    // but another account's id, which relies on pwuser's id not being 1.
    for (const Attempt& attempt : {Attempt {me, md5(QStringLiteral("not-it1")), SERVERERROR_WRONGPASSWORD},
             Attempt {QStringLiteral("1"), md5(PASSWORD), SERVERERROR_USERNOTFOUND},
             Attempt {me, md5(PASSWORD), SERVERERROR_OK}}) {
        KServerCommand command;
        command.addParameter(QStringLiteral("id"), attempt.id);
        command.addParameter(QStringLiteral("currentpassword"), attempt.current);
        command.addParameter(QStringLiteral("newpassword"), newPassword);
        QCOMPARE(run(command, QStringLiteral("changepassword")), attempt.status);
    }
    testsupport::signOut();
    // Both halves are needed: the old password must stop working and the new one must start to.
    QVERIFY(!testsupport::signIn(QStringLiteral("pwuser"), PASSWORD));
    QCOMPARE(App->network->error(), SERVERERROR_WRONGPASSWORD);
    QVERIFY(testsupport::signIn(QStringLiteral("pwuser"), newPassword));

    // Neither the password nor the digest that proves it is kept in a form worth stealing.
    QFile store(_service.storeFile());
    QVERIFY(store.open(QIODevice::ReadOnly));
    const QByteArray bytes = store.readAll();
    // Three forms are looked for in the raw bytes of the store: the text, the digest as 32 hex
    // digits, and the digest as 16 plain bytes. The file is read after the sign-in with the new
    // password, so anything that sign-in wrote is covered as well.
    QVERIFY(!bytes.contains(newPassword.toLatin1()));
    QVERIFY(!bytes.contains(md5(newPassword).toLatin1()));
    QVERIFY(!bytes.contains(QCryptographicHash::hash(newPassword.toLatin1(), QCryptographicHash::Md5)));
}

void tst_AccountCommands::invitesAndAccepts()
{
    QVERIFY(testsupport::signIn(QStringLiteral("carol"), PASSWORD));
    KGroup* friends = group(QStringLiteral("friends"));
    for (const QString& name : {QStringLiteral("dan"), QStringLiteral("erin")}) {
        // dan and erin are not yet among carol's contacts, so their ids come from a search and not
        // from her user list.
        const int id = searchId(name);
        QVERIFY(id > 0);
        KServerCommand invite;
        invite.addParameters(QStringLiteral("ids"), QList<QString> {QString::number(id)});
        invite.addParameter(QStringLiteral("group"), QString::number(friends->id()));
        // The pass of one of erin's groups lets her accept at once.
        invite.addParameter(QStringLiteral("message"), name == QLatin1String("erin") ? QStringLiteral("pass club-42")
                                                                                      : QStringLiteral("hi dan"));
        // The answer is applied so that the invited users show up in carol's session, where the
        // checks below look for them.
        QCOMPARE(runAndApply(invite, QStringLiteral("InviteUsers")), SERVERERROR_OK);
    }
    QCOMPARE(user(QStringLiteral("dan"))->userType(), USERTYPE_INVITED);
    // The lists are compared by pointer, so the expected group must come from the same session as
    // the user.
    QCOMPARE(user(QStringLiteral("dan"))->groups(), QList<KGroup*> {friends});
    QCOMPARE(user(QStringLiteral("erin"))->userType(), USERTYPE_ACCEPTED);
    testsupport::signOut();

    QVERIFY(testsupport::signIn(QStringLiteral("dan"), PASSWORD));
    // The cast gives null unless carol is listed as an inviter, the class whose message is read
    // next.
    auto* carol = qobject_cast<KUserInviteMe*>(user(QStringLiteral("carol")));
    QVERIFY(carol);
    QCOMPARE(carol->message(), QStringLiteral("hi dan"));
    KGroup* family = group(QStringLiteral("family"));
    const testsupport::ObjectsOutcome outcome = runObjects(answer(carol, family), QStringLiteral("AcceptUsers"));
    QCOMPARE(outcome.error, SERVERERROR_OK);
    QVERIFY(outcome.errors.isEmpty());
    // carol is looked up again by name, since the pointer above stands for her as an inviter and
    // her state has changed.
    QCOMPARE(user(QStringLiteral("carol"))->userType(), USERTYPE_ACCEPTED);
    QCOMPARE(user(QStringLiteral("carol"))->groups(), QList<KGroup*> {family});
    testsupport::signOut();

    QVERIFY(testsupport::signIn(QStringLiteral("carol"), PASSWORD));
    QCOMPARE(user(QStringLiteral("dan"))->userType(), USERTYPE_ACCEPTED);
    // Each side files the other in a group of its own: dan stays in carol's "Friends", though he
    // put her in "Family".
    QCOMPARE(user(QStringLiteral("dan"))->groups(), QList<KGroup*> {group(QStringLiteral("friends"))});
    testsupport::signOut();
    QVERIFY(testsupport::signIn(QStringLiteral("erin"), PASSWORD));
    // erin has not answered anything; the pass in the message did it for her.
    QCOMPARE(user(QStringLiteral("carol"))->userType(), USERTYPE_ACCEPTED);
    QCOMPARE(user(QStringLiteral("carol"))->groups(), QList<KGroup*> {group(QStringLiteral("secret"))});
}

void tst_AccountCommands::acceptanceBeyondTheContactsLimit()
{
    // "full" has as many contacts as allowed: accepting its invitation is refused for it alone,
    // and the invitation stays to be answered later.
    QVERIFY(testsupport::signIn(QStringLiteral("hank"), PASSWORD));
    KUser* full = user(QStringLiteral("full"));
    QCOMPARE(full->userType(), USERTYPE_INVITEME);
    const testsupport::ObjectsOutcome outcome = runObjects(answer(full, nullptr), QStringLiteral("AcceptUsers"));
    // The command as a whole succeeds, and the refusal is reported per user in the map of errors.
    // A check of the overall status alone would miss it.
    QCOMPARE(outcome.error, SERVERERROR_OK);
    QCOMPARE(outcome.errors, (QMap<KObject*, QString> {{full, QStringLiteral("MAX_HIM")}}));
    QCOMPARE(user(QStringLiteral("full"))->userType(), USERTYPE_INVITEME);
}

void tst_AccountCommands::createsAndEditsGroups()
{
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    struct Creation {
        QString name;
        QString password;
        EServerCommandError status;
    };
    // "Band" has to come first for "BAND" to be a duplicate. The last name is 33 characters long
    // and is refused for its length, as its letters are ordinary.
    for (const Creation& creation : {Creation {QStringLiteral("Band"), QString(), SERVERERROR_OK},
             Creation {QStringLiteral("BAND"), QString(), SERVERERROR_NAMEALREADYEXISTS},
             Creation {QStringLiteral("a/b"), QString(), SERVERERROR_INVALIDNAME},
             Creation {QString(33, u'x'), QString(), SERVERERROR_INVALIDNAME}}) {
        KServerCommand create;
        create.addParameter(QStringLiteral("name"), creation.name);
        create.addParameter(QStringLiteral("password"), creation.password);
        create.addParameter(QStringLiteral("type"), QStringLiteral("CATEGORY"));
        QCOMPARE(run(create, QStringLiteral("CreateGroup")), creation.status);
        if (creation.status == SERVERERROR_OK) {
            // The id is read before updateObjectsFromXml(), which empties the answer. It is then
            // compared with the id of the group that appeared in the session.
            const int id = create.searchElementInXml(QStringLiteral("idcreated")).text().toInt();
            create.updateObjectsFromXml();
            KGroup* band = group(QStringLiteral("band"));
            QVERIFY(band);
            QCOMPARE(band->id(), id);
        }
    }
    // alice starts without a group of her own, so 2 means that the three refused names left
    // nothing behind.
    QCOMPARE(App->network->groups()->list().size(), 2); // the default group and "Band"

    KGroup* band = group(QStringLiteral("band"));
    KServerCommand modify;
    modify.addParameter(QStringLiteral("name"), QStringLiteral("Brass band"));
    modify.addParameter(QStringLiteral("password"), QStringLiteral("horn-7"));
    modify.addParameter(QStringLiteral("id"), QString::number(band->id()));
    QCOMPARE(runAndApply(modify, QStringLiteral("ModifyGroup")), SERVERERROR_OK);
    // The pointer was taken before the command, so this shows that the existing group object is
    // updated in place.
    QCOMPARE(band->name(), QStringLiteral("Brass band"));
    QCOMPARE(band->password(), QStringLiteral("horn-7"));

    // The default group has no name at the service; a group of someone else is none of alice's.
    for (const QString& id : {QStringLiteral("0"), QStringLiteral("99999")}) {
        modify.clear();
        modify.addParameter(QStringLiteral("name"), QStringLiteral("Mine"));
        modify.addParameter(QStringLiteral("password"), QString());
        modify.addParameter(QStringLiteral("id"), id);
        // The status is not compared; what counts is that applying the answer brings no group
        // called "Mine" into the session.
        runAndApply(modify, QStringLiteral("ModifyGroup"));
        QVERIFY(!group(QStringLiteral("mine")));
    }
    testsupport::signOut();
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    // A fresh session has to get the name and password from the service, so this checks what was
    // stored.
    QCOMPARE(group(QStringLiteral("brass band"))->password(), QStringLiteral("horn-7"));
}

void tst_AccountCommands::savesAndShowsTheProfile()
{
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    // Kept as a number because it is needed again after alice has signed out, when bob looks her
    // up.
    const int me = KUserMe::me()->id();
    KServerCommand details;
    details.addParameter(QStringLiteral("id"), QString::number(me));
    details.addParameters(QStringLiteral("notifications"),
        QMap<QString, QString> {{QStringLiteral("INVITE_REQUEST"), QStringLiteral("EMAIL")}});
    details.addParameter(QStringLiteral("fullname"), QStringLiteral("Alice Liddell"));
    details.addParameter(QStringLiteral("country"), QStringLiteral("GB"));
    details.addParameter(QStringLiteral("gender"), QStringLiteral("F"));
    details.addParameter(QStringLiteral("birthdate"), QStringLiteral("1990-05-04"));
    details.addParameter(QStringLiteral("exdirectory"), QStringLiteral("NO"));
    details.addParameter(QStringLiteral("showinnews"), QStringLiteral("YES"));
    details.addParameter(QStringLiteral("email"), QStringLiteral("alice@example.org"));
    details.addParameter(QStringLiteral("description"), QStringLiteral("Down the <b>rabbit</b> hole"));
    details.addParameter(QStringLiteral("tags"), QStringLiteral("music m\u00fasica films"));
    QCOMPARE(run(details, QStringLiteral("ChangeDetails")), SERVERERROR_OK);
    QCOMPARE(mailsTo(QStringLiteral("alice@example.org")), QStringList {QStringLiteral("validation")});

    // The page asks for the validation e-mail again.
    KServerCommand verify;
    QCOMPARE(run(verify, QStringLiteral("verifyemail")), SERVERERROR_OK);
    // One mail from saving the address and one from asking again.
    QCOMPARE(mailsTo(QStringLiteral("alice@example.org")).size(), 2);

    KCmdSearchUsers search;
    search.startCmd(me);
    QVERIFY(testsupport::waitDone(&search));
    QCOMPARE(search.users().size(), 1);
    const _TUserDetails* own = search.users().first();
    QCOMPARE(own->fullName, QStringLiteral("Alice Liddell"));
    // Some values come back in another form than they were sent: "GB" as "gb", "F" as 1, the date
    // text as a QDate, and the tags "music films" would read "#music #films".
    QCOMPARE(own->country, QStringLiteral("gb"));
    QCOMPARE(own->gender, 1);
    QCOMPARE(own->birthDate, QDate(1990, 5, 4));
    QVERIFY(own->showInNews);
    // The address has not been validated, so it is found as the next one and not as the current
    // one.
    QCOMPARE(own->nextEmail, QStringLiteral("alice@example.org"));
    QCOMPARE(own->getTags(), QStringLiteral("#music #m\u00fasica #films"));
    QCOMPARE(own->notifications, (QMap<QString, QString> {{QStringLiteral("INVITE_REQUEST"), QStringLiteral("EMAIL")}}));
    QCOMPARE(own->description, QStringLiteral("Down the <b>rabbit</b> hole"));

    // Completion of what is typed, the "#" included, letter case aside.
    KServerCommand complete;
    complete.addParameter(QStringLiteral("id"), QString::number(me));
    complete.addParameter(QStringLiteral("tag"), QStringLiteral("#M"));
    QCOMPARE(run(complete, QStringLiteral("tagcomplete")), SERVERERROR_OK);
    QStringList proposed;
    for (QDomElement tag = complete.document().documentElement().firstChildElement(QStringLiteral("tag"));
         !tag.isNull(); tag = tag.nextSiblingElement(QStringLiteral("tag")))
        proposed << tag.text();
    // Sorted so that the order in which the service proposes tags does not matter. "#M" matches
    // "music" and its accented neighbour but not "films", and plain "u" sorts before the accented
    // one.
    proposed.sort();
    QCOMPARE(proposed, (QStringList {QStringLiteral("music"), QStringLiteral("m\u00fasica")}));

    // A value that breaks its rule changes nothing.
    details.clear();
    details.addParameter(QStringLiteral("id"), QString::number(me));
    details.addParameter(QStringLiteral("fullname"), QStringLiteral("Someone else"));
    // The full name sent along is acceptable by itself. bob still finding "Alice Liddell" below
    // shows that the command is refused whole, not applied up to the bad tag.
    details.addParameter(QStringLiteral("tags"), QStringLiteral("bad#tag"));
    QVERIFY(run(details, QStringLiteral("ChangeDetails")) != SERVERERROR_OK);
    testsupport::signOut();

    // A contact sees the public profile, not the addresses or the notifications.
    QVERIFY(testsupport::signIn(QStringLiteral("bob"), PASSWORD));
    // The same search object is started again, so the earlier result, own, is not used from here
    // on.
    search.startCmd(me);
    QVERIFY(testsupport::waitDone(&search));
    QCOMPARE(search.users().size(), 1);
    const _TUserDetails* seen = search.users().first();
    QCOMPARE(seen->fullName, QStringLiteral("Alice Liddell"));
    QCOMPARE(seen->getTags(), QStringLiteral("#music #m\u00fasica #films"));
    QCOMPARE(seen->email, QString());
    QCOMPARE(seen->nextEmail, QString());
    QVERIFY(seen->notifications.isEmpty());
    // The type describes the profile's owner as seen by whoever asks, here bob, whose contact
    // alice is.
    QCOMPARE(seen->type, int(USERTYPE_ACCEPTED));
}

void tst_AccountCommands::invitesByEmail_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<int>("status");
    QTest::newRow("two addresses") << QStringList {"one@example.org", "two@example.org"} << int(SERVERERROR_OK);
    // The good address stands beside the bad one to show that it gets no invitation either. No
    // address is used in two rows, since the recorded mails add up.
    QTest::newRow("one is no address") << QStringList {"three@example.org", "three"} << int(SERVERERROR_TOOMUCHEMAILS);
    // Without addresses the loop over mails has nothing to check, so this row tests the status
    // alone.
    QTest::newRow("none") << QStringList {} << int(SERVERERROR_TOOMUCHEMAILS);
}

void tst_AccountCommands::invitesByEmail()
{
    QFETCH(QStringList, addresses);
    QFETCH(int, status);
    // Needed for each row, as cleanup() has signed bob out after the one before.
    QVERIFY(testsupport::signIn(QStringLiteral("bob"), PASSWORD));
    KServerCommand invite;
    invite.addParameters(QStringLiteral("emails"), addresses);
    invite.addParameter(QStringLiteral("message"), QStringLiteral("Join us"));
    QCOMPARE(int(run(invite, QStringLiteral("InviteEmails"))), status);
    // A list with a bad address is refused whole.
    for (const QString& address : addresses)
        QCOMPARE(mailsTo(address), status == SERVERERROR_OK ? QStringList {QStringLiteral("invitation")} : QStringList());
}

// The class with Q_OBJECT is declared in a source file, so the moc output has to be included
// below, or its meta-object members would stay undefined.
QUILLMESH_TEST_MAIN(tst_AccountCommands)
#include "tst_AccountCommands.moc"
