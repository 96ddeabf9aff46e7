#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <memory>
#include <numeric>

#include "net/KBlowFish.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KCnxVpn.h"
#include "LinkAcceptor.h"

namespace {
const QString kKey = QStringLiteral("0a1b2c3d4e5f6071");

using Acceptor = testsupport::LinkAcceptor;

// A plain socket connected to the acceptor, for writing and reading raw frames.
struct RawPeer {
    explicit RawPeer(Acceptor& acceptor)
    {
        raw.connectToHost(QHostAddress::LocalHost, acceptor.serverPort());
    }
    bool connected(Acceptor& acceptor)
    {
        return raw.waitForConnected(5000) && QTest::qWaitFor([&] { return !acceptor.socket.isNull(); }, 5000);
    }
    void send(const QByteArray& hex)
    {
        raw.write(QByteArray::fromHex(hex));
        raw.waitForBytesWritten(5000);
    }
    QTcpSocket raw;
};

// An outgoing KCnxVpn to a plain server socket, which sees the raw frames.
struct OutgoingLink {
    explicit OutgoingLink(const QString& key)
        : link(new KCnxVpn(key))
    {
        server.listen(QHostAddress::LocalHost);
        link->connectToHost(QHostAddress::LocalHost, server.serverPort());
    }
    ~OutgoingLink() { delete link.data(); }
    bool connected()
    {
        if (!link->waitForConnected(5000) || !server.waitForNewConnection(5000))
            return false;
        peer = server.nextPendingConnection();
        return true;
    }

    QTcpServer server;
    QPointer<KCnxVpn> link;
    QTcpSocket* peer = nullptr;
};

// An outgoing KCnxVpn to a KCnxVpn accepted with the same key.
struct KeyedLink {
    explicit KeyedLink(const QString& key)
        : acceptor(key)
        , link(new KCnxVpn(key))
    {
        link->connectToHost(QHostAddress::LocalHost, acceptor.serverPort());
    }
    ~KeyedLink() { delete link.data(); }

    Acceptor acceptor;
    QPointer<KCnxVpn> link;
};

KCnxMsgOut* message(EMessageType type, const QByteArray& body = QByteArray())
{
    auto* out = new KCnxMsgOut(7, 0, 0x030816, false);
    *out << type;
    if (!body.isNull())
        *out << body;
    return out;
}

// A link whose cipher takes its time, as on a loaded machine.
class SlowCipherLink : public KCnxVpn {
public:
    using KCnxVpn::KCnxVpn;

protected:
    void decipherPayloads(std::span<const KBlowFish::Stretch> payloads) override
    {
        QThread::msleep(10);
        KCnxVpn::decipherPayloads(payloads);
    }
};

// A consumer that ends the link, deleting or aborting it, when the link emits the signal.
void endLinkOn(KCnxVpn* link, void (KCnxVpn::*signal)(), bool deletes)
{
    QObject::connect(link, signal, link, [link, deletes] {
        if (deletes)
            delete link;
        else
            link->abort();
    });
}

// count frames as they come on the wire, frame i a message of type 0x0100 + i % 256 with no body.
QByteArray burstOf(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += QByteArray::fromHex("0400") + char(i) + char(0x01);
    return bytes;
}

// Frames of the given sizes (the length included), each a message of type 0x0100 + its number
// % 256 as far as it has room for one, the rest of it filler.
QByteArray framesOfSizes(const QList<int>& sizes, QList<quint16>* types)
{
    QByteArray bytes;
    for (qsizetype n = 0; n < sizes.size(); ++n) {
        const int size = sizes[n];
        QByteArray frame(size, 'f');
        qToLittleEndian(quint16(size), frame.data());
        if (size >= 4) {
            frame[2] = char(n);
            frame[3] = char(0x01);
        }
        // A payload too short for a type reads as none.
        *types << (size >= 4 ? quint16(0x0100 + n % 256) : quint16(0));
        bytes += frame;
    }
    return bytes;
}

// The frames a raw server receives from an outgoing KCnxVpn, until count frames are in.
QList<QByteArray> rawFrames(QTcpSocket* peer, int count)
{
    QByteArray stream;
    QList<QByteArray> frames;
    (void)QTest::qWaitFor([&] {
        stream += peer->readAll();
        while (stream.size() >= 2) {
            const int length = quint8(stream[0]) | quint8(stream[1]) << 8;
            if (stream.size() < length)
                break;
            frames << stream.mid(2, length - 2);
            stream.remove(0, length);
        }
        return frames.size() >= count;
    }, 5000);
    return frames;
}
} // namespace

class tst_KCnxVpn : public QObject {
    Q_OBJECT
private slots:
    void frameArrivingByteByByte();
    void incomingFrames_data();
    void incomingFrames();
    void consumerEndingTheLinkStopsTheRead_data();
    void consumerEndingTheLinkStopsTheRead();
    void consumerEndingTheLinkStopsTheWrite_data();
    void consumerEndingTheLinkStopsTheWrite();
    void burstIsHandedOnOverSeveralTurns_data();
    void burstIsHandedOnOverSeveralTurns();
    void linksShareTheTurn();
    void fullReadBufferEndingInALength_data();
    void fullReadBufferEndingInALength();
    void setUpWithFramesAtHandHandsOnTheFirst();
    void writtenFrames_data();
    void writtenFrames();
    void priorityOvertakes();
    void steadySenderWritesLittleEachTurn();
    void keyedRoundTrip_data();
    void keyedRoundTrip();
    void refusesOversize_data();
    void refusesOversize();
    void dropsWhileConnecting();
    void disconnectionFreesAndDeletes();
};

void tst_KCnxVpn::frameArrivingByteByByte()
{
    Acceptor acceptor { QString() };
    RawPeer peer(acceptor);
    QVERIFY(peer.connected(acceptor));
    QSignalSpy ready(acceptor.socket.data(), &KCnxVpn::MsgReadyRead);
    for (const char* byte : { "04", "00", "07" }) {
        peer.send(byte);
        QTest::qWait(20);
        QCOMPARE(ready.count(), 0);
    }
    peer.send("01");
    QTRY_COMPARE(acceptor.types, QList<quint16> { NETWORKMSG_STILLALIVE });
    QCOMPARE(ready.count(), 1);
}

void tst_KCnxVpn::incomingFrames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<quint16>>("types");
    QTest::addColumn<bool>("aborted");
    QTest::newRow("empty frame skipped") << QByteArray("02 00 04 00 07 01") << QList<quint16> { 0x0107 } << false;
    QTest::newRow("two frames in one read") << QByteArray("04 00 07 01 07 00 04 01 01 00 2a")
                                            << QList<quint16> { 0x0107, 0x0104 } << false;
    QTest::newRow("length 1 aborts") << QByteArray("01 00 04 00 07 01") << QList<quint16> {} << true;
    QTest::newRow("length 0 after a frame") << QByteArray("04 00 07 01 00 00 04 00 07 01")
                                            << QList<quint16> { 0x0107 } << true;
    QTest::newRow("largest frame") << QByteArray("ff ff 09 04") + QByteArray(65531, 'a').toHex()
                                   << QList<quint16> { 0x0409 } << false;
}

void tst_KCnxVpn::incomingFrames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<quint16>, types);
    QFETCH(bool, aborted);
    Acceptor acceptor { QString() };
    RawPeer peer(acceptor);
    QVERIFY(peer.connected(acceptor));
    QSignalSpy ready(acceptor.socket.data(), &KCnxVpn::MsgReadyRead);
    if (aborted)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("invalid frame length"));
    peer.send(bytes);
    if (aborted)
        QTRY_VERIFY(acceptor.socket.isNull()); // aborted, then deleted
    else
        QTRY_COMPARE(acceptor.types.size(), types.size());
    QCOMPARE(acceptor.types, types);
    QCOMPARE(ready.count(), types.size());
}

// Frames that arrived together are handed on one at a time: a consumer that ends the link on the
// first gets no more, and the socket touches nothing of itself after being deleted.
void tst_KCnxVpn::consumerEndingTheLinkStopsTheRead_data()
{
    QTest::addColumn<bool>("deletes");
    QTest::newRow("deleted") << true;
    QTest::newRow("aborted") << false;
}

void tst_KCnxVpn::consumerEndingTheLinkStopsTheRead()
{
    QFETCH(bool, deletes);
    Acceptor acceptor { QString() };
    RawPeer peer(acceptor);
    QVERIFY(peer.connected(acceptor));
    endLinkOn(acceptor.socket, &KCnxVpn::MsgReadyRead, deletes);
    peer.send("04 00 07 01 04 00 04 01 04 00 09 04");
    QTRY_COMPARE(acceptor.types, QList<quint16> { 0x0107 });
    QTest::qWait(50);
    QCOMPARE(acceptor.types, QList<quint16> { 0x0107 });
}

void tst_KCnxVpn::consumerEndingTheLinkStopsTheWrite_data()
{
    QTest::addColumn<bool>("deletes");
    QTest::addColumn<bool>("priority");
    // Priority messages go in one batch from the link's own write; a normal message goes alone,
    // and the next one from within the socket's bytesWritten as the first is flushed.
    QTest::newRow("deleted after a batch") << true << true;
    QTest::newRow("aborted after a batch") << false << true;
    QTest::newRow("deleted within bytesWritten") << true << false;
    QTest::newRow("aborted within bytesWritten") << false << false;
}

// Told that its queues ran dry, a consumer ends the link: the link stops writing, and the socket
// touches nothing of itself after being deleted, also when the queues ran dry within the socket's
// own bytesWritten.
void tst_KCnxVpn::consumerEndingTheLinkStopsTheWrite()
{
    QFETCH(bool, deletes);
    QFETCH(bool, priority);
    OutgoingLink out { QString() };
    QVERIFY(out.connected());
    endLinkOn(out.link, &KCnxVpn::MsgReadyWrite, deletes);
    out.link->sendMsg(message(NETWORKMSG_STILLALIVE), priority);
    out.link->sendMsg(message(NETWORKMSG_STILLALIVE), priority);
    QTRY_VERIFY(out.link.isNull());
    QTRY_COMPARE(out.peer->state(), QAbstractSocket::UnconnectedState);
}

// A burst of messages that arrived together, each slow to take in, is handed on in order over
// several turns of the event loop rather than in one: a turn ends once it has spent 5 ms, also in
// the middle of the frames read and deciphered together. The socket's read signal while the next
// turn is due hands on nothing: that turn does, on the next pass of the event loop.
void tst_KCnxVpn::burstIsHandedOnOverSeveralTurns_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("takesMs");
    // Messages taken in before the turn's time is up, at most: the first one at once, then one
    // more while less than 5 ms have gone.
    QTest::addColumn<int>("firstTurnAtMost");
    QTest::newRow("many batches of quick messages") << 200 << 1 << 5;
    QTest::newRow("one batch of slow messages") << 40 << 3 << 2;
}

void tst_KCnxVpn::burstIsHandedOnOverSeveralTurns()
{
    QFETCH(int, count);
    QFETCH(int, takesMs);
    QFETCH(int, firstTurnAtMost);
    Acceptor acceptor { QString() };
    RawPeer peer(acceptor);
    QVERIFY(peer.connected(acceptor));
    QList<quint16> sent;
    for (int i = 0; i < count; ++i)
        sent << quint16(0x0100 + i);
    int handedOnBeforeTheTurn = -1;
    int handedOnByTheSignal = -1;
    connect(acceptor.socket.data(), &KCnxVpn::MsgReadyRead, this, [&] {
        if (acceptor.types.size() == 1) {
            QTimer::singleShot(0, this, [&] {
                handedOnBeforeTheTurn = int(acceptor.types.size());
                acceptor.socket->OnReadBytes();
                handedOnByTheSignal = int(acceptor.types.size()) - handedOnBeforeTheTurn;
            });
        }
        QThread::msleep(takesMs);
    });
    peer.raw.write(burstOf(count));
    QVERIFY(peer.raw.waitForBytesWritten(5000));
    QTRY_COMPARE(acceptor.types.size(), count);
    QCOMPARE(acceptor.types, sent);
    QVERIFY2(handedOnBeforeTheTurn > 0 && handedOnBeforeTheTurn <= firstTurnAtMost,
             qPrintable(QString::number(handedOnBeforeTheTurn)));
    QCOMPARE(handedOnByTheSignal, 0);
}

// Links with bursts at hand in the same pass of the event loop share one turn's time: the link
// whose turn comes second has a millisecond left, a single message here. After that the time goes
// round them, so that a link that keeps receiving takes no more of the thread than the other.
void tst_KCnxVpn::linksShareTheTurn()
{
    Acceptor busy{QString()};
    Acceptor other{QString()};
    RawPeer busyPeer(busy);
    RawPeer otherPeer(other);
    QVERIFY(busyPeer.connected(busy) && otherPeer.connected(other));
    qsizetype busyInFirstPass = -1;
    qsizetype otherInFirstPass = -1;
    qsizetype busyWhenOtherDone = -1;
    // Each message takes a millisecond to take in.
    const auto takeIn = [&] {
        if (busyInFirstPass < 0 && otherInFirstPass < 0) {
            busyInFirstPass = otherInFirstPass = 0;
            QTimer::singleShot(0, this, [&] {
                busyInFirstPass = busy.types.size();
                otherInFirstPass = other.types.size();
            });
        }
        if (other.types.size() == 100 && busyWhenOtherDone < 0)
            busyWhenOtherDone = busy.types.size();
        QThread::msleep(1);
    };
    connect(busy.socket.data(), &KCnxVpn::MsgReadyRead, this, takeIn);
    connect(other.socket.data(), &KCnxVpn::MsgReadyRead, this, takeIn);
    busyPeer.raw.write(burstOf(400));
    otherPeer.raw.write(burstOf(100));
    QVERIFY(busyPeer.raw.waitForBytesWritten(5000) && otherPeer.raw.waitForBytesWritten(5000));
    // Both bursts are in before the event loop's next pass.
    QThread::msleep(50);
    QTRY_COMPARE(busy.types.size(), 400);
    QCOMPARE(other.types.size(), 100);
    QCOMPARE(qMin(busyInFirstPass, otherInFirstPass), 1);
    QVERIFY2(busyWhenOtherDone < 200, qPrintable(QString::number(busyWhenOtherDone)));
}

// A round of frame sizes whose sum is one byte short of the socket's read buffer: each time a
// slow reader finds that buffer full, it ends with the first byte of a frame's length alone.
void tst_KCnxVpn::fullReadBufferEndingInALength_data()
{
    QTest::addColumn<QList<int>>("round");
    QTest::newRow("frames of one odd size") << QList<int>(63, 4161);
    QTest::newRow("largest frames and short ones") << QList<int> {65535, 65535, 65535, 65475} + QList<int>(21, 3);
}

// A sender far ahead of a reader that takes a millisecond a message: the socket's read buffer is
// full each time the reader comes back to it, and every frame still comes, in order.
void tst_KCnxVpn::fullReadBufferEndingInALength()
{
    QFETCH(QList<int>, round);
    Acceptor acceptor { QString() };
    RawPeer peer(acceptor);
    QVERIFY(peer.connected(acceptor));
    QCOMPARE(std::accumulate(round.cbegin(), round.cend(), qint64(0)), acceptor.socket->readBufferSize() - 1);
    QList<int> sizes;
    for (int n = 0; n < 3; ++n)
        sizes += round;
    QList<quint16> types;
    const QByteArray bytes = framesOfSizes(sizes, &types);
    // All of it is in the system before the reader starts: each time the socket's buffer has room,
    // the system has more than fills it.
    acceptor.socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 2 * bytes.size());
    peer.raw.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 2 * bytes.size());
    peer.raw.write(bytes);
    while (peer.raw.bytesToWrite() > 0 && peer.raw.waitForBytesWritten(5000)) { }
    connect(acceptor.socket.data(), &KCnxVpn::MsgReadyRead, this, [] { QThread::msleep(1); });
    QTRY_COMPARE_WITH_TIMEOUT(acceptor.types.size(), types.size(), 30000);
    QCOMPARE(acceptor.types, types);
}

// A link set up with frames already received hands on the first at once, however long taking
// them in took: the listener reads a new link's identification right after setting it up.
void tst_KCnxVpn::setUpWithFramesAtHandHandsOnTheFirst()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    SlowCipherLink link(nullptr);
    link.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(link.waitForConnected(5000) && server.waitForNewConnection(5000));
    QTcpSocket* raw = server.nextPendingConnection();
    raw->write(QByteArray::fromHex("04 00 07 01 04 00 04 01"));
    QTRY_COMPARE(link.bytesAvailable(), 8);
    link.SetupConnection(QString());
    const std::unique_ptr<KCnxMsgIn> first(link.nextPendingMsg());
    QVERIFY(first);
    qint16 type = 0;
    *first >> type;
    QCOMPARE(quint16(type), quint16(0x0107));
}

void tst_KCnxVpn::writtenFrames_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("no key") << QString() << QByteArray("0400 0701");
    QTest::newRow("NoKey") << "NoKey" << QByteArray("0400 0701");
    KBlowFish cipher;
    cipher.setKey(kKey);
    QByteArray padded = QByteArray::fromHex("0701");
    cipher.encode(padded);
    QTest::newRow("keyed, padded to a block") << kKey << QByteArray("0a00") + padded.toHex();
}

void tst_KCnxVpn::writtenFrames()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, frame);
    OutgoingLink out(key);
    QVERIFY(out.connected());
    QCOMPARE(out.link->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
    QCOMPARE(out.link->socketOption(QAbstractSocket::KeepAliveOption).toInt(), 1);
    out.link->sendMsg(message(NETWORKMSG_STILLALIVE), false);
    QByteArray stream;
    QTRY_VERIFY((stream += out.peer->readAll()).size() >= frame.size() / 2);
    QCOMPARE(stream.toHex(), QByteArray::fromHex(frame).toHex());
}

void tst_KCnxVpn::priorityOvertakes()
{
    OutgoingLink out { QString() };
    QVERIFY(out.connected());
    QSignalSpy drained(out.link.data(), &KCnxVpn::MsgReadyWrite);

    out.link->sendMsg(message(TRAFFICMSG_DATABLOCK, "1"), false);
    out.link->sendMsg(message(TRAFFICMSG_DATABLOCK, "2"), false);
    out.link->sendMsg(message(TRAFFICMSG_DATABLOCK, "3"), false);
    out.link->sendMsg(message(NETWORKMSG_DISCONNECTREQUEST), true);
    const QList<QByteArray> frames = rawFrames(out.peer, 4);
    QCOMPARE(frames.size(), 4);
    QCOMPARE(frames[0].toHex(), QByteArray("0301"));
    QCOMPARE(frames[1].toHex(), QByteArray("0904010031"));
    QCOMPARE(frames[2].toHex(), QByteArray("0904010032"));
    QCOMPARE(frames[3].toHex(), QByteArray("0904010033"));
    QCOMPARE(drained.count(), 1);
}

// A sender that queues its next message each time the link has written the last (an upload
// serving a fast reader): each pass of the event loop writes a bounded share, however long the
// stream, and the rest comes on the passes after, in order.
void tst_KCnxVpn::steadySenderWritesLittleEachTurn()
{
    OutgoingLink out { QString() };
    QVERIFY(out.connected());
    constexpr int count = 400;
    const QByteArray block(32 * 1024, 'b');
    int queued = 0;
    const auto queueNext = [&] {
        if (queued < count) {
            ++queued;
            out.link->sendMsg(message(TRAFFICMSG_DATABLOCK, block), false);
        }
    };
    connect(out.link.data(), &KCnxVpn::MsgReadyWrite, this, queueNext);
    queueNext();
    int mostInOnePass = 0;
    qint64 received = 0;
    QElapsedTimer clock;
    clock.start();
    while (received < count * qint64(block.size()) && clock.elapsed() < 60000) {
        const int before = queued;
        QCoreApplication::processEvents();
        mostInOnePass = qMax(mostInOnePass, queued - before);
        // The reader keeps up, as a downloader on a fast link does.
        out.peer->waitForReadyRead(1);
        received += out.peer->readAll().size();
    }
    QCOMPARE(queued, count);
    QVERIFY(received >= count * qint64(block.size()));
    QVERIFY2(mostInOnePass <= 4, qPrintable(QString::number(mostInOnePass)));
}

void tst_KCnxVpn::keyedRoundTrip_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("priority");
    QTest::newRow("no key, 60 KiB") << QString() << 61440 << 3 << false;
    QTest::newRow("keyed, 60 KiB") << kKey << 61440 << 3 << false;
    QTest::newRow("keyed, odd size") << kKey << 13 << 3 << false;
    // Priority frames go to the socket several at a time: a run longer than one such write.
    QTest::newRow("keyed, run of priority blocks") << kKey << 8192 << 40 << true;
    QTest::newRow("keyed, run of large priority frames") << kKey << 61440 << 5 << true;
}

void tst_KCnxVpn::keyedRoundTrip()
{
    QFETCH(QString, key);
    QFETCH(int, size);
    QFETCH(int, count);
    QFETCH(bool, priority);
    KeyedLink keyed(key);
    QVERIFY(keyed.link->waitForConnected(5000));
    QSignalSpy drained(keyed.link.data(), &KCnxVpn::MsgReadyWrite);
    QList<QByteArray> bodies;
    for (int n = 0; n < count; ++n) {
        QByteArray body(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            body[i] = char(i * 7 + n);
        bodies << body;
        keyed.link->sendMsg(message(TRAFFICMSG_DATABLOCK, body), priority);
    }
    QTRY_COMPARE(keyed.acceptor.bodies.size(), count);
    QCOMPARE(keyed.acceptor.bodies, bodies);
    QCOMPARE(drained.count(), 1);
}

void tst_KCnxVpn::refusesOversize_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("refusals"); // logged by the builder and by the socket
    QTest::newRow("no key, largest frame") << QString() << KCnxMsgOut::MAX_PAYLOAD - 4 << 0;
    QTest::newRow("keyed, padding fits") << kKey << KCnxMsgOut::MAX_PAYLOAD - 9 << 0;
    QTest::newRow("keyed, padding would wrap the length") << kKey << KCnxMsgOut::MAX_PAYLOAD - 8 << 1;
    QTest::newRow("refused by the builder") << QString() << KCnxMsgOut::MAX_PAYLOAD << 2;
}

void tst_KCnxVpn::refusesOversize()
{
    QFETCH(QString, key);
    QFETCH(int, size);
    QFETCH(int, refusals);
    const bool refused = refusals > 0;
    KeyedLink keyed(key);
    QVERIFY(keyed.link->waitForConnected(5000));
    for (int i = 0; i < refusals; ++i)
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("does not fit in one frame"));
    keyed.link->sendMsg(message(TRAFFICMSG_DATABLOCK, QByteArray(size, 'x')), false);
    keyed.link->sendMsg(message(NETWORKMSG_STILLALIVE), false);
    const QList<quint16> expected = refused ? QList<quint16> { 0x0107 } : QList<quint16> { 0x0409, 0x0107 };
    QTRY_COMPARE(keyed.acceptor.types, expected);
    QVERIFY(keyed.link->state() == QAbstractSocket::ConnectedState);
}

void tst_KCnxVpn::dropsWhileConnecting()
{
    OutgoingLink out { QString() };
    QVERIFY(out.link->state() != QAbstractSocket::ConnectedState);
    out.link->sendMsg(message(NETWORKMSG_STILLALIVE), false);
    QVERIFY(out.connected());
    out.link->sendMsg(message(NETWORKMSG_ABORTSESSION), false);
    const QList<QByteArray> frames = rawFrames(out.peer, 1);
    QTest::qWait(50);
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames[0].toHex(), QByteArray("0501"));
    QCOMPARE(out.peer->bytesAvailable(), 0);
}

void tst_KCnxVpn::disconnectionFreesAndDeletes()
{
    OutgoingLink out { QString() };
    QVERIFY(out.connected());
    out.peer->write(QByteArray::fromHex("04000701"));
    QTRY_COMPARE(out.link->pendingMsgCount(), 1);
    // Queued in this pass, so not yet written when the peer goes away.
    out.link->sendMsg(message(TRAFFICMSG_DATABLOCK, QByteArray(1000, 'x')), false);
    out.link->sendMsg(message(NETWORKMSG_STILLALIVE), true);
    out.peer->abort();
    QTRY_VERIFY(out.link.isNull());
}

QTEST_GUILESS_MAIN(tst_KCnxVpn)
#include "tst_KCnxVpn.moc"
