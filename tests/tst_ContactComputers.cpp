#include <QPointer>
#include <QScopeGuard>
#include <QTest>

#include "KConnectionShare.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkUpdate.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "PeerSupport.h"
#include "RelayPeer.h"
#include "RelayWire.h"
#include "StandInService.h"
#include "Store.h"
#include "TestMain.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"
#include "net/connectionId.h"

using namespace standin::relay;

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
constexpr int WAIT_MS = 15000;
} // namespace

// Bob signs in again and again, each time as a new computer, and each time links to alice's
// computer through the stand-in relay, then leaves: alice's session keeps at most its cap of
// computers for him, and the next refresh of his record forgets those that are gone and that the
// service no longer names (it keeps the devices that signed in last).
class tst_ContactComputers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void newComputerIdsAreBounded();

private:
    testsupport::StandInService _service;
    qint64 _bobId = 0;
};

void tst_ContactComputers::initTestCase()
{
    // The folder list a computer is asked for once linked is not what is looked at here.
    KConnectionShare::requestDelayMs = KConnectionShare::retryDelayMs = 3600000;
    QVERIFY(_service.startWithAliceAndBob(PASSWORD));
    _bobId = _service.accountId(QStringLiteral("bob"));
    QVERIFY(testsupport::signIn(QStringLiteral("alice"), PASSWORD));
    QTRY_VERIFY_WITH_TIMEOUT(App->network->isTunnelConnected(), WAIT_MS);
}

void tst_ContactComputers::cleanupTestCase()
{
    testsupport::signOut();
}

void tst_ContactComputers::newComputerIdsAreBounded()
{
    KUserAccepted* bob = App->network->userAcceptedById(quint32(_bobId));
    QVERIFY(bob);
    KUserConnectionList* computers = bob->connections();
    const KUserMe* me = KUserMe::me();
    const ConnectionId mine = testsupport::connectionIdBytes(proto::marshallULID(me->connectionId()));
    standin::Store store;
    QVERIFY(store.open(_service.storeFile()));
    // A little more than the devices the service keeps, so that the refresh has some to forget.
    const int cap = KUserConnectionList::maxComputers;
    KUserConnectionList::maxComputers = standin::Store::MAX_DEVICES + 2;
    const auto restore = qScopeGuard([cap] { KUserConnectionList::maxComputers = cap; });
    const int rounds = KUserConnectionList::maxComputers + 4;
    QList<QPointer<KUserConnection>> seen;
    for (int i = 0; i < rounds; ++i) {
        const QString id = QStringLiteral("01HZX00000000000000000%1").arg(i, 4, 10, QLatin1Char('0'));
        standin::Device device;
        device.connectionId = id;
        device.version = QStringLiteral("3.08.022");
        QVERIFY(store.saveDevice(_bobId, device));
        const QString sid = store.createSession(_bobId, id).value_or(QString());
        QVERIFY(!sid.isEmpty());
        testsupport::RelayPeer relayed;
        QVERIFY(relayed.connectTo(_service.relayAddress(), _service.relayPort()));
        relayed.identify(_bobId, sid, id);
        QVERIFY(!relayed.waitFor(IDENTIFICATIONOK).isEmpty());
        relayed.send(Writer(CONNECTTO).u32(quint32(me->id())).id(mine));
        QVERIFY(!relayed.waitFor(CONNECTED).isEmpty());
        KUserConnection* computer = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((computer = computers->connectionById(proto::unmarshallULID(id))) && computer->isConnected(),
                                 WAIT_MS);
        seen << computer;
        relayed.close();
        QTRY_VERIFY_WITH_TIMEOUT(!computer->isConnected() && computer->presenceState() == ::PresenceState::offline, WAIT_MS);
        QVERIFY(computers->size() <= KUserConnectionList::maxComputers);
    }
    // Each new one took the room of the oldest gone.
    QCOMPARE(computers->size(), qsizetype(KUserConnectionList::maxComputers));
    QCOMPARE(bob->userShare()->childCount(), computers->size());
    QTRY_VERIFY_WITH_TIMEOUT(!seen.first(), WAIT_MS);

    // The service names the devices that signed in last: the others go at the refresh.
    QList<ulid::ULID> named;
    for (const standin::Device& device : store.devices(_bobId))
        named << proto::unmarshallULID(device.connectionId);
    QVERIFY(named.size() < computers->size());
    App->network->networkUpdate()->addObjectToUpdate(OBJECTTYPE_USER, qint32(_bobId), 'T');
    QTRY_COMPARE_WITH_TIMEOUT(computers->size(), named.size(), WAIT_MS);
    for (const KUserConnection* computer : computers->connections())
        QVERIFY(named.contains(computer->connectionId()));
    QCOMPARE(bob->userShare()->childCount(), computers->size());
}

QUILLMESH_TEST_MAIN(tst_ContactComputers)
#include "tst_ContactComputers.moc"
