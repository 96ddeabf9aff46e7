/*
 * Drives the user list with XML records and pins the exact order of the signals that follow in the
 * list, the session, the lists per kind and the user itself. Before every test run a session is
 * created and one SignalLog is attached to these sources, each under its own prefix, so a single
 * string list shows the order across objects. Tests empty the log with take() after their
 * preparation, run a step and compare what was recorded. Lookups by id and by name are checked
 * alongside, since both have to follow creations, renames, changes of kind and deletions.
 */
#include <memory>

#include <QSignalSpy>
#include <QTest>

#include "KGroup.h"
#include "KGroupList.h"
#include "KNetwork.h"
#include "KNetworkUpdate.h"
#include "KUserAccepted.h"
#include "KUserAcceptedList.h"
#include "KUserBannedList.h"
#include "KUserInviteMeList.h"
#include "KUserInvitedList.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "SignalLog.h"
#include "TestMain.h"
#include "TestSupport.h"

using testsupport::xmlElement;

class tst_KUserList : public QObject {
    Q_OBJECT
private slots:
    void init();
    // Deletes the users and their lists while the log of this run still exists; what it hears then
    // is read by no test.
    void cleanup() { App->network->deleteSessionModel(); }

    void creationSignalOrder_data();
    void creationSignalOrder();
    void knownIdIsNotCreatedAgain();
    void kindChangeReplacesTheObject_data();
    void kindChangeReplacesTheObject();
    void signedInUserKeepsItsKind();
    void userNotFound();
    void recordsThatAreNoUsers();
    void deletedMemberLeavesItsGroups();
    void nameIndexFollowsRenamesSameNamesAndDeletions();
    void destructionDeletesSignedInUserLast();

private:
    KUserList* users() const { return App->network->users(); }
    // Replaced in init(), so that a test run never finds signals recorded by the one before it.
    std::unique_ptr<testsupport::SignalLog> _logger;
    testsupport::SignalLog& _log() { return *_logger; }
};

void tst_KUserList::init()
{
    App->network->createSessionModel();
    // Fetched after createSessionModel(), because the user list belongs to the session and a
    // pointer from an earlier session would no longer be valid.
    KUserList* list = users();
    _logger = std::make_unique<testsupport::SignalLog>();
    _log().watch(list, QStringLiteral("list"));
    _log().watch(App->network, QStringLiteral("net"));
    _log().watch(list->acceptedList(), QStringLiteral("accepted"));
    _log().watch(list->invitedList(), QStringLiteral("invited"));
    _log().watch(list->inviteMeList(), QStringLiteral("inviteMe"));
    _log().watch(list->bannedList(), QStringLiteral("banned"));
}

void tst_KUserList::creationSignalOrder_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("attributeLayout");
    QTest::addColumn<QStringList>("signalOrder");
    QTest::addColumn<QString>("name");
    // The end that all kinds have in common: the session reports the object first, then the user
    // list reports the user.
    const QStringList created = {"net:objectCreated", "list:userAdded"};
    // The list of the user's kind speaks before the session does. Contacts get a single userAdded
    // there, while inviting and banned users get a pair of signals before and after. For an
    // invited user and for the signed-in user no signal of such a list is expected, although the
    // invited list is watched.
    QTest::newRow("accepted, layout 2") << "<accepteduser id='12' name='Ann' statustext='hi'/>" << true
                                        << QStringList({"accepted:userAdded"}) + created << "Ann";
    QTest::newRow("accepted, layout 1") << "<accepteduser><id>12</id><name>Ann</name></accepteduser>" << false
                                        << QStringList({"accepted:userAdded"}) + created << "Ann";
    QTest::newRow("invited") << "<inviteduser id='12' name='Ann'/>" << true << created << "Ann";
    QTest::newRow("invites me") << "<invitemeuser><id>12</id><name>Ann</name></invitemeuser>" << false
                                << QStringList({"inviteMe:userAboutToBeAdded", "inviteMe:userAddedToList"}) + created
                                << "Ann";
    QTest::newRow("banned") << "<banneduser id='12' name='Ann'/>" << true
                            << QStringList({"banned:userAboutToBeAdded", "banned:userAddedToList"}) + created << "Ann";
    QTest::newRow("me") << "<me id='12' name='Ann'/>" << true << created << "Ann";
}

void tst_KUserList::creationSignalOrder()
{
    QFETCH(QString, record);
    QFETCH(bool, attributeLayout);
    QFETCH(QStringList, signalOrder);
    QFETCH(QString, name);
    QSignalSpy added(users(), &KUserList::userAdded);
    // The id 12 is unknown at this point, so the update creates the user.
    QVERIFY(users()->updateUserFromXml(xmlElement(record), attributeLayout));
    QStringList expected = signalOrder;
    // Just a new contact ends with AddContact, whatever the layout; it is added here and not in
    // the rows.
    if (record.startsWith(QLatin1String("<accepteduser")))
        expected.append(QStringLiteral("list:AddContact"));
    QCOMPARE(_log().take(), expected);
    KUser* user = users()->userFromId(12);
    QVERIFY(user);
    // The signal carries the very object that the lookup by id returns, not a second one for the
    // same record.
    QCOMPARE(added.first().at(0).value<KUser*>(), user);
    QCOMPARE(user->name(), name);
    // The user is stored as "Ann" and found as "ANN": the lookup by name ignores case.
    QCOMPARE(users()->userFromName(QStringLiteral("ANN")), user);

    // A registered user's change reaches the list and the session.
    user->setName(QStringLiteral("Anna"));
    QCOMPARE(_log().take(), QStringList({"net:objectModified", "list:userModified"}));
}

void tst_KUserList::knownIdIsNotCreatedAgain()
{
    // createUserFromXml() does not touch an id it already knows: it returns null, sends no signal
    // and leaves kind and name alone, even if the new record is of another kind. Replacing the
    // object is left to updateUserFromXml(), as the next test shows.
    KUser* user = users()->createUserFromXml(xmlElement(QStringLiteral("<banneduser id='7' name='a'/>")), true);
    _log().take();
    QCOMPARE(users()->createUserFromXml(xmlElement(QStringLiteral("<accepteduser id='7' name='b'/>")), true), nullptr);
    QCOMPARE(_log().take(), QStringList());
    QCOMPARE(users()->userFromId(7), user);
    QCOMPARE(user->name(), QStringLiteral("a"));
    QVERIFY(users()->acceptedList()->users().isEmpty());
}

void tst_KUserList::kindChangeReplacesTheObject_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("signalOrder");
    // In all rows the old object is announced as going by itself, by the list and at last by its
    // base object, before anything is reported about the new one. Listeners therefore never hear
    // of two users with the id 9 at once. AddContact follows where the new kind is a contact.
    QTest::newRow("invitation accepted")
        << "<inviteduser id='9' name='zoe'/>" << "<accepteduser id='9' name='zoe'/>"
        << QStringList({"old:userAboutToBeDeleted", "list:userAboutToBeDeleted", "old:aboutToBeDeleted",
               "accepted:userAdded", "net:objectCreated", "list:userAdded", "list:AddContact"});
    // The accepted list announces the leaving user with userAboutToBeDeleted, between the user
    // list's signal and the object's own last one.
    QTest::newRow("contact blocked")
        << "<accepteduser id='9' name='zoe'/>" << "<banneduser id='9' name='zoe'/>"
        << QStringList({"old:userAboutToBeDeleted", "list:userAboutToBeDeleted", "accepted:userAboutToBeDeleted",
               "old:aboutToBeDeleted",
               "banned:userAboutToBeAdded", "banned:userAddedToList", "net:objectCreated", "list:userAdded"});
    // The list of inviting users sends a pair around the removal, where the accepted list in the
    // row above sends one signal.
    QTest::newRow("received invitation accepted")
        << "<invitemeuser id='9' name='zoe'/>" << "<accepteduser id='9' name='zoe'/>"
        << QStringList({"old:userAboutToBeDeleted", "list:userAboutToBeDeleted", "inviteMe:userAboutToBeRemoved",
               "inviteMe:userRemovedFromList",
               "old:aboutToBeDeleted", "accepted:userAdded", "net:objectCreated", "list:userAdded", "list:AddContact"});
}

void tst_KUserList::kindChangeReplacesTheObject()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QStringList, signalOrder);
    QVERIFY(users()->updateUserFromXml(xmlElement(before), true));
    // The update deletes this object, so it is held by a QPointer; the null check further down
    // shows that the deletion has happened by the time the update returns.
    QPointer<KUser> old = users()->userFromId(9);
    // Leaves a command running on the old user, so that the test also covers how the replacement
    // ends it.
    old->startUpdating(OBJECTUPDATING_GENERIC);
    _log().take();
    // Attached after take() and after the user was registered. The list and the session were
    // connected to it earlier, so their reactions to modified() are recorded before
    // "old:modified".
    _log().watch(old, QStringLiteral("old"));

    QVERIFY(users()->updateUserFromXml(xmlElement(after), true));
    // The running command ends first (the recorder hears modified() after the list and session).
    QStringList expected = {"old:actionsChanged", "net:objectModified", "list:userModified", "old:modified"};
    QCOMPARE(_log().take(), expected + signalOrder);
    QVERIFY(old.isNull());
    KUser* replacement = users()->userFromId(9);
    // The expected type comes from the tag of the second record, for example banneduser in the row
    // where a contact is blocked.
    QCOMPARE(replacement->userType(), KUser::typeFromString(xmlElement(after).tagName()));
    QCOMPARE(users()->userFromName(QStringLiteral("zoe")), replacement);
    // One user in total: the old object has left no entry behind.
    QCOMPARE(users()->allUsers().size(), 1);
}

void tst_KUserList::signedInUserKeepsItsKind()
{
    // The signed-in user is exempt from replacement. A record of another kind with the same id and
    // a report that the user does not exist both count as handled, so the calls return true, but
    // neither sends a signal nor changes the object.
    users()->createUserFromXml(xmlElement(QStringLiteral("<me id='3' name='me'/>")), true);
    KUserMe* me = KUserMe::me();
    QVERIFY(me);
    _log().take();
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ASSERT: user->isMe\\(\\) == false"));
    QVERIFY(users()->updateUserFromXml(xmlElement(QStringLiteral("<accepteduser id='3' name='x'/>")), true));
    QVERIFY(users()->updateUserFromXml(xmlElement(QStringLiteral("<usernotfound id='3'/>")), true));
    QCOMPARE(_log().take(), QStringList());
    QCOMPARE(users()->userFromId(3), me);
    QCOMPARE(me->name(), QStringLiteral("me"));
}

void tst_KUserList::userNotFound()
{
    // A report about an id that is not known is accepted silently, since there is nothing to
    // remove.
    QVERIFY(users()->updateUserFromXml(xmlElement(QStringLiteral("<usernotfound><id>4</id></usernotfound>")), false));
    QCOMPARE(_log().take(), QStringList());

    users()->createUserFromXml(xmlElement(QStringLiteral("<accepteduser id='4' name='x'/>")), true);
    // RemoveContact carries the id and not the object, unlike userAdded, so a receiver needs no
    // pointer to a user that is going away.
    QSignalSpy removed(users(), &KUserList::RemoveContact);
    QVERIFY(users()->updateUserFromXml(xmlElement(QStringLiteral("<usernotfound id='4'/>")), true));
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.first().at(0).toUInt(), 4u);
    // The user has to vanish from all three places: the lookup by id, the lookup by name and the
    // list of its kind.
    QCOMPARE(users()->userFromId(4), nullptr);
    QCOMPARE(users()->userFromName(QStringLiteral("x")), nullptr);
    QVERIFY(users()->acceptedList()->users().isEmpty());
}

void tst_KUserList::recordsThatAreNoUsers()
{
    // False tells the caller that the record does not describe a user. A usernotfound record is
    // handled by the update but can't create anything, so passed to createUserFromXml() it raises
    // the message and gives null.
    QVERIFY(!users()->updateUserFromXml(xmlElement(QStringLiteral("<group id='4'/>")), true));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ASSERT: false"));
    QCOMPARE(users()->createUserFromXml(xmlElement(QStringLiteral("<usernotfound id='5'/>")), true), nullptr);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ASSERT: id > 0"));
    // The id 'x' is no number and reads as 0. That raises the message, yet the user is created and
    // can be found under 0.
    QVERIFY(users()->createUserFromXml(xmlElement(QStringLiteral("<banneduser id='x'/>")), true));
    QVERIFY(users()->userFromId(0));

    // A record asking for a refetch changes nothing here.
    KUser* user = users()->createUserFromXml(xmlElement(QStringLiteral("<banneduser id='6' name='a'/>")), true);
    _log().take();
    // needupdate is given as a child element even in the attribute layout. The call returns true
    // as for a handled record, but the name 'b' is not taken over and the unknown id 66 creates no
    // user.
    QVERIFY(users()->updateUserFromXml(
        xmlElement(QStringLiteral("<banneduser id='6' name='b'><needupdate>1</needupdate></banneduser>")), true));
    QVERIFY(users()->updateUserFromXml(
        xmlElement(QStringLiteral("<accepteduser id='66' name='b'><needupdate>1</needupdate></accepteduser>")), true));
    QCOMPARE(_log().take(), QStringList());
    QCOMPARE(user->name(), QStringLiteral("a"));
    QCOMPARE(users()->userFromId(66), nullptr);
}

void tst_KUserList::deletedMemberLeavesItsGroups()
{
    // The group comes first, so that the id 3 in the user's record has something to refer to. Its
    // log is attached afterwards and misses its creation.
    App->network->groups()->createGroupFromXml(xmlElement(QStringLiteral("<group id='3' name='friends'/>")), true);
    _log().watch(App->network->groups(), QStringLiteral("groups"));
    users()->createUserFromXml(
        xmlElement(QStringLiteral("<accepteduser id='8' name='x'><group>3</group></accepteduser>")), true);
    KUser* user = users()->userFromId(8);
    // Makes sure that the user really is a member; otherwise its deletion would have no group to
    // leave.
    QCOMPARE(user->groups().size(), 1);
    _log().take();
    users()->deleteUser(user);
    // The membership is dissolved first, with the user still registered; then the user list and
    // the accepted list announce the deletion. A listener of the groups can thus still work with
    // the user it is told about.
    QCOMPARE(_log().take(),
        QStringList({"groups:userAboutToBeRemovedFromGroup", "groups:userRemovedFromGroup", "groups:groupModified",
            "net:objectModified", "list:userAboutToBeDeleted", "accepted:userAboutToBeDeleted"}));
    QVERIFY(App->network->groups()->groupFromId(3)->users().isEmpty());
}

void tst_KUserList::nameIndexFollowsRenamesSameNamesAndDeletions()
{
    // Names are not unique and are compared without case, so "Sam" and "SAM" compete for one
    // entry; the user registered last is the one found.
    KUser* first = users()->createUserFromXml(xmlElement(QStringLiteral("<banneduser id='1' name='Sam'/>")), true);
    KUser* second = users()->createUserFromXml(xmlElement(QStringLiteral("<banneduser id='2' name='SAM'/>")), true);
    QCOMPARE(users()->userFromName(QStringLiteral("sam")), second);

    // The later one goes: the other one of the same name is found again.
    users()->deleteUser(second);
    QCOMPARE(users()->userFromName(QStringLiteral("sam")), first);

    // A rename moves the entry.
    first->updateFromXml(xmlElement(QStringLiteral("<banneduser id='1' name='Max'/>")), true);
    QCOMPARE(users()->userFromName(QStringLiteral("sam")), nullptr);
    QCOMPARE(users()->userFromName(QStringLiteral("max")), first);

    // Deleting a user whose old name another user now carries leaves that user's entry.
    KUser* third = users()->createUserFromXml(xmlElement(QStringLiteral("<banneduser id='3' name='Lou'/>")), true);
    // The third user is renamed from Lou to max and takes over the entry that led to the first
    // one, still called Max.
    third->updateFromXml(xmlElement(QStringLiteral("<banneduser id='3' name='max'/>")), true);
    QCOMPARE(users()->userFromName(QStringLiteral("max")), third);
    // The first user's name no longer leads to it, so its deletion must compare the object and not
    // just the name before dropping an entry; otherwise the third user could not be found any
    // more.
    users()->deleteUser(first);
    QCOMPARE(users()->userFromName(QStringLiteral("max")), third);
    QCOMPARE(users()->userFromName(QStringLiteral("lou")), nullptr);
    users()->deleteUser(third);
    QCOMPARE(users()->userFromName(QStringLiteral("max")), nullptr);
}

void tst_KUserList::destructionDeletesSignedInUserLast()
{
    users()->createUserFromXml(xmlElement(QStringLiteral("<me id='50' name='me'/>")), true);
    // The ids are created out of order, 60, 10, 30, so that the ascending order expected below
    // can't come from the order of creation.
    for (int id : {60, 10, 30})
        users()->createUserFromXml(xmlElement(QStringLiteral("<banneduser id='%1'/>").arg(id)), true);
    QList<int> deleted;
    // Connected before the session goes. The signal comes while the user can still be asked for
    // its id.
    for (KUser* user : users()->allUsers())
        connect(user, &KUser::userAboutToBeDeleted, this, [&deleted](KUser* u) { deleted.append(u->id()); });
    App->network->deleteSessionModel();
    // Ascending by id, except that 50, the signed-in user, comes last although it is smaller than
    // 60.
    QCOMPARE(deleted, QList<int>({10, 30, 60, 50}));
    QCOMPARE(KUserMe::me(), nullptr);
    // Gives cleanup() a session to delete, since this test has already deleted its own.
    App->network->createSessionModel();
}

QUILLMESH_TEST_MAIN(tst_KUserList)
#include "tst_KUserList.moc"
