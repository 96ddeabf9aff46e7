/*
 * Checks how a user set reports changes of its membership, relays changes of its members and
 * judges drops. Before each test run init() builds a session model with two users, and cleanup()
 * deletes it; the sets are locals of the test methods, so they are gone before that model is. Sets
 * are built with ids from -1 to -4, and the expected signals, actions and avatars depend on the
 * id, so a row or test stands for the id it names.
 */
#include <QDataStream>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include "KActionList.h"
#include "KNetwork.h"
#include "KUser.h"
#include "KUserList.h"
#include "KUserSet.h"
#include "SignalLog.h"
#include "TestMain.h"
#include "TestSupport.h"

using testsupport::xmlElement;

class tst_KUserSet : public QObject {
    Q_OBJECT
private slots:
    // What the user reads is the English catalogue's, plural forms included.
    void initTestCase() { QVERIFY(testsupport::useLanguage(QStringLiteral("english"))); }
    void init();
    void cleanup() { App->network->deleteSessionModel(); }

    void signalOrders_data();
    void signalOrders();
    void addingTwiceOrRemovingNonMemberChangesNothing();
    void memberChangesAreRelayedUntilRemoved();
    void fixedSetStaysWhenMemberIsDeleted();
    void invitationSetActions();
    void avatars();
    void canDropMimeData_data();
    void canDropMimeData();

private:
    KUser* _a = nullptr;
    KUser* _b = nullptr;
};

void tst_KUserSet::init()
{
    App->network->createSessionModel();
    _a = App->network->users()->createUserFromXml(xmlElement(QStringLiteral("<invitemeuser id='1' name='a'/>")), true);
    _b = App->network->users()->createUserFromXml(xmlElement(QStringLiteral("<invitemeuser id='2' name='b'/>")), true);
}

void tst_KUserSet::signalOrders_data()
{
    QTest::addColumn<int>("setId");
    QTest::addColumn<QStringList>("adding");
    QTest::addColumn<QStringList>("removing");
    const QStringList add = {"s:userAboutToBeAdded", "s:userAdded", "s:modified"};
    const QStringList remove = {"s:userAboutToBeRemoved", "s:userRemoved", "s:modified"};
    QTest::newRow("contacts") << -1 << (add + add) << (remove + remove);
    // In this set the actions change with the first member in and the last one out, so
    // actionsChanged comes with the first add and the second removal, between the membership
    // signal and modified. With _a and _b that makes 4 + 3 signals for adding and 3 + 4 for
    // removing.
    QTest::newRow("received invitations")
        << -4 << QStringList({"s:userAboutToBeAdded", "s:userAdded", "s:actionsChanged", "s:modified"}) + add
        << remove + QStringList({"s:userAboutToBeRemoved", "s:userRemoved", "s:actionsChanged", "s:modified"});
}

void tst_KUserSet::signalOrders()
{
    QFETCH(int, setId);
    QFETCH(QStringList, adding);
    QFETCH(QStringList, removing);
    KUserSet set(setId, nullptr);
    testsupport::SignalLog log;
    log.watch(&set, QStringLiteral("s"));
    set.addUser(_a);
    set.addUser(_b);
    QCOMPARE(log.take(), adding);
    QCOMPARE(set.users(), QList<KUser*>({_a, _b}));
    set.removeUser(_a);
    set.removeUser(_b);
    QCOMPARE(log.take(), removing);
    QVERIFY(set.users().isEmpty());
}

void tst_KUserSet::addingTwiceOrRemovingNonMemberChangesNothing()
{
    KUserSet set(-4, nullptr);
    set.addUser(_a);
    testsupport::SignalLog log;
    log.watch(&set, QStringLiteral("s"));

    // The refused call logs an assertion as a critical message and returns. The expectation has to
    // be set before the call, and the test fails if the message does not come, so the assertion
    // itself is tested too.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ASSERT: !_users.contains\\(user\\) in file"));
    set.addUser(_a);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ASSERT: _users.contains\\(user\\)"));
    set.removeUser(_b);
    QCOMPARE(log.take(), QStringList());
    QCOMPARE(set.users(), QList<KUser*>({_a}));

    // Still one connection per member: one change, one relay.
    QSignalSpy relayed(&set, &KUserSet::userModified);
    _a->setName(QStringLiteral("renamed"));
    QCOMPARE(relayed.size(), 1);
}

void tst_KUserSet::memberChangesAreRelayedUntilRemoved()
{
    KUserSet set(-1, nullptr);
    QSignalSpy relayed(&set, &KUserSet::userModified);
    set.addUser(_a);
    _a->setName(QStringLiteral("x"));
    QCOMPARE(relayed.size(), 1);
    QCOMPARE(relayed.first().at(0).value<KUser*>(), _a);
    set.removeUser(_a);
    // The removal must also have cut the connection: this second rename leaves the count at 1.
    _a->setName(QStringLiteral("y"));
    QCOMPARE(relayed.size(), 1);
}

void tst_KUserSet::fixedSetStaysWhenMemberIsDeleted()
{
    KUserSet set(-3, nullptr);
    set.addUser(_a);
    QSignalSpy removed(&set, &KUserSet::userRemoved);
    // Deleting the user neither takes it out of this set nor announces a removal. Only the size is
    // read afterwards, not the user behind the pointer.
    App->network->users()->deleteUser(_a);
    QCOMPARE(removed.size(), 0);
    QCOMPARE(set.users().size(), 1);
}

void tst_KUserSet::invitationSetActions()
{
    KUserSet contacts(-1, nullptr);
    KUserSet invitations(-4, nullptr);
    QVERIFY(invitations.actions().isEmpty());
    contacts.addUser(_a);
    // One user may be in two sets at once; here only the invitation set offers actions for it.
    invitations.addUser(_a);
    QVERIFY(contacts.actions().isEmpty());
    QCOMPARE(invitations.actions(), QList<int>({GROUPACTION_ACCEPTINVITATIONS, GROUPACTION_REFUSEINVITATIONS}));
    // During an update the actions are withheld although _a is still a member and still counted in
    // the subtitle.
    invitations.startUpdating(OBJECTUPDATING_GENERIC);
    QVERIFY(invitations.actions().isEmpty());
    QCOMPARE(invitations.subtitleText(), QStringLiteral("1 user"));
    contacts.addUser(_b);
    QCOMPARE(contacts.subtitleText(), QStringLiteral("2 users"));
    contacts.removeUser(_a);
    contacts.removeUser(_b);
    QCOMPARE(contacts.subtitleText(), QStringLiteral("0 users"));
}

void tst_KUserSet::avatars()
{
    KUserSet unconnected(-2, nullptr);
    KUserSet blocked(-3, nullptr);
    // Starts as true, so the check below proves that the call wrote to it. The second call passes
    // nullptr: the out parameter is optional.
    bool editable = true;
    const QByteArray grey = unconnected.avatarData(&editable);
    QVERIFY(!editable);
    const QByteArray normal = blocked.avatarData(nullptr);
    QImage greyImage;
    QImage normalImage;
    QVERIFY(greyImage.loadFromData(grey, "PNG"));
    QVERIFY(normalImage.loadFromData(normal, "PNG"));
    QCOMPARE(greyImage.size(), QSize(79, 79));
    QVERIFY(grey != normal);
}

void tst_KUserSet::canDropMimeData_data()
{
    QTest::addColumn<bool>("acceptDrops");
    QTest::addColumn<QList<int>>("dragged");
    QTest::addColumn<bool>("result");
    QTest::newRow("set refuses drops") << false << QList<int>({2}) << false;
    // One dragged user who is not yet a member is enough: 1 is already in the set, 2 is new.
    QTest::newRow("one new user") << true << QList<int>({1, 2}) << true;
    QTest::newRow("only members") << true << QList<int>({1}) << false;
    QTest::newRow("unknown ids") << true << QList<int>({40, 41}) << false;
    QTest::newRow("nothing") << true << QList<int>() << false;
}

void tst_KUserSet::canDropMimeData()
{
    QFETCH(bool, acceptDrops);
    QFETCH(QList<int>, dragged);
    QFETCH(bool, result);
    KUserSet blocked(-3, nullptr);
    blocked.setAcceptDrops(acceptDrops);
    blocked.addUser(_a);
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The payload is a run of pairs of 32-bit numbers, the user id and then -1, so {1, 2} takes 16
    // bytes and an empty list leaves no bytes.
    for (int id : dragged)
        stream << qint32(id) << qint32(-1);
    QMimeData data;
    data.setData(KObject::mimeType(OBJECTTYPE_USER), bytes);
    QCOMPARE(blocked.canDropMimeData(&data), result);

    // The same bytes under another type are refused even in the row where they were just accepted,
    // so the type counts and not the content alone.
    QMimeData other;
    other.setData(QStringLiteral("kobject/group"), bytes);
    QVERIFY(!blocked.canDropMimeData(&other));
}

QUILLMESH_TEST_MAIN(tst_KUserSet)
#include "tst_KUserSet.moc"
