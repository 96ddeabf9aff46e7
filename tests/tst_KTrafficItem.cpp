/*
 * Pushes a single upload item through its states by direct calls and compares its signals,
 * figures, texts and outgoing messages with fixed values. Before a test or data row runs, init()
 * opens a session, adds the contact bob and registers a fresh item with the scheduler; cleanup()
 * deletes the session model afterwards. Messages are read back from a PeerComputer, attached to
 * bob's connection before the item sends. Speed samples, notices and relay stops are handed to the
 * item directly, so nothing waits for real time.
 */
#include <QSignalSpy>
#include <QTest>

#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KUserAccepted.h"
#include "PeerComputer.h"
#include "TestMain.h"
#include "TestTrafficItem.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"

using testsupport::TestTrafficItem;

// The base of every transfer: its state changes, the speed window, and what it tells the peer.
class tst_KTrafficItem : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { App->network->deleteSessionModel(); }

    void stateChanges();
    void speedWindow_data();
    void speedWindow();
    void tellsThePeer();
    void answersAQueuedNotice_data();
    void answersAQueuedNotice();
    void texts_data();
    void texts();
    void relayStallResumesOnlyWhatItStopped_data();
    void relayStallResumesOnlyWhatItStopped();

private:
    KUserAccepted* _bob = nullptr;
    TestTrafficItem* _item = nullptr;
};

void tst_KTrafficItem::init()
{
    App->network->createSessionModel();
    _bob = testsupport::createContact(12, QStringLiteral("bob"), QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5A1"));
    QVERIFY(_bob);
    _item = new TestTrafficItem(TRAFFICTYPE_UPLOAD, testsupport::computerOf(_bob), App->network->networkTraffic());
    App->network->networkTraffic()->addTrafficItem(_item);
}

void tst_KTrafficItem::stateChanges()
{
    QCOMPARE(_item->state(), int(TRAFFICSTATE_STANDBY));
    // An id is at least 1 and nextId has already moved past it; 0 is what remoteId() holds when
    // there is no peer item.
    QVERIFY(_item->id() >= 1 && _item->id() < KTrafficItem::nextId);
    QSignalSpy changed(_item, &KTrafficItem::stateChanged);
    QSignalSpy modified(_item, &KTrafficItem::modified);
    QSignalSpy completed(_item, &KTrafficItem::completed);
    _item->setRemoteId(9);
    _item->setState(TRAFFICSTATE_UPLOAD, TRAFFICERROR_NONE);
    QCOMPARE(_item->remoteId(), 9); // a busy item keeps its peer
    _item->setState(TRAFFICSTATE_ABORTED, TRAFFICERROR_READ);
    QCOMPARE(_item->remoteId(), 0);
    // Standby to upload, then upload to aborted: two changes. Argument 1 of the signal is the
    // state that was left, hence upload in the last one.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.last().at(1).toInt(), int(TRAFFICSTATE_UPLOAD));

    // Another error in the aborted state is no state change, yet it is shown.
    _item->setState(TRAFFICSTATE_ABORTED, TRAFFICERROR_WRITE);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(modified.size(), 3);
    QCOMPARE(_item->error(), int(TRAFFICERROR_WRITE));
    // Leaving the aborted state is the fourth modification. The second call stays in standby, and
    // there a different error emits nothing, so the count ends at 4.
    _item->setState(TRAFFICSTATE_STANDBY, TRAFFICERROR_WRITE);
    _item->setState(TRAFFICSTATE_STANDBY, TRAFFICERROR_READ);
    QCOMPARE(modified.size(), 4);

    _item->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    QCOMPARE(completed.size(), 1);
    // Completed is final: neither a return to standby nor an abort may move the item out of it.
    _item->standby();
    _item->abort(TRAFFICERROR_READ);
    QCOMPARE(_item->state(), int(TRAFFICSTATE_COMPLETED));
}

void tst_KTrafficItem::speedWindow_data()
{
    // Bytes moved in each second; the speed is in KB/s of 1024 bytes and the remaining time in
    // seconds. A speed of -1 means not known yet; a remaining time of -1 goes with a speed of
    // zero, at which the transfer would not end.
    QTest::addColumn<QList<qint64>>("seconds");
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("remaining");
    QTest::newRow("unknown before three seconds") << QList<qint64>{4096, 4096} << -1.0 << 0;
    // (1024 + 2048 + 3072) / 3 is 2048 bytes, or 2.0 KB/s. The 512 seconds fit 1024 KB still to
    // go, as does the 341 of the last row: 1024 / 3.0 is 341.3, cut to whole seconds.
    QTest::newRow("mean of three seconds") << QList<qint64>{1024, 2048, 3072} << 2.0 << 512;
    // 2.0 then 2.05 KB/s: below a twentieth apart, the speed stays and the estimate counts down.
    QTest::newRow("small change kept") << QList<qint64>{2048, 2048, 2048, 2252} << 2.0 << 511;
    QTest::newRow("nothing moving") << QList<qint64>{0, 0, 0} << 0.0 << -1;
    // 45 KB within the last fifteen seconds gives 3.0; a mean over all eighteen samples would give
    // 2.5 and show that old samples were kept.
    QList<qint64> longRun(15, 0);
    longRun << QList<qint64>(3, 15 * 1024);
    // Three busy seconds after fifteen idle ones: the mean of the last fifteen whole seconds.
    QTest::newRow("window of fifteen seconds") << longRun << 3.0 << 341;
}

void tst_KTrafficItem::speedWindow()
{
    QFETCH(QList<qint64>, seconds);
    QFETCH(double, speed);
    QFETCH(int, remaining);
    _item->setState(TRAFFICSTATE_UPLOAD, TRAFFICERROR_NONE);
    for (qint64 bytes : seconds) {
        _item->addSpeedSample(bytes);
        _item->nextSpeedSample();
    }
    QCOMPARE(_item->speed(), speed);
    QCOMPARE(_item->remainingTime(), remaining);
    _item->setState(TRAFFICSTATE_QUEUED, TRAFFICERROR_NONE);
    QCOMPARE(_item->speed(), -1.0);
}

// A re-queued upload tells its peer it waits; an error is told before the item aborts; a peer out
// of step learns the state.
void tst_KTrafficItem::tellsThePeer()
{
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(testsupport::computerOf(_bob)));
    _item->setState(TRAFFICSTATE_UPLOAD, TRAFFICERROR_NONE);
    _item->setRemoteId(9);
    _item->queue();
    _item->queue(); // already queued: nothing more
    QCOMPARE(_item->state(), int(TRAFFICSTATE_QUEUED));
    // The answer goes to the id passed in, 11, and the stored peer id stays 9, as the error
    // message after it shows.
    _item->replyState(11);
    _item->raiseError(TRAFFICERROR_ACCESSDENIED);
    _item->raiseError(TRAFFICERROR_READ); // the peer id is gone with the abort
    QList<std::shared_ptr<KCnxMsgIn>> sent;
    QVERIFY(peer.takeSent(sent));
    QList<QList<qint32>> fields;
    for (const auto& message : sent) {
        quint16 type = 0;
        qint32 first = 0;
        qint32 second = 0;
        *message >> type >> first >> second;
        fields << QList<qint32>{type, first, second};
    }
    const QList<QList<qint32>> expected{{TRAFFICMSG_OBJECTQUEUED, 9, _item->id()},
                                        {TRAFFICMSG_OBJECTQUEUED, 11, _item->id()},
                                        {TRAFFICMSG_ERROR, 9, TRAFFICERROR_ACCESSDENIED}};
    QCOMPARE(fields, expected);
    QCOMPARE(_item->error(), int(TRAFFICERROR_READ));
}

void tst_KTrafficItem::answersAQueuedNotice_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("remoteId");
    QTest::addColumn<int>("senderId");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<int>("stateAfter");
    QTest::addColumn<int>("remoteIdAfter");
    // A waiting item does not take over the sender's id: the 5 is ignored and the remote id stays
    // 0.
    QTest::newRow("waiting") << int(TRAFFICSTATE_STANDBY) << 0 << 5 << false << int(TRAFFICSTATE_STANDBY) << 0;
    const int busy = TRAFFICSTATE_UPLOAD;
    const int queued = TRAFFICSTATE_QUEUED;
    QTest::newRow("busy: queued there") << busy << 9 << 9 << false << int(TRAFFICSTATE_REMOTEQUEUED) << 9;
    // The answer goes to the sender, 5, while the item keeps its own peer, 9.
    QTest::newRow("queued here, another item's") << queued << 9 << 5 << true << queued << 9;
    QTest::newRow("queued here, no peer item yet") << queued << 0 << 5 << true << queued << 0;
    // Both sides queued it at once: told back, the two would answer each other without end.
    QTest::newRow("queued here and there") << queued << 9 << 9 << false << queued << 9;
}

void tst_KTrafficItem::answersAQueuedNotice()
{
    QFETCH(int, state);
    QFETCH(int, remoteId);
    QFETCH(int, senderId);
    QFETCH(bool, answered);
    testsupport::PeerComputer peer;
    QVERIFY(peer.attach(testsupport::computerOf(_bob)));
    _item->setState(state, TRAFFICERROR_NONE);
    // Set after setState(), which clears the peer id on some changes, as on an abort.
    _item->setRemoteId(remoteId);
    KCnxMsgOut notice;
    notice << quint16(TRAFFICMSG_OBJECTQUEUED) << qint32(_item->id()) << qint32(senderId);
    KCnxMsgIn received(notice.toByteArray());
    quint16 type = 0;
    qint32 receiver = 0;
    // Type and receiver are taken off first, so that msgEvent() finds the stream at the sender's
    // id.
    received >> type >> receiver;
    _item->msgEvent(qint16(type), &received);
    QList<std::shared_ptr<KCnxMsgIn>> sent;
    QVERIFY(peer.takeSent(sent));
    QCOMPARE(sent.size(), answered ? 1 : 0);
    if (answered) {
        qint32 to = 0;
        qint32 from = 0;
        *sent.first() >> type >> to >> from;
        QCOMPARE((QList<qint32>{type, to, from}), (QList<qint32>{TRAFFICMSG_OBJECTQUEUED, senderId, _item->id()}));
    }
    QTEST(_item->state(), "stateAfter");
    QTEST(_item->remoteId(), "remoteIdAfter");
}

void tst_KTrafficItem::texts_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("paused here") << 3 << 16 << QStringLiteral("Paused by me");
    // 0x80 marks the peer as the cause and the rest is the code: 0x90 is 0x80 + 16, the pause of
    // the row above seen from the other side.
    QTest::newRow("paused by the peer") << 3 << 0x90 << QStringLiteral("Paused by Bob");
    QTest::newRow("protected, from the peer") << 3 << 0x86 << QStringLiteral("Aborted (Protected)");
    QTest::newRow("unknown code") << 3 << 12 << QStringLiteral("Aborted (Unknown error)");
    // 0x110 has 0x10, which is 16, in its low byte; cutting the value to a byte would show it as a
    // pause.
    QTest::newRow("beyond a byte") << 3 << 0x110 << QStringLiteral("Aborted (Unknown error)");
    QTest::newRow("no error") << 3 << 0 << QStringLiteral("Aborted");
    QTest::newRow("quota of the peer") << 3 << 0x8E << QStringLiteral("Aborted (Quota reached for Bob)");
    QTest::newRow("queued by the peer") << 21 << 0 << QStringLiteral("Queued by Bob");
    QTest::newRow("waiting, peer offline") << 2 << 0 << QStringLiteral("Offline user");
}

void tst_KTrafficItem::texts()
{
    QFETCH(int, state);
    QFETCH(int, error);
    QFETCH(QString, text);
    QCOMPARE(KTrafficItem::stateString(_bob, state, error), text);
}

void tst_KTrafficItem::relayStallResumesOnlyWhatItStopped_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("after");
    QTest::newRow("stopped by the relay") << int(TRAFFICERROR_QUOTAREACHED) << int(TRAFFICSTATE_STANDBY);
    QTest::newRow("stopped for the peer") << int(TRAFFICERROR_QUOTAREACHED | TRAFFICERROR_REMOTE) << int(TRAFFICSTATE_STANDBY);
    QTest::newRow("paused by the user") << int(TRAFFICERROR_PAUSED) << int(TRAFFICSTATE_ABORTED);
    QTest::newRow("write error") << int(TRAFFICERROR_WRITE) << int(TRAFFICSTATE_ABORTED);
}

// The relay's restart resumes the transfers its stop had stopped, not those the user paused or
// an error ended; a stop aborts with the quota error, the peer's bit when the stop is the peer's.
void tst_KTrafficItem::relayStallResumesOnlyWhatItStopped()
{
    QFETCH(int, error);
    QFETCH(int, after);
    _item->setState(TRAFFICSTATE_ABORTED, error);
    // A value of 0 is the restart. Both quota rows leave the aborted state, with or without the
    // peer's bit; the other two stay.
    _item->OnTrafficStalled(0);
    QCOMPARE(_item->state(), after);
    _item->setState(TRAFFICSTATE_UPLOAD, TRAFFICERROR_NONE);
    // The peer's bit alone is no stop. With bit 0 set as well, 0x81 is one: the item aborts with
    // the quota error and the peer's bit.
    _item->OnTrafficStalled(0x80);
    QCOMPARE(_item->state(), int(TRAFFICSTATE_UPLOAD));
    _item->OnTrafficStalled(0x81);
    QCOMPARE(_item->error(), int(TRAFFICERROR_QUOTAREACHED | TRAFFICERROR_REMOTE));
}

QUILLMESH_TEST_MAIN(tst_KTrafficItem)
#include "tst_KTrafficItem.moc"
