/*
 * Checks the table of peer connections against a small session: two further computers of my own
 * and one contact, aaron. init() builds that session anew for each test and cleanup() takes it
 * down. A model lists the connections that exist when it is constructed, so the tests set up
 * connections and presence first. The last test looks at the same rows through the sorted view of
 * the dialog.
 */
#include <QAbstractItemModelTester>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>

#include "KItem.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "SessionSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "debug/KConnectionModel.h"
#include "debug/WDevelopperDialog.h"
#include "net/KCnxVpn.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"

using testsupport::xmlElement;

namespace {
const QString MY_CID = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5M0");
const QString RECORD = QStringLiteral("<connection connectionId='%1' version='3.08.022'/>");

// The list must not be empty, as constFirst() does not check; init() gives aaron one connection
// record.
KUserConnection* connectionOf(KUserAccepted* user)
{
    return user->connections()->connections().constFirst();
}
} // namespace

// The developers' table of peer connections, taken when it is made.
class tst_KConnectionModel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void myComputersFirst();
    void presence_data();
    void presence();
    void goneConnectionLeavesAnEmptyRow();
    void dialogSortsByName();

private:
    KUserAccepted* _aaron = nullptr;
};

void tst_KConnectionModel::init()
{
    // The session model has to exist before createMe() and the user list are used; cleanup()
    // deletes it again, and aaron with it.
    App->network->createSessionModel();
    // Two computers of my own besides this one, and one contact whose name sorts first.
    QVERIFY(testsupport::createMe(MY_CID, QStringLiteral("00aa"),
                                  RECORD.arg(QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5M1"))
                                      + RECORD.arg(QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5M2"))));
    _aaron = qobject_cast<KUserAccepted*>(App->network->users()->createUserFromXml(
        xmlElement(QStringLiteral("<accepteduser id='12' name='aaron'>%1</accepteduser>")
                       .arg(RECORD.arg(QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y012")))),
        true));
    QVERIFY(_aaron);
}

void tst_KConnectionModel::cleanup()
{
    App->network->deleteSessionModel();
}

void tst_KConnectionModel::myComputersFirst()
{
    // Aaron's computer answered a connection of its own.
    connectionOf(_aaron)->direct()->accept(new KCnxVpn(nullptr));
    KConnectionModel model(nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Two rows are my other computers and one is aaron's. The computer that this session runs on
    // has no row.
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 17);
    QStringList names;
    for (int row = 0; row < 3; ++row)
        names << model.index(row, 0).data().toString();
    // My computers stay in front although aaron sorts before alice, so the order is the model's
    // own and not alphabetical.
    QCOMPARE(names, QStringList({"alice", "alice", "aaron"}));
    QCOMPARE(model.headerData(16, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("id"));
    QCOMPARE(model.headerData(7, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("D_incomming"));
    QVERIFY(!model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
    // 161 is 128 + 32 + 1 in Qt's item flags: never has children, enabled and selectable. Editing
    // and dragging are not among them.
    QCOMPARE(int(model.flags(model.index(0, 3))), 161);

    const int aaron = 2;
    QCOMPARE(model.index(aaron, 16).data().toString(), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y012"));
    // 26 characters is the length of the connection ids used here, so the cell shows the whole id.
    QCOMPARE(model.index(0, 16).data().toString().size(), 26);
    QCOMPARE(model.index(aaron, 1).data().toString(), QStringLiteral("3.08.022"));
    QCOMPARE(model.index(aaron, 7).data().toString(), QStringLiteral("True"));
    QCOMPARE(model.index(0, 7).data().toString(), QStringLiteral("False"));
    // Attempt counts are numbers, so that sorting orders them as numbers.
    QCOMPARE(model.index(0, 5).data().typeId(), QMetaType::LongLong);
    QCOMPARE(model.index(0, 9).data().typeId(), QMetaType::LongLong);
    // The tool tip repeats the cell; nothing else is answered, nothing can be changed or dragged.
    QCOMPARE(model.index(aaron, 0).data(ITEMROLE_NAME).toString(), QStringLiteral("aaron"));
    QVERIFY(model.index(aaron, 0).data(Qt::ToolTipRole).toString().contains(QStringLiteral("aaron")));
    QVERIFY(!model.index(aaron, 0).data(Qt::DecorationRole).isValid());
    QVERIFY(!model.setData(model.index(aaron, 0), QStringLiteral("x"), Qt::EditRole));
    QVERIFY(model.mimeTypes().isEmpty());
    // A null result means that there is nothing to drag, in line with the empty list of types
    // above.
    QVERIFY(!model.mimeData({model.index(aaron, 0)}));
}

void tst_KConnectionModel::presence_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    QTest::newRow("online") << 0 << "online";
    QTest::newRow("offline") << 1 << "offline";
    QTest::newRow("with the primary") << 2 << "onlineWthPrimary";
    // 7 is none of the three states above and must fall through to the text for everything
    // unknown.
    QTest::newRow("unknown") << 7 << "UNREACHABLE";
}

void tst_KConnectionModel::presence()
{
    QFETCH(int, state);
    QFETCH(QString, text);
    // The state is set before the model is made, so the cell shows it without any update. Row 2 is
    // aaron's, behind my two computers.
    connectionOf(_aaron)->setPresenceState(PresenceState(state));
    KConnectionModel model(nullptr);
    QCOMPARE(model.index(2, 3).data().toString(), text);
}

void tst_KConnectionModel::goneConnectionLeavesAnEmptyRow()
{
    KConnectionModel model(nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    App->network->users()->deleteUser(_aaron);
    // The wait lets the event loop run, since the connection may go away later than the call that
    // deletes its user.
    QTRY_VERIFY(!model.index(2, 0).data().isValid());
    // The row stays and only its cells become empty, so the rows of the other connections keep
    // their numbers.
    QCOMPARE(model.rowCount(), 3);
    for (int column = 0; column < model.columnCount(); ++column)
        QVERIFY(!model.index(2, column).data().isValid());
    // A neighbouring row still answers, so the loss of one connection has not emptied the table.
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("alice"));
}

void tst_KConnectionModel::dialogSortsByName()
{
    WDevelopperDialog dialog(nullptr);
    QAbstractItemModel* shown = dialog.table()->model();
    // The sorting is done by a proxy, so row numbers here are not those of the model: aaron, row 2
    // there, is row 0 here.
    QVERIFY(qobject_cast<QSortFilterProxyModel*>(shown));
    QCOMPARE(shown->rowCount(), 3);
    QCOMPARE(shown->index(0, 0).data().toString(), QStringLiteral("aaron"));
    QCOMPARE(shown->index(2, 0).data().toString(), QStringLiteral("alice"));
    QVERIFY(dialog.table()->isSortingEnabled());
    QVERIFY(dialog.table()->alternatingRowColors());
}

QUILLMESH_TEST_MAIN(tst_KConnectionModel)
#include "tst_KConnectionModel.moc"
