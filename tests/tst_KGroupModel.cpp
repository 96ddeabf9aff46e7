/*
 * Tests the item model that lists a group's connected contacts, and its base model over the
 * session's contacts. init sets up groups 4 "Friends" and 7 "Work", with bob (12) and carl (13) in
 * the first and dora (14) in the second, then connects bob and dora but not carl. Most tests call
 * setPath to choose the group and then compare row ids, roles and emitted signals. Spies are
 * created after the setup whose signals they should not count.
 */
#include <QAbstractItemModelTester>
#include <QAction>
#include <QDataStream>
#include <QIcon>
#include <QMimeData>
#include <QPixmap>
#include <QSignalSpy>
#include <algorithm>
#include <QTest>
#include <QUrl>

#include "KActionList.h"
#include "KConnectionShare.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KGroupModel.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserAcceptedList.h"
#include "KUserAcceptedSet.h"
#include "KUserList.h"
#include "KUserSet.h"
#include "KUserShare.h"
#include "ShareSupport.h"
#include "SessionSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "net/KCnxVpn.h"
#include "net/KUserConnection.h"

using testsupport::xmlElement;

namespace {
// Each step of a path is an id and a name joined by a colon: user set -1, then group 4 inside it.
const QString FRIENDS = QStringLiteral("folders://-1:All users/4:Friends");

// Gives null for a user who is not an accepted one; callers use the result unchecked, so the id
// must belong to a contact created before.
KUserAccepted* contact(int id)
{
    return qobject_cast<KUserAccepted*>(App->network->users()->userFromId(id));
}

// Hands a new link to the direct side of the contact's first connection, after which he counts as
// connected. His record must hold at least one connection element, or at(0) has nothing to return.
void connectContact(int id)
{
    contact(id)->connections()->connections().at(0)->direct()->accept(new KCnxVpn(nullptr));
}

// Ids are listed in row order, so comparing them checks the order of the rows as well as their
// content.
QList<int> rowIds(const QAbstractItemModel& model)
{
    QList<int> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.index(row, 0).data(ITEMROLE_ITEM).value<KItem*>()->id();
    return ids;
}
} // namespace

// The connected members of one group, chosen by a navigation path, and the connected-contacts
// model it derives from.
class tst_KGroupModel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showsTheGroupsConnectedMembers();
    void rowsFollowConnections();
    void paths_data();
    void paths();
    void parentFolder_data();
    void parentFolder();
    void browsesAContactsFolders();
    void computersLinkedOrNot();
    void oneConnectionPerGroup();
    void groupDeleted();
    void connectedContactsOfTheSession();

private:
    KGroupModel* _model = nullptr;
    KGroup* _friends = nullptr;
};

void tst_KGroupModel::init()
{
    App->network->createSessionModel();
    testsupport::createMe(QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5M0"), QStringLiteral("00aa"));
    // Each pair becomes one group record; the names are plain C strings, hence the QLatin1String.
    for (const auto& [id, name] : {std::pair {4, "Friends"}, std::pair {7, "Work"}})
        App->network->groups()->createGroupFromXml(
            xmlElement(QStringLiteral("<group id='%1' name='%2'/>").arg(id).arg(QLatin1String(name))), true);
    _friends = App->network->groups()->groupFromId(4);
    // Filled in three steps: arg(id) takes %1, the call with two strings takes %2 and %3 together,
    // and the last arg puts the group id in %4.
    const QString record = QStringLiteral("<accepteduser id='%1' name='%2'><connection connectionId='%3'"
                                          " version='3.08.022'/><group>%4</group></accepteduser>");
    App->network->users()->createUserFromXml(
        xmlElement(record.arg(12).arg(QStringLiteral("bob"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y012")).arg(4)), true);
    App->network->users()->createUserFromXml(
        xmlElement(record.arg(13).arg(QStringLiteral("carl"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y013")).arg(4)), true);
    App->network->users()->createUserFromXml(
        xmlElement(record.arg(14).arg(QStringLiteral("dora"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y014")).arg(7)), true);
    // Carl is left out on purpose: he is the group member without a row until a test connects him.
    connectContact(12);
    connectContact(14);
    _model = new KGroupModel(nullptr);
}

void tst_KGroupModel::cleanup()
{
    // The model goes before the session whose groups and contacts it shows.
    delete _model;
    App->network->deleteSessionModel();
}

void tst_KGroupModel::showsTheGroupsConnectedMembers()
{
    // The tester checks the model's consistency on its changes and reports a breach as a failure
    // of this test. Being local, it is gone before cleanup deletes the model.
    QAbstractItemModelTester tester(_model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    _model->setPath(FRIENDS);
    QCOMPARE(_model->group(), _friends);
    // Carl is in the group but not connected, dora is connected but in another group, so only bob
    // has a row.
    QCOMPARE(rowIds(*_model), QList<int>({12}));
    QCOMPARE(_model->columnCount(), 5);
    const QModelIndex bob = _model->index(0, 0);
    QCOMPARE(bob.data(ITEMROLE_NAME).toString(), QStringLiteral("bob"));
    QCOMPARE(bob.data(ITEMROLE_LINK).toUrl(), QUrl(QStringLiteral("quillmesh://bob")));
    // The sort key and the type text write the name with a capital, while the name role keeps it
    // as the record gave it.
    QCOMPARE(bob.data(ITEMROLE_SORTKEY).toString(), QStringLiteral("Bob"));
    QCOMPARE(bob.data(ITEMROLE_TYPE).toString(), QStringLiteral("Shared folders from Bob"));
    QCOMPARE(bob.data(ITEMROLE_SHAREDITEM).value<KUserAccepted*>(), contact(12));
    QCOMPARE(bob.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft));
    QCOMPARE(_model->index(0, 4).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight));
    // Rows have no tool tip of their own.
    QVERIFY(!bob.data(Qt::ToolTipRole).isValid());
    QCOMPARE(_model->flags(bob), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    QCOMPARE(_model->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Size"));
    QCOMPARE(_model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("User"));
    // Columns run from 0 to 4, so 5 is the first without a header.
    QVERIFY(!_model->headerData(5, Qt::Horizontal, Qt::DisplayRole).isValid());
    QCOMPARE(_model->indexFromItem(contact(12)), bob);
    // Dora is connected, yet an item outside the shown group has no index.
    QVERIFY(!_model->indexFromItem(contact(14)).isValid());
    // The root: the group's picture and its bytes.
    QVERIFY(!_model->data(QModelIndex(), ITEMROLE_PICTURE).value<QPixmap>().isNull());
    QCOMPARE(_model->data(QModelIndex(), ITEMROLE_PICTUREDATA).toByteArray(), _friends->avatarData(nullptr));
    // Dragged contacts belong to no set of their own.
    std::unique_ptr<QMimeData> data(_model->mimeData({bob, _model->index(0, 1)}));
    // Two cells of bob's one row were dragged, but he is written once: his id 12, then -1 for the
    // set, two 32-bit values or 8 bytes in total.
    QByteArray expected;
    QDataStream(&expected, QIODevice::WriteOnly) << qint32(12) << qint32(-1);
    QCOMPARE(data->data(QStringLiteral("kobject/user")), expected);
}

void tst_KGroupModel::rowsFollowConnections()
{
    // Rows come and go with the set; the root follows each change (a dataChanged with invalid
    // indexes, which the model tester would refuse: watched with spies).
    _model->setPath(FRIENDS);
    // The spies come after setPath, so they count only what the connections below cause.
    QSignalSpy inserted(_model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(_model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(_model, &QAbstractItemModel::dataChanged);
    connectContact(13);
    QCOMPARE(rowIds(*_model), QList<int>({12, 13}));
    QCOMPARE(inserted.size(), 1);
    // Argument 1 is the first new row: carl lands at row 1, behind bob.
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    // The root is refreshed (the new row's own refresh, for its computer now linked, may follow).
    QVERIFY(std::any_of(changed.cbegin(), changed.cend(),
                        [](const QList<QVariant>& change) { return !change.at(0).toModelIndex().isValid(); }));
    // Ending bob's connections removes row 0, and carl moves up into it.
    contact(12)->connections()->disconnect();
    QCOMPARE(rowIds(*_model), QList<int>({13}));
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 0);
    // A member's change repaints its whole row.
    changed.clear();
    // Carl is the only row left, so the change must cover row 0 from column 0 to column 4.
    contact(13)->setStatusText(QStringLiteral("busy"));
    QVERIFY(!changed.isEmpty());
    QCOMPARE(changed.at(0).at(0).toModelIndex(), _model->index(0, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), _model->index(0, 4));
}

void tst_KGroupModel::paths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<bool>("parentAction");
    QTest::addColumn<QStringList>("selected");
    // Each row gives the path to set, the request passed with it, the ids then shown, whether the
    // parent folder action is offered, and the names asked to be selected.
    QTest::newRow("group") << FRIENDS << QString() << QList<int>{12} << true << QStringList{};
    QTest::newRow("group, select a member") << FRIENDS << "selectitem:bob" << QList<int>{12} << true
                                            << QStringList{"bob"};
    // Only the exact prefix "selectitem:" makes a selection request; other text is ignored without
    // a failure.
    QTest::newRow("request without the prefix") << FRIENDS << "select:bob" << QList<int>{12} << true << QStringList{};
    QTest::newRow("prefix is case-sensitive") << FRIENDS << "SelectItem:bob" << QList<int>{12} << true << QStringList{};
    QTest::newRow("another group") << "folders://-1:All users/7:Work" << QString() << QList<int>{14} << true
                                   << QStringList{};
    // Paths that name no group keep the members shown before, without the parent action.
    QTest::newRow("user set") << "folders://-1:All users/-3:Banned" << "selectitem:bob" << QList<int>{12} << false
                              << QStringList{};
    QTest::newRow("unknown group") << "folders://-1:All users/9:Gone" << QString() << QList<int>{12} << false
                                   << QStringList{};
    // Group 7 exists, but under another scheme its path is not followed.
    QTest::newRow("other scheme") << "users://-1:All users/7:Work" << QString() << QList<int>{12} << false
                                  << QStringList{};
}

void tst_KGroupModel::paths()
{
    QFETCH(QString, path);
    QFETCH(QString, data);
    QFETCH(QList<int>, rows);
    QFETCH(bool, parentAction);
    QFETCH(QStringList, selected);
    QAbstractItemModelTester tester(_model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Friends is shown first in each row, so the cases that name no group can be seen to keep bob.
    _model->setPath(FRIENDS);
    QSignalSpy selections(_model, &KItemModel::selectRequested);
    _model->setPath(path, data);
    // The path is taken over even when it names no group and the rows stay as they were.
    QCOMPARE(_model->path(), path);
    QCOMPARE(rowIds(*_model), rows);
    QCOMPARE(_model->actions(),
             parentAction ? QList<QAction*>{App->actions->action(ITEMACTION_PARENTFOLDER)} : QList<QAction*>{});
    // The selection is asked for once the view has had the rows.
    QVERIFY(selections.isEmpty());
    // The request waits in the event loop, so it comes out only when events are processed.
    QCoreApplication::processEvents();
    QStringList names;
    // as_const keeps the loop from detaching the spy's list, which would copy it.
    for (const QList<QVariant>& arguments : std::as_const(selections))
        names << arguments.at(0).toString();
    QCOMPARE(names, selected);
}

void tst_KGroupModel::parentFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("requested");
    // The parent is the path without its last step: dropping "/4:Friends" leaves the user set.
    QTest::newRow("set and group") << FRIENDS << QStringList{"folders://-1:All users"};
    // The path has a parent step, but with no group shown nothing is requested.
    QTest::newRow("no group shown") << "folders://-1:All users/9:Gone" << QStringList{};
}

void tst_KGroupModel::parentFolder()
{
    QFETCH(QString, path);
    QFETCH(QStringList, requested);
    _model->setPath(path);
    QSignalSpy paths(_model, &KItemModel::pathRequested);
    // True says that the action was recognised, even when no path is requested for it.
    QVERIFY(_model->doAction(ITEMACTION_PARENTFOLDER, {}, nullptr));
    QStringList seen;
    for (const QList<QVariant>& arguments : std::as_const(paths)) {
        seen << arguments.at(0).toString();
        // The second argument, the data that goes with a path, is left unset.
        QVERIFY(!arguments.at(1).isValid());
    }
    QCOMPARE(seen, requested);
}

// The figures of a contact's row come from his share tree; opening him browses his folders,
// straight into the one computer he shares from.
void tst_KGroupModel::browsesAContactsFolders()
{
    QAbstractItemModelTester tester(_model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    _model->setPath(FRIENDS);
    // Bob's record has one connection, so this is the only computer below his share.
    KSharedItem* computer = contact(12)->connections()->connections().at(0)->connectionShare();
    QSignalSpy changed(_model, &QAbstractItemModel::dataChanged);
    // Adding to the share tree must refresh bob's row without a new setPath, which the spy above
    // shows.
    testsupport::contactFolder(computer, QStringLiteral("films"), {QStringLiteral("a.avi"), QStringLiteral("b.avi")});
    testsupport::contactFolder(computer, QStringLiteral("music"), {QStringLiteral("c.ogg")});
    QVERIFY(!changed.isEmpty());
    QCOMPARE(changed.constLast().at(0).value<QModelIndex>(), _model->index(0, 0));
    // One computer with two folders holding three files: column 1 says 1 and counts computers,
    // column 2 says 2 and counts folders, not files.
    QCOMPARE(_model->index(0, 1).data().toString(), QStringLiteral("1"));
    QCOMPARE(_model->index(0, 2).data().toString(), QStringLiteral("2"));
    // Counts and sizes sort as numbers.
    QCOMPARE(_model->index(0, 1).data(ITEMROLE_SORTKEY).typeId(), QMetaType::LongLong);
    QCOMPARE(_model->index(0, 4).data(ITEMROLE_SORTKEY).typeId(), QMetaType::LongLong);
    QVERIFY(!_model->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());

    const QModelIndex bob = _model->index(0, 0);
    QCOMPARE(_model->actionsForIndexes({bob}), QList<QAction*>{App->actions->action(USERACTION_BROWSEFOLDERS)});
    QSignalSpy paths(_model, &KItemModel::pathRequested);
    QVERIFY(_model->doAction(USERACTION_BROWSEFOLDERS, {bob}, nullptr));
    QCOMPARE(paths.size(), 1);
    // The path asked for is that of the computer itself, one level below the share root.
    QCOMPARE(paths.constFirst().constFirst().toString(), _model->pathFromSharedPath(computer->path()));
    // Two cells of the same row are already refused: unlike the dragged data, the indexes are not
    // folded into one contact.
    QVERIFY(!_model->doAction(USERACTION_BROWSEFOLDERS, {bob, _model->index(0, 1)}, nullptr));
}

// A contact with two computers, one of them linked: both are his devices, and opening him leads to
// his share root, not into the linked one.
void tst_KGroupModel::computersLinkedOrNot()
{
    App->network->users()->createUserFromXml(
        xmlElement(QStringLiteral("<accepteduser id='15' name='eli'>"
                                  "<connection connectionId='01HZX5K7Q8R9S0T1V2W3X4Y015' version='3.08.022'/>"
                                  "<connection connectionId='01HZX5K7Q8R9S0T1V2W3X4Y016' version='3.08.022'/>"
                                  "<group>4</group></accepteduser>")),
        true);
    // Links only the first of the two connections in the record; the second computer stays
    // unlinked.
    connectContact(15);
    KUserShare* share = contact(15)->userShare();
    // The share root has a child for each computer, linked or not.
    QCOMPARE(share->childCount(), 2);
    KSharedItem* linked = contact(15)->connections()->connections().at(0)->connectionShare();
    testsupport::contactFolder(linked, QStringLiteral("films"), {QStringLiteral("a.avi")});
    testsupport::contactFolder(linked, QStringLiteral("music"), {QStringLiteral("b.ogg")});
    _model->setPath(FRIENDS);
    // Looked up by contact because bob has a row in this group too, so eli's row number is not
    // taken for granted.
    const QModelIndex eli = _model->indexFromItem(contact(15));
    QVERIFY(eli.isValid());
    QCOMPARE(eli.data().toString(), QStringLiteral("Eli (2)"));
    QCOMPARE(eli.siblingAtColumn(1).data().toString(), QStringLiteral("2"));
    // The display text is the string "2", while the sort key is a number, so that 10 would sort
    // after 9.
    QCOMPARE(eli.siblingAtColumn(1).data(ITEMROLE_SORTKEY).toLongLong(), 2);
    QCOMPARE(eli.siblingAtColumn(2).data().toString(), QStringLiteral("2"));
    QSignalSpy paths(_model, &KItemModel::pathRequested);
    QVERIFY(_model->doAction(USERACTION_BROWSEFOLDERS, {eli}, nullptr));
    QCOMPARE(paths.size(), 1);
    // With two computers to choose from, the path stops at the share root, where browsing bob went
    // one level deeper.
    QCOMPARE(paths.constFirst().constFirst().toString(), _model->pathFromSharedPath(share->path()));
}

void tst_KGroupModel::oneConnectionPerGroup()
{
    _model->setPath(FRIENDS);
    // The same path is set twice on purpose: were the model to connect to the group again, one
    // modified() would give two dataChanged.
    _model->setPath(FRIENDS);
    QSignalSpy changed(_model, &QAbstractItemModel::dataChanged);
    emit _friends->modified();
    QCOMPARE(changed.size(), 1);
    // A change of the group itself is reported on the root, given as an invalid index.
    QCOMPARE(changed.at(0).at(0).toModelIndex(), QModelIndex());
    // Another group released the first.
    _model->setPath(QStringLiteral("folders://-1:All users/7:Work"));
    changed.clear();
    // Friends is no longer shown, so its changes must not reach the model.
    emit _friends->modified();
    QVERIFY(changed.isEmpty());
}

void tst_KGroupModel::groupDeleted()
{
    _model->setPath(FRIENDS);
    QSignalSpy reset(_model, &QAbstractItemModel::modelReset);
    // The model must let go of the group by itself, with a single reset. _friends is not used
    // after this line.
    App->network->groups()->removeGroup(_friends);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(_model->group(), nullptr);
    QCOMPARE(_model->rowCount(), 0);
    QCOMPARE(_model->userSet(), nullptr);
    QVERIFY(_model->actions().isEmpty());
    QVERIFY(!_model->data(QModelIndex(), ITEMROLE_PICTUREDATA).isValid());
    // The action still counts as handled with no group left, as it does for a path naming an
    // unknown group.
    QVERIFY(_model->doAction(ITEMACTION_PARENTFOLDER, {}, nullptr));
}

void tst_KGroupModel::connectedContactsOfTheSession()
{
    // A local set, lent to the network by registering it.
    KUserSet all(KUserSet::USERSET_CONTACTS, nullptr);
    App->network->registerUserSet(&all);
    KUserSetModel contacts(nullptr);
    QAbstractItemModelTester tester(&contacts, QAbstractItemModelTester::FailureReportingMode::QtTest);
    contacts.setPath(QStringLiteral("folders://-1:All users"));
    // The model shows the accepted list's own set of connected users, not the set registered
    // above.
    QCOMPARE(contacts.userSet(), App->network->users()->acceptedList()->connectedUsers());
    // Bob and dora are in different groups: here the connection alone decides, and carl is still
    // missing.
    QCOMPARE(rowIds(contacts), QList<int>({12, 14}));
    // A set that is not served empties this model, where the group model would keep the rows it
    // showed before.
    contacts.setPath(QStringLiteral("folders://-2:Unconnected"));
    QCOMPARE(contacts.userSet(), nullptr);
    QCOMPARE(contacts.rowCount(), 0);
    // Has to come before the end of the function, where the set is destroyed and the network would
    // be left with a dangling pointer.
    App->network->unregisterUserSet(&all);
}

QUILLMESH_TEST_MAIN(tst_KGroupModel)
#include "tst_KGroupModel.moc"
