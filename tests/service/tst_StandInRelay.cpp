#include <QTest>

#include "RelayPeer.h"
#include "RelayServer.h"
#include "RelayWire.h"
#include "StandInService.h"
#include "Store.h"

using namespace standin::relay;
using testsupport::connectionIdBytes;
using testsupport::RelayPeer;

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
const QString ALICE_DESK = QStringLiteral("01HZX0000000000000000000A0");
const QString ALICE_PHONE = QStringLiteral("01HZX0000000000000000000A1");
const QString BOB_DESK = QStringLiteral("01HZX0000000000000000000B0");
const QString CAROL_DESK = QStringLiteral("01HZX0000000000000000000C0");
const QString DAVE_DESK = QStringLiteral("01HZX0000000000000000000D0");
// Computers whose protocol version each row of a test chooses.
const QString ALICE_LAPTOP = QStringLiteral("01HZX0000000000000000000A2");
const QString BOB_LAPTOP = QStringLiteral("01HZX0000000000000000000B2");
// Long enough for a report that would come at once; the relay answers within milliseconds.
constexpr int QUIET_MS = 300;

struct Computer {
    qint64 userId = 0;
    QString sid;
    QString id;
};
} // namespace

// The stand-in relay over real loopback sockets: who it lets in, whose presence it reports to
// whom, and how it links and forwards between computers.
class tst_StandInRelay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void identification_data();
    void identification();
    void presenceOnlyBetweenMutualContacts();
    void linkAndForward();
    void announcementsFollowTheVersion_data();
    void announcementsFollowTheVersion();
    void keepAliveIsAnswered();
    void framesAfterARefusalAreNotHandled();
    void computerThatDoesNotReadIsDropped();
    void largeContactListsDoNotHoldUpTheRelay();

private:
    bool connectAndIdentify(RelayPeer& peer, const Computer& computer, quint32 version = 0x030816);
    // Everything the relay wrote to the peer before now has arrived.
    static bool caughtUp(RelayPeer& peer);
    // Takes every report of that type that has arrived; how many there were.
    static int takeAll(RelayPeer& peer, quint16 type);

    testsupport::StandInService _service;
    QHash<QString, Computer> _computers;
};

void tst_StandInRelay::initTestCase()
{
    for (const char* name : {"alice", "bob", "carol", "dave"})
        QVERIFY(_service.addUser(QString::fromLatin1(name), PASSWORD));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("accepted")));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("carol"), QStringLiteral("invited")));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("dave"), QStringLiteral("accepted")));
    standin::Store store;
    QVERIFY(store.open(_service.storeFile()));
    // Dave removed alice on his side: the contact is no longer mutual.
    QVERIFY(store.deleteLink(store.accountByName(QStringLiteral("dave"))->id, store.accountByName(QStringLiteral("alice"))->id));
    const QList<QPair<QString, QString>> devices = {{QStringLiteral("alice"), ALICE_DESK},
        {QStringLiteral("alice"), ALICE_PHONE}, {QStringLiteral("bob"), BOB_DESK}, {QStringLiteral("carol"), CAROL_DESK},
        {QStringLiteral("dave"), DAVE_DESK}, {QStringLiteral("alice"), ALICE_LAPTOP},
        {QStringLiteral("bob"), BOB_LAPTOP}};
    for (const auto& [user, id] : devices) {
        Computer entry;
        entry.userId = store.accountByName(user)->id;
        entry.id = id;
        standin::Device device;
        device.connectionId = id;
        device.version = QStringLiteral("3.08.022");
        device.channel = QStringLiteral("beta");
        device.platform = QStringLiteral("linux");
        QVERIFY(store.saveDevice(entry.userId, device));
        entry.sid = store.createSession(entry.userId, id).value_or(QString());
        QVERIFY(!entry.sid.isEmpty());
        _computers.insert(id, entry);
    }
    QVERIFY(_service.start());
}

bool tst_StandInRelay::connectAndIdentify(RelayPeer& peer, const Computer& computer, quint32 version)
{
    if (!peer.connectTo(_service.relayAddress(), _service.relayPort()))
        return false;
    peer.identify(computer.userId, computer.sid, computer.id, version);
    return Reader(peer.waitFor(IDENTIFICATIONOK)).u16() == IDENTIFICATIONOK;
}

void tst_StandInRelay::identification_data()
{
    QTest::addColumn<QString>("computer");
    QTest::addColumn<QString>("sid");
    QTest::addColumn<qint64>("userDelta");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("live session of that computer") << ALICE_DESK << QString() << 0ll << QByteArray() << true;
    QTest::newRow("unknown session id") << ALICE_DESK << QStringLiteral("0123456789abcdef") << 0ll << QByteArray() << false;
    QTest::newRow("session of another user") << ALICE_DESK << QStringLiteral("bob") << 0ll << QByteArray() << false;
    QTest::newRow("user id that is not the session's") << ALICE_DESK << QString() << 1ll << QByteArray() << false;
    QTest::newRow("another computer of the same user") << ALICE_PHONE << QStringLiteral("alice-desk") << 0ll
                                                       << QByteArray() << false;
    QTest::newRow("message before identification")
        << ALICE_DESK << QString() << 0ll << frame(Writer(STILLALIVE).payload()) << false;
    QTest::newRow("broken frame length") << ALICE_DESK << QString() << 0ll << QByteArray("\x01\x00", 2) << false;
}

void tst_StandInRelay::identification()
{
    QFETCH(QString, computer);
    QFETCH(QString, sid);
    QFETCH(qint64, userDelta);
    QFETCH(QByteArray, before);
    QFETCH(bool, accepted);
    Computer who = _computers.value(computer);
    if (sid == QLatin1String("bob"))
        who.sid = _computers.value(BOB_DESK).sid;
    else if (sid == QLatin1String("alice-desk"))
        who.sid = _computers.value(ALICE_DESK).sid;
    else if (!sid.isEmpty())
        who.sid = sid;
    who.userId += userDelta;

    RelayPeer peer;
    QVERIFY(peer.connectTo(_service.relayAddress(), _service.relayPort()));
    peer.sendRaw(before);
    peer.identify(who.userId, who.sid, who.id);
    if (accepted) {
        Reader ok(peer.waitFor(IDENTIFICATIONOK));
        QCOMPARE(ok.u16(), quint16(IDENTIFICATIONOK));
        QCOMPARE(ok.i32(), qint32(standin::RelayServer::RELAY_VERSION));
        QVERIFY(peer.isConnected());
    } else {
        QVERIFY(peer.waitForClosed());
        QVERIFY(peer.nothingOf(IDENTIFICATIONOK, 0));
    }
    // A refused computer leaves the relay serving the others.
    RelayPeer next;
    QVERIFY(connectAndIdentify(next, _computers.value(BOB_DESK)));
}

void tst_StandInRelay::presenceOnlyBetweenMutualContacts()
{
    const Computer desk = _computers.value(ALICE_DESK);
    const Computer bob = _computers.value(BOB_DESK);
    RelayPeer alice;
    QVERIFY(connectAndIdentify(alice, desk));
    // The whole list: carol (only invited) and dave (who removed alice) are not watched.
    alice.send(Writer(CONTACTS).u32(CONTACTS_ALL).i32(qint32(bob.userId))
            .i32(qint32(_computers.value(CAROL_DESK).userId)).i32(qint32(_computers.value(DAVE_DESK).userId)));

    RelayPeer bobPeer, carol, dave;
    QVERIFY(connectAndIdentify(bobPeer, bob));
    QCOMPARE(alice.waitFor(STATECHANGED),
        Writer(STATECHANGED).i32(qint32(bob.userId)).i32(PRESENCE_ONLINE).id(connectionIdBytes(BOB_DESK)).payload());
    QVERIFY(connectAndIdentify(carol, _computers.value(CAROL_DESK)));
    QVERIFY(connectAndIdentify(dave, _computers.value(DAVE_DESK)));
    QVERIFY(alice.nothingOf(STATECHANGED, QUIET_MS));

    // The user's own other computer is told at once, and tells the first one.
    RelayPeer phone;
    QVERIFY(connectAndIdentify(phone, _computers.value(ALICE_PHONE)));
    QCOMPARE(phone.waitFor(STATECHANGED),
        Writer(STATECHANGED).i32(qint32(desk.userId)).i32(PRESENCE_ONLINE).id(connectionIdBytes(ALICE_DESK)).payload());
    QCOMPARE(alice.waitFor(STATECHANGED),
        Writer(STATECHANGED).i32(qint32(desk.userId)).i32(PRESENCE_ONLINE).id(connectionIdBytes(ALICE_PHONE)).payload());

    // A contact added later is reported at once when online; a removed one no more.
    phone.send(Writer(CONTACTS).u32(CONTACTS_ADD).u32(quint32(bob.userId)));
    QCOMPARE(phone.waitFor(STATECHANGED),
        Writer(STATECHANGED).i32(qint32(bob.userId)).i32(PRESENCE_ONLINE).id(connectionIdBytes(BOB_DESK)).payload());
    phone.send(Writer(CONTACTS).u32(CONTACTS_REMOVE).u32(quint32(bob.userId)));
    // Answered in order: the removal has been applied once the keep-alive comes back.
    phone.send(Writer(STILLALIVE));
    QVERIFY(!phone.waitFor(STILLALIVE).isEmpty());
    bobPeer.close();
    QCOMPARE(alice.waitFor(STATECHANGED),
        Writer(STATECHANGED).i32(qint32(bob.userId)).i32(PRESENCE_OFFLINE).id(connectionIdBytes(BOB_DESK)).payload());
    QVERIFY(phone.nothingOf(STATECHANGED, QUIET_MS));
}

void tst_StandInRelay::linkAndForward()
{
    const Computer desk = _computers.value(ALICE_DESK);
    const Computer bob = _computers.value(BOB_DESK);
    const Computer carol = _computers.value(CAROL_DESK);
    RelayPeer alice, bobPeer, carolPeer;
    QVERIFY(connectAndIdentify(alice, desk));
    QVERIFY(connectAndIdentify(bobPeer, bob));
    QVERIFY(connectAndIdentify(carolPeer, carol));

    // Bob asks for alice's computer: she gets his announcement, he gets hers.
    bobPeer.send(Writer(CONNECTTO).u32(quint32(desk.userId)).id(connectionIdBytes(ALICE_DESK)));
    Reader accepted(alice.waitFor(ACCEPTED));
    QCOMPARE(accepted.u16(), quint16(ACCEPTED));
    QCOMPARE(accepted.i32(), qint32(bob.userId));
    QCOMPARE(accepted.id(), connectionIdBytes(BOB_DESK));
    QCOMPARE(accepted.i32(), qint32(standin::RelayServer::RELAY_ID));
    QCOMPARE(accepted.u32(), 0x030816u);
    accepted.i32();
    const QByteArray address = accepted.addressRecord();
    // The relay puts itself in the record: others reach that computer through it.
    QCOMPARE(Reader(address).u32(), standin::RelayServer::RELAY_ID);
    QCOMPARE(Reader(address.mid(4)).u32(), _service.relayAddress().toIPv4Address());
    QCOMPARE(address.right(2), QByteArray("\x01\x02"));
    QCOMPARE(accepted.text(), QStringLiteral("beta"));
    QCOMPARE(accepted.text(), QStringLiteral("linux"));
    QVERIFY(accepted.ok() && accepted.atEnd());
    Reader connected(bobPeer.waitFor(CONNECTED));
    QCOMPARE(connected.u16(), quint16(CONNECTED));
    QCOMPARE(connected.i32(), qint32(desk.userId));

    // Messages and data pass with the sender's ids; the sender hears when they have left.
    const QByteArray enciphered("\x10\x20\x30\x40\x50\x60\x70\x80", 8);
    bobPeer.send(Writer(MESSAGETO).u32(quint32(desk.userId)).id(connectionIdBytes(ALICE_DESK)).bytes(enciphered));
    QCOMPARE(alice.waitFor(MESSAGEFROM),
        Writer(MESSAGEFROM).i32(qint32(bob.userId)).id(connectionIdBytes(BOB_DESK)).bytes(enciphered).payload());
    QCOMPARE(bobPeer.waitFor(LISTTOSENDEMPTY),
        Writer(LISTTOSENDEMPTY).i32(qint32(desk.userId)).id(connectionIdBytes(ALICE_DESK)).payload());
    bobPeer.send(Writer(DATATO).u32(quint32(desk.userId)).id(connectionIdBytes(ALICE_DESK)).bytes(enciphered));
    QCOMPARE(alice.waitFor(DATAFROM),
        Writer(DATAFROM).i32(qint32(bob.userId)).id(connectionIdBytes(BOB_DESK)).bytes(enciphered).payload());

    // Who is not a mutual contact, or not online, is unreachable.
    const QList<QPair<RelayPeer*, Writer>> refused = {
        {&carolPeer, Writer(MESSAGETO).u32(quint32(desk.userId)).id(connectionIdBytes(ALICE_DESK)).bytes(enciphered)},
        {&carolPeer, Writer(CONNECTTO).u32(quint32(desk.userId)).id(connectionIdBytes(ALICE_DESK))},
        {&alice, Writer(CONNECTTO).u32(quint32(desk.userId)).id(connectionIdBytes(ALICE_PHONE))},
    };
    for (const auto& [peer, message] : refused) {
        peer->send(message);
        Reader error(peer->waitFor(ERROR));
        QCOMPARE(error.u16(), quint16(ERROR));
        QCOMPARE(error.i32(), qint32(desk.userId));
    }
    QVERIFY(alice.nothingOf(MESSAGEFROM, QUIET_MS));
    QVERIFY(alice.nothingOf(ACCEPTED, 0));

    // A contact removed on either side ends the link: nothing passes either way any more.
    alice.send(Writer(CONTACTS).u32(CONTACTS_REMOVE).u32(quint32(bob.userId)));
    // Answered in order: the removal has been applied once the keep-alive comes back.
    alice.send(Writer(STILLALIVE));
    QVERIFY(!alice.waitFor(STILLALIVE).isEmpty());
    const QList<QPair<RelayPeer*, Writer>> unlinked = {
        {&bobPeer, Writer(MESSAGETO).u32(quint32(desk.userId)).id(connectionIdBytes(ALICE_DESK)).bytes(enciphered)},
        {&alice, Writer(DATATO).u32(quint32(bob.userId)).id(connectionIdBytes(BOB_DESK)).bytes(enciphered)},
    };
    for (const auto& [peer, message] : unlinked) {
        peer->send(message);
        QVERIFY(!peer->waitFor(ERROR).isEmpty());
    }
    QVERIFY(alice.nothingOf(MESSAGEFROM, QUIET_MS));
    QVERIFY(bobPeer.nothingOf(DATAFROM, 0));
}

void tst_StandInRelay::announcementsFollowTheVersion_data()
{
    QTest::addColumn<quint32>("version");
    QTest::addColumn<bool>("texts");
    QTest::addColumn<int>("size");
    // Type, user id, connection id, relay id, version, unused word, then the 26-byte address
    // record; channel and platform texts after it only for versions with connection ids.
    QTest::newRow("3.06.000, no connection ids") << 0x030600u << false << 60;
    QTest::newRow("3.06, the two-byte form") << 0x0306u << false << 60;
    QTest::newRow("3.99.003, between the ranges") << 0x036303u << false << 60;
    QTest::newRow("3.06.016, the first with connection ids") << 0x030610u << true << 86;
    QTest::newRow("3.08.022") << 0x030816u << true << 86;
}

// Two computers of the same version linked through the relay: each gets the other's
// announcement, byte for byte what that version reads.
void tst_StandInRelay::announcementsFollowTheVersion()
{
    QFETCH(quint32, version);
    QFETCH(bool, texts);
    QFETCH(int, size);
    const Computer alice = _computers.value(ALICE_LAPTOP);
    const Computer bob = _computers.value(BOB_LAPTOP);
    RelayPeer alicePeer, bobPeer;
    QVERIFY(connectAndIdentify(alicePeer, alice, version));
    QVERIFY(connectAndIdentify(bobPeer, bob, version));

    // As the relay passes the record on: relay id and address its own, the rest as identified.
    const QByteArray address = Writer(0)
                                   .u32(standin::RelayServer::RELAY_ID)
                                   .u32(_service.relayAddress().toIPv4Address())
                                   .u32(0x0100007F)
                                   .u32(0)
                                   .u32(0)
                                   .u16(3728)
                                   .bytes("\x01\x02")
                                   .payload()
                                   .mid(2);
    const auto expected = [&](quint16 type, const Computer& computer, const QString& id) {
        Writer message(type);
        message.i32(qint32(computer.userId)).id(connectionIdBytes(id)).i32(qint32(standin::RelayServer::RELAY_ID))
            .i32(qint32(version)).i32(0).raw(address);
        if (texts)
            message.text(QStringLiteral("beta")).text(QStringLiteral("linux"));
        return message.payload();
    };
    bobPeer.send(Writer(CONNECTTO).u32(quint32(alice.userId)).id(connectionIdBytes(ALICE_LAPTOP)));
    const QByteArray accepted = alicePeer.waitFor(ACCEPTED);
    QCOMPARE(accepted.size(), size);
    QCOMPARE(accepted, expected(ACCEPTED, bob, BOB_LAPTOP));
    const QByteArray connected = bobPeer.waitFor(CONNECTED);
    QCOMPARE(connected.size(), size);
    QCOMPARE(connected, expected(CONNECTED, alice, ALICE_LAPTOP));
}

void tst_StandInRelay::keepAliveIsAnswered()
{
    RelayPeer alice;
    QVERIFY(connectAndIdentify(alice, _computers.value(ALICE_DESK)));
    alice.send(Writer(STILLALIVE));
    QCOMPARE(alice.waitFor(STILLALIVE), Writer(STILLALIVE).payload());
}

bool tst_StandInRelay::caughtUp(RelayPeer& peer)
{
    // The relay writes to each socket in order: its answer comes after everything before it.
    peer.send(Writer(STILLALIVE));
    return !peer.waitFor(STILLALIVE).isEmpty();
}

int tst_StandInRelay::takeAll(RelayPeer& peer, quint16 type)
{
    int count = 0;
    while (!peer.nothingOf(type, 0)) {
        peer.waitFor(type, 0);
        ++count;
    }
    return count;
}

// Once a link is refused, nothing more it sent is acted on, even what came with the refused
// frame: here an identification that would otherwise be accepted and announced.
void tst_StandInRelay::framesAfterARefusalAreNotHandled()
{
    RelayPeer phone;
    QVERIFY(connectAndIdentify(phone, _computers.value(ALICE_PHONE)));
    QVERIFY(caughtUp(phone));
    takeAll(phone, STATECHANGED);

    const Computer desk = _computers.value(ALICE_DESK);
    RelayPeer refused;
    QVERIFY(refused.connectTo(_service.relayAddress(), _service.relayPort()));
    refused.sendRaw(frame(Writer(STILLALIVE).payload()));
    refused.identify(desk.userId, desk.sid, desk.id);
    QVERIFY(refused.waitForClosed());
    QVERIFY(refused.nothingOf(IDENTIFICATIONOK, 0));

    RelayPeer later;
    QVERIFY(connectAndIdentify(later, desk));
    QVERIFY(caughtUp(phone));
    // Only the computer that really came is announced, once.
    QCOMPARE(takeAll(phone, STATECHANGED), 1);
}

// A computer that lets the relay's writes pile up is dropped, and its contacts learn it is gone.
void tst_StandInRelay::computerThatDoesNotReadIsDropped()
{
    const Computer desk = _computers.value(ALICE_DESK);
    RelayPeer alice, bobPeer;
    QVERIFY(connectAndIdentify(alice, desk) && connectAndIdentify(bobPeer, _computers.value(BOB_DESK)));
    bobPeer.send(Writer(CONTACTS).u32(CONTACTS_ALL).i32(qint32(desk.userId)));
    QVERIFY(!bobPeer.waitFor(STATECHANGED).isEmpty());
    // Messages pass only along a link.
    bobPeer.send(Writer(CONNECTTO).u32(quint32(desk.userId)).id(connectionIdBytes(ALICE_DESK)));
    QVERIFY(!alice.waitFor(ACCEPTED).isEmpty());
    QVERIFY(!bobPeer.waitFor(CONNECTED).isEmpty());
    alice.stopReading();
    // Far more than the system's buffers between relay and alice hold, and than the relay keeps.
    const QByteArray enciphered(60000, 'e');
    for (int i = 0; i < 300; ++i)
        bobPeer.send(Writer(MESSAGETO).u32(quint32(desk.userId)).id(connectionIdBytes(ALICE_DESK)).bytes(enciphered));
    QCOMPARE(bobPeer.waitFor(STATECHANGED),
        Writer(STATECHANGED).i32(qint32(desk.userId)).i32(PRESENCE_OFFLINE).id(connectionIdBytes(ALICE_DESK)).payload());
    // Bob is still served.
    QVERIFY(caughtUp(bobPeer));
}

// Contact lists as long as a frame allows, one after another: the relay keeps answering, and
// only the mutual contact among all those ids is watched.
void tst_StandInRelay::largeContactListsDoNotHoldUpTheRelay()
{
    const Computer desk = _computers.value(ALICE_DESK);
    RelayPeer alice, bobPeer;
    QVERIFY(connectAndIdentify(alice, desk) && connectAndIdentify(bobPeer, _computers.value(BOB_DESK)));
    Writer contacts(CONTACTS);
    contacts.u32(CONTACTS_ALL);
    for (qint32 id = 1000; id < 17000; ++id)
        contacts.i32(id == 8000 ? qint32(desk.userId) : id);
    for (int i = 0; i < 10; ++i)
        bobPeer.send(contacts);
    QVERIFY(caughtUp(bobPeer));
    QCOMPARE(takeAll(bobPeer, STATECHANGED), 10);
    alice.close();
    QCOMPARE(bobPeer.waitFor(STATECHANGED),
        Writer(STATECHANGED).i32(qint32(desk.userId)).i32(PRESENCE_OFFLINE).id(connectionIdBytes(ALICE_DESK)).payload());
}

QTEST_GUILESS_MAIN(tst_StandInRelay)
#include "tst_StandInRelay.moc"
