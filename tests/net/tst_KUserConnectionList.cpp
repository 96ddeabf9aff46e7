/*
 * Tests how a contact's list of computers turns many links and presences into one for the user,
 * how it finds a computer by text, and how it grows and shrinks as XML records arrive. QTest calls
 * init() before each row to build a session, the own user and bob with two computers, and
 * cleanup() deletes the session again, so no computer is carried from one test to the next. The
 * tests reach bob's computers by position through computer(), move their links with drive(), and
 * read the outcome from the list and from the signals of the list and the user.
 */
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include "KConnectionShare.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "SessionSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "TestTrafficItem.h"
#include "net/KCnxVpn.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"

using net::ConnectionState;
using testsupport::xmlElement;

namespace {
// The last four characters of these ids contain letters, so they can't coincide with a
// computerId(), which ends in four digits.
const QString CID_A = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5A1");
const QString CID_B = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5B2");
const QString CID_ME = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5M0");

// No platform or device name is given, so two such records differ in the id alone.
QDomElement computerRecord(const QString& id)
{
    return xmlElement(QStringLiteral("<connection connectionId='%1' version='3.08.022'/>").arg(id));
}

// A new computer id for each number.
QString computerId(int number)
{
    // The fixed 22 characters and four padded digits make up the 26 an id needs: 7 gives an id
    // ending in 0007. The width is a minimum, so a number above 9999 would give 27 characters,
    // which unmarshallULID() reads as the zero id.
    return QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4%1").arg(number, 4, 10, QLatin1Char('0'));
}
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
    void recordForgetsComputersThatAreGone();
    void computersPerUserAreCapped();

private:
    // Brings the computer's direct link to the state, through what really moves it there.
    void drive(KUserConnection* computer, ConnectionState state);
    // After init(), index 0 is the CID_A computer and 1 the CID_B one. The position is looked up
    // on each call, so it can mean another computer once one has left the list.
    KUserConnection* computer(int index) const { return _bob->connections()->connections().at(index); }

    // Belongs to the session that init() creates; cleanup() deletes that session, and the next
    // init() sets the pointer again.
    KUserAccepted* _bob = nullptr;
    // Listens so that a dial gets through, but nothing here answers, which keeps the dialling link
    // in negotiating.
    QTcpServer _silent;
};

void tst_KUserConnectionList::init()
{
    // No port is given, so the system picks a free one; drive() asks for it through serverPort().
    _silent.listen(QHostAddress::LocalHost);
    App->network->createSessionModel();
    QVERIFY(testsupport::createMe(CID_ME, QStringLiteral("00aa")));
    // The first computer has no device name and the second has one, a difference that
    // connectionByName() and serviceRecords() rely on.
    _bob = qobject_cast<KUserAccepted*>(App->network->users()->createUserFromXml(
        xmlElement(QStringLiteral("<accepteduser id='12' name='bob'><connection connectionId='%1' version='3.08.022'/>"
                                  "<connection connectionId='%2' version='3.08.022' deviceName='my laptop'/>"
                                  "</accepteduser>")
                       .arg(CID_A, CID_B)),
        true));
    // If this fails, QTest skips the test function, so the tests can use _bob without a check of
    // their own.
    QVERIFY(_bob);
}

void tst_KUserConnectionList::cleanup()
{
    App->network->deleteSessionModel();
    _silent.close();
}

// A failed check returns from this function alone: the test is marked as failed, but the caller
// runs on. A state without a case, such as unconnected, moves nothing, and the last check then
// confirms that the link was already there.
void tst_KUserConnectionList::drive(KUserConnection* computer, ConnectionState state)
{
    net::DirectConnection* link = computer->direct();
    switch (state) {
    case ConnectionState::connecting:
    case ConnectionState::negotiating:
        // The link is in connecting as soon as connect() returns; the TCP connection is completed
        // later, when the event loop runs.
        link->connect(QStringLiteral("127.0.0.1"), _silent.serverPort(), QStringLiteral("00aa"), 12,
                      computer->connectionId(), computer->version());
        // Waiting runs the event loop, which also lets other links move on, so a link left in
        // connecting before this may not stay there.
        if (state == ConnectionState::negotiating)
            QTRY_COMPARE(link->state(), ConnectionState::negotiating);
        break;
    case ConnectionState::connected:
        // accept() reaches connected at once, without the event loop.
        link->accept(new KCnxVpn(nullptr));
        break;
    case ConnectionState::disconnecting:
        link->accept(new KCnxVpn(nullptr));
        // The link stops at disconnecting, and the check below comes before the event loop can
        // take it further.
        link->disconnect();
        break;
    default:
        break;
    }
    QCOMPARE(link->state(), state);
}

void tst_KUserConnectionList::userState_data()
{
    // The numbers are ConnectionState values: 0 unconnected, 1 connecting, 2 negotiating, 3
    // connected, 4 disconnecting. Keep 2 out of the second column, since reaching it runs the
    // event loop and could move the first computer.
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("user");
    QTest::newRow("negotiating ranks above connecting") << 2 << 1 << 2;
    // Computer 0 is disconnecting (4) and computer 1 connecting (1); the user gets 1, although 4
    // is the higher number.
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
    // Both ways of asking must agree, so a state() that lags behind computeState() fails here.
    QCOMPARE(_bob->connections()->computeState(), ConnectionState(user));
    QCOMPARE(_bob->connections()->state(), ConnectionState(user));
}

// The user's connected and disconnected signals follow the user as a whole, not the single
// computers.
void tst_KUserConnectionList::leavingConnectedAnnounced()
{
    QSignalSpy states(_bob->connections(), &KUserConnectionList::stateChanged);
    QSignalSpy connected(_bob, &KUserAccepted::connected);
    QSignalSpy disconnected(_bob, &KUserAccepted::disconnected);
    drive(computer(1), ConnectionState::connected);
    QCOMPARE(connected.size(), 1);
    // Computer 0 is still unconnected: one link is enough for the user's connected signal, but not
    // for isAllConnected().
    QVERIFY(!_bob->connections()->isAllConnected());
    drive(computer(0), ConnectionState::connected);
    QVERIFY(_bob->connections()->isAllConnected());
    computer(1)->direct()->abort();
    // Computer 0 still holds its link, so losing computer 1 is not announced.
    QCOMPARE(disconnected.size(), 0);
    // When the last link goes, disconnected is sent as soon as the state is disconnecting, without
    // waiting for unconnected.
    computer(0)->direct()->disconnect();
    QCOMPARE(states.last().at(0).value<ConnectionState>(), ConnectionState::disconnecting);
    QCOMPARE(disconnected.size(), 1);
}

// The highest presence among the computers counts: onlineWithPrimary on computer 0 hides online on
// computer 1, which shows again once computer 0 goes offline.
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
    // With no computers there is none that lacks a link, so isAllConnected() is true while
    // isConnected() is false. Code that needs a real link can't rely on isAllConnected() alone.
    QVERIFY(carol->connections()->isAllConnected());
    QVERIFY(!carol->connections()->isConnected());
    QCOMPARE(carol->connections()->computeState(), ConnectionState::unconnected);
    QCOMPARE(carol->connections()->presenceState(), PresenceState::offline);
}

void tst_KUserConnectionList::connectionByName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    // QTest calls a data function before init(), when bob does not exist yet. So the rows hold an
    // index instead of a pointer, and the short id is worked out from the constant: 4Y5A1 for
    // CID_A.
    const QString shortA = proto::shortId(proto::unmarshallULID(CID_A));
    QTest::newRow("full name") << QStringLiteral("Computer ") + shortA << 0;
    QTest::newRow("any text ending in the short id") << QStringLiteral("whatever  ") + shortA + u' ' << 0;
    QTest::newRow("device name's last word") << QStringLiteral("laptop") << 1;
    // Text without a word must find nothing, even though computer 0 has no device name, which an
    // empty text might otherwise match.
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
    // The id is already known, so the record yields the existing computer, and that one keeps the
    // device name it had.
    const QDomElement renamed = xmlElement(
        QStringLiteral("<connection connectionId='%1' version='3.08.022' deviceName='new name'/>").arg(CID_B));
    QCOMPARE(KUserConnection::createFromXML(renamed, _bob), computer(1));
    QCOMPARE(computer(1)->deviceName(), QStringLiteral("my laptop"));

    const QDomElement noId = xmlElement(QStringLiteral("<connection platform='android' version='3.08.022'/>"));
    // A record without an id gets the zero id. The second such record finds the same computer
    // again, so the list grows from 2 to 3, not to 4.
    KUserConnection* zero = KUserConnection::createFromXML(noId, _bob);
    QCOMPARE(zero->connectionId(), ulid::ULID(0));
    QCOMPARE(KUserConnection::createFromXML(noId, _bob), zero);
    QCOMPARE(list->size(), 3);
    QCOMPARE(zero->version(), proto::unmarshallVersion(QStringLiteral("3.08.022")));
    // The platform android leads to the phone icon; computer 0, whose record names no platform,
    // gets the computer icon.
    QCOMPARE(zero->iconName(), QStringLiteral(":/devices/phone.svg"));
    QCOMPARE(computer(0)->iconName(), QStringLiteral(":/devices/computer.svg"));
}

// A record of the service names the computers that stay. Of the others, one that is offline and
// unlinked is forgotten, its node leaving the user's tree as any node does; one that is linked,
// online, or busy with a transfer stays. A record that names no computer changes nothing.
void tst_KUserConnectionList::recordForgetsComputersThatAreGone()
{
    KUserConnectionList* list = _bob->connections();
    // Announced by the relay since the record, which does not name them.
    QList<KUserConnection*> announced;
    // Of these four, 0 stays offline and unlinked, 1 gets a link, 2 goes online and 3 gets a
    // download, so 0 alone may be forgotten. With bob's first two the list holds 6.
    for (int i = 0; i < 4; ++i)
        announced << KUserConnection::createFromXML(computerRecord(computerId(i)), _bob);
    drive(announced.at(1), ConnectionState::connected);
    announced.at(2)->setPresenceState(PresenceState::online);
    KNetworkTraffic* traffic = App->network->networkTraffic();
    traffic->addTrafficItem(new testsupport::TestTrafficItem(TRAFFICTYPE_DOWNLOAD, announced.at(3), traffic));

    // A QPointer turns null when its object is deleted, so the checks below can ask about
    // computers that are gone.
    const QPointer<KUserConnection> unnamed = computer(1);
    const QPointer<KConnectionShare> node = unnamed->connectionShare();
    const QPointer<KUserConnection> gone = announced.at(0);
    QSignalSpy leaving(_bob->userShare(), &KSharedItem::childAboutToBeRemoved);

    const QString record = QStringLiteral("<accepteduser id='12' name='bob'>%1</accepteduser>");
    App->network->users()->updateUserFromXml(xmlElement(record.arg(QString())), true);
    QCOMPARE(list->size(), 6);
    App->network->users()->updateUserFromXml(
        xmlElement(record.arg(QStringLiteral("<connection connectionId='%1' version='3.08.022'/>").arg(CID_A))), true);
    QCOMPARE(list->connections(), (QList<KUserConnection*>{computer(0), announced.at(1), announced.at(2), announced.at(3)}));
    // The CID_B computer and announced 0 leave, which takes the list from 6 to 4.
    QCOMPARE(leaving.size(), 2);
    // The node is gone as soon as the update returns, while the computers themselves may live on
    // until the event loop runs, hence QTRY_VERIFY for them.
    QVERIFY(!node);
    QCOMPARE(_bob->userShare()->childCount(), 4);
    QTRY_VERIFY(!unnamed && !gone);
    QCOMPARE(list->connectionById(proto::unmarshallULID(CID_B)), nullptr);
}

// However many new computers a contact comes with, it keeps at most maxComputers: the oldest that
// may be forgotten make room (one merely being dialled too), and when none may, the new one is
// refused.
void tst_KUserConnectionList::computersPerUserAreCapped()
{
    KUserConnectionList* list = _bob->connections();
    QList<QPointer<KUserConnection>> made;
    // Bob's 2 and these maxComputers + 8 come to 10 more than the limit, so 10 have to be
    // forgotten for the list to end up exactly full.
    for (int i = 0; i < KUserConnectionList::maxComputers + 8; ++i) {
        made << KUserConnection::createFromXML(computerRecord(computerId(i)), _bob);
        QVERIFY(made.last());
        QVERIFY(list->size() <= KUserConnectionList::maxComputers);
    }
    // The two the record names stay, and the newest came last.
    QCOMPARE(list->size(), qsizetype(KUserConnectionList::maxComputers));
    QVERIFY(list->connectionById(proto::unmarshallULID(CID_A)));
    QVERIFY(list->connectionById(proto::unmarshallULID(CID_B)));
    QCOMPARE(list->connections().last(), made.last().data());
    QTRY_VERIFY(!made.first());

    // A dial that hangs (a stranger answering at the old address) does not hold a computer.
    const QPointer<KUserConnection> dialled = made.last();
    drive(dialled, ConnectionState::negotiating);
    // With the others online, the dialled computer is the one left that may be forgotten.
    for (KUserConnection* each : list->connections()) {
        if (each != dialled)
            each->setPresenceState(PresenceState::online);
    }
    QVERIFY(KUserConnection::createFromXML(computerRecord(computerId(9998)), _bob));
    QTRY_VERIFY(!dialled);

    for (KUserConnection* each : list->connections())
        each->setPresenceState(PresenceState::online);
    // Nobody can make room now, so the result is nullptr and the list keeps its size. Callers of
    // createFromXML() have to expect this.
    QCOMPARE(KUserConnection::createFromXML(computerRecord(computerId(9999)), _bob), nullptr);
    QCOMPARE(list->size(), qsizetype(KUserConnectionList::maxComputers));
}

QUILLMESH_TEST_MAIN(tst_KUserConnectionList)
#include "tst_KUserConnectionList.moc"
