/*
 * Plays one signed-in client, alice, against a service that the tests fill with accounts, contacts
 * and groups, and compares the rows of her contacts tree with what the service should hold.
 * Changes start either at the service, followed by a refresh, or in the model through an edit, a
 * drop or a command. Most answers arrive through the event loop, so these results are polled for
 * rather than read at once. The service outlives the single tests, while the session, its model
 * and the sign-in dialog are torn down after each.
 */
#include <QAbstractItemModelTester>
#include <QAction>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include "CommandSupport.h"
#include "KActionList.h"
#include "KCmdDeleteObjects.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkUpdate.h"
#include "KNetworkViewModel.h"
#include "KUser.h"
#include "KUserList.h"
#include "KUserSet.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "chat/KNetworkChat.h"
#include "views/WOpenNetwork.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
// The longest wait for an answer, not a fixed delay: the polling macros go on as soon as the
// condition holds.
constexpr int SERVICE_MS = 15000;
} // namespace

// The contacts tree of a real session against the stand-in service, with the model tester
// watching every change: contacts and groups added, renamed, moved by drag and drop and removed.
class tst_ContactsTreeSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void treeFollowsTheService();
    void fixedSetsLiveWithTheSession();

private:
    QModelIndex groupRow(const QString& name) const;
    QModelIndex userRow(const QString& user, const QModelIndex& set) const;
    QStringList namesUnder(const QModelIndex& set) const;
    bool drop(const QString& user, const QModelIndex& from, const QModelIndex& onto, Qt::DropAction action);

    // Fetched anew on each call because the model lasts only as long as the session; after signing
    // out this is null, so the row helpers below need an open session.
    KNetworkViewModel* model() const { return App->network->networkViewModel(); }

    // Shared by all tests of the class, so changes made at the service by one test are still there
    // for the next.
    testsupport::StandInService _service;
};

void tst_ContactsTreeSession::initTestCase()
{
    // Only alice ever signs in. The others are names at the service, and frank stays unrelated to
    // her until the test adds him.
    for (const char* name : {"alice", "bob", "carol", "dave", "frank"})
        QVERIFY(_service.addUser(QString::fromLatin1(name), PASSWORD));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("accepted")));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("carol"), QStringLiteral("accepted")));
    // The one contact not yet accepted: dave belongs under the invitations row and must stay out
    // of "Unconnected users".
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("dave"), QStringLiteral("inviting")));
    QVERIFY(_service.addGroup(QStringLiteral("alice"), QStringLiteral("Friends")));
    QVERIFY(_service.addGroup(QStringLiteral("alice"), QStringLiteral("Work")));
    QVERIFY(_service.addMember(QStringLiteral("alice"), QStringLiteral("Friends"), QStringLiteral("bob")));
    QVERIFY(_service.addMember(QStringLiteral("alice"), QStringLiteral("Friends"), QStringLiteral("carol")));
    QVERIFY(_service.start());
    _service.useForClient();
}

void tst_ContactsTreeSession::cleanup()
{
    // The session goes first, then the sign-in dialog, so the next test starts signed out and
    // without a dialog left from this one.
    testsupport::signOut();
    delete WOpenNetwork::openNetwork(false, false, nullptr);
}

// Finds a group among the rows directly below the root. An invalid index means that there is none,
// which the tests also use to check that a group is gone.
QModelIndex tst_ContactsTreeSession::groupRow(const QString& name) const
{
    const QModelIndex root = model()->rootIndex();
    for (int row = 0; row < model()->rowCount(root); ++row) {
        const QModelIndex index = model()->index(row, 0, root);
        // Compares the object's name and not the displayed text, which carries a count as in
        // "Office (0/0)".
        if (model()->objectFromIndex(index)->name() == name)
            return index;
    }
    return QModelIndex();
}

// Looks only among the direct children of the given set, because one user can have a row in
// several sets at once. The match is on the account name, so carol is still found once her row
// reads "Caro" or "Updating...".
QModelIndex tst_ContactsTreeSession::userRow(const QString& user, const QModelIndex& set) const
{
    for (int row = 0; row < model()->rowCount(set); ++row) {
        const QModelIndex index = model()->index(row, 0, set);
        if (model()->objectFromIndex(index)->name() == user)
            return index;
    }
    return QModelIndex();
}

QStringList tst_ContactsTreeSession::namesUnder(const QModelIndex& set) const
{
    QStringList names;
    for (int row = 0; row < model()->rowCount(set); ++row)
        names << model()->objectFromIndex(model()->index(row, 0, set))->name();
    // Sorted so that a comparison checks who is in the set and does not depend on the order of the
    // rows.
    names.sort();
    return names;
}

// Drags one user row as the tree view does and drops it onto a group row.
bool tst_ContactsTreeSession::drop(const QString& user, const QModelIndex& from, const QModelIndex& onto,
                                   Qt::DropAction action)
{
    // A missing user, a row that can't be dragged or a target that takes no drops gives false
    // before any data is made, so a test fails here rather than waiting for a change that can't
    // come.
    const QModelIndex dragged = userRow(user, from);
    if (!dragged.isValid() || !(model()->flags(dragged) & Qt::ItemIsDragEnabled)
        || !(model()->flags(onto) & Qt::ItemIsDropEnabled))
        return false;
    // The caller owns the mime data that a model hands out, so it is freed here after the drop.
    std::unique_ptr<QMimeData> data(model()->mimeData({dragged}));
    // The target group is given by its own row and column under its parent. True means only that
    // the drop was accepted; the tree changes later, with the service's answer.
    return data && model()->dropMimeData(data.get(), action, onto.row(), onto.column(), onto.parent());
}

void tst_ContactsTreeSession::treeFollowsTheService()
{
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    QVERIFY(model());
    // Owned by the model, so it watches until the session's model is deleted. A broken model rule
    // is reported as a failure of the running test.
    new QAbstractItemModelTester(model(), QAbstractItemModelTester::FailureReportingMode::QtTest, model());
    const QModelIndex root = model()->rootIndex();
    // Friends and Work make two of the five rows; the other three are there without any group of
    // alice's. Each group added or deleted later moves the count by one.
    QCOMPARE(model()->rowCount(root), 5);
    QCOMPARE(namesUnder(groupRow(QStringLiteral("Friends"))), QStringList({"bob", "carol"}));
    QCOMPARE(namesUnder(model()->index(KNetworkViewModel::invitedMeGroupRow(), 0, root)), QStringList({"dave"}));
    const QModelIndex unconnected = model()->index(KNetworkViewModel::unconnectedGroupRow(), 0, root);
    // bob and carol are listed here as well as under Friends: this set goes by connection, not by
    // group membership.
    QCOMPARE(namesUnder(unconnected), QStringList({"bob", "carol"}));

    // Added at the service, seen after a refresh: a group and a contact in it.
    QVERIFY(_service.addGroup(QStringLiteral("alice"), QStringLiteral("Family")));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("frank"), QStringLiteral("accepted")));
    QVERIFY(_service.addMember(QStringLiteral("alice"), QStringLiteral("Family"), QStringLiteral("frank")));
    // Changes made directly at the service are not in the client yet; this asks for everything
    // again.
    App->network->networkUpdate()->addAllToUpdate();
    // The group is looked up again on every try, since its row does not exist until the refresh is
    // in.
    QTRY_COMPARE_WITH_TIMEOUT(namesUnder(groupRow(QStringLiteral("Family"))), QStringList({"frank"}), SERVICE_MS);
    QCOMPARE(model()->rowCount(root), 6);
    QCOMPARE(namesUnder(unconnected), QStringList({"bob", "carol", "frank"}));

    // Renamed in place: the rows follow the service's answer.
    QVERIFY(model()->setData(groupRow(QStringLiteral("Work")), QStringLiteral(" Office "), Qt::EditRole));
    QTRY_VERIFY_WITH_TIMEOUT(groupRow(QStringLiteral("Office")).isValid(), SERVICE_MS);
    // The spaces typed around the name are gone, and the empty group counts 0 of 0.
    QCOMPARE(groupRow(QStringLiteral("Office")).data().toString(), QStringLiteral("Office (0/0)"));
    const QModelIndex carol = userRow(QStringLiteral("carol"), groupRow(QStringLiteral("Friends")));
    QVERIFY(model()->setData(carol, QStringLiteral("Caro"), Qt::EditRole));
    // Only the displayed text changes; the row is still found under the account name "carol".
    QTRY_COMPARE_WITH_TIMEOUT(userRow(QStringLiteral("carol"), groupRow(QStringLiteral("Friends"))).data().toString(),
                              QStringLiteral("Caro"), SERVICE_MS);

    // Moved by drag and drop: the command goes to the service and the tree follows its answer.
    QVERIFY(drop(QStringLiteral("bob"), groupRow(QStringLiteral("Friends")), groupRow(QStringLiteral("Office")),
                 Qt::MoveAction));
    // Checked right after the drop, without waiting, to catch the time before the answer: bob is
    // marked as updating and his row is still under Friends.
    KUser* bob = App->network->users()->userFromName(QStringLiteral("bob"));
    QCOMPARE(bob->updatingType(), int(OBJECTUPDATING_GENERIC));
    QCOMPARE(userRow(QStringLiteral("bob"), groupRow(QStringLiteral("Friends"))).data().toString(),
             QStringLiteral("Updating..."));
    QTRY_COMPARE_WITH_TIMEOUT(namesUnder(groupRow(QStringLiteral("Office"))), QStringList({"bob"}), SERVICE_MS);
    QCOMPARE(namesUnder(groupRow(QStringLiteral("Friends"))), QStringList({"carol"}));
    QTRY_COMPARE(bob->updatingType(), int(OBJECTUPDATING_NONE));
    // Copied: in both groups.
    QVERIFY(drop(QStringLiteral("carol"), groupRow(QStringLiteral("Friends")), groupRow(QStringLiteral("Office")),
                 Qt::CopyAction));
    QTRY_COMPARE_WITH_TIMEOUT(namesUnder(groupRow(QStringLiteral("Office"))), QStringList({"bob", "carol"}), SERVICE_MS);
    QCOMPARE(namesUnder(groupRow(QStringLiteral("Friends"))), QStringList({"carol"}));
    // Taken from "Unconnected users": moved out of its first group.
    QVERIFY(drop(QStringLiteral("frank"), unconnected, groupRow(QStringLiteral("Friends")), Qt::MoveAction));
    QTRY_COMPARE_WITH_TIMEOUT(namesUnder(groupRow(QStringLiteral("Friends"))), QStringList({"carol", "frank"}), SERVICE_MS);
    QVERIFY(namesUnder(groupRow(QStringLiteral("Family"))).isEmpty());
    // Moving frank from Family to Friends leaves this set as it was, because he is still a contact
    // without a session.
    QCOMPARE(namesUnder(unconnected), QStringList({"bob", "carol", "frank"}));

    // Removed at the service: the contact leaves every row, the group its own.
    auto* command = new KCmdDeleteObjects;
    // One command deletes objects of two kinds, a user and a group.
    command->addObjects({App->network->users()->userFromName(QStringLiteral("frank")),
                         App->network->groups()->groupFromName(QStringLiteral("Family"))});
    QCOMPARE(testsupport::runObjects(command, QStringLiteral("DeleteObjects")).error, SERVERERROR_OK);
    // Read without polling: the tree must already show the deletion when the command's answer is
    // back. The six rows become five again.
    QVERIFY(!groupRow(QStringLiteral("Family")).isValid());
    QCOMPARE(model()->rowCount(root), 5);
    QCOMPARE(namesUnder(unconnected), QStringList({"bob", "carol"}));
    QCOMPARE(namesUnder(groupRow(QStringLiteral("Friends"))), QStringList({"carol"}));
}

// The fixed sets exist while a session is open, so that pages and alerts that name them work;
// signing out through the action table removes them and brings the sign-in dialog back.
void tst_ContactsTreeSession::fixedSetsLiveWithTheSession()
{
    // No session is open yet, so the lookup gives null and there is nothing to sign out of.
    QCOMPARE(App->network->usersetFromId(-1), nullptr);
    QVERIFY(!aCloseNetwork->isEnabled());
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    QVERIFY(aCloseNetwork->isEnabled());
    for (int id : {-1, -2, -3, -4})
        QVERIFY(App->network->usersetFromId(id));
    // Connected before the call, as the request is expected to be emitted during it: the count is
    // read with no wait.
    QSignalSpy paths(App->network->networkChat(), &KNetworkChat::pathRequested);
    App->network->networkChat()->goToPublicChatWindow();
    QCOMPARE(paths.size(), 1);
    QCOMPARE(paths.at(0).at(0).toString(), QStringLiteral("chat://-1:All users"));
    // The path leads back to the very same set object, so a link naming it reaches the session's
    // own set.
    QCOMPARE(KNetwork::objectFromPath(paths.at(0).at(0).toString()), App->network->usersetFromId(-1));

    QSignalSpy closed(App->network, &KNetwork::closed);
    aCloseNetwork->trigger();
    // wait() counts only signals that arrive while it runs, so closing has to finish through the
    // event loop after trigger() has returned.
    QVERIFY(closed.wait(SERVICE_MS));
    QCOMPARE(App->network->networkViewModel(), nullptr);
    QCOMPARE(App->network->usersetFromId(-1), nullptr);
    QVERIFY(!aCloseNetwork->isEnabled());
    // The dialog may appear a little after the session has closed, so its visibility is polled.
    QTRY_VERIFY(WOpenNetwork::openNetwork(false, false, nullptr)->isVisible());
}

QUILLMESH_TEST_MAIN(tst_ContactsTreeSession)
#include "tst_ContactsTreeSession.moc"
