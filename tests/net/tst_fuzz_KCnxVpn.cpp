#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTest>

#include "net/KBlowFish.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KCnxVpn.h"
#include "LinkAcceptor.h"
#include "TestSupport.h"

// Byte streams written over loopback to an accepted KCnxVpn in random pieces: valid frames
// must come out whole and in order however they are split; random and truncated frames must
// never crash the socket or make it read outside its buffers (AddressSanitizer watches), and a
// length below 2 must end the link.
class tst_fuzz_KCnxVpn : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void splitValidFrames_data();
    void splitValidFrames();
    void randomStreams();

private:
    QtMessageHandler _previousHandler = nullptr;
};

namespace {
const QString kKey = QStringLiteral("5f0e1d2c3b4a6978");

struct Link {
    explicit Link(const QString& key)
        : acceptor(key)
    {
    }

    testsupport::LinkAcceptor acceptor;
    QTcpSocket raw;

    bool open()
    {
        raw.connectToHost(QHostAddress::LocalHost, acceptor.serverPort());
        return raw.waitForConnected(5000) && QTest::qWaitFor([this] { return !acceptor.socket.isNull(); }, 5000);
    }

    // Writes the stream in random pieces, letting the receiver run between them.
    void write(const QByteArray& stream, QRandomGenerator& random, int largestPiece)
    {
        for (qsizetype at = 0; at < stream.size() && raw.state() == QAbstractSocket::ConnectedState;) {
            const qsizetype piece = qMin<qsizetype>(random.bounded(1, largestPiece + 1), stream.size() - at);
            raw.write(stream.constData() + at, piece);
            raw.flush();
            at += piece;
            QCoreApplication::processEvents();
        }
    }
};

QByteArray frame(QByteArray payload, const KBlowFish& cipher)
{
    cipher.encode(payload);
    const int length = int(payload.size()) + 2;
    return QByteArray(1, char(length & 0xFF)) + char(length >> 8) + payload;
}
} // namespace

void tst_fuzz_KCnxVpn::initTestCase()
{
    _previousHandler = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

void tst_fuzz_KCnxVpn::cleanupTestCase()
{
    qInstallMessageHandler(_previousHandler);
}

void tst_fuzz_KCnxVpn::splitValidFrames_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("largestPiece");
    QTest::newRow("clear, byte by byte") << QString() << 1;
    QTest::newRow("clear, small pieces") << QString() << 7;
    QTest::newRow("keyed, byte by byte") << kKey << 1;
    QTest::newRow("keyed, large pieces") << kKey << 70000;
}

void tst_fuzz_KCnxVpn::splitValidFrames()
{
    QFETCH(QString, key);
    QFETCH(int, largestPiece);
    QRandomGenerator random = testsupport::fuzzRandom(0x4119 + largestPiece);
    KBlowFish cipher;
    cipher.setKey(key);
    Link link(key);
    QVERIFY(link.open());

    QList<QByteArray> sent;
    QByteArray stream;
    // Small pieces cost one event-loop pass each: keep their streams short.
    const bool smallPieces = largestPiece < 100;
    for (int i = 0; i < (smallPieces ? 80 : 400); ++i) {
        const QByteArray body = testsupport::randomBytes(random, int(random.bounded(smallPieces ? 40 * largestPiece : 3000)));
        KCnxMsgOut out;
        out << TRAFFICMSG_DATABLOCK << body;
        sent << body;
        stream += frame(out.toByteArray(), cipher);
        if (random.bounded(8) == 0)
            stream += QByteArray::fromHex("0200"); // an empty frame between messages
    }
    link.write(stream, random, largestPiece);
    QTRY_COMPARE(link.acceptor.bodies.size(), sent.size());
    QCOMPARE(link.acceptor.bodies, sent);
    QVERIFY(!link.acceptor.socket.isNull());
}

void tst_fuzz_KCnxVpn::randomStreams()
{
    QRandomGenerator random = testsupport::fuzzRandom(0x4119);
    for (int round = 0, rounds = testsupport::fuzzRounds(40); round < rounds; ++round) {
        const QString key = round % 2 ? kKey : QString();
        Link link(key);
        QVERIFY(link.open());
        KBlowFish cipher;
        cipher.setKey(key);

        // Whole frames first, then a tail: a bad length, which must end the link by itself, or
        // noise and frames cut short, after which the writer goes away.
        QByteArray stream;
        QList<quint16> expected; // the types the whole frames carry, as the receiver reads them
        for (int piece = int(random.bounded(20)); piece > 0; --piece) {
            if (random.bounded(6) == 0) {
                stream += QByteArray::fromHex("0200");
                continue;
            }
            const QByteArray payload = testsupport::randomBytes(random, int(random.bounded(2000)));
            stream += frame(payload, cipher);
            if (payload.isEmpty())
                continue;
            QByteArray clear = payload;
            cipher.encode(clear);
            KCnxMsgIn message(cipher.HasKey() ? cipher.decode(clear) : clear);
            qint16 type = 0;
            message >> type;
            expected << quint16(type);
        }
        const bool badLength = random.bounded(2);
        if (badLength) {
            stream += QByteArray::fromHex(random.bounded(2) ? "0100" : "0000");
        } else {
            for (int piece = int(random.bounded(1, 10)); piece > 0; --piece) {
                stream += random.bounded(2) ? QByteArray::fromHex("ffff") + testsupport::randomBytes(random, int(random.bounded(500)))
                                            : testsupport::randomBytes(random, int(random.bounded(300)));
            }
        }
        link.write(stream, random, 1500);
        if (badLength)
            QTRY_VERIFY(link.acceptor.socket.isNull());
        link.raw.abort();
        QTRY_VERIFY(link.acceptor.socket.isNull());
        // The whole frames come out first and in order; the tail may make further ones of its own.
        const QList<quint16> received = link.acceptor.types.mid(0, expected.size());
        QCOMPARE(received, expected.mid(0, received.size()));
    }
}

QTEST_GUILESS_MAIN(tst_fuzz_KCnxVpn)
#include "tst_fuzz_KCnxVpn.moc"
