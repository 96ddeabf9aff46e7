#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDataStream>
#include <QDialog>
#include <QListView>
#include <QMimeData>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "KActionList.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUser.h"
#include "KUserList.h"
#include "KUserModel.h"
#include "KUserSet.h"
#include "DialogSupport.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "views/WAnswerInvitations.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
// Upper limit in milliseconds for a wait on the service; the waiting macros go on as soon as their
// condition holds.
constexpr int SERVICE_MS = 20000;

KUser* user(const QString& name)
{
    // Looks for the account name and not the displayed one, so "carol1" is still found while she
    // is shown as "Caz". An unknown name gives null.
    return App->network->users()->userFromName(name);
}

KGroup* group(const QString& name)
{
    return App->network->groups()->groupFromName(name);
}

QString groupPath(const QString& name)
{
    return QStringLiteral("users://-1:all/%1:%2").arg(group(name)->id()).arg(name);
}

QModelIndex rowOf(const KUserModel& model, const QString& name, int column = 0)
{
    // Compares account names, so a row is found whatever text it displays. The index holds until
    // the model changes, which is why tests that wait for the service search again instead of
    // keeping it. Without a match the index is invalid.
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.userFromIndex(model.index(row, 0))->name() == name)
            return model.index(row, column);
    }
    return QModelIndex();
}

QList<int> actionIds(const QList<QAction*>& actions)
{
    // Turns actions back into their ids by trying each id from 0 to 255, as the action list is
    // asked by id. An action without an id in that range is left out of the result.
    QList<int> ids;
    for (QAction* action : actions) {
        for (int id = 0; id < 256; ++id) {
            if (App->actions->action(id) == action) {
                ids << id;
                break;
            }
        }
    }
    return ids;
}

// Answers the next modal question No.
void refuseNextQuestion(QObject* context)
{
    // Has to be called before the step that asks. The question blocks its caller in an event loop
    // of its own, and the timer fires inside that loop, waits for the dialog to be active and
    // rejects it.
    QTimer::singleShot(0, context, [] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
}
} // namespace

// The users of a group or a fixed set of a session signed in at the stand-in service: roles of
// each kind of user, renames, actions, deletions and drops sent to the service, rows following it.
class tst_KUserModel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void rolesByKind_data();
    void rolesByKind();
    void otherPeoplesTextIsEscaped();
    void renameSendsOnlyAChange();
    void actionsForSelections_data();
    void actionsForSelections();
    void deletionInAGroup();
    void drops();
    void unknownPathShowsNothing();

private:
    testsupport::StandInService _service;
    // Model, proxy and tester are made anew for each test run, while the service above serves all
    // of them.
    KUserModel* _model = nullptr;
    // The tester watches the model through the sorting proxy the views put over it: the proxy
    // drops the root refreshes (dataChanged on the invalid index) that the tester would refuse.
    QSortFilterProxyModel* _proxy = nullptr;
    QAbstractItemModelTester* _tester = nullptr;
};

void tst_KUserModel::initTestCase()
{
    for (const char* name : {"alice", "bobby1", "carol1", "dave01", "mia001", "nina01", "paul01", "quinn1"})
        QVERIFY(_service.addUser(QString::fromLatin1(name), PASSWORD));
    // The contacts cover the four kinds the tests look at. Their message contains markup on
    // purpose, for the check that an invitation's text is passed on as written.
    for (const auto& [name, kind] : {std::pair {"bobby1", "accepted"}, std::pair {"carol1", "accepted"},
                                     std::pair {"dave01", "invited"}, std::pair {"mia001", "inviting"},
                                     std::pair {"nina01", "inviting"}, std::pair {"paul01", "banned"},
                                     std::pair {"quinn1", "banned"}})
        QVERIFY(_service.addContact(QStringLiteral("alice"), QString::fromLatin1(name), QString::fromLatin1(kind),
                                    QStringLiteral("<b>join</b> me")));
    QVERIFY(_service.addGroup(QStringLiteral("alice"), QStringLiteral("Friends")));
    QVERIFY(_service.addGroup(QStringLiteral("alice"), QStringLiteral("Work")));
    // bobby1 is in both groups and carol1 in one: deletionInAGroup() needs this difference,
    // because taking a user out of the last group asks a question.
    QVERIFY(_service.addMember(QStringLiteral("alice"), QStringLiteral("Friends"), QStringLiteral("bobby1")));
    QVERIFY(_service.addMember(QStringLiteral("alice"), QStringLiteral("Work"), QStringLiteral("bobby1")));
    QVERIFY(_service.addMember(QStringLiteral("alice"), QStringLiteral("Friends"), QStringLiteral("carol1")));
    // Signs in after everything has been entered, so the session starts with all users and groups.
    QVERIFY(testsupport::startAndSignIn(_service, QStringLiteral("alice"), PASSWORD));
}

void tst_KUserModel::cleanupTestCase()
{
    testsupport::signOut();
}

void tst_KUserModel::init()
{
    _model = new KUserModel(nullptr);
    _proxy = new QSortFilterProxyModel(nullptr);
    _proxy->setSortRole(ITEMROLE_SORTKEY);
    _proxy->setDynamicSortFilter(true);
    _proxy->setSourceModel(_model);
    // Sorts by the last connection column, using the sort key set as the role above and not the
    // displayed text.
    _proxy->sort(1);
    _tester = new QAbstractItemModelTester(_proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void tst_KUserModel::cleanup()
{
    // Reverse order of creation: the tester watches the proxy, and the proxy reads from the model.
    delete _tester;
    delete _proxy;
    delete _model;
    // Dialogs opened by a test, such as the acceptance in drops(), would otherwise still be there
    // in the next one.
    testsupport::deleteDialogs();
}

void tst_KUserModel::rolesByKind_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("draggable");
    QTest::addColumn<bool>("editable");
    // The paths show different sets: -1 holds contacts and also the users alice has invited, -4
    // those who invite her and -3 the blocked ones.
    QTest::newRow("contact") << "users://-1" << "bobby1" << "User into your network" << "U" << true << true;
    QTest::newRow("invited") << "users://-1" << "dave01" << "User you have invited" << "O" << true << false;
    QTest::newRow("invites me") << "users://-4" << "mia001" << "User who invites you" << "O" << true << false;
    QTest::newRow("blocked") << "users://-3" << "paul01" << "User you have blocked" << "O" << false << false;
}

void tst_KUserModel::rolesByKind()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, filter);
    QFETCH(bool, draggable);
    QFETCH(bool, editable);
    _model->setPath(path);
    // A set shows that the path was understood; with an unknown one userSet() is null, as the last
    // test checks.
    QVERIFY(_model->userSet());
    const QModelIndex row = rowOf(*_model, name);
    QVERIFY(row.isValid());
    KUser* shown = user(name);
    QCOMPARE(row.data(ITEMROLE_SHAREDITEM).value<KUser*>(), shown);
    QCOMPARE(row.data(ITEMROLE_TYPE).toString(), kind);
    QCOMPARE(row.data(ITEMROLE_FILTER).toString(), filter);
    QCOMPARE(row.data(Qt::DisplayRole).toString(), shown->displayName());
    QCOMPARE(row.data(ITEMROLE_LINK).toUrl(), QUrl(QStringLiteral("quillmesh://") + name));
    QVERIFY(row.data(ITEMROLE_CONTAINER).toBool());
    // Nobody here is connected: every row is shown disabled, the rest sorted after connected ones.
    QVERIFY(row.data(ITEMROLE_DISABLED).toBool());
    // The key reads from left to right as "B", a part of five characters and the displayed name,
    // joined by underscores. It sorts as text, so the middle part must have a fixed width, and the
    // name decides between rows that are otherwise equal.
    const QString lastKey = _model->index(row.row(), 1).data(ITEMROLE_SORTKEY).toString();
    QVERIFY2(lastKey.startsWith(QStringLiteral("B_")) && lastKey.endsWith(u'_' + shown->displayName()),
             qPrintable(lastKey));
    QCOMPARE(lastKey.section(u'_', 1, 1).size(), 5);
    // Only contacts have a last-connection column and a subtitle.
    const bool contact = filter != QLatin1String("O");
    // For a contact the cell must hold text, for the other kinds it must be empty; comparing
    // isEmpty() with !contact checks both with one line.
    QCOMPARE(_model->index(row.row(), 1).data().toString().isEmpty(), !contact);
    QCOMPARE(row.data(USERROLE_SUBTITLE).isValid(), contact);
    const Qt::ItemFlags flags = _model->flags(row);
    // Being shown as disabled is a matter of the role alone: the item flag stays set, so the row
    // can still be used.
    QVERIFY(flags & Qt::ItemIsEnabled);
    QCOMPARE(bool(flags & Qt::ItemIsDragEnabled), draggable);
    QCOMPARE(bool(flags & Qt::ItemIsEditable), editable);
    QCOMPARE(_model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Last connection"));
}

void tst_KUserModel::otherPeoplesTextIsEscaped()
{
    _model->setPath(QStringLiteral("users://-1"));
    // Set on the local object, with nothing sent to the service. It is emptied again below because
    // later tests see the same user.
    user(QStringLiteral("bobby1"))->setComments(QStringLiteral("<img src=x> & co"));
    const QString tip = rowOf(*_model, QStringLiteral("bobby1")).data(Qt::ToolTipRole).toString();
    // The tooltip is rich text: the model's own tags must remain, while those in the comment
    // become &lt; and &gt;, and its & becomes &amp;.
    QVERIFY2(tip.startsWith(QStringLiteral("<b>Bobby1</b>")), qPrintable(tip));
    QVERIFY2(tip.endsWith(QStringLiteral("<br><br><i>&lt;img src=x&gt; &amp; co</i>")), qPrintable(tip));
    QVERIFY(!tip.contains(QStringLiteral("<img")));
    user(QStringLiteral("bobby1"))->setComments(QString());
    // An invitation's own message is kept as written for plain-text use.
    _model->setPath(QStringLiteral("users://-4"));
    QCOMPARE(rowOf(*_model, QStringLiteral("mia001")).data(USERROLE_MESSAGE).toString(), QStringLiteral("<b>join</b> me"));
}

void tst_KUserModel::renameSendsOnlyAChange()
{
    _model->setPath(groupPath(QStringLiteral("Friends")));
    const QModelIndex carol = rowOf(*_model, QStringLiteral("carol1"));
    // Blanks around the text are cut off, and "Carol1" is what is already shown, so there is
    // nothing to send. Blanks alone have no surname to clear, and the second column can't be
    // edited; all three return false.
    QVERIFY(!_model->setData(carol, QStringLiteral(" Carol1 "), Qt::EditRole));
    QVERIFY(!_model->setData(carol, QStringLiteral("   "), Qt::EditRole));
    QVERIFY(!_model->setData(_model->index(carol.row(), 1), QStringLiteral("Caz"), Qt::EditRole));
    // No command is running on the user, so the refused edits have sent nothing.
    QCOMPARE(user(QStringLiteral("carol1"))->updatingType(), int(OBJECTUPDATING_NONE));
    QSignalSpy changed(_model, &QAbstractItemModel::dataChanged);
    // True means that the request has been sent; the new name appears when the service has
    // answered. The row is searched again at each try, since it may have moved.
    QVERIFY(_model->setData(carol, QStringLiteral("Caz"), Qt::EditRole));
    QTRY_COMPARE_WITH_TIMEOUT(rowOf(*_model, QStringLiteral("carol1")).data().toString(), QStringLiteral("Caz"), SERVICE_MS);
    QVERIFY(!changed.isEmpty());
    // Blanks with a surname set clear it.
    QVERIFY(_model->setData(rowOf(*_model, QStringLiteral("carol1")), QStringLiteral(" "), Qt::EditRole));
    // This also returns carol1 to her first state for the tests that follow.
    QTRY_COMPARE_WITH_TIMEOUT(user(QStringLiteral("carol1"))->surname(), QString(), SERVICE_MS);
}

void tst_KUserModel::actionsForSelections_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("expected"); // for one row: the first ids only
    QTest::newRow("one user") << "users://-1" << QStringList{"bobby1"} << QList<int>{USERACTION_VIEWPROFILE};
    // For several rows the model offers the actions in their plural form, and the whole list is
    // compared.
    QTest::newRow("invitations") << "users://-4" << QStringList{"mia001", "nina01"}
                                 << QList<int>{USERACTION_ACCEPTINVITATIONS, USERACTION_REFUSEINVITATIONS};
    QTest::newRow("blocked users") << "users://-3" << QStringList{"paul01", "quinn1"}
                                   << QList<int>{USERACTION_CANCELBANISHMENT};
    // A contact and an invited user have different actions of their own; together they are left
    // with the deletion.
    QTest::newRow("contact and invited") << "users://-1" << QStringList{"bobby1", "dave01"}
                                         << QList<int>{USERACTION_DELETEUSERS};
}

void tst_KUserModel::actionsForSelections()
{
    QFETCH(QString, path);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, expected);
    _model->setPath(path);
    QList<QModelIndex> rows;
    for (const QString& name : names)
        rows << rowOf(*_model, name);
    const QList<int> ids = actionIds(_model->actionsForIndexes(rows));
    // A single user has a longer list, of which the first entry is pinned, plus the fact that more
    // follow.
    if (rows.size() == 1) {
        QCOMPARE(ids.mid(0, 1), expected);
        QVERIFY(ids.size() > 1);
    } else {
        QCOMPARE(ids, expected);
    }
    // Groups offer the invitation of a user for the background.
    _model->setPath(groupPath(QStringLiteral("Work")));
    // Called without indexes, so this is the menu for the empty area and not for a row.
    QCOMPARE(actionIds(_model->actions()), QList<int>{GROUPACTION_INVITEUSER});
}

void tst_KUserModel::deletionInAGroup()
{
    _model->setPath(groupPath(QStringLiteral("Friends")));
    // The view is local and gone before cleanup() deletes the model it shows.
    QListView view;
    view.setModel(_model);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    KUser* carol = user(QStringLiteral("carol1"));
    KUser* bob = user(QStringLiteral("bobby1"));

    // In Friends alone: deleting her asks first; answered No, nothing is sent, the selection stays.
    const QModelIndex carolRow = rowOf(*_model, QStringLiteral("carol1"));
    view.selectionModel()->select(carolRow, QItemSelectionModel::Select);
    refuseNextQuestion(this);
    // True although the answer was No: the action has been dealt with, even if nothing was sent.
    QVERIFY(_model->doAction(USERACTION_DELETEUSER, {carolRow}, &view));
    QCOMPARE(carol->updatingType(), int(OBJECTUPDATING_NONE));
    QVERIFY(carol->groups().contains(group(QStringLiteral("Friends"))));
    QVERIFY(view.selectionModel()->isSelected(carolRow));

    // In two groups: taken out of this one without a question, and its row goes; the root
    // (the group) is refreshed with it.
    QSignalSpy changed(_model, &QAbstractItemModel::dataChanged);
    QVERIFY(_model->doAction(USERACTION_DELETEUSER, {rowOf(*_model, QStringLiteral("bobby1"))}, &view));
    // GENERIC and not DELETE: the user is changed by leaving a group, not deleted.
    QCOMPARE(bob->updatingType(), int(OBJECTUPDATING_GENERIC));
    // carol1 was still selected from the step above. A deletion that is sent clears the selection
    // at once, without waiting for the service; a refused one leaves it.
    QVERIFY(view.selectionModel()->selectedIndexes().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!rowOf(*_model, QStringLiteral("bobby1")).isValid(), SERVICE_MS);
    // A dataChanged whose first index is invalid stands for the root, here the group itself.
    QVERIFY(std::any_of(changed.cbegin(), changed.cend(),
                        [](const QList<QVariant>& arguments) { return !arguments.at(0).value<QModelIndex>().isValid(); }));
    // He has left one group only and is still a contact and a member of Work.
    QVERIFY(bob->groups().contains(group(QStringLiteral("Work"))));
    QVERIFY(App->network->users()->userFromName(QStringLiteral("bobby1")));
}

void tst_KUserModel::drops()
{
    // A second model serves as the source of the drag, while _model is the target.
    KUserModel contacts(nullptr);
    contacts.setPath(QStringLiteral("users://-1"));
    // The caller owns the object that mimeData() returns, hence the unique_ptr.
    std::unique_ptr<QMimeData> carol(contacts.mimeData({rowOf(contacts, QStringLiteral("carol1")),
                                                        rowOf(contacts, QStringLiteral("carol1"), 1)}));
    QByteArray pair;
    // The expected data is the user's id followed by -1, as dragged from this fixed set: two
    // numbers of four bytes.
    QDataStream(&pair, QIODevice::WriteOnly) << qint32(user(QStringLiteral("carol1"))->id()) << qint32(-1);
    QCOMPARE(carol->data(QStringLiteral("kobject/user")), pair); // one pair for the two cells of a row
    std::unique_ptr<QMimeData> two(
        contacts.mimeData({rowOf(contacts, QStringLiteral("carol1")), rowOf(contacts, QStringLiteral("dave01"))}));

    // A fixed set other than the blocked one accepts no drop.
    QVERIFY(!contacts.dropMimeData(carol.get(), Qt::CopyAction, -1, -1, QModelIndex()));

    _model->setPath(groupPath(QStringLiteral("Work")));
    QVERIFY(_model->flags(QModelIndex()) & Qt::ItemIsDropEnabled);
    // Row and column of -1 with an invalid parent mean a drop on the empty area of the view, that
    // is on the group as a whole. An ignored drop is reported as handled.
    QVERIFY(_model->dropMimeData(carol.get(), Qt::IgnoreAction, -1, -1, QModelIndex()));
    // Data with two users, a contact and an invited one, is turned down as a whole.
    QVERIFY(!_model->dropMimeData(two.get(), Qt::MoveAction, -1, -1, QModelIndex()));
    QVERIFY(_model->dropMimeData(carol.get(), Qt::CopyAction, -1, -1, QModelIndex()));
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(*_model, QStringLiteral("carol1")).isValid(), SERVICE_MS);
    // Copied: she stays in Friends too.
    QVERIFY(user(QStringLiteral("carol1"))->groups().contains(group(QStringLiteral("Friends"))));

    // A user who invites me, dropped on a group, opens the acceptance with that group.
    KUserModel invitations(nullptr);
    invitations.setPath(QStringLiteral("users://-4"));
    std::unique_ptr<QMimeData> mia(invitations.mimeData({rowOf(invitations, QStringLiteral("mia001"))}));
    QVERIFY(_model->dropMimeData(mia.get(), Qt::MoveAction, -1, -1, QModelIndex()));
    // The model hands out no pointer to the dialog it opens, so it is searched among the top-level
    // windows. The drop has already returned, so the dialog does not block its caller.
    WAnswerInvitations* answer = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<WAnswerInvitations*>(widget))
            answer = dialog;
    }
    QVERIFY(answer);
    QVERIFY(answer->isVisible());
}

void tst_KUserModel::unknownPathShowsNothing()
{
    // Group and user both exist here; it is the profile scheme that this model does not show, so
    // it ends up without a set.
    _model->setPath(QStringLiteral("profile://-1:all/%1:Work/%2:bobby1")
                        .arg(group(QStringLiteral("Work"))->id())
                        .arg(user(QStringLiteral("bobby1"))->id()));
    QVERIFY(!_model->userSet());
    QCOMPARE(_model->rowCount(), 0);
    // Without a set there are no columns to name, and the background offers no actions either.
    QVERIFY(!_model->headerData(0, Qt::Horizontal, Qt::DisplayRole).isValid());
    QVERIFY(_model->actions().isEmpty());
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^ASSERT: _set")));
    // An action without a set raises the message announced above and returns false, in contrast to
    // the refused question in deletionInAGroup(), which returned true.
    QVERIFY(!_model->doAction(USERACTION_DELETEUSER, {}, nullptr));
}

QUILLMESH_TEST_MAIN(tst_KUserModel)
#include "tst_KUserModel.moc"
