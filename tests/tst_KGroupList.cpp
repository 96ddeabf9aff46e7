/*
 * Feeds XML records to the session's group list and checks the groups that result, the return
 * values and the exact order of the signals sent. init makes the session model and a SignalLog
 * that records the list's signals under "list" and the network's under "net". take() hands over
 * what was logged since the last call, so tests call it once after their setup to drop the signals
 * of that setup. Records come in two layouts, chosen by a bool: true reads values from attributes,
 * false from child elements.
 */
#include <QSignalSpy>
#include <QTest>

#include "KGroup.h"
#include "KGroupList.h"
#include "KNetwork.h"
#include "KUser.h"
#include "KUserList.h"
#include "SignalLog.h"
#include "TestMain.h"
#include "TestSupport.h"

using testsupport::xmlElement;

class tst_KGroupList : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void defaultGroup();
    void creationSignalOrder();
    void recordLayouts_data();
    void recordLayouts();
    void recordsThatChangeNothing();
    void groupFromName();
    void relayedMembershipChanges();
    void removedGroupLetsItsMembersGoFirst();
    void repeatedRecordUpdatesTheListedGroup();

private:
    KGroupList* groups() const { return App->network->groups(); }
    // Parses the record and passes it to the list, which either makes a group or, when the id is
    // already listed, returns the existing one updated.
    KGroup* create(const QString& record, bool attributeLayout = true)
    {
        return groups()->createGroupFromXml(xmlElement(record), attributeLayout);
    }
    // Made in init and deleted in cleanup, so it lives for one test.
    testsupport::SignalLog* _log = nullptr;
};

void tst_KGroupList::init()
{
    App->network->createSessionModel();
    // Made after the session model, because it has to be connected to that model's list.
    _log = new testsupport::SignalLog;
    _log->watch(groups(), QStringLiteral("list"));
    _log->watch(App->network, QStringLiteral("net"));
}

void tst_KGroupList::cleanup()
{
    // The log goes before the model it watches, so the teardown is not recorded.
    delete _log;
    App->network->deleteSessionModel();
}

void tst_KGroupList::defaultGroup()
{
    KGroup* group = groups()->createDefaultGroup();
    // The list announces the group before and after adding it, and the network follows last.
    // Naming the default group sends no groupModified.
    QCOMPARE(_log->take(), QStringList({"list:groupAboutToBeAdded", "list:groupAdded", "net:objectCreated"}));
    QCOMPARE(group->id(), 0);
    QCOMPARE(group->name(), QStringLiteral("Default group"));
    QCOMPARE(groups()->list(), QList<KGroup*>({group}));
    QCOMPARE(group->type(), OBJECTTYPE_GROUP);
    QVERIFY(group->acceptDrops());
    QCOMPARE(group->icon().availableSizes(), QList<QSize>({QSize(16, 16)}));
}

void tst_KGroupList::creationSignalOrder()
{
    create(QStringLiteral("<group id='4' name='Friends' password='pw' creationdate='2022-03-04'/>"));
    // Three groupModified, as many as the record has values besides the id, fall between the two
    // announcements: the group is filled in before it is listed. The network stays silent about
    // them and reports only the finished group.
    QCOMPARE(_log->take(),
        QStringList({"list:groupAboutToBeAdded", "list:groupModified", "list:groupModified", "list:groupModified",
            "list:groupAdded", "net:objectCreated"}));
    KGroup* group = groups()->groupFromId(4);
    QCOMPARE(group->password(), QStringLiteral("pw"));
    QCOMPARE(group->creationDate(), QDate(2022, 3, 4));
    // Once the group is listed, one change gives one signal from the list and then one from the
    // network.
    group->setName(QStringLiteral("Pals"));
    QCOMPARE(_log->take(), QStringList({"list:groupModified", "net:objectModified"}));
}

void tst_KGroupList::recordLayouts_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("attributeLayout");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dateKept");
    // In the attribute layout a record is complete: a value it leaves out is cleared, not kept.
    QTest::newRow("group 7, layout 2 blanks the name and date") << 7 << true << "" << false;
    // The name of group 0 falls back to its default instead of becoming empty, while its date is
    // cleared like that of other groups.
    QTest::newRow("group 0, layout 2 names it") << 0 << true << "Default group" << false;
    // In the element layout a missing value leaves the old one in place.
    QTest::newRow("group 7, layout 1 keeps them") << 7 << false << "Old" << true;
}

void tst_KGroupList::recordLayouts()
{
    QFETCH(int, id);
    QFETCH(bool, attributeLayout);
    QFETCH(QString, name);
    QFETCH(bool, dateKept);
    // The group is made in the attribute layout in each row, so only the update below varies.
    KGroup* group = create(QStringLiteral("<group id='%1' name='Old' password='a' creationdate='2020-01-01'/>").arg(id));
    // Both forms carry just the id and a new password. For group 7 that is an id attribute of 7 in
    // one layout and an id element holding 7 in the other; name and date are missing on purpose.
    const QString update = attributeLayout ? QStringLiteral("<group id='%1' password='b'/>").arg(id)
                                           : QStringLiteral("<group><id>%1</id><password>b</password></group>").arg(id);
    QVERIFY(groups()->updateGroupFromXml(xmlElement(update), attributeLayout));
    QCOMPARE(group->password(), QStringLiteral("b"));
    QCOMPARE(group->name(), name);
    QCOMPARE(group->creationDate().isValid(), dateKept);
}

void tst_KGroupList::recordsThatChangeNothing()
{
    KGroup* group = create(QStringLiteral("<group id='4' name='Friends'/>"));
    _log->take();
    // True means the record was one for groups, not that something changed: group 9 is not listed,
    // so there is nothing to remove.
    QVERIFY(groups()->updateGroupFromXml(xmlElement(QStringLiteral("<groupnotfound id='9'/>")), true));
    // A record marked needupdate is taken as handled too, but its name X is not applied.
    QVERIFY(groups()->updateGroupFromXml(
        xmlElement(QStringLiteral("<group id='4' name='X' needupdate='1'/>")), true));
    // A user's record is no business of this list, which the false answer tells the caller, even
    // though its id matches group 4.
    QVERIFY(!groups()->updateGroupFromXml(xmlElement(QStringLiteral("<accepteduser id='4'/>")), true));
    QCOMPARE(_log->take(), QStringList());
    QCOMPARE(group->name(), QStringLiteral("Friends"));
}

void tst_KGroupList::groupFromName()
{
    // Both names match "Friends" when case is ignored; the answer is group 3, the lower id,
    // although it was made second.
    create(QStringLiteral("<group id='8' name='friends'/>"));
    KGroup* lower = create(QStringLiteral("<group id='3' name='FRIENDS'/>"));
    QCOMPARE(groups()->groupFromName(QStringLiteral("Friends")), lower);
    QCOMPARE(groups()->groupFromName(QStringLiteral("Family")), nullptr);
}

void tst_KGroupList::relayedMembershipChanges()
{
    KGroup* group = create(QStringLiteral("<group id='3' name='g'/>"));
    // The record names no group, so the user starts in none.
    KUser* user = App->network->users()->createUserFromXml(xmlElement(QStringLiteral("<banneduser id='5'/>")), true);
    _log->take();
    // Holds how many groups the user was in at the moment each signal came. The slots run directly
    // inside the emit, so they see the state before and after the change: 0, then 1.
    QList<int> groupCountsSeen;
    connect(groups(), &KGroupList::userAboutToBeAddedToGroup, this, [&] { groupCountsSeen.append(int(user->groups().size())); });
    connect(groups(), &KGroupList::userAddedToGroup, this, [&] { groupCountsSeen.append(int(user->groups().size())); });

    // Memberships are child elements even in the attribute layout.
    user->updateFromXml(xmlElement(QStringLiteral("<banneduser id='5'><group>3</group></banneduser>")), true);
    QCOMPARE(_log->take(), QStringList({"list:userAboutToBeAddedToGroup", "list:userAddedToGroup",
                               "list:groupModified", "net:objectModified",
                               "net:objectModified"})); // the group, then the user
    QCOMPARE(groupCountsSeen, QList<int>({0, 1}));
    QCOMPARE(user->groups(), QList<KGroup*>({group}));

    // "junk" is no group id, so the record leaves the user without a group, and the removal sends
    // its signals in the same order as the addition did.
    user->updateFromXml(xmlElement(QStringLiteral("<banneduser id='5'><group>junk</group></banneduser>")), true);
    QCOMPARE(_log->take(), QStringList({"list:userAboutToBeRemovedFromGroup", "list:userRemovedFromGroup",
                               "list:groupModified", "net:objectModified",
                               "net:objectModified"})); // the group, then the user
    QVERIFY(user->groups().isEmpty());
}

void tst_KGroupList::removedGroupLetsItsMembersGoFirst()
{
    KGroup* group = create(QStringLiteral("<group id='3' name='g'/>"));
    create(QStringLiteral("<group id='4' name='h'/>"));
    KUser* user = App->network->users()->createUserFromXml(
        xmlElement(QStringLiteral("<banneduser id='5'><group>3</group><group>4</group></banneduser>")), true);
    QCOMPARE(user->groups().size(), 2);
    // A second log, on the group itself, because the main one hears only the list and the network.
    // Their entries are not interleaved, so each order is checked by itself.
    testsupport::SignalLog groupLog;
    groupLog.watch(group, QStringLiteral("g"));
    _log->take();

    // This record is in the element layout, with the id in a child element.
    QVERIFY(groups()->updateGroupFromXml(xmlElement(QStringLiteral("<groupnotfound><id>3</id></groupnotfound>")), false));
    // The member leaves while the group is still listed; only then is the group's own removal
    // announced. Listeners can therefore still use the group when told of the departure.
    QCOMPARE(_log->take(),
        QStringList({"list:userAboutToBeRemovedFromGroup", "list:userRemovedFromGroup", "list:groupModified",
            "net:objectModified", "list:groupAboutToBeRemoved", "list:groupRemoved"}));
    // aboutToBeDeleted comes last, once the group has no members.
    QCOMPARE(groupLog.take(),
        QStringList({"g:userAboutToBeRemoved", "g:userRemoved", "g:modified", "g:aboutToBeDeleted"}));
    QCOMPARE(groups()->groupFromId(3), nullptr);
    // Only the membership in the removed group ended; the one in group 4 stays.
    QCOMPARE(user->groups(), QList<KGroup*>({groups()->groupFromId(4)}));

    // A later record naming the removed group puts the user in no deleted group.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("names group 3 and there is no default group"));
    // The record names only group 3, so membership of group 4 ends as well. init made no default
    // group to fall back on, and the debug message announced above must really come or the test
    // fails.
    user->updateFromXml(xmlElement(QStringLiteral("<banneduser id='5'><group>3</group></banneduser>")), true);
    QVERIFY(user->groups().isEmpty());
}

void tst_KGroupList::repeatedRecordUpdatesTheListedGroup()
{
    KGroup* first = create(QStringLiteral("<group id='3' name='a'/>"));
    // The same pointer comes back with the new name, so pointers held elsewhere stay good.
    QCOMPARE(create(QStringLiteral("<group id='3' name='b'/>")), first);
    QCOMPARE(groups()->list().size(), 1);
    QCOMPARE(first->name(), QStringLiteral("b"));
    // A second call returns the default group made by the first.
    QCOMPARE(groups()->createDefaultGroup(), groups()->createDefaultGroup());
}

QUILLMESH_TEST_MAIN(tst_KGroupList)
#include "tst_KGroupList.moc"
