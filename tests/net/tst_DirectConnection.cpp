/*
 * Runs net::DirectConnection over loopback sockets, with the far end played by a LinkAcceptor, a
 * plain QTcpServer or a SocketPair. Messages from numbered() carry a value that Recorder notes on
 * delivery, so tests can compare count and order. Both ends have to be set up with the same key to
 * read each other. They also share the test's process, so socket events show up only after the
 * event loop has turned, which is why most checks wait with QTRY_ macros.
 */
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <functional>

#include "LinkAcceptor.h"
#include "PeerSupport.h"
#include "net/DirectConnection.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KCnxVpn.h"

using net::ConnectionState;

namespace {
const QString KEY = QStringLiteral("00112233445566778899aabbccddeeff");
// Not 0, as connect() asserts on an id of 0.
const ulid::ULID CID = 0x0123456789ABCDEFULL;

// Keeps the type and first 32-bit field of every message, and may act on the link meanwhile.
class Recorder : public net::MsgReciever {
public:
    QList<qint32> values;
    // Empty unless a test sets it. It runs in the middle of a delivery pass, after the value is
    // noted, so it can close the link while more messages wait.
    std::function<void(net::Connection&)> onEach;

    bool onMessage(qint16, KCnxMsgIn* msg, net::Connection& link) override
    {
        // The type is already off the message when it arrives here, so the first read gives the
        // value.
        qint32 value = 0;
        *msg >> value;
        values << value;
        if (onEach)
            onEach(link);
        return true;
    }
};

// The result is handed over with the send call that takes it; the tests neither keep nor delete
// it.
KCnxMsgOut* numbered(qint32 value)
{
    auto* msg = new KCnxMsgOut(12, CID, 0x030816, false);
    *msg << NETWORKMSG_STATUSCHANGED << value;
    return msg;
}

// Accepts one socket keyed as the listener keys it, and leaves its messages waiting.
class RawAcceptor : public QTcpServer {
public:
    QPointer<KCnxVpn> accepted;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // Overriding this without queueing the socket means nextPendingConnection() has nothing to
        // give; the accepted member is the way to reach it. No slot is connected, so what arrives
        // stays unread.
        accepted = new KCnxVpn(nullptr);
        accepted->setSocketDescriptor(descriptor);
        accepted->SetupConnection(KEY);
    }
};

// The caller's end and the accepted end of one loopback connection. A socket deletes itself
// once disconnected, so both live on the heap.
struct SocketPair {
    RawAcceptor server;
    QPointer<KCnxVpn> caller = new KCnxVpn(KEY);
    QPointer<KCnxVpn> accepted;

    // The pointer is null if the socket has already deleted itself, and deleting null does
    // nothing.
    ~SocketPair() { delete caller; }

    bool open()
    {
        // No port is given, so the system picks a free one, which serverPort() then reports.
        server.listen(QHostAddress::LocalHost);
        caller->connectToHost(QHostAddress::LocalHost, server.serverPort());
        // Both conditions are needed: the system can complete the caller's connection before the
        // server has handled its end, and accepted would still be null.
        if (!QTest::qWaitFor([this] { return server.accepted && caller->state() == QAbstractSocket::ConnectedState; }))
            return false;
        accepted = server.accepted;
        return true;
    }

    // Opened, with that many numbered messages waiting, unread, at the accepted end.
    bool openWithWaiting(int count)
    {
        if (!open())
            return false;
        for (int i = 0; i < count; ++i)
            caller->sendMsg(numbered(i), false);
        // Sending returns before the data has crossed, so the wait goes on until the far end holds
        // all of them. The values run from 0 to count - 1, which lets a test check their order.
        return QTest::qWaitFor([this, count] { return accepted && accepted->pendingMsgCount() == count; });
    }
};
} // namespace

// A direct link over real loopback sockets.
class tst_DirectConnection : public QObject {
    Q_OBJECT
private slots:
    void callerGoesThroughConnectingAndNegotiating();
    void refusedConnectionEndsUnconnected();
    void dialledLinkNamesItsHost();
    void messagesSentOnlyWhileNegotiatingOrConnected();
    void deliversEightMessagesPerPass();
    void handlerThatClosesLinkEndsBatch();
    void peerClosingEndsDisconnection();
    void keepAliveOnlyWhenQueuesEmpty();
    void negotiatingTimeoutAborts();
    void relayFormOfAcceptOnlyAsserts();
};

void tst_DirectConnection::callerGoesThroughConnectingAndNegotiating()
{
    testsupport::LinkAcceptor acceptor(KEY);
    Recorder recorder;
    net::DirectConnection link(&recorder);
    QSignalSpy changes(&link, &net::Connection::stateChanged);
    link.connect(QStringLiteral("127.0.0.1"), acceptor.serverPort(), QString(KEY), 12, CID, 0x030816);
    // No event loop has run since connect(), so the link can't have got any further yet.
    QCOMPARE(link.state(), ConnectionState::connecting);
    QCOMPARE(link.connectingCount(), 1);
    QCOMPARE(link.stateTimer()->interval(), 20000);
    QTRY_COMPARE(link.state(), ConnectionState::negotiating);
    QCOMPARE(link.connectingCount(), 0);
    link.setConnectionIdentified();
    QCOMPARE(link.tryCount(), quint32(0));
    QVERIFY(!link.isIncoming());
    // Connecting, negotiating and connected, one signal each; the spy was attached before
    // connect().
    QCOMPARE(changes.size(), 3);
    // The link can be connected before the acceptor has handled its own end, so its socket is
    // waited for separately.
    QTRY_VERIFY(acceptor.socket);
    // The listener's end sends with the same key: the link reads it.
    acceptor.socket->sendMsg(numbered(41), false);
    QTRY_COMPARE(recorder.values, QList<qint32>{41});
}

void tst_DirectConnection::refusedConnectionEndsUnconnected()
{
    const quint16 port = testsupport::freePort();
    Recorder recorder;
    net::DirectConnection link(&recorder);
    link.connect(QStringLiteral("127.0.0.1"), port, QString(KEY), 12, CID, 0x030816);
    QTRY_COMPARE(link.state(), ConnectionState::unconnected);
    QCOMPARE(link.tryCount(), quint32(1));
    // A failed attempt leaves no socket behind, but it stays counted as a try and postpones the
    // next one.
    QCOMPARE(link.socket(), nullptr);
    QVERIFY(link.shouldConnectionAttemptBePostponed());
}

// A link this computer dialled names the host it dialled in its lines.
void tst_DirectConnection::dialledLinkNamesItsHost()
{
    // A plain server, so that the test can write raw bytes instead of well-formed messages.
    QTcpServer raw;
    QVERIFY(raw.listen(QHostAddress::LocalHost));
    Recorder recorder;
    net::DirectConnection link(&recorder);
    link.connect(QStringLiteral("127.0.0.1"), raw.serverPort(), QString(KEY), 12, CID, 0x030816);
    QTRY_VERIFY(raw.hasPendingConnections());
    QTcpSocket* peer = raw.nextPendingConnection();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("invalid frame length 1 from \"127\\.0\\.0\\.1\"")));
    // The length comes low byte first: 01 00 reads as 1, which the link refuses as a frame length
    // and closes. Read the other way round it would be 256, and the expected warning wouldn't
    // match.
    peer->write(QByteArray::fromHex("0100"));
    QTRY_COMPARE(link.state(), ConnectionState::unconnected);
}

void tst_DirectConnection::messagesSentOnlyWhileNegotiatingOrConnected()
{
    testsupport::LinkAcceptor acceptor(KEY);
    Recorder recorder;
    net::DirectConnection link(&recorder);
    // Message 1 goes to an unconnected link and message 2 to a connecting one; both are dropped,
    // not kept for later, so message 3 is the one that arrives.
    link.sendMessage(numbered(1), true);
    link.connect(QStringLiteral("127.0.0.1"), acceptor.serverPort(), QString(KEY), 12, CID, 0x030816);
    link.sendMessage(numbered(2), true);
    QTRY_COMPARE(link.state(), ConnectionState::negotiating);
    link.sendMessage(numbered(3), true);
    QTRY_COMPARE(acceptor.types.size(), 1);
    QCOMPARE(acceptor.types, QList<quint16>{NETWORKMSG_STATUSCHANGED});
    // Gives a wrongly kept message time to arrive before the count is checked again.
    QTest::qWait(50);
    QCOMPARE(acceptor.types.size(), 1);
}

// With 20 messages waiting, a pass delivers 8 and posts the rest to later passes.
void tst_DirectConnection::deliversEightMessagesPerPass()
{
    SocketPair pair;
    QVERIFY(pair.openWithWaiting(20));
    Recorder recorder;
    net::DirectConnection link(&recorder);
    link.accept(pair.accepted);
    QVERIFY(link.isIncoming());
    QCOMPARE(link.state(), ConnectionState::connected);
    // A direct call runs one pass without turning the event loop, so the count below is that of a
    // single pass. The remaining 12 need at least two more, of 8 and 4.
    QMetaObject::invokeMethod(&link, "onMessageReadyRead", Qt::DirectConnection);
    QCOMPARE(recorder.values.size(), 8);
    QTRY_COMPARE(recorder.values.size(), 20);
    for (int i = 0; i < 20; ++i)
        QCOMPARE(recorder.values[i], i);
}

void tst_DirectConnection::handlerThatClosesLinkEndsBatch()
{
    SocketPair pair;
    QVERIFY(pair.openWithWaiting(5));
    Recorder recorder;
    // Closes the link from inside its own delivery pass, which then has to stop: of the five
    // waiting messages just value 0 is delivered.
    recorder.onEach = [](net::Connection& link) { link.abort(); };
    net::DirectConnection link(&recorder);
    link.accept(pair.accepted);
    QMetaObject::invokeMethod(&link, "onMessageReadyRead", Qt::DirectConnection);
    QCOMPARE(recorder.values, QList<qint32>{0});
    QCOMPARE(link.state(), ConnectionState::unconnected);
    QCOMPARE(link.socket(), nullptr);
    // The caller's socket deletes itself once disconnected, so a null pointer also proves that the
    // closing reached it.
    QTRY_VERIFY(!pair.caller || pair.caller->state() == QAbstractSocket::UnconnectedState);
}

void tst_DirectConnection::peerClosingEndsDisconnection()
{
    SocketPair pair;
    QVERIFY(pair.open());
    Recorder recorder;
    net::DirectConnection link(&recorder);
    link.accept(pair.accepted);
    QSignalSpy ready(&link, &net::Connection::readyWrite);
    link.sendMessage(numbered(5), false);
    // Lets the message go first, so that the closing is watched by itself.
    QTRY_COMPARE(ready.size(), 1);
    QSignalSpy changes(&link, &net::Connection::stateChanged);
    // This is the link's own disconnect(), which hides the one of QObject; it closes the link and
    // doesn't detach signals.
    link.disconnect();
    QTRY_COMPARE(link.state(), ConnectionState::unconnected);
    // Disconnecting at once, then unconnected when the peer has closed its end too.
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.at(0).at(0).value<ConnectionState>(), ConnectionState::disconnecting);
    QCOMPARE(link.socket(), nullptr);
}

void tst_DirectConnection::keepAliveOnlyWhenQueuesEmpty()
{
    testsupport::LinkAcceptor acceptor(KEY);
    Recorder recorder;
    net::DirectConnection link(&recorder);
    QVERIFY(!link.sendStillAlive(12, CID, 0x030816));
    link.connect(QStringLiteral("127.0.0.1"), acceptor.serverPort(), QString(KEY), 12, CID, 0x030816);
    QTRY_COMPARE(link.state(), ConnectionState::negotiating);
    QVERIFY(!link.sendStillAlive(12, CID, 0x030816));
    link.setConnectionIdentified();
    link.sendMessage(numbered(1), false);
    // No event loop has run since sendMessage(), so the message is still on its way out and the
    // keep-alive is refused.
    QVERIFY(!link.sendStillAlive(12, CID, 0x030816));
    // Its arrival at the acceptor shows that the queue has emptied, so the next keep-alive is
    // accepted.
    QTRY_COMPARE(acceptor.types.size(), 1);
    QVERIFY(link.sendStillAlive(12, CID, 0x030816));
    QTRY_COMPARE(acceptor.types, (QList<quint16>{NETWORKMSG_STATUSCHANGED, NETWORKMSG_STILLALIVE}));
}

// A peer that accepts but never answers: the link gives up when the time-out fires.
void tst_DirectConnection::negotiatingTimeoutAborts()
{
    // The system completes the connection for a listening socket, so the link reaches negotiating
    // although nothing here ever reads or writes.
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost);
    Recorder recorder;
    net::DirectConnection link(&recorder);
    link.connect(QStringLiteral("127.0.0.1"), silent.serverPort(), QString(KEY), 12, CID, 0x030816);
    QTRY_COMPARE(link.state(), ConnectionState::negotiating);
    QCOMPARE(link.stateTimer()->interval(), 20000);
    link.stateTimer()->start(0);
    QTRY_COMPARE(link.state(), ConnectionState::unconnected);
    QCOMPARE(link.socket(), nullptr);
}

void tst_DirectConnection::relayFormOfAcceptOnlyAsserts()
{
    Recorder recorder;
    net::DirectConnection link(&recorder);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ASSERT: false"));
    link.accept(CID, 4);
    QCOMPARE(link.state(), ConnectionState::unconnected);
    // The assertion logs and lets the call go on, so abort() ends whatever attempt it began.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ASSERT: ulid::CompareULIDs"));
    link.connect(QStringLiteral("127.0.0.1"), 1, QString(KEY), 12, 0, 0x030816);
    link.abort();
}

QTEST_GUILESS_MAIN(tst_DirectConnection)
#include "tst_DirectConnection.moc"
