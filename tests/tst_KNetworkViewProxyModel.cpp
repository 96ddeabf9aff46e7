/*
 * Feeds user and group records as XML into a live session model and compares the tree a sorting,
 * filtering proxy builds over it with expected names. Before each test, and each data row, `init`
 * builds a fresh session, source model and proxy, and `cleanup` takes them down in reverse. The
 * tests change the proxy's choices, its filter text or the user list, then read the result through
 * `shown`, which flattens the contacts branch into a map. They all depend on the same six users
 * made in `init`.
 */
#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QTest>

#include "KGroupList.h"
#include "KItem.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkViewModel.h"
#include "KNetworkViewProxyModel.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "KUserSet.h"
#include "SessionSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "net/KCnxVpn.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"

using testsupport::xmlElement;

namespace {
using Shown = QMap<int, QStringList>; // set or group id: the names of its users as shown

// A failed check marks the test as failed but returns from this helper only, so the caller carries
// on.
void record(const QString& xml)
{
    QVERIFY(App->network->users()->updateUserFromXml(xmlElement(xml), true));
}

QString contact(int id, const QString& name, int group)
{
    // Each `arg` call fills the lowest marker left, so the calls must keep this order. The id is
    // padded to three digits to end the connection id: 12 gives "012", so each user has a distinct
    // connection id of constant length up to id 999.
    return QStringLiteral("<accepteduser id='%1' name='%2'><connection connectionId='01HZX5K7Q8R9S0T1V2W3X4Y%3'"
                          " version='3.08.022'/><group>%4</group></accepteduser>")
        .arg(id)
        .arg(name)
        .arg(id, 3, 10, QLatin1Char('0'))
        .arg(group);
}

// The groups and sets the proxy shows under the row of all users, each with its users in order.
Shown shown(const QAbstractItemModel& proxy)
{
    Shown result;
    QModelIndex root;
    for (int row = 0; row < proxy.rowCount(); ++row) {
        const auto* object = proxy.index(row, 0).data(NETWORKROLE_OBJECT).value<KObject*>();
        if (object && object->type() == OBJECTTYPE_USERSET && object->id() == KUserSet::USERSET_CONTACTS)
            root = proxy.index(row, 0);
    }
    for (int row = 0; row < proxy.rowCount(root); ++row) {
        const QModelIndex set = proxy.index(row, 0, root);
        QStringList names;
        for (int child = 0; child < proxy.rowCount(set); ++child)
            names << proxy.index(child, 0, set).data(NETWORKROLE_OBJECT).value<KObject*>()->name();
        // A set with no visible users still gets an entry with an empty list, so the expectations
        // can tell an empty set from one that is not shown.
        result.insert(set.data(NETWORKROLE_OBJECT).value<KObject*>()->id(), names);
    }
    return result;
}
} // namespace

// The contacts tree as the pane shows it: the kinds of users its display choices keep, the search
// that overrides them, and rows kept in order as they arrive.
class tst_KNetworkViewProxyModel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void displayChoices_data();
    void displayChoices();
    void searchShowsWhatItFinds_data();
    void searchShowsWhatItFinds();
    void lateRowsAreSorted();

private:
    KNetworkViewModel* _model = nullptr;
    KNetworkViewProxyModel* _proxy = nullptr;
};

void tst_KNetworkViewProxyModel::init()
{
    App->network->createSessionModel();
    testsupport::createMe(QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5M0"), QStringLiteral("00aa"));
    // The group is created before the users that name it by id 4.
    App->network->groups()->createGroupFromXml(xmlElement(QStringLiteral("<group id='4' name='Friends'/>")), true);
    record(contact(12, QStringLiteral("bob"), 4));
    record(contact(13, QStringLiteral("carl"), 4));
    record(QStringLiteral("<inviteduser id='14' name='dora'><group>4</group></inviteduser>"));
    record(QStringLiteral("<inviteduser id='18' name='dino' refused='1'><group>4</group></inviteduser>"));
    record(QStringLiteral("<invitemeuser id='15' name='eve'/>"));
    record(QStringLiteral("<banneduser id='16' name='fred'/>"));
    auto* bob = qobject_cast<KUserAccepted*>(App->network->users()->userFromId(12));
    // Bob's direct link is given a connection, which makes him the connected contact; carl gets
    // none, so he is the one the unconnected choices act on. `at(0)` relies on the single
    // connection written by `contact`.
    bob->connections()->connections().at(0)->direct()->accept(new KCnxVpn(nullptr));
    _model = new KNetworkViewModel(App->network, nullptr);
    _proxy = new KNetworkViewProxyModel(nullptr);
    _proxy->setSourceModel(_model);
    _proxy->setSortRole(NETWORKROLE_SORTBYNAME);
    // Choosing a column is what turns sorting on: until `sort` is called the proxy keeps source
    // order, whatever the sort role.
    _proxy->sort(0);
    // The tester checks the model's consistency as it changes and reports problems as test
    // failures. The proxy is its parent, so both go together.
    new QAbstractItemModelTester(_proxy, QAbstractItemModelTester::FailureReportingMode::QtTest, _proxy);
}

void tst_KNetworkViewProxyModel::cleanup()
{
    // The proxy goes before the model it reads, and the model before the session data beneath it.
    delete _proxy;
    delete _model;
    App->network->deleteSessionModel();
}

void tst_KNetworkViewProxyModel::displayChoices_data()
{
    QTest::addColumn<bool>("showUnconnected");
    QTest::addColumn<bool>("showInvited");
    QTest::addColumn<bool>("showBanned");
    QTest::addColumn<bool>("groupUnconnected");
    QTest::addColumn<Shown>("expected");
    const QStringList invitations{"eve"};
    QTest::newRow("defaults") << true << true << false << false
                              << Shown{{-4, invitations}, {4, {"bob", "carl", "dino", "dora"}}};
    QTest::newRow("unconnected gathered") << true << true << false << true
                                          << Shown{{-4, invitations}, {-2, {"carl"}}, {4, {"bob", "dino", "dora"}}};
    // Carl is the only unconnected contact, so hiding him leaves set -2 present but empty; without
    // gathering, as in the next row, there is no -2 entry at all.
    QTest::newRow("unconnected hidden, their set stays") << false << true << false << true
                                                         << Shown{{-4, invitations}, {-2, {}}, {4, {"bob", "dino", "dora"}}};
    QTest::newRow("unconnected hidden") << false << true << false << false
                                        << Shown{{-4, invitations}, {4, {"bob", "dino", "dora"}}};
    // Only dora goes. Dino is an invited user too, but his record has refused='1', which keeps him
    // visible.
    QTest::newRow("invited hidden, refusals stay") << true << false << false << false
                                                   << Shown{{-4, invitations}, {4, {"bob", "carl", "dino"}}};
    QTest::newRow("blocked shown") << true << true << true << false
                                   << Shown{{-4, invitations}, {-3, {"fred"}}, {4, {"bob", "carl", "dino", "dora"}}};
}

void tst_KNetworkViewProxyModel::displayChoices()
{
    QFETCH(bool, showUnconnected);
    QFETCH(bool, showInvited);
    QFETCH(bool, showBanned);
    QFETCH(bool, groupUnconnected);
    QFETCH(Shown, expected);
    _proxy->setShowUnconnected(showUnconnected);
    _proxy->setShowInvited(showInvited);
    _proxy->setShowBanned(showBanned);
    _proxy->setGroupUnconnected(groupUnconnected);
    // The whole map is compared, so an unexpected extra set or group fails as well as a missing
    // user.
    QCOMPARE(shown(*_proxy), expected);
}

void tst_KNetworkViewProxyModel::searchShowsWhatItFinds_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("plain text, any case") << "CAR" << QStringList{"carl"};
    QTest::newRow("anywhere in the name") << "ar" << QStringList{"carl"};
    QTest::newRow("one character") << "d?r" << QStringList{"dora"};
    QTest::newRow("any characters") << "b*b" << QStringList{"bob"};
    // "i*o" matches the "ino" in dino, so a pattern need not start at the beginning of the name.
    QTest::newRow("any characters, anywhere") << "i*o" << QStringList{"dino"};
    QTest::newRow("nobody") << "c?b" << QStringList{};
    QTest::newRow("a bracket left open") << "[a" << QStringList{};
}

// The search line's text is a wildcard pattern found anywhere in a user's text; it shows the users
// the display choices hide too, and once it goes they hide them again.
void tst_KNetworkViewProxyModel::searchShowsWhatItFinds()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, found);
    // Matching with an invalid regular expression makes Qt log a warning containing "invalid".
    // This turns it into a failure, so the "[a" row demands a quiet empty result, not just an
    // empty one.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("invalid")));
    // With unconnected users hidden, carl can appear only because the search overrides that
    // choice, as "CAR" and "ar" require.
    _proxy->setShowUnconnected(false);
    _proxy->setFilterText(filter);
    // Set -4 and group 4 stay listed even when nobody in them matches, while the banned set -3 is
    // absent because no filter here finds fred.
    QCOMPARE(shown(*_proxy), (Shown{{-4, {}}, {4, found}}));
    _proxy->setFilterText(QString());
    QCOMPARE(shown(*_proxy).value(4), (QStringList{"bob", "dino", "dora"}));
}

// Rows that arrive after the first sort take their place, also without a filter.
void tst_KNetworkViewProxyModel::lateRowsAreSorted()
{
    // Inserted rows are placed in order only while this property is on, so it is checked first as
    // a precondition.
    QVERIFY(_proxy->dynamicSortFilter());
    // Abel is added last but sorts first, so a row merely appended would show up after dora and
    // fail the comparison.
    record(contact(20, QStringLiteral("abel"), 4));
    QCOMPARE(shown(*_proxy).value(4), (QStringList{"abel", "bob", "carl", "dino", "dora"}));
}

QUILLMESH_TEST_MAIN(tst_KNetworkViewProxyModel)
#include "tst_KNetworkViewProxyModel.moc"
