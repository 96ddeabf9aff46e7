#include <QSignalSpy>
#include <QTest>

#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTunnel.h"
#include "KNetworkUpdate.h"
#include "KUserAccepted.h"
#include "KUserAcceptedList.h"
#include "KUserAddress.h"
#include "KUserBannedList.h"
#include "KUserInviteMe.h"
#include "KUserInviteMeList.h"
#include "KUserInvited.h"
#include "KUserInvitedList.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "RelayServer.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "net/TunnelAddress.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
}

// A sign-in answer of the stand-in service, in both layouts, read into the people model.
class tst_SignInPeople : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test runs this after each test function and each data row, even when a check failed, so a
    // session left open by an early return doesn't leak into the next sign-in.
    void cleanup() { testsupport::signOut(); }
    void readsTheWholeCircle_data();
    void readsTheWholeCircle();
    void refreshQueueFetchesRecordsAgain();

private:
    testsupport::StandInService _service;
};

// Seeding comes before start(), and useForClient() follows it. A check that fails here makes Qt
// Test skip the test functions.
void tst_SignInPeople::initTestCase()
{
    for (const char* other : {"bob", "carol", "dave", "eve"})
        QVERIFY(_service.addUser(QString::fromLatin1(other), PASSWORD, 2, {QStringLiteral("--gender"), QStringLiteral("M")}));
    // One account per answer layout, alice1 and alice2, each given an identical circle, so a
    // single set of expected values serves both data rows.
    for (int format : {1, 2}) {
        const QString me = QStringLiteral("alice%1").arg(format);
        QVERIFY(_service.addUser(me, PASSWORD, format, {QStringLiteral("--gender"), QStringLiteral("F"), QStringLiteral("--admin")}));
        QVERIFY(_service.addContact(me, QStringLiteral("bob"), QStringLiteral("accepted")));
        QVERIFY(_service.addContact(me, QStringLiteral("carol"), QStringLiteral("invited"), QStringLiteral("join me")));
        QVERIFY(_service.addContact(me, QStringLiteral("dave"), QStringLiteral("inviting"), QStringLiteral("hello")));
        QVERIFY(_service.addContact(me, QStringLiteral("eve"), QStringLiteral("banned")));
        QVERIFY(_service.addGroup(me, QStringLiteral("Friends")));
        QVERIFY(_service.addMember(me, QStringLiteral("Friends"), QStringLiteral("bob")));
        // The account joins its own group too, which is what the checks on me->groups() and
        // friends->users() depend on.
        QVERIFY(_service.addMember(me, QStringLiteral("Friends"), me));
    }
    QVERIFY(_service.start());
    _service.useForClient();
}

void tst_SignInPeople::readsTheWholeCircle_data()
{
    QTest::addColumn<QString>("account");
    // These names must match the "alice%1" accounts made in initTestCase().
    QTest::newRow("layout 1") << "alice1";
    QTest::newRow("layout 2") << "alice2";
}

void tst_SignInPeople::readsTheWholeCircle()
{
    QFETCH(QString, account);
    QList<QPair<QString, QString>> created;
    // Context object of the connection: declared after the list, it is destroyed first, so the
    // lambda can't write to a dead list even when a check returns early.
    QObject recorder;
    connect(App->network, &KNetwork::objectCreated, &recorder, [&created](KObject* object) {
        created.append({KObject::typeString(object->type()), object->name()});
    });
    QVERIFY(testsupport::signIn(account, PASSWORD));

    // The signed-in user first, then the groups, then the other users once the session is opened.
    QCOMPARE(created.size(), 6);
    // Six objects: the account, Friends, then bob, carol, dave and eve. Only the first two
    // positions are checked, which leaves the order of the contacts open.
    QCOMPARE(created.at(0), qMakePair(QStringLiteral("USER"), account));
    QCOMPARE(created.at(1), qMakePair(QStringLiteral("GROUP"), QStringLiteral("Friends")));

    KUserMe* me = KUserMe::me();
    QVERIFY(me);
    QCOMPARE(me->name(), account);
    QCOMPARE(me->gender(), USERGENDER_FEMALE);
    QVERIFY(me->isAdmin());
    QVERIFY(me->connectionId() != 0);
    QVERIFY(!me->address()->isNull());
    QCOMPARE(me->address()->_publicIp, QHostAddress(QHostAddress::LocalHost));
    // The relay of the answer, in both layouts; only the attribute layout names its id.
    QCOMPARE(me->address()->_relayIp, _service.relayAddress());
    QCOMPARE(me->address()->_relayId, account == QLatin1String("alice2") ? int(standin::RelayServer::RELAY_ID) : 0);
    QCOMPARE(App->network->tunnel()->tunnels().size(), 1);
    QCOMPARE(App->network->tunnel()->currentTunnel()->port, _service.relayPort());

    KUserList* users = App->network->users();
    // The account itself counts here: alice plus four contacts makes five.
    QCOMPARE(users->allUsers().size(), 5);
    QCOMPARE(users->acceptedList()->users().size(), 1);
    KUserAccepted* bob = users->acceptedList()->users().first();
    QCOMPARE(bob->name(), QStringLiteral("bob"));
    QCOMPARE(bob->gender(), USERGENDER_MALE);
    // Seeded as "Friends" and looked up in lower case, so the lookup has to ignore case.
    KGroup* friends = App->network->groups()->groupFromName(QStringLiteral("friends"));
    QVERIFY(friends);
    QCOMPARE(bob->groups(), QList<KGroup*>({friends}));
    // The signed-in user's record comes before the groups: its membership is applied once they exist.
    QCOMPARE(me->groups(), QList<KGroup*>({friends}));
    // The comparison is order-sensitive: the signed-in user is expected first, although bob was
    // added to the group before her.
    QCOMPARE(friends->users(), QList<KUser*>({me, bob}));

    QCOMPARE(users->invitedList()->users().size(), 1);
    QCOMPARE(users->invitedList()->users().first()->message(), QStringLiteral("join me"));
    QCOMPARE(users->inviteMeList()->users().size(), 1);
    QCOMPARE(users->inviteMeList()->users().first()->message(), QStringLiteral("hello"));
    QCOMPARE(users->bannedList()->users().size(), 1);
    QCOMPARE(users->userFromName(QStringLiteral("EVE"))->userType(), USERTYPE_BANNED);

    // Signing out takes the whole model down.
    testsupport::signOut();
    // The pointers taken above belong to the model just taken down, so from here on only the
    // accessors are asked.
    QCOMPARE(App->network->users(), nullptr);
    QCOMPARE(App->network->groups(), nullptr);
    QCOMPARE(KUserMe::me(), nullptr);
}

void tst_SignInPeople::refreshQueueFetchesRecordsAgain()
{
    QVERIFY(testsupport::signIn(QStringLiteral("alice2"), PASSWORD));
    KUserList* users = App->network->users();
    KUser* bob = users->userFromName(QStringLiteral("bob"));
    KNetworkUpdate* update = App->network->networkUpdate();
    QVERIFY(update);

    // A record asking for a refetch queues its user once; the queue sends it and the answer is
    // applied to the same user.
    const QString record = QStringLiteral("<accepteduser id='%1' name='bob'><needupdate>1</needupdate></accepteduser>")
                               .arg(bob->id());
    bob->setName(QStringLiteral("stale"));
    QVERIFY(users->updateUserFromXml(testsupport::xmlElement(record), true));
    QVERIFY(users->updateUserFromXml(testsupport::xmlElement(record), true));
    QTRY_COMPARE_WITH_TIMEOUT(bob->name(), QStringLiteral("bob"), 10000);
    // Checked without a further wait: the queue must already be empty, and the timer back at the
    // full-refresh interval, by the time the name is seen.
    QVERIFY(update->queue().isEmpty());
    QCOMPARE(update->interval(), KNetworkUpdate::FULL_REFRESH_MS);
    // Compares pointers, so a refresh that replaced the user object instead of updating it would
    // fail.
    QCOMPARE(users->userFromId(bob->id()), bob);
}

QUILLMESH_TEST_MAIN(tst_SignInPeople)
#include "tst_SignInPeople.moc"
