/*
 * Drives the state machine of net::Connection step by step, with no network behind it.
 * ScriptedLink stands in for the transport: its overrides just move the state or count calls, so a
 * test acts through connect(), accept(), abort() or setState() and reads back the state, the try
 * count, the time of the last attempt and the state timer. The number of connecting links is
 * static and outlives each test, so every link has to leave it as it found it.
 */
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "net/Connection.h"
#include "net/KCnxMsgOut.h"

using net::ConnectionState;

namespace {
// A link whose transport succeeds or fails at once, so that the shared state machine can be
// driven step by step; as a relay link it may become unreachable.
class ScriptedLink : public net::Connection {
public:
    explicit ScriptedLink(bool tunnel)
        : Connection(nullptr)
        , _tunnel(tunnel)
    {
    }
    ~ScriptedLink() override
    {
        // A destroyed link makes no further state change, so one that dies while connecting has to
        // take itself out of the shared count here. Otherwise the next test would start too high.
        if (state() == ConnectionState::connecting)
            --s_connecting;
    }

    // Static, since the count covers the links together: with two of them connecting, either one
    // reports 2.
    static int s_connecting;
    using Connection::setState;
    int sent = 0;

    bool isTunnel() const override { return _tunnel; }
    int connectingCount() const override { return s_connecting; }
    bool sendStillAlive(quint32, ulid::ULID, quint32) override { return false; }
    qint64 queuedBytes() const override { return 0; }
    qint64 unsentBytes() const override { return 0; }

protected:
    void incConnectingCount(int delta) override { s_connecting += delta; }
    // Opens no socket and ignores its arguments; the link stays in connecting until the test moves
    // it on.
    void doConnect(QString&&, quint16, QString&&, quint32, ulid::ULID, quint32) override
    {
        setState(ConnectionState::connecting);
    }
    void doAccept(KCnxVpn*) override { setState(ConnectionState::connected); }
    void doAccept(ulid::ULID, quint32) override { setState(ConnectionState::connected); }
    void doSendMessage(const KCnxMsgOut* msg, bool) override
    {
        // The link owns a message once it is handed over; with no queue to hold it, it is counted
        // and freed at once.
        ++sent;
        delete msg;
    }
    void doAbort() override { setState(ConnectionState::unconnected); }
    void doDisconnect() override { disconnectNow(); }
    void doDisconnectNow() override { }

private:
    bool _tunnel;
};
int ScriptedLink::s_connecting = 0;

// Goes through the public connect(), so the base class counts the try and notes its time as it
// does for a real transport.
void attempt(ScriptedLink& link)
{
    link.connect(QStringLiteral("127.0.0.1"), 1, QString(), 12, 7, 0x030816);
}
} // namespace

// The state machine every link shares: texts, counters, time-outs and postponement.
class tst_Connection : public QObject {
    Q_OBJECT
private slots:
    void stateTexts_data();
    void stateTexts();
    void relayLinkBecomesUnreachableAfterThirdFailure();
    void directLinkNeverUnreachable();
    void postponement_data();
    void postponement();
    void timeouts_data();
    void timeouts();
    void timerInQuietStateOnlyAsserts();
    void connectingCountFollowsState();
    void connectedClearsTryCountAndSameStateIsSilent();
};

void tst_Connection::stateTexts_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    // The order has to match the numbers of ConnectionState, as the index is cast to it. 6, one
    // past the last name, serves as the value without a text.
    const QStringList names{"unconnected", "connecting", "negotiating", "connected", "disconnecting", "unreachable"};
    for (int i = 0; i < names.size(); ++i)
        QTest::newRow(qPrintable(names[i])) << i << names[i];
    QTest::newRow("out of range") << 6 << QString();
}

void tst_Connection::stateTexts()
{
    QFETCH(int, state);
    QFETCH(QString, text);
    // Expected for the out-of-range row alone, because an expected message that doesn't come fails
    // the test.
    if (text.isEmpty())
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ASSERT: false"));
    QCOMPARE(net::Connection::getStateStr(ConnectionState(state)), text);
}

void tst_Connection::relayLinkBecomesUnreachableAfterThirdFailure()
{
    ScriptedLink link(true);
    for (int i = 1; i <= 2; ++i) {
        attempt(link);
        link.abort();
        QCOMPARE(link.state(), ConnectionState::unconnected);
        QCOMPARE(link.tryCount(), quint32(i));
    }
    attempt(link);
    // Attached after the third attempt, so the first signal it holds comes from abort().
    QSignalSpy changes(&link, &net::Connection::stateChanged);
    link.abort();
    QCOMPARE(link.state(), ConnectionState::unreachable);
    QCOMPARE(changes.takeFirst().at(0).value<ConnectionState>(), ConnectionState::unreachable);
    // (3 + 1) x 150 seconds after the last attempt.
    const QDateTime last = link.lastConnection();
    // The limit itself still postpones: 600000 ms does, 600001 ms doesn't.
    QVERIFY(link.shouldConnectionAttemptBePostponed(last.addSecs(600)));
    QVERIFY(!link.shouldConnectionAttemptBePostponed(last.addMSecs(600001)));

    // A reset keeps it unreachable but lets the next attempt go at once.
    link.reset();
    QCOMPARE(link.state(), ConnectionState::unreachable);
    QCOMPARE(link.tryCount(), quint32(0));
    QVERIFY(!link.lastConnection().isValid());
    QVERIFY(!link.shouldConnectionAttemptBePostponed());
}

void tst_Connection::directLinkNeverUnreachable()
{
    // Four failures go one past the third, which turns a relay link unreachable; here isTunnel()
    // returns false.
    ScriptedLink link(false);
    for (int i = 0; i < 4; ++i) {
        attempt(link);
        link.abort();
    }
    QCOMPARE(link.state(), ConnectionState::unconnected);
    QCOMPARE(link.tryCount(), quint32(4));
}

void tst_Connection::postponement_data()
{
    QTest::addColumn<qint64>("afterMs");
    QTest::addColumn<bool>("postponed");
    QTest::newRow("at once") << qint64(0) << true;
    QTest::newRow("exactly 11 s") << qint64(11000) << true;
    QTest::newRow("just after 11 s") << qint64(11001) << false;
}

void tst_Connection::postponement()
{
    QFETCH(qint64, afterMs);
    QFETCH(bool, postponed);
    ScriptedLink link(false);
    QVERIFY(!link.shouldConnectionAttemptBePostponed());
    attempt(link);
    link.abort();
    // Passing in the time to judge by spares a real wait of 11 seconds.
    QCOMPARE(link.shouldConnectionAttemptBePostponed(link.lastConnection().addMSecs(afterMs)), postponed);
}

void tst_Connection::timeouts_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("interval");
    QTest::newRow("connecting") << int(ConnectionState::connecting) << 20000;
    QTest::newRow("negotiating") << int(ConnectionState::negotiating) << 20000;
    QTest::newRow("disconnecting") << int(ConnectionState::disconnecting) << 10000;
}

// The time-out aborts the link; the test fires it at once instead of waiting its length.
void tst_Connection::timeouts()
{
    QFETCH(int, state);
    QFETCH(int, interval);
    ScriptedLink link(false);
    link.setState(ConnectionState(state));
    QVERIFY(link.stateTimer()->isActive());
    QCOMPARE(link.stateTimer()->interval(), interval);
    // Restarting the timer replaces its interval, so this has to follow the comparison above.
    link.stateTimer()->start(0);
    QTRY_COMPARE(link.state(), ConnectionState::unconnected);
    QVERIFY(!link.stateTimer()->isActive());
}

void tst_Connection::timerInQuietStateOnlyAsserts()
{
    ScriptedLink link(false);
    link.setState(ConnectionState::connected);
    QVERIFY(!link.stateTimer()->isActive());
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ASSERT: false"));
    link.stateTimer()->start(0);
    // The zero timer fires once the event loop runs, which this wait provides.
    QTest::qWait(20);
    QCOMPARE(link.state(), ConnectionState::connected);
}

void tst_Connection::connectingCountFollowsState()
{
    ScriptedLink first(false);
    ScriptedLink second(false);
    attempt(first);
    attempt(second);
    QCOMPARE(first.connectingCount(), 2);
    second.setState(ConnectionState::negotiating);
    QCOMPARE(first.connectingCount(), 1);
    first.abort();
    QCOMPARE(first.connectingCount(), 0);
    // A connect while a link is already on its way is a caller's fault: logged, then tried.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ASSERT: _state == ConnectionState::unconnected"));
    // Connected isn't counted, but the attempt puts the link back in connecting, so the count is 1
    // until the destructor lowers it.
    second.setState(ConnectionState::connected);
    attempt(second);
}

void tst_Connection::connectedClearsTryCountAndSameStateIsSilent()
{
    ScriptedLink link(false);
    attempt(link);
    QCOMPARE(link.tryCount(), quint32(1));
    QVERIFY(!link.isIncoming());
    link.accept(ulid::ULID(7), 0);
    QVERIFY(link.isIncoming());
    QCOMPARE(link.tryCount(), quint32(0));
    QSignalSpy changes(&link, &net::Connection::stateChanged);
    // The link is connected already, so the state stays the same and no signal may follow.
    link.setConnectionIdentified();
    QCOMPARE(changes.size(), 0);
    link.sendMessage(new KCnxMsgOut, false);
    QCOMPARE(link.sent, 1);
    // Two signals mean an intermediate state on the way to unconnected. As doDisconnectNow() does
    // nothing here, the base class makes both changes.
    link.disconnectNow();
    QCOMPARE(changes.size(), 2);
    QCOMPARE(link.state(), ConnectionState::unconnected);
}

QTEST_GUILESS_MAIN(tst_Connection)
#include "tst_Connection.moc"
