/*
 * Tests the relay at two levels: its frame and field readers are fed generated bytes directly, and
 * a listening relay gets random messages over loopback connections. The accounts, sessions and the
 * link between alice and bob are made once in a store on disk, and the relay is built on that
 * store. The message test signs its peers in with the ids and session ids kept from that step. One
 * peer sends the noise while bob stays connected, and bob's link and a fresh one then show whether
 * the relay still works.
 */
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "RelayPeer.h"
#include "RelayServer.h"
#include "RelayWire.h"
#include "Store.h"
#include "TestSupport.h"

using namespace standin::relay;

namespace {
// The text form of the computer ids, as the store and identify() take them; inside a message
// connectionIdBytes() supplies the bytes.
const QString ALICE_DESK = QStringLiteral("01HZX0000000000000000000A0");
const QString BOB_DESK = QStringLiteral("01HZX0000000000000000000B0");
constexpr int FRAMES = 600;

const QList<quint16> TYPES = {IDENTIFICATION, STILLALIVE, CONTACTS, CONNECTTO, MESSAGETO, DATATO, MESSAGEFROM, 0xF00A,
    0xF106, 0x0101};
} // namespace

// The stand-in relay's readers under random input: the frame reader cuts any stream split
// anywhere into the frames it holds, the field reader never reads past a payload, and random or
// truncated messages from computers, identified or not, leave the relay serving the others
// (AddressSanitizer watches every read).
class tst_fuzz_RelayServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void framesSplitAnywhere();
    void fieldsOfRandomPayloads();
    void randomMessagesFromComputers_data();
    void randomMessagesFromComputers();

private:
    // What a peer needs to identify itself. The defaults, 0 and an empty sid, also stand for a
    // failed setup.
    struct Account {
        qint64 id = 0;
        QString sid;
    };
    Account addComputer(const QString& name, const QString& computer);

    // Members are destroyed in reverse order, so the relay goes before the store it was built on,
    // and the store before the directory that holds its database file.
    QTemporaryDir _dir;
    standin::Store _store;
    std::unique_ptr<standin::RelayServer> _relay;
    Account _alice;
    Account _bob;
    QtMessageHandler _previousHandler = nullptr;
};

// Makes an account with one computer and a session for that computer. Failures are not reported
// here: they become id 0 or an empty sid, and initTestCase() checks the sids.
tst_fuzz_RelayServer::Account tst_fuzz_RelayServer::addComputer(const QString& name, const QString& computer)
{
    standin::Account account;
    account.name = name;
    Account result;
    result.id = _store.addAccount(account, QStringLiteral("pass-Word1")).value_or(0);
    standin::Device device;
    device.connectionId = computer;
    _store.saveDevice(result.id, device);
    result.sid = _store.createSession(result.id, computer).value_or(QString());
    return result;
}

void tst_fuzz_RelayServer::initTestCase()
{
    QVERIFY(_store.open(_dir.filePath(QStringLiteral("store.sqlite"))));
    _alice = addComputer(QStringLiteral("alice"), ALICE_DESK);
    _bob = addComputer(QStringLiteral("bob"), BOB_DESK);
    QVERIFY(!_alice.sid.isEmpty() && !_bob.sid.isEmpty());
    // With an accepted link the two are contacts, so what alice's computer addresses to bob's is
    // not traffic between strangers.
    QVERIFY(_store.addLink(QStringLiteral("alice"), QStringLiteral("bob"), standin::LinkKind::Accepted, QString()));
    _relay = std::make_unique<standin::RelayServer>(_store);
    // Port 0 lets the system pick a free port; the tests read it back from endpoint().
    QVERIFY(_relay->listen(QHostAddress::LocalHost, 0));
    // Drops Qt's log output during the tests. The handler returned here is put back by
    // cleanupTestCase().
    _previousHandler = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

void tst_fuzz_RelayServer::cleanupTestCase()
{
    qInstallMessageHandler(_previousHandler);
}

void tst_fuzz_RelayServer::framesSplitAnywhere()
{
    QRandomGenerator random = testsupport::fuzzRandom(7);
    for (int round = 0, rounds = testsupport::fuzzRounds(200); round < rounds; ++round) {
        QList<QByteArray> sent;
        QByteArray stream;
        const int count = random.bounded(1, 20);
        for (int i = 0; i < count; ++i) {
            // Empty frames (length 2) are skipped by the reader, so none is expected back.
            const QByteArray payload = testsupport::randomBytes(random, random.bounded(0, 300));
            stream += frame(payload);
            if (!payload.isEmpty())
                sent.append(payload);
        }
        FrameReader reader;
        QList<QByteArray> received;
        // Pieces of 1 to 63 bytes can cut a frame anywhere, even between its two length bytes, or
        // hold several short frames. The inner loop therefore takes out all the frames that are
        // complete before more is fed.
        for (qsizetype at = 0; at < stream.size();) {
            const qsizetype piece = random.bounded(1, 64);
            reader.feed(stream.mid(at, piece));
            at += piece;
            while (const std::optional<QByteArray> payload = reader.next())
                received.append(*payload);
        }
        // Same payloads, same order. With the stream used up the reader must hold no leftover
        // bytes and must not have taken a length for a bad one.
        QCOMPARE(received, sent);
        QVERIFY(!reader.broken());
        QCOMPARE(reader.buffered(), 0);
    }
    // Random streams: whatever comes out lies within what went in; a length below 2 breaks it.
    for (int round = 0, rounds = testsupport::fuzzRounds(200); round < rounds; ++round) {
        FrameReader reader;
        const QByteArray stream = testsupport::randomBytes(random, random.bounded(0, 2000));
        reader.feed(stream);
        qsizetype total = 0;
        // The 2 added for each payload is its length field. Skipped empty frames are not counted,
        // so the total may be smaller than the stream but not larger.
        while (const std::optional<QByteArray> payload = reader.next())
            total += payload->size() + 2;
        QVERIFY(total <= stream.size());
    }
    // A length is two bytes, low byte first, and counts itself. This stream opens with length 1,
    // which is too short, followed by a sound frame of length 5 holding "abc". The reader must
    // stay broken and not go on to the second frame.
    FrameReader broken;
    broken.feed(QByteArray::fromHex("01000500616263"));
    QVERIFY(!broken.next());
    QVERIFY(broken.broken());
}

void tst_fuzz_RelayServer::fieldsOfRandomPayloads()
{
    QRandomGenerator random = testsupport::fuzzRandom(13);
    for (int round = 0, rounds = testsupport::fuzzRounds(2000); round < rounds; ++round) {
        // Payloads are 0 to 63 bytes long. The loop has no count of its own: fields are drawn
        // until one asks for more than is left, which on an empty payload can be the first.
        Reader reader(testsupport::randomBytes(random, random.bounded(0, 64)));
        qsizetype lastOffset = 0;
        while (reader.ok()) {
            switch (random.bounded(7)) {
            case 0: reader.u8(); break;
            case 1: reader.u32(); break;
            case 2: reader.id(); break;
            case 3: reader.bytes(); break;
            case 4: reader.text(); break;
            case 5: reader.addressRecord(); break;
            default: reader.raw(random.bounded(0, 16)); break;
            }
            // Also checked after the read that failed. The offset may stay where it is, as raw()
            // can be asked for zero bytes, but it must not go back.
            QVERIFY(reader.offset() >= lastOffset);
            lastOffset = reader.offset();
        }
        // A failed field reads as zero, and so does every field after it.
        QCOMPARE(reader.u32(), 0u);
        QCOMPARE(reader.id(), ConnectionId(16, '\0'));
    }
}

void tst_fuzz_RelayServer::randomMessagesFromComputers_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("identified");
    QTest::newRow("identified computer") << 3u << true;
    QTest::newRow("computer that never identified") << 5u << false;
}

void tst_fuzz_RelayServer::randomMessagesFromComputers()
{
    QFETCH(quint32, seed);
    QFETCH(bool, identified);
    const QHostAddress host = _relay->endpoint().host;
    const quint16 port = _relay->endpoint().port;
    testsupport::RelayPeer bob;
    // Bob signs in before the noise starts and stays connected through it, so forwarded messages
    // have somewhere to go.
    QVERIFY(bob.connectTo(host, port));
    bob.identify(_bob.id, _bob.sid, BOB_DESK);
    QVERIFY(!bob.waitFor(IDENTIFICATIONOK).isEmpty());

    testsupport::RelayPeer noisy;
    // In the second row this peer skips the sign-in, so its messages reach the relay from a
    // connection tied to no account.
    QVERIFY(noisy.connectTo(host, port));
    if (identified) {
        noisy.identify(_alice.id, _alice.sid, ALICE_DESK);
        QVERIFY(!noisy.waitFor(IDENTIFICATIONOK).isEmpty());
    }
    QRandomGenerator random = testsupport::fuzzRandom(seed);
    for (int i = 0, rounds = testsupport::fuzzRounds(FRAMES); i < rounds; ++i) {
        // The writer puts the type first, so an uncut message gets as far as the code for that
        // type before the random bytes matter.
        Writer message(TYPES.at(random.bounded(TYPES.size())));
        // Often addressed to bob's computer, so that the linking and forwarding paths run.
        if (random.bounded(2))
            message.u32(quint32(_bob.id)).id(testsupport::connectionIdBytes(BOB_DESK));
        // Up to 59 random bytes follow. One message in three is then cut to any length from
        // nothing to its full size, which can also remove the type or split the address.
        QByteArray payload = message.payload() + testsupport::randomBytes(random, random.bounded(60));
        if (random.bounded(3) == 0)
            payload.truncate(random.bounded(payload.size() + 1));
        noisy.send(payload);
        // Lets events run now and then, so that messages are carried and handled during the flood
        // and do not pile up until the end.
        if (i % 50 == 0)
            QTest::qWait(1);
    }
    // The relay goes on serving: bob's keep-alive is answered and a new computer gets in.
    bob.send(Writer(STILLALIVE));
    QVERIFY(!bob.waitFor(STILLALIVE).isEmpty());
    testsupport::RelayPeer again;
    QVERIFY(again.connectTo(host, port));
    // Signs in with the same session as the noisy peer of the first row, so the noise must not
    // have used that session up.
    again.identify(_alice.id, _alice.sid, ALICE_DESK);
    QVERIFY(!again.waitFor(IDENTIFICATIONOK).isEmpty());
}

QTEST_GUILESS_MAIN(tst_fuzz_RelayServer)
#include "tst_fuzz_RelayServer.moc"
