/*
 * Checks the contacts tree model over a small session built from XML service records, without
 * signing in. For each test and each data row, init() makes the session, the groups and six users,
 * then the model on top of them; cleanup() takes them down in reverse. Tests change the session
 * through further records or connections and read the result back through the model. Rows are
 * named by short strings such as "17@7", which at() turns into indexes. A model tester watches the
 * model's signals and structure throughout.
 */
#include <QAbstractItemModelTester>
#include <QDataStream>
#include <algorithm>
#include <QFont>
#include <QFontInfo>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocumentFragment>

#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkViewModel.h"
#include "KConnectionShare.h"
#include "KSharedFolder.h"
#include "KUserShare.h"
#include "net/KUserConnectionList.h"
#include "KUserAccepted.h"
#include "KUserAddress.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "KUserSet.h"
#include "SessionSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "chat/KChat.h"
#include "chat/KNetworkChat.h"
#include "chat/KUserChat.h"
#include "net/KCnxVpn.h"
#include "net/KUserConnection.h"

using testsupport::xmlElement;

namespace {
// Shares its first 23 characters with the ids that contact() makes, but ends in "5M0", while
// theirs end in three digits, so the two cannot collide here.
const QString MY_CID = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5M0");

// Builds the record of an accepted contact with exactly one computer, which connectContact()
// relies on. The extra text goes into the opening tag as it stands, so it must be well-formed
// attributes with markup characters already escaped.
QString contact(int id, const QString& name, const QList<int>& groups, const QString& extra = QString())
{
    // The user id padded to three digits ends the connection id: user 12 gets "...X4Y012". This
    // keeps the ids distinct per user and 26 characters long, like MY_CID.
    QString record = QStringLiteral("<accepteduser id='%1' name='%2' %3><connection connectionId='01HZX5K7Q8R9S0T1V2W3X4Y%4'"
                                    " version='3.08.022'/>")
                         .arg(id)
                         .arg(name, extra)
                         .arg(id, 3, 10, QLatin1Char('0'));
    // A user may be listed in several groups, one element each; with an empty list the user
    // belongs to none.
    for (int group : groups)
        record += QStringLiteral("<group>%1</group>").arg(group);
    return record + QStringLiteral("</accepteduser>");
}

// Builds a record of another kind, such as an invited or banned user, under the given tag. It has
// no connection element, so connectContact() must not be used on these users.
QString other(const QString& tag, int id, const QString& name, const QList<int>& groups = {},
              const QString& extra = QString())
{
    QString record = QStringLiteral("<%1 id='%2' name='%3' %4>").arg(tag).arg(id).arg(name, extra);
    for (int group : groups)
        record += QStringLiteral("<group>%1</group>").arg(group);
    return record + QStringLiteral("</%1>").arg(tag);
}

// Applies a record as if the service had sent it. When the check fails it leaves this helper
// alone: the test is marked as failed but runs on.
void record(const QString& xml)
{
    QVERIFY(App->network->users()->updateUserFromXml(xmlElement(xml), true));
}

// Looks the user up anew on each call. That matters because a record of another kind can replace
// the object behind an id, which would leave a kept pointer stale.
KUser* user(int id)
{
    return App->network->users()->userFromId(id);
}

// Null for users of another kind, such as banned or invited ones, as the cast then fails.
KUserAccepted* contactOf(int id)
{
    return qobject_cast<KUserAccepted*>(user(id));
}

// Gives the contact's first computer a direct connection without any network traffic. The contact
// must be accepted and come from contact(), otherwise there is no connection at index 0.
void connectContact(int id)
{
    contactOf(id)->connections()->connections().at(0)->direct()->accept(new KCnxVpn(nullptr));
}
} // namespace

// The contacts tree over a session model built from service records: its structure, the fixed
// sets and how they follow memberships and connections, the rows' data, and drags and drops.
class tst_KNetworkViewModel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void structure();
    void fixedSetsAtConstruction();
    void fixedSetsFollowMembershipAndConnections();
    void deletedUsersLeaveTheTree();
    void groupsKeepIdOrder();
    void indexesFromObject();
    void setsLiveWithTheModel();
    void captions();
    void names_data();
    void names();
    void subtitlesAndToolTips_data();
    void subtitlesAndToolTips();
    void sortKeys();
    void looks();
    void alerts();
    void newFilesAlert();
    void flags_data();
    void flags();
    void drag_data();
    void drag();
    void drops_data();
    void drops();
    void renameToSameName();

private:
    QModelIndex setRow(int setOrGroupId) const;
    QModelIndex userRow(int userId, int setOrGroupId) const;
    QList<int> idsUnder(int setOrGroupId) const;
    QModelIndex at(const QString& row) const;
    // A row that is not found gives an invalid index, whose data is an empty QVariant. A mistyped
    // row name thus shows up as an empty string or 0, not as a lookup error.
    QVariant dataOf(const QString& row, int role) const { return at(row).data(role); }

    // Made by init() and deleted by cleanup(); setsLiveWithTheModel() deletes it early and resets
    // it to null.
    KNetworkViewModel* _model = nullptr;
};

// The order matters: groups exist before the users whose records name them, and the model comes
// last so that it has to pick up users already there. Bob is in both groups, carl in none, dora is
// invited, eve invites me, fred is banned, and gail is in Work with a surname.
void tst_KNetworkViewModel::init()
{
    App->network->createSessionModel();
    testsupport::createMe(MY_CID, QStringLiteral("00aa"));
    for (const auto& [id, name] : {std::pair {4, "Friends"}, std::pair {7, "Work"}})
        App->network->groups()->createGroupFromXml(
            xmlElement(QStringLiteral("<group id='%1' name='%2'/>").arg(id).arg(QLatin1String(name))), true);
    record(contact(12, QStringLiteral("bob"), {4, 7}));
    record(contact(13, QStringLiteral("carl"), {}));
    record(other(QStringLiteral("inviteduser"), 14, QStringLiteral("dora"), {4}));
    record(other(QStringLiteral("invitemeuser"), 15, QStringLiteral("eve"), {}, QStringLiteral("message='Hi &lt;b&gt;'")));
    record(other(QStringLiteral("banneduser"), 16, QStringLiteral("fred"), {4, 7}));
    record(contact(17, QStringLiteral("gail"), {7}, QStringLiteral("surname='Gee'")));
    _model = new KNetworkViewModel(App->network, nullptr);
    // The tester checks the model's consistency whenever it signals a change, and reports problems
    // as test failures. As a child of the model it goes away with it.
    new QAbstractItemModelTester(_model, QAbstractItemModelTester::FailureReportingMode::QtTest, _model);
}

// The model works on the session's objects, so it has to go before them.
void tst_KNetworkViewModel::cleanup()
{
    delete _model;
    App->network->deleteSessionModel();
}

// Fixed sets have negative ids and groups positive ones, so one search covers both. Set -1 is the
// root row itself; the others are its children. An id without a row gives an invalid index.
QModelIndex tst_KNetworkViewModel::setRow(int id) const
{
    const QModelIndex root = _model->rootIndex();
    if (id == -1)
        return root;
    for (int row = 0; row < _model->rowCount(root); ++row) {
        const QModelIndex index = _model->index(row, 0, root);
        if (_model->objectFromIndex(index)->id() == id)
            return index;
    }
    return QModelIndex();
}

// A user can have several rows, one under each group and fixed set that lists it, so the user id
// alone does not name a row.
QModelIndex tst_KNetworkViewModel::userRow(int userId, int setId) const
{
    const QModelIndex set = setRow(setId);
    for (int row = 0; row < _model->rowCount(set); ++row) {
        const QModelIndex index = _model->index(row, 0, set);
        if (_model->objectFromIndex(index)->id() == userId)
            return index;
    }
    return QModelIndex();
}

// The ids come in row order, so comparisons with this list check the order of the rows as well as
// their presence.
QList<int> tst_KNetworkViewModel::idsUnder(int setId) const
{
    QList<int> ids;
    const QModelIndex set = setRow(setId);
    for (int row = 0; row < _model->rowCount(set); ++row)
        ids << _model->objectFromIndex(_model->index(row, 0, set))->id();
    return ids;
}

// "me", "set:-2", "group:4", or "12@4" for user 12 under set or group 4.
QModelIndex tst_KNetworkViewModel::at(const QString& row) const
{
    // Data functions run before init(), when there is no model yet, so they name rows by text and
    // the tests resolve it here.
    if (row == QLatin1String("me"))
        return _model->index(0, 0);
    // For "15@-4" the parts are user 15 and set -4. In the other form just the number after the
    // colon counts: "set:" and "group:" are there for the reader.
    if (row.contains(u'@'))
        return userRow(row.section(u'@', 0, 0).toInt(), row.section(u'@', 1).toInt());
    return setRow(row.section(u':', 1).toInt());
}

void tst_KNetworkViewModel::structure()
{
    // The top level holds two rows: the signed-in user, who has no children, and the root "All
    // users", which holds everything else.
    QCOMPARE(_model->rowCount(), 2);
    QCOMPARE(_model->objectFromIndex(_model->index(0, 0)), KUserMe::me());
    QCOMPARE(_model->rowCount(_model->index(0, 0)), 0);
    const QModelIndex root = _model->rootIndex();
    QCOMPARE(root, _model->index(1, 0));
    QCOMPARE(_model->objectFromIndex(root), App->network->usersetFromId(-1));
    // Three fixed sets come first, in rows 0 to 2, followed by the two groups.
    QCOMPARE(_model->rowCount(root), 5);
    QCOMPARE(idsUnder(-4), QList<int>({15}));
    QCOMPARE(setRow(-4).row(), KNetworkViewModel::invitedMeGroupRow());
    QCOMPARE(setRow(-2).row(), KNetworkViewModel::unconnectedGroupRow());
    QCOMPARE(setRow(-3).row(), KNetworkViewModel::bannedGroupRow());
    QCOMPARE(setRow(4).row(), 3);
    QCOMPARE(setRow(7).row(), 4);
    // The two overloads count differently. Given an index, groupRow() returns the position among
    // the groups, 1 for Work; given a group, it returns the row under the root, 3 + 1 = 4.
    QCOMPARE(_model->groupRow(setRow(7)), 1);
    QCOMPARE(_model->groupRow(App->network->groups()->groupFromId(7)), 4);
    QCOMPARE(idsUnder(4), QList<int>({12, 14, 16}));
    QCOMPARE(idsUnder(7), QList<int>({12, 16, 17}));

    const QModelIndex gail = userRow(17, 7);
    // The internal id combines a level bit with a low part matching the parent's row: gail has
    // 0x4000 with 4, the row of Work, and Work has 0x2000 with 1, the row of the root. The level
    // role returns the level bit without the row.
    QCOMPARE(gail.internalId(), quintptr(0x4000 | 4));
    QCOMPARE(setRow(7).internalId(), quintptr(0x2000 | 1));
    QCOMPARE(root.internalId(), quintptr(0x1000));
    QCOMPARE(_model->parent(gail), setRow(7));
    QCOMPARE(_model->data(gail, NETWORKROLE_LEVEL).toULongLong(), 0x4000ull);
    // Rows run from 0 to 4 here and there is a single column, so row 5 and column 1 must both be
    // refused.
    QVERIFY(!_model->index(5, 0, root).isValid());
    QVERIFY(!_model->index(0, 1, root).isValid());
    QCOMPARE(_model->objectFromIndex(QModelIndex()), nullptr);

    // Without groups only the three fixed sets are left under the root.
    for (KGroup* group : App->network->groups()->list())
        App->network->groups()->removeGroup(group);
    QCOMPARE(_model->rowCount(root), 3);
}

void tst_KNetworkViewModel::fixedSetsAtConstruction()
{
    KUserSet* all = App->network->usersetFromId(-1);
    QCOMPARE(all->name(), QStringLiteral("All users"));
    // Contacts and invited users, whether or not in a group; contacts that are not connected.
    QList<int> members;
    // Set -1 is the root, whose rows are sets and groups, so its members are read from the set
    // itself instead of through idsUnder().
    for (KUser* member : all->users())
        members << member->id();
    // Eve, who invites me, and fred, who is banned, are left out; dora counts although she has not
    // accepted yet.
    QCOMPARE(members, QList<int>({12, 13, 14, 17}));
    // Dora is missing here: an invited user is not a contact and so is not listed as unconnected.
    QCOMPARE(idsUnder(-2), QList<int>({12, 13, 17}));
    QCOMPARE(idsUnder(-3), QList<int>({16}));
    QCOMPARE(idsUnder(-4), QList<int>({15}));
    QCOMPARE(App->network->usersetFromId(-2)->name(), QStringLiteral("Unconnected users"));
    QCOMPARE(App->network->usersetFromId(-3)->name(), QStringLiteral("Banned users"));
    QCOMPARE(App->network->usersetFromId(-4)->name(), QStringLiteral("Received Invitations"));
    // The banned set takes drops, because dropping a contact there is a way to ban it.
    QVERIFY(App->network->usersetFromId(-3)->acceptDrops());
}

void tst_KNetworkViewModel::fixedSetsFollowMembershipAndConnections()
{
    KUserSet* all = App->network->usersetFromId(-1);
    QSignalSpy changed(_model, &QAbstractItemModel::dataChanged);
    // Returns the first row of each change since the last call and empties the spy, so a call
    // whose result is ignored merely discards earlier changes.
    const auto changedRows = [&changed] {
        QList<QModelIndex> rows;
        for (const QList<QVariant>& arguments : std::as_const(changed))
            rows << arguments.at(0).toModelIndex();
        changed.clear();
        return rows;
    };

    // A new contact in a group, not connected: under the group and "Unconnected users".
    record(contact(18, QStringLiteral("hank"), {7}));
    // New users are appended below the existing ones, both in the group and in the fixed set.
    QCOMPARE(idsUnder(7), QList<int>({12, 16, 17, 18}));
    QCOMPARE(idsUnder(-2), QList<int>({12, 13, 17, 18}));
    QVERIFY(all->users().contains(user(18)));
    // Connected, it leaves "Unconnected users" and its group row is repainted.
    changedRows();
    // The spy was emptied just before, so the repaint found below is due to this connection and
    // not to hank's arrival.
    connectContact(18);
    QCOMPARE(idsUnder(-2), QList<int>({12, 13, 17}));
    QVERIFY(changedRows().contains(userRow(18, 7)));
    // Disconnected again, while in a group: back at the end.
    contactOf(18)->connections()->disconnect();
    QCOMPARE(idsUnder(-2), QList<int>({12, 13, 17, 18}));

    // A contact in no group is not taken back in after a disconnection.
    connectContact(13);
    // Connecting took carl out of the set; with no group to belong to, he stays out when the
    // connection ends.
    contactOf(13)->connections()->disconnect();
    QCOMPARE(idsUnder(-2), QList<int>({12, 17, 18}));

    // Leaving one of two groups keeps the contact listed; leaving the last one takes it out.
    record(contact(12, QStringLiteral("bob"), {4}));
    // The groups in a record replace the earlier ones: bob's new record names Friends alone, so he
    // leaves Work.
    QCOMPARE(idsUnder(7), QList<int>({16, 17, 18}));
    QCOMPARE(idsUnder(-2), QList<int>({12, 17, 18}));
    App->network->groups()->groupFromId(4)->removeUser(user(12));
    QCOMPARE(idsUnder(4), QList<int>({14, 16}));
    QCOMPARE(idsUnder(-2), QList<int>({17, 18}));
    // With his last group gone, bob leaves "All users" too, although the session still knows him
    // as a contact.
    QVERIFY(!all->users().contains(user(12)));

    // An invited user joining a group later is not added to "All users".
    record(other(QStringLiteral("inviteduser"), 19, QStringLiteral("ivan"), {4}));
    // Ivan does appear under the group. Dora, equally invited, is in "All users" because she was
    // there when the model was built.
    QCOMPARE(idsUnder(4), QList<int>({14, 16, 19}));
    QVERIFY(!all->users().contains(user(19)));

    // The last received invitation goes: the invitations row is repainted.
    changedRows();
    record(QStringLiteral("<usernotfound id='15'/>"));
    QVERIFY(idsUnder(-4).isEmpty());
    // The row itself stays, but its caption, colour and weight depend on how many invitations it
    // holds, so it needs repainting when the last one goes.
    QVERIFY(changedRows().contains(setRow(-4)));
    // A new banned user and a new invitation get their rows.
    record(other(QStringLiteral("banneduser"), 20, QStringLiteral("jack"), {4}));
    record(other(QStringLiteral("invitemeuser"), 21, QStringLiteral("kim")));
    QCOMPARE(idsUnder(-3), QList<int>({16, 20}));
    QCOMPARE(idsUnder(-4), QList<int>({21}));
    QCOMPARE(idsUnder(4), QList<int>({14, 16, 19, 20}));
}

void tst_KNetworkViewModel::deletedUsersLeaveTheTree()
{
    KUserSet* all = App->network->usersetFromId(-1);
    // carl is in no group, but in "Unconnected users" and "All users" since the start.
    record(QStringLiteral("<usernotfound id='13'/>"));
    // These three users cover different places: carl has a row in a fixed set alone, bob is in two
    // groups and a fixed set, and fred is in two groups and the banned set.
    record(QStringLiteral("<usernotfound id='12'/>"));
    record(QStringLiteral("<usernotfound id='16'/>"));
    QCOMPARE(idsUnder(-2), QList<int>({17}));
    QCOMPARE(idsUnder(-3), QList<int>());
    QCOMPARE(idsUnder(4), QList<int>({14}));
    // From the starting members 12, 13, 14 and 17, dora and gail remain; fred was never among
    // them.
    QCOMPARE(all->users().size(), 2);
    QCOMPARE(dataOf(QStringLiteral("set:-2"), Qt::DisplayRole).toString(), QStringLiteral("Unconnected users (1)"));
    // A contact that becomes banned is a new user object: it moves from the contacts' rows.
    record(other(QStringLiteral("banneduser"), 17, QStringLiteral("gail"), {7}));
    // Both the old rows and the new ones have to be handled under the same id: gail leaves the
    // unconnected set, enters the banned set, and has exactly one row in Work.
    QCOMPARE(idsUnder(-2), QList<int>());
    QCOMPARE(idsUnder(-3), QList<int>({17}));
    QCOMPARE(idsUnder(7), QList<int>({17}));
}

void tst_KNetworkViewModel::groupsKeepIdOrder()
{
    // Family, with id 5, must be inserted between ids 4 and 7, and Club goes last. By name or by
    // order of arrival the rows would come out differently.
    App->network->groups()->createGroupFromXml(xmlElement(QStringLiteral("<group id='5' name='Family'/>")), true);
    App->network->groups()->createGroupFromXml(xmlElement(QStringLiteral("<group id='9' name='Club'/>")), true);
    QCOMPARE(setRow(4).row(), 3);
    QCOMPARE(setRow(5).row(), 4);
    QCOMPARE(setRow(7).row(), 5);
    QCOMPARE(setRow(9).row(), 6);
    record(contact(17, QStringLiteral("gail"), {5, 7}));
    QCOMPARE(idsUnder(5), QList<int>({17}));
    // Removing a group that still has a member must not disturb her row in another group, and the
    // groups below it move up by one.
    App->network->groups()->removeGroup(App->network->groups()->groupFromId(5));
    QCOMPARE(setRow(7).row(), 4);
    QCOMPARE(idsUnder(7), QList<int>({12, 16, 17}));
}

void tst_KNetworkViewModel::indexesFromObject()
{
    // The second argument asks for the fixed sets as well. Fred's group rows come first, then his
    // row under the banned set.
    QCOMPARE(_model->indexesFromObject(user(16), true), QList<QModelIndex>({userRow(16, 4), userRow(16, 7), userRow(16, -3)}));
    QCOMPARE(_model->indexesFromObject(user(16), false), QList<QModelIndex>({userRow(16, 4), userRow(16, 7)}));
    // Carl is in no group, so his one row is under a fixed set.
    QCOMPARE(_model->indexesFromObject(user(13), true), QList<QModelIndex>({userRow(13, -2)}));
    QCOMPARE(_model->indexesFromObject(KUserMe::me(), false), QList<QModelIndex>({_model->index(0, 0)}));
    KUserSet* all = App->network->usersetFromId(-1);
    // "All users" counts as a fixed set here, so its root row is returned when those are asked for
    // and withheld otherwise.
    QVERIFY(_model->indexesFromObject(all, false).isEmpty());
    QCOMPARE(_model->indexesFromObject(all, true), QList<QModelIndex>({_model->rootIndex()}));
    QCOMPARE(_model->indexesFromObject(App->network->usersetFromId(-4), true), QList<QModelIndex>({setRow(-4)}));
    KGroup* work = App->network->groups()->groupFromId(7);
    QCOMPARE(_model->indexesFromObject(work, false), QList<QModelIndex>({setRow(7)}));
    // A set that the model does not hold gives an empty list, and so does a null pointer; neither
    // is an error.
    KUserSet stranger(-9, nullptr);
    QVERIFY(_model->indexesFromObject(&stranger, true).isEmpty());
    QVERIFY(_model->indexesFromObject(nullptr, true).isEmpty());
}

void tst_KNetworkViewModel::setsLiveWithTheModel()
{
    // The spy has to be attached while the set still exists. It proves that the set announces its
    // deletion when the model goes.
    QSignalSpy gone(App->network->usersetFromId(-2), &KObject::aboutToBeDeleted);
    delete _model;
    // cleanup() deletes _model again, which is harmless once the pointer is null.
    _model = nullptr;
    QCOMPARE(gone.size(), 1);
    // The network must forget the sets as well, or a lookup after this would return a dangling
    // pointer.
    for (int id : {-1, -2, -3, -4})
        QCOMPARE(App->network->usersetFromId(id), nullptr);
}

void tst_KNetworkViewModel::captions()
{
    // Group 7: bob, fred (banned), gail, and two more connected contacts.
    record(contact(18, QStringLiteral("hank"), {7}));
    record(contact(19, QStringLiteral("ivy"), {7}));
    connectContact(18);
    connectContact(19);
    // Connected contacts over contacts: hank and ivy out of bob, gail, hank and ivy. Fred has a
    // row in the group but is not counted, as he is banned.
    QCOMPARE(dataOf(QStringLiteral("group:7"), Qt::DisplayRole).toString(), QStringLiteral("Work (2/4)"));
    // Bob, carl and gail; hank and ivy left this set when they were connected.
    QCOMPARE(dataOf(QStringLiteral("set:-2"), NETWORKROLE_CAPTION).toString(), QStringLiteral("Unconnected users (3)"));
    // The four starting members plus hank and ivy.
    QCOMPARE(dataOf(QStringLiteral("set:-1"), Qt::DisplayRole).toString(), QStringLiteral("All users (6)"));
    QCOMPARE(dataOf(QStringLiteral("set:-3"), Qt::DisplayRole).toString(), QStringLiteral("Banned users (1)"));
    QCOMPARE(dataOf(QStringLiteral("set:-4"), Qt::DisplayRole).toString(), QStringLiteral("Received Invitations (1)"));
    // Gail's surname replaces her user name, for display and for editing alike.
    QCOMPARE(dataOf(QStringLiteral("17@7"), Qt::DisplayRole).toString(), QStringLiteral("Gee"));
    QCOMPARE(dataOf(QStringLiteral("17@7"), Qt::EditRole).toString(), QStringLiteral("Gee"));
    QCOMPARE(dataOf(QStringLiteral("me"), NETWORKROLE_EDITNAME).toString(), QStringLiteral("Alice"));
    // A command under way shows instead of the name.
    user(17)->startUpdating(OBJECTUPDATING_RENAME);
    QCOMPARE(dataOf(QStringLiteral("17@7"), NETWORKROLE_CAPTION).toString(), QStringLiteral("Renaming..."));
    QCOMPARE(dataOf(QStringLiteral("17@7"), NETWORKROLE_UPDATING).toInt(), 1);
    // The name moves to the subtitle while the caption tells of the command, so the row can still
    // be recognised.
    QCOMPARE(dataOf(QStringLiteral("17@7"), NETWORKROLE_SUBTITLE).toString(), QStringLiteral("Gee"));
    // Bob's row in the same group is not affected by gail's command.
    QCOMPARE(dataOf(QStringLiteral("12@7"), NETWORKROLE_UPDATING).toInt(), 0);
}

void tst_KNetworkViewModel::names_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("surname");
    QTest::addColumn<int>("nameType");
    QTest::addColumn<QString>("shown");
    // The user name is shown with a capital first letter and the rest in lower case: "jDoe"
    // becomes "Jdoe". A surname takes its place, or in the full form comes before it.
    QTest::newRow("display name") << "jDoe" << "" << 0 << "Jdoe";
    QTest::newRow("display name, surname") << "jDoe" << "Smith" << 0 << "Smith";
    QTest::newRow("full, no surname") << "jDoe" << "" << 1 << "Jdoe";
    QTest::newRow("full, surname") << "jDoe" << "Smith" << 1 << "Smith (Jdoe)";
}

void tst_KNetworkViewModel::names()
{
    QFETCH(QString, userName);
    QFETCH(QString, surname);
    QFETCH(int, nameType);
    QFETCH(QString, shown);
    record(contact(18, userName, {4}, QStringLiteral("surname='%1'").arg(surname)));
    _model->setUserNameType(_EUserNameType(nameType));
    QCOMPARE(dataOf(QStringLiteral("18@4"), Qt::DisplayRole).toString(), shown);
    // The filter text is always the full form, without accents.
    record(contact(18, userName, {4}, QStringLiteral("surname='%1'").arg(surname.isEmpty() ? QString() : surname + u'\u00e9')));
    // The second record adds an accented letter to the surname. For "Smith" the filter text must
    // be "Smithe (Jdoe)", even in the rows where the tree itself shows just the surname.
    const QString full = surname.isEmpty() ? QStringLiteral("Jdoe") : surname + QStringLiteral("e (Jdoe)");
    QCOMPARE(dataOf(QStringLiteral("18@4"), NETWORKROLE_FILTER).toString(), full);
    // The signed-in user always shows the display name.
    QCOMPARE(dataOf(QStringLiteral("me"), Qt::DisplayRole).toString(), QStringLiteral("Alice"));
}

void tst_KNetworkViewModel::subtitlesAndToolTips_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("presence"); // of the contact's computer: "", "online", "primary", "connected"
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("toolTip");
    // The status text looks like markup on purpose: the tags must reach the screen as typed
    // characters.
    QTest::newRow("offline contact") << "17@7" << "" << "away <i>now</i>" << "Gee (Gail) - away <i>now</i>";
    // Reported online without a direct connection: the subtitle says so, while the tool tip keeps
    // the contact's own status text.
    QTest::newRow("reported online") << "17@7" << "online" << "Unreachable" << "Gee (Gail) - away <i>now</i>";
    QTest::newRow("with my other device") << "17@7" << "primary" << "Connected with my other device"
                                          << "Gee (Gail) - away <i>now</i>";
    QTest::newRow("connected") << "17@7" << "connected" << "Connected (Available)" << "Gee (Gail) - Connected (Available)";
    QTest::newRow("invitation") << "15@-4" << "" << "Hi <b>" << "Eve - Hi <b>";
    // Without a surname or message to show, the subtitle falls back to the name and the tool tip
    // has no second part.
    QTest::newRow("invited, not refused") << "14@4" << "" << "Dora" << "Dora";
    QTest::newRow("banned") << "16@4" << "" << "Fred" << "Fred";
}

void tst_KNetworkViewModel::subtitlesAndToolTips()
{
    QFETCH(QString, row);
    QFETCH(QString, presence);
    QFETCH(QString, subtitle);
    QFETCH(QString, toolTip);
    // The escapes belong to the XML. Once the record is parsed, the status text held by the user
    // contains real angle brackets.
    record(contact(17, QStringLiteral("gail"), {7}, QStringLiteral("surname='Gee' statustext='away &lt;i&gt;now&lt;/i&gt;'")));
    KUserConnection* computer = contactOf(17)->connections()->connections().at(0);
    // An empty presence matches no branch and leaves the contact offline.
    if (presence == QLatin1String("online"))
        computer->setPresenceState(PresenceState::online);
    else if (presence == QLatin1String("primary"))
        computer->setPresenceState(PresenceState::onlineWithPrimary);
    else if (presence == QLatin1String("connected"))
        connectContact(17);
    QCOMPARE(dataOf(row, NETWORKROLE_SUBTITLE).toString(), subtitle);
    // Names and messages from other people are shown as text, never read as markup.
    const QString tip = dataOf(row, Qt::ToolTipRole).toString();
    // The tip must be rich text whose visible characters equal the expected ones. Had the status
    // been inserted unescaped, the tags would be read as markup and the plain text would end in
    // "away now".
    QVERIFY(Qt::mightBeRichText(tip));
    QCOMPARE(QTextDocumentFragment::fromHtml(tip).toPlainText(), toolTip);
}

void tst_KNetworkViewModel::sortKeys()
{
    const QDate today = QDate::currentDate();
    // Year, month and day with leading zeros make the dates sort correctly as text.
    const QString todayKey = today.toString(QStringLiteral("yyyy.MM.dd"));
    record(contact(17, QStringLiteral("gail"), {7},
                   QStringLiteral("surname='Gee' lastconnection='%1' creationdate='%2'")
                       .arg(today.addDays(-2).toString(Qt::ISODate), today.addDays(-10).toString(Qt::ISODate))));
    record(contact(18, QStringLiteral("hank"), {7}, QStringLiteral("lastconnection='%1'").arg(today.addDays(-5).toString(Qt::ISODate))));
    record(contact(19, QStringLiteral("ivy"), {7}));
    connectContact(19);
    const auto key = [this](const QString& row, int role) { return dataOf(row, role).toString(); };
    // By connection: connected first, then the most recently seen.
    QCOMPARE(key(QStringLiteral("19@7"), NETWORKROLE_SORTBYCONNECTION), u'0' + todayKey + QStringLiteral("Ivy"));
    // Past dates are mirrored into the future: last seen 2 days ago becomes today + 2, and 5 days
    // ago today + 5. In ascending order the more recent contact, gail, thus comes before hank. The
    // digit in front puts connected contacts first.
    QCOMPARE(key(QStringLiteral("17@7"), NETWORKROLE_SORTBYCONNECTION),
             u'1' + today.addDays(2).toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral("Gee"));
    QVERIFY(key(QStringLiteral("17@7"), NETWORKROLE_SORTBYCONNECTION) < key(QStringLiteral("18@7"), NETWORKROLE_SORTBYCONNECTION));
    QVERIFY(key(QStringLiteral("19@7"), NETWORKROLE_SORTBYCONNECTION) < key(QStringLiteral("17@7"), NETWORKROLE_SORTBYCONNECTION));
    // The creation date is mirrored in the same way, ten days back becoming ten days ahead, so
    // newer contacts sort first.
    QCOMPARE(key(QStringLiteral("17@7"), NETWORKROLE_SORTBYCREATION),
             u'2' + today.addDays(10).toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral("Gee"));
    QCOMPARE(key(QStringLiteral("17@7"), NETWORKROLE_SORTBYNAME), QStringLiteral("1Gee"));
    QCOMPARE(key(QStringLiteral("19@7"), NETWORKROLE_SORTBYSTATUS), QStringLiteral("0ivy"));
    // The status key uses the user name in lower case, where the name and connection keys use the
    // displayed "Gee".
    QCOMPARE(key(QStringLiteral("17@7"), NETWORKROLE_SORTBYSTATUS), QStringLiteral("gail"));
    QCOMPARE(key(QStringLiteral("16@7"), NETWORKROLE_SORTBYSTATUS), QStringLiteral("100fred"));
    // Fred has no date in his key; the leading 2 puts him behind connected and unconnected
    // contacts.
    QCOMPARE(key(QStringLiteral("16@7"), NETWORKROLE_SORTBYCONNECTION), QStringLiteral("2Fred"));
    QCOMPARE(key(QStringLiteral("me"), NETWORKROLE_SORTBYSTATUS), QStringLiteral("0alice"));
    // The fixed sets keep their order whatever the key.
    for (int role : {NETWORKROLE_SORTBYNAME, NETWORKROLE_SORTBYCONNECTION, NETWORKROLE_SORTBYSTATUS, NETWORKROLE_SORTBYCREATION}) {
        QStringList keys;
        // The sets are listed in their row order: invitations, unconnected, banned. Ascending keys
        // keep them so when a view sorts by the role; equal keys would pass this check too.
        for (const char* set : {"set:-4", "set:-2", "set:-3"})
            keys << key(QLatin1String(set), role);
        QVERIFY2(std::is_sorted(keys.cbegin(), keys.cend()), qPrintable(keys.join(u',')));
    }
    QCOMPARE(key(QStringLiteral("group:7"), NETWORKROLE_SORTBYSTATUS), QStringLiteral("1"));
    QCOMPARE(key(QStringLiteral("set:-4"), NETWORKROLE_SORTBYNAME), QStringLiteral("0Received Invitations"));
}

void tst_KNetworkViewModel::looks()
{
    const utils::Colors& colors = App->colors;
    const QColor buttonText = colors.palette.color(QPalette::ButtonText);
    const auto colorOf = [this](const QString& row) { return dataOf(row, Qt::ForegroundRole).value<QColor>(); };
    QCOMPARE(colorOf(QStringLiteral("me")), buttonText);
    // Unconnected contacts are grey, while a banned user keeps the normal text colour although he
    // is not connected either.
    QCOMPARE(colorOf(QStringLiteral("17@7")), colors.txtGray());
    QCOMPARE(colorOf(QStringLiteral("16@7")), buttonText);
    QCOMPARE(colorOf(QStringLiteral("group:7")), colors.txtGray());
    // Orange marks waiting invitations, here the one from eve.
    QCOMPARE(colorOf(QStringLiteral("set:-4")), colors.orange);
    connectContact(17);
    // The same row, formerly grey, takes the normal colour once the contact is connected.
    QCOMPARE(colorOf(QStringLiteral("17@7")), buttonText);
    QCOMPARE(dataOf(QStringLiteral("17@7"), NETWORKROLE_CONNECTED).toBool(), true);
    QCOMPARE(dataOf(QStringLiteral("12@7"), NETWORKROLE_CONNECTED).toBool(), false);
    QCOMPARE(dataOf(QStringLiteral("me"), NETWORKROLE_CONNECTED).toBool(), false);
    QCOMPARE(dataOf(QStringLiteral("group:7"), NETWORKROLE_CONNECTED).toBool(), true);

    // QFontInfo gives the size in pixels even when the default font is set in points, where
    // QFont::pixelSize() would return -1. The expected sizes are relative to it.
    const int pixels = QFontInfo(QFont()).pixelSize();
    QCOMPARE(dataOf(QStringLiteral("17@7"), Qt::FontRole).value<QFont>().pixelSize(), pixels + 1);
    const QFont invitations = dataOf(QStringLiteral("set:-4"), Qt::FontRole).value<QFont>();
    QCOMPARE(invitations.pixelSize(), pixels + 2);
    QVERIFY(invitations.bold());
    QVERIFY(!dataOf(QStringLiteral("group:7"), Qt::FontRole).value<QFont>().bold());
    QVERIFY(dataOf(QStringLiteral("group:7"), NETWORKROLE_STATUSICON).value<QIcon>().isNull());
    QVERIFY(!dataOf(QStringLiteral("17@7"), Qt::DecorationRole).value<QIcon>().isNull());
    // The delegate takes its subtitle colour from this value; 3 is an established connection and 0
    // none.
    QCOMPARE(dataOf(QStringLiteral("17@7"), NETWORKROLE_LINKSTATE).toInt(), 3);
    QCOMPARE(dataOf(QStringLiteral("12@7"), NETWORKROLE_LINKSTATE).toInt(), 0);

    // The last invitation gone, the set turns grey and plain.
    record(QStringLiteral("<usernotfound id='15'/>"));
    // The set is still there with no members, so the colour and the weight follow its content and
    // not its id.
    QCOMPARE(colorOf(QStringLiteral("set:-4")), colors.txtGray());
    QVERIFY(!dataOf(QStringLiteral("set:-4"), Qt::FontRole).value<QFont>().bold());
}

// Unread messages show on the contact's rows and, for the public chat, on "All users".
void tst_KNetworkViewModel::alerts()
{
    // Nothing signs in here, so the test opens the chat hub itself and closes it at the end.
    KNetworkChat* hub = App->network->networkChat();
    hub->networkOpened();
    const auto alertOf = [this](const QString& row) { return dataOf(row, NETWORKROLE_ALERTICON).value<QIcon>(); };
    QVERIFY(alertOf(QStringLiteral("17@7")).isNull());
    QVERIFY(alertOf(QStringLiteral("set:-1")).isNull());
    contactOf(17)->userChat()->setHasUnreadMessages(true);
    hub->chatById(KNetworkChat::pubChatId())->setHasUnreadMessages(true);
    // An icon made from a missing file is not null itself, but the pixmap it yields is. Asking for
    // the pixmap proves that there is something to draw.
    QVERIFY(!alertOf(QStringLiteral("17@7")).pixmap(16).isNull());
    QVERIFY(!alertOf(QStringLiteral("17@-2")).isNull());
    QVERIFY(!alertOf(QStringLiteral("set:-1")).pixmap(16).isNull());
    // Only the root row of "All users" carries the public chat's mark; a command under way hides
    // the contact's.
    QVERIFY(alertOf(QStringLiteral("group:7")).isNull());
    // The unread messages stay unread: the mark is hidden by the running command alone.
    user(17)->startUpdating(OBJECTUPDATING_GENERIC);
    QVERIFY(alertOf(QStringLiteral("17@7")).isNull());
    // Without visual alerts in the chat settings, no mark.
    _TNetworkChatSettings settings = hub->chatSettings();
    settings.publicVisualAlert = false;
    // The settings were copied, so the change takes effect when they are handed back. The public
    // chat still has unread messages, which leaves the setting as the sole reason for the missing
    // mark.
    hub->setChatSettings(settings);
    QVERIFY(alertOf(QStringLiteral("set:-1")).isNull());
    hub->networkClosed();
}

// A contact whose shares hold files new to me wears the new-files mark, which gives way to unread
// private messages; the row changes as soon as the new files arrive.
void tst_KNetworkViewModel::newFilesAlert()
{
    // The count is set in the constructor, so the folder already holds its two new files when it
    // joins the share. The row has to react to the adding, not to a later change of the count.
    class FolderWithNews : public KSharedFolder {
    public:
        FolderWithNews()
            : KSharedFolder(QStringLiteral("news"), false, 77)
        {
            setNewFileCount(2);
        }
    };
    KNetworkChat* hub = App->network->networkChat();
    hub->networkOpened();
    const auto alertOf = [this](const QString& row) { return dataOf(row, NETWORKROLE_ALERTICON).value<QIcon>(); };
    QVERIFY(alertOf(QStringLiteral("17@7")).isNull());
    QSignalSpy changes(_model, &QAbstractItemModel::dataChanged);
    // The folder is added to the share of one computer; the user's share, checked next, has to
    // include that computer's new files.
    contactOf(17)->connections()->connections().at(0)->connectionShare()->addChild(new FolderWithNews);
    QVERIFY(contactOf(17)->userShare()->newFileCount() > 0);
    // Other rows may be repainted as well, such as the one under the unconnected set, so one
    // matching change is enough.
    const bool rowChanged = std::any_of(changes.cbegin(), changes.cend(), [this](const QList<QVariant>& change) {
        return change.at(0).toModelIndex() == at(QStringLiteral("17@7"));
    });
    QVERIFY(rowChanged);
    // QIcon has no comparison, so both icons are drawn at 16 px and their images compared. The
    // null check matters, as two missing pictures would compare equal.
    const QImage folder = QIcon(QStringLiteral(":/icons/alert-folder.png")).pixmap(16).toImage();
    QVERIFY(!folder.isNull());
    QCOMPARE(alertOf(QStringLiteral("17@7")).pixmap(16).toImage(), folder);
    QCOMPARE(alertOf(QStringLiteral("17@-2")).pixmap(16).toImage(), folder);
    // Unread private messages come first; a command under way hides both.
    contactOf(17)->userChat()->setHasUnreadMessages(true);
    const QImage chat = QIcon(QStringLiteral(":/icons/alert-chat-private.png")).pixmap(16).toImage();
    QVERIFY(!chat.isNull());
    QCOMPARE(alertOf(QStringLiteral("17@7")).pixmap(16).toImage(), chat);
    // Without unread messages the folder mark would be due again, so its absence below is caused
    // by the command.
    contactOf(17)->userChat()->setHasUnreadMessages(false);
    user(17)->startUpdating(OBJECTUPDATING_GENERIC);
    QVERIFY(alertOf(QStringLiteral("17@7")).isNull());
    hub->networkClosed();
}

void tst_KNetworkViewModel::flags_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("flags");
    // Each flag is a different bit, so adding them in the rows below gives the same value as
    // combining them with "|".
    const int base = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
    const int drop = Qt::ItemIsDropEnabled;
    const int edit = Qt::ItemIsEditable;
    QTest::newRow("me") << "me" << base + edit;
    QTest::newRow("all users") << "set:-1" << base;
    QTest::newRow("unconnected users") << "set:-2" << base;
    // Of the fixed sets, just this one accepts drops, in line with its acceptDrops().
    QTest::newRow("banned users") << "set:-3" << base + drop;
    QTest::newRow("invitations") << "set:-4" << base;
    QTest::newRow("group") << "group:7" << base + drop + edit;
    QTest::newRow("contact") << "17@7" << base + drop + edit;
    QTest::newRow("banned user") << "16@7" << base + drop + edit;
    // Users who are still invited, and those who invite me, can be drop targets but not renamed.
    QTest::newRow("invited user") << "14@4" << base + drop;
    QTest::newRow("inviting user") << "15@-4" << base + drop;
    // While a command runs, the row is disabled and can be neither renamed nor dropped on, which
    // keeps a second action from starting on it.
    QTest::newRow("updating") << "updating" << int(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    QTest::newRow("no row") << "none" << int(Qt::NoItemFlags);
}

void tst_KNetworkViewModel::flags()
{
    QFETCH(QString, row);
    QFETCH(int, flags);
    QModelIndex index;
    if (row == QLatin1String("updating")) {
        // The command has to be started here, as the users of this data row did not exist yet in
        // flags_data().
        user(17)->startUpdating(OBJECTUPDATING_GENERIC);
        index = userRow(17, 7);
    } else if (row != QLatin1String("none")) {
        index = at(row);
        // Catches a misspelt row name, which would otherwise be compared with the flags of an
        // invalid index.
        QVERIFY(index.isValid());
    }
    QCOMPARE(int(_model->flags(index)), flags);
}

void tst_KNetworkViewModel::drag_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QList<qint32>>("pairs"); // empty: no payload
    QTest::addColumn<QString>("text");
    // The payload is a flat list of pairs: the user id, then the id of the set or group it was
    // dragged from. The text joins the displayed names in the order of selection.
    QTest::newRow("two contacts of one group") << QStringList{"17@7", "12@7"} << QList<qint32>{17, 7, 12, 7} << "Gee Bob";
    QTest::newRow("from a fixed set") << QStringList{"13@-2"} << QList<qint32>{13, -2} << "Carl";
    QTest::newRow("an invitation") << QStringList{"15@-4"} << QList<qint32>{15, -4} << "Eve";
    // One row that may not be dragged cancels the whole drag, even though gail alone would be
    // accepted.
    QTest::newRow("with the signed-in user") << QStringList{"17@7", "me"} << QList<qint32>{} << "";
    QTest::newRow("with a banned user") << QStringList{"16@7"} << QList<qint32>{} << "";
    QTest::newRow("a group") << QStringList{"group:7"} << QList<qint32>{} << "";
    QTest::newRow("nothing") << QStringList{} << QList<qint32>{} << "";
}

void tst_KNetworkViewModel::drag()
{
    QFETCH(QStringList, rows);
    QFETCH(QList<qint32>, pairs);
    QFETCH(QString, text);
    QModelIndexList indexes;
    for (const QString& row : rows)
        indexes << at(row);
    // The caller owns what mimeData() returns.
    std::unique_ptr<QMimeData> data(_model->mimeData(indexes));
    QCOMPARE(data == nullptr, pairs.isEmpty());
    if (!data)
        return;
    QCOMPARE(_model->mimeTypes(), QStringList{QStringLiteral("kobject/user")});
    // The values are streamed one at a time because streaming the list would put its length in
    // front. Two contacts give four 32-bit numbers, 16 bytes in all.
    QByteArray expected;
    QDataStream stream(&expected, QIODevice::WriteOnly);
    for (qint32 value : pairs)
        stream << value;
    QCOMPARE(data->data(QStringLiteral("kobject/user")), expected);
    QCOMPARE(data->data(QStringLiteral("kobject/user")).size(), pairs.size() * 4);
    QCOMPARE(data->text(), text);
}

void tst_KNetworkViewModel::drops_data()
{
    QTest::addColumn<QList<qint32>>("pairs");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("outcome");
    const int move = Qt::MoveAction;
    // The user with id 21, like 22 further down, is not made by init() but at the start of
    // drops().
    QTest::newRow("two invitations onto a group") << QList<qint32>{15, -4, 21, -4} << 7 << move << true
                                                  << "accept 15,21 into 7";
    // One drop can call for two different actions: the invitation is refused first, then the
    // contact is banned from the row it was dragged from.
    QTest::newRow("contact and invitation onto banned") << QList<qint32>{17, 7, 15, -4} << -3 << move << true
                                                        << "refuse 15; ban 17@7";
    // The banned user is asked for by name, since the signal carries a group and a user name
    // instead of a user object.
    QTest::newRow("banned user in no group onto a group") << QList<qint32>{22, -3} << 4 << move << true
                                                          << "invite lou into 4";
    // Unknown ids are skipped, and with nobody left the drop is refused.
    QTest::newRow("unknown users only") << QList<qint32>{999, 7} << 4 << move << false << "";
    // The value 12 stands for bob's row under Work, not for a set; drops() resolves it separately.
    QTest::newRow("onto a user row") << QList<qint32>{15, -4} << 12 << move << false << "";
    QTest::newRow("ignored drop") << QList<qint32>{15, -4} << 7 << int(Qt::IgnoreAction) << false << "";
    QTest::newRow("truncated pair") << QList<qint32>{15} << 7 << move << false << "";
}

void tst_KNetworkViewModel::drops()
{
    QFETCH(QList<qint32>, pairs);
    QFETCH(int, target);
    QFETCH(int, action);
    QFETCH(bool, taken);
    QFETCH(QString, outcome);
    record(other(QStringLiteral("invitemeuser"), 21, QStringLiteral("kim")));
    record(other(QStringLiteral("banneduser"), 22, QStringLiteral("lou")));
    // The four handlers write to this list by reference. That holds because cleanup() deletes the
    // sending model, and its connections with it, before the next data row starts.
    QStringList outcomes;
    connect(_model, &KNetworkViewModel::acceptInvit, this, [&outcomes](QList<KUser*> users, KGroup* group) {
        QStringList ids;
        for (KUser* u : users)
            ids << QString::number(u->id());
        outcomes << QStringLiteral("accept %1 into %2").arg(ids.join(u','), QString::number(group->id()));
    });
    connect(_model, &KNetworkViewModel::refuseInvit, this, [&outcomes](QList<KUser*> users) {
        QStringList ids;
        for (KUser* u : users)
            ids << QString::number(u->id());
        outcomes << QStringLiteral("refuse ") + ids.join(u',');
    });
    // Bans are signalled with rows, not users. The parent of each row tells which group it was
    // dragged from, hence "17@7".
    connect(_model, &KNetworkViewModel::banUsers, this, [this, &outcomes](const QList<QModelIndex>& rows) {
        QStringList names;
        for (const QModelIndex& row : rows)
            names << QStringLiteral("%1@%2").arg(_model->objectFromIndex(row)->id()).arg(_model->objectFromIndex(row.parent())->id());
        outcomes << QStringLiteral("ban ") + names.join(u',');
    });
    connect(_model, &KNetworkViewModel::inviteUserRequested, this, [&outcomes](KGroup* group, const QString& name) {
        outcomes << QStringLiteral("invite %1 into %2").arg(name).arg(group->id());
    });
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    for (qint32 value : pairs)
        stream << value;
    // The truncated row has a single value of 4 bytes; cutting one leaves 3, not even a whole user
    // id.
    if (pairs.size() % 2)
        bytes.chop(1);
    QMimeData data;
    data.setData(QStringLiteral("kobject/user"), bytes);
    const QModelIndex targetRow = target == 12 ? userRow(12, 7) : setRow(target);
    QVERIFY(targetRow.isValid());
    // The model reports this action through an assertion message and then returns false; the
    // expected message must be announced before the call.
    if (action == Qt::IgnoreAction)
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^ASSERT: action != Qt::IgnoreAction")));
    // The drop is described by the target's own row and parent, not by row -1 with the target as
    // parent, which is how Qt usually passes a drop on an item.
    QCOMPARE(_model->dropMimeData(&data, Qt::DropAction(action), targetRow.row(), 0, targetRow.parent()), taken);
    QCOMPARE(outcomes.join(QStringLiteral("; ")), outcome);
    // Nothing was sent to the service for these drops.
    for (KUser* u : App->network->users()->allUsers())
        QCOMPARE(u->updatingType(), int(OBJECTUPDATING_NONE));
    // Another format is refused.
    QMimeData text;
    // The model looks at the format and not at the content: "15" is a valid user id, but plain
    // text is turned down.
    text.setText(QStringLiteral("15"));
    QVERIFY(!_model->dropMimeData(&text, Qt::MoveAction, setRow(7).row(), 0, _model->rootIndex()));
}

void tst_KNetworkViewModel::renameToSameName()
{
    const QModelIndex gail = userRow(17, 7);
    // Surrounding spaces are trimmed before the comparison, so this equals the displayed "Gee".
    // The edit counts as successful although no rename is started.
    QVERIFY(_model->setData(gail, QStringLiteral("  Gee "), Qt::EditRole));
    QCOMPARE(user(17)->updatingType(), int(OBJECTUPDATING_NONE));
    // Changes are accepted under the edit role and on a valid row; both refusals must leave the
    // user without a running command.
    QVERIFY(!_model->setData(gail, QStringLiteral("Other"), Qt::DisplayRole));
    QVERIFY(!_model->setData(QModelIndex(), QStringLiteral("Other"), Qt::EditRole));
    QCOMPARE(user(17)->updatingType(), int(OBJECTUPDATING_NONE));
}

QUILLMESH_TEST_MAIN(tst_KNetworkViewModel)
#include "tst_KNetworkViewModel.moc"
