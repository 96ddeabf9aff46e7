#include <QAction>
#include <QTest>

#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "TestMain.h"
#include "views/WOpenNetwork.h"

class tst_KActionList : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void actionName_data();
    void actionName();
    void globalActions();
    void open_data();
    void open();
};

void tst_KActionList::cleanup()
{
    App->network->setState(NETWORK_CLOSED);
    delete WOpenNetwork::openNetwork(false, false, nullptr);
}

void tst_KActionList::actionName_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("first") << int(ITEMACTION_OPEN) << "ITEMACTION_OPEN";
    QTest::newRow("12") << 12 << "SHAREDITEMACTION_RENAME_DEVICE";
    QTest::newRow("28") << 28 << "TRAFFICITEMACTION_DELETETRAFFICS";
    QTest::newRow("34") << 34 << "ZARVEACTION_INVITEUSER";
    QTest::newRow("39") << int(USERACTION_VIEWPROFILE) << "USERACTION_VIEWPROFILE";
    QTest::newRow("last") << 55 << "USERACTION_DELETEUSERS";
    QTest::newRow("count") << int(ITEMACTION_LAST) << "ITEMACTION_LAST";
    QTest::newRow("below") << -1 << "-1";
    QTest::newRow("above") << 57 << "57";
}

void tst_KActionList::actionName()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    QCOMPARE(KActionList::actionName(id), name);
    QCOMPARE(int(ITEMACTION_LAST), 56);
    QCOMPARE(int(USERACTION_DELETEUSERS), 55);
}

void tst_KActionList::globalActions()
{
    QCOMPARE(aOpen->text(), QStringLiteral("Open Quillmesh"));
    QCOMPARE(aQuit->text(), QStringLiteral("Quit"));
    QCOMPARE(aCloseNetwork->text(), QStringLiteral("Disconnect"));
    QCOMPARE(aOpen->parent(), App->actions);
    QVERIFY(!aCloseNetwork->isEnabled());
    App->network->setState(NETWORK_OPENING);
    QVERIFY(!aCloseNetwork->isEnabled());
    App->network->setState(NETWORK_OPENED);
    QVERIFY(aCloseNetwork->isEnabled());
    App->network->setState(NETWORK_CLOSED);
    QVERIFY(!aCloseNetwork->isEnabled());
}

void tst_KActionList::open_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("signInShown");
    QTest::newRow("signed out") << int(NETWORK_CLOSED) << true;
    QTest::newRow("signing in") << int(NETWORK_OPENING) << false;
    QTest::newRow("signed in") << int(NETWORK_OPENED) << false;
    QTest::newRow("signing out") << int(NETWORK_CLOSING) << true;
}

void tst_KActionList::open()
{
    QFETCH(int, state);
    QFETCH(bool, signInShown);
    App->network->setState(ENetworkState(state));
    aOpen->trigger();
    QCOMPARE(WOpenNetwork::openNetwork(false, false, nullptr)->isVisible(), signInShown);
}

QUILLMESH_TEST_MAIN(tst_KActionList)
#include "tst_KActionList.moc"
