#include <QRandomGenerator>
#include <QSettings>
#include <QTest>

#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "SessionSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"

using testsupport::xmlElement;

namespace {
constexpr int kRounds = 3000;
const QString CID_ME = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5M0");
const QString CID_BOB = QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5B2");

// An identification (or its answer) as a peer of a random version would send it.
QByteArray identification(bool answer, QRandomGenerator& random)
{
    static const quint32 versions[] = {0x030816, 0x030812, 0x030610, 0x030500, 0x036400};
    const quint32 version = versions[random.bounded(5)];
    KUserAddress address(version);
    address.set(1, QStringLiteral("198.51.100.1"), QStringLiteral("203.0.113.9"), QStringLiteral("10.0.0.2"), 3728,
                QStringLiteral("0a1b2c"), QString());
    KCnxMsgOut out;
    if (answer)
        out << NETWORKMSG_IDENTIFICATIONOK;
    else
        out << NETWORKMSG_IDENTIFICATION << qint32(12);
    out << NETWORK_NEWPROTOCOL << version;
    if (proto::hasMultiConnections(version))
        out << proto::unmarshallULID(CID_BOB) << QString(int(random.bounded(30)), u'd') << QStringLiteral("beta")
            << QStringLiteral("linux");
    out << qint32(random.bounded(3)) << qint32(random.generate()) << qint32(random.bounded(3))
        << QString(int(random.bounded(50)), u's') << address << qint32(3) << proto::unmarshallULID(CID_ME);
    return out.toByteArray();
}

QByteArray mutated(QByteArray payload, QRandomGenerator& random)
{
    switch (random.bounded(4)) {
    case 0: // truncated anywhere, down to the type word
        return payload.left(int(random.bounded(2, int(payload.size()) + 1)));
    case 1: // a few bytes changed, lengths and ids included
        for (int i = int(random.bounded(1, 6)); i > 0; --i)
            payload[int(random.bounded(2, int(payload.size())))] = char(random.generate());
        return payload;
    case 2: // a text length made huge
        payload.replace(int(random.bounded(2, int(payload.size()) - 4)), 4, QByteArray::fromHex("fffffff0"));
        return payload;
    default: { // noise after the type word and a known sender
        QByteArray noise(int(random.bounded(200)), Qt::Uninitialized);
        for (char& byte : noise)
            byte = char(random.generate());
        return payload.left(6) + noise;
    }
    }
}
} // namespace

// Identifications from peers, well-formed, truncated and garbled, read by both sides of the
// handshake: the readers must never crash or read outside the message (AddressSanitizer
// watches), never create a computer from what a peer claims, and never accept a message meant
// for another computer.
class tst_fuzz_KUserConnection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void identificationReaders();

private:
    QtMessageHandler _previousHandler = nullptr;
};

void tst_fuzz_KUserConnection::initTestCase()
{
    App->network->createSessionModel();
    QVERIFY(testsupport::createMe(CID_ME, QStringLiteral("00aa")));
    App->network->users()->createUserFromXml(
        xmlElement(QStringLiteral("<accepteduser id='12' name='bob'><connection connectionId='%1' version='3.08.022'/>"
                                  "</accepteduser>")
                       .arg(CID_BOB)),
        true);
    // Garbled messages log assertions and refusals by the thousand: keep the output readable.
    _previousHandler = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

void tst_fuzz_KUserConnection::cleanupTestCase()
{
    qInstallMessageHandler(_previousHandler);
    App->network->deleteSessionModel();
}

void tst_fuzz_KUserConnection::identificationReaders()
{
    QRandomGenerator random = testsupport::fuzzRandom(0x4133);
    auto* bob = qobject_cast<KUserAccepted*>(App->network->users()->userFromId(12));
    QVERIFY(bob);
    KUserConnection* computer = bob->connections()->connectionById(proto::unmarshallULID(CID_BOB));
    const QList<KUserConnection*> known = bob->connections()->connections() + KUserMe::me()->connections()->connections();
    const QHostAddress peer(QStringLiteral("203.0.113.9"));
    for (int round = 0, rounds = testsupport::fuzzRounds(kRounds); round < rounds; ++round) {
        const bool answer = random.bounded(2) == 1;
        const QByteArray payload = mutated(identification(answer, random), random);
        KCnxMsgIn msg(payload);
        qint16 type = 0;
        msg >> type;
        if (answer) {
            computer->directReadIdentification(&msg);
            continue;
        }
        KUserConnection* found = KUserConnection::createFromDirectIdentification(&msg, peer);
        QVERIFY(!found || known.contains(found));
    }
    // Nothing was created from what peers claimed.
    QCOMPARE(bob->connections()->connections() + KUserMe::me()->connections()->connections(), known);
}

QUILLMESH_TEST_MAIN(tst_fuzz_KUserConnection)
#include "tst_fuzz_KUserConnection.moc"
