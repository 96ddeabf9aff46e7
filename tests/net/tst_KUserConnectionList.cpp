#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "SessionSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "net/KCnxVpn.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"

using net::ConnectionState;
using testsupport::xmlElement;

namespace {
const QString CID_A = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5A1");
const QString CID_B = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5B2");
const QString CID_ME = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5M0");
} // namespace

// The computers of one user: one state and one presence for the user, look-ups, and the
// computers the service's records name.
class tst_KUserConnectionList : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void userState_data();
    void userState();
    void leavingConnectedAnnounced();
    void presence();
    void emptyList();
    void connectionByName_data();
    void connectionByName();
    void serviceRecords();

private:
    // Brings the computer's direct link to the state, through what really moves it there.
    void drive(KUserConnection* computer, ConnectionState state);
    KUserConnection* computer(int index) const { return _bob->connections()->connections().at(index); }

    KUserAccepted* _bob = nullptr;
    QTcpServer _silent;
};

void tst_KUserConnectionList::init()
{
    _silent.listen(QHostAddress::LocalHost);
    App->network->createSessionModel();
    QVERIFY(testsupport::createMe(CID_ME, QStringLiteral("00aa")));
    _bob = qobject_cast<KUserAccepted*>(App->network->users()->createUserFromXml(
        xmlElement(QStringLiteral("<accepteduser id='12' name='bob'><connection connectionId='%1' version='3.08.022'/>"
                                  "<connection connectionId='%2' version='3.08.022' deviceName='my laptop'/>"
                                  "</accepteduser>")
                       .arg(CID_A, CID_B)),
        true));
    QVERIFY(_bob);
}

void tst_KUserConnectionList::cleanup()
{
    App->network->deleteSessionModel();
    _silent.close();
}

void tst_KUserConnectionList::drive(KUserConnection* computer, ConnectionState state)
{
    net::DirectConnection* link = computer->direct();
    switch (state) {
    case ConnectionState::connecting:
    case ConnectionState::negotiating:
        link->connect(QStringLiteral("127.0.0.1"), _silent.serverPort(), QStringLiteral("00aa"), 12,
                      computer->connectionId(), computer->version());
        if (state == ConnectionState::negotiating)
            QTRY_COMPARE(link->state(), ConnectionState::negotiating);
        break;
    case ConnectionState::connected:
        link->accept(new KCnxVpn(nullptr));
        break;
    case ConnectionState::disconnecting:
        link->accept(new KCnxVpn(nullptr));
        link->disconnect();
        break;
    default:
        break;
    }
    QCOMPARE(link->state(), state);
}

void tst_KUserConnectionList::userState_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("user");
    QTest::newRow("negotiating ranks above connecting") << 2 << 1 << 2;
    QTest::newRow("the last moving computer decides") << 4 << 1 << 1;
    QTest::newRow("connected wins") << 1 << 3 << 3;
    QTest::newRow("all unconnected") << 0 << 0 << 0;
}

void tst_KUserConnectionList::userState()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, user);
    // The state that needs the event loop is reached first, so the other one stays put.
    drive(computer(0), ConnectionState(first));
    drive(computer(1), ConnectionState(second));
    QCOMPARE(_bob->connections()->computeState(), ConnectionState(user));
    QCOMPARE(_bob->connections()->state(), ConnectionState(user));
}

void tst_KUserConnectionList::leavingConnectedAnnounced()
{
    QSignalSpy states(_bob->connections(), &KUserConnectionList::stateChanged);
    QSignalSpy connected(_bob, &KUserAccepted::connected);
    QSignalSpy disconnected(_bob, &KUserAccepted::disconnected);
    drive(computer(1), ConnectionState::connected);
    QCOMPARE(connected.size(), 1);
    QVERIFY(!_bob->connections()->isAllConnected());
    drive(computer(0), ConnectionState::connected);
    QVERIFY(_bob->connections()->isAllConnected());
    computer(1)->direct()->abort();
    QCOMPARE(disconnected.size(), 0);
    computer(0)->direct()->disconnect();
    QCOMPARE(states.last().at(0).value<ConnectionState>(), ConnectionState::disconnecting);
    QCOMPARE(disconnected.size(), 1);
}

void tst_KUserConnectionList::presence()
{
    KUserConnectionList* list = _bob->connections();
    QCOMPARE(list->presenceState(), PresenceState::offline);
    computer(1)->setPresenceState(PresenceState::online);
    computer(0)->setPresenceState(PresenceState::onlineWithPrimary);
    QCOMPARE(list->presenceState(), PresenceState::onlineWithPrimary);
    computer(0)->setPresenceState(PresenceState::offline);
    QCOMPARE(list->presenceState(), PresenceState::online);
}

void tst_KUserConnectionList::emptyList()
{
    auto* carol = qobject_cast<KUserAccepted*>(
        App->network->users()->createUserFromXml(xmlElement(QStringLiteral("<accepteduser id='14' name='carol'/>")), true));
    QVERIFY(carol->connections()->isAllConnected());
    QVERIFY(!carol->connections()->isConnected());
    QCOMPARE(carol->connections()->computeState(), ConnectionState::unconnected);
    QCOMPARE(carol->connections()->presenceState(), PresenceState::offline);
}

void tst_KUserConnectionList::connectionByName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    const QString shortA = proto::shortId(proto::unmarshallULID(CID_A));
    QTest::newRow("full name") << QStringLiteral("Computer ") + shortA << 0;
    QTest::newRow("any text ending in the short id") << QStringLiteral("whatever  ") + shortA + u' ' << 0;
    QTest::newRow("device name's last word") << QStringLiteral("laptop") << 1;
    QTest::newRow("empty") << QString() << -1;
    QTest::newRow("blanks") << QStringLiteral("   ") << -1;
    QTest::newRow("case differs") << QStringLiteral("LAPTOP") << -1;
}

void tst_KUserConnectionList::connectionByName()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    QCOMPARE(_bob->connections()->connectionByName(text), index < 0 ? nullptr : computer(index));
}

void tst_KUserConnectionList::serviceRecords()
{
    KUserConnectionList* list = _bob->connections();
    const QDomElement renamed = xmlElement(
        QStringLiteral("<connection connectionId='%1' version='3.08.022' deviceName='new name'/>").arg(CID_B));
    QCOMPARE(KUserConnection::createFromXML(renamed, _bob), computer(1));
    QCOMPARE(computer(1)->deviceName(), QStringLiteral("my laptop"));

    const QDomElement noId = xmlElement(QStringLiteral("<connection platform='android' version='3.08.022'/>"));
    KUserConnection* zero = KUserConnection::createFromXML(noId, _bob);
    QCOMPARE(zero->connectionId(), ulid::ULID(0));
    QCOMPARE(KUserConnection::createFromXML(noId, _bob), zero);
    QCOMPARE(list->size(), 3);
    QCOMPARE(zero->version(), proto::unmarshallVersion(QStringLiteral("3.08.022")));
    QCOMPARE(zero->iconName(), QStringLiteral(":/devices/phone.svg"));
    QCOMPARE(computer(0)->iconName(), QStringLiteral(":/devices/computer.svg"));
}

QUILLMESH_TEST_MAIN(tst_KUserConnectionList)
#include "tst_KUserConnectionList.moc"
