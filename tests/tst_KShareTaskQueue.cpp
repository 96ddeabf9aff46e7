/*
 * Puts tasks into a share task queue and compares a log of what they did with the order expected.
 * LoggingTask overrides the hooks of a run and appends to _log in the test object; a held task
 * stays inside its walk, so that a test can pause, disconnect or delete at a known moment. The
 * walk runs beside the test's thread, which is why the two meet through semaphores and an atomic
 * flag. Tests follow a task through a QPointer that turns null when the queue has deleted it, and
 * most wait for that before they read the log.
 */
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ChatSession.h"
#include "KMain.h"
#include "KShareTask.h"
#include "KShareTaskQueue.h"
#include "KSharedFolder.h"
#include "KSharedFolderMe.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "ShareSupport.h"
#include "TestMain.h"

namespace {
// Writes into a log what a run does: "<tag>:start", "<tag>:<folder>" per folder walked and
// "<tag>:end". A held task stays in its walk until released or paused.
class LoggingTask : public KShareTask {
public:
    LoggingTask(KUserAccepted* requester, KUserConnection* connection, int minimumAccess, QString tag,
                QStringList* log)
        : KShareTask(requester, connection, 1, minimumAccess)
        , _tag(std::move(tag))
        , _log(log)
    {
    }
    // The walk uses _held, _gate and _folder, so it has to be stopped here, while they still
    // exist. In the base destructor it would be too late.
    ~LoggingTask() override { pause(); }

    // To be called before the task is queued; later the walk may already have passed its check.
    void hold() { _held = true; }
    void release()
    {
        // The flag is cleared before the semaphore is released, so a walk woken by it finds the
        // flag false and goes on at once.
        _held = false;
        _gate.release();
    }
    // The walk has begun (it may be held).
    QSemaphore walking;

protected:
    void started() override { *_log << _tag + QStringLiteral(":start"); }
    void finished() override { *_log << _tag + QStringLiteral(":end"); }
    // Leaves _log alone, since the list has no lock and this hook runs beside the test's thread.
    // The name is kept in _folder for folderFinished() to write.
    void runFolder(KSharedItem* folder) override
    {
        _folder = folder->name();
        walking.release();
        // Pausing does not touch _gate, so the wait ends every 5 ms to look at isPaused() again.
        // Without that timeout a held task could not be paused or deleted.
        while (_held && !isPaused())
            _gate.tryAcquire(1, 5);
    }
    // Not reached for a folder whose walk was cut off by a pause: the log in
    // pauseSendsTheRunningTaskBack() has "1:start" with no "1:a" after it.
    bool folderFinished() override
    {
        *_log << _tag + u':' + _folder;
        return true;
    }

private:
    QString _tag;
    QStringList* _log;
    QString _folder;
    // Atomic because the test changes it while the walk reads it.
    std::atomic<bool> _held {false};
    QSemaphore _gate;
};
} // namespace

// The queue of searches in my shares: one task at a time, in order, paused while my tree changes,
// and each task walking only the folders its requester may search.
class tst_KShareTaskQueue : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void tasksRunOneAfterAnother();
    void noFolderEndsAtOnce();
    void pausedQueueStartsNothing();
    void pauseSendsTheRunningTaskBack();
    void pausedBeforeItsFirstStep();
    void foldersARequesterMaySearch_data();
    void foldersARequesterMaySearch();
    void requesterGoneBeforeItsTurn();
    void requesterGoneDuringTheWalk();
    void queueDeletesItsTasks();

private:
    // The test does not delete the task: the queue does so after the run, when the requester goes,
    // or when the queue itself is destroyed.
    LoggingTask* task(KUserAccepted* user, KUserConnection* computer, const QString& tag, int minimum = 1)
    {
        return new LoggingTask(user, computer, minimum, tag, &_log);
    }
    void share(const QString& name, int access, const QString& more);

    std::unique_ptr<testsupport::ChatSession> _session;
    std::unique_ptr<QTemporaryDir> _disk;
    // Belongs to the session's tree, so init() fetches it anew for each test.
    KShareTaskQueue* _queue = nullptr;
    QStringList _log;
};

void tst_KShareTaskQueue::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    _disk = std::make_unique<QTemporaryDir>();
    _queue = _session->me->userShare()->taskQueue();
    QVERIFY(_queue);
    _log.clear();
}

void tst_KShareTaskQueue::cleanup()
{
    // The session goes before the disk directory that its shared folders point to.
    _session.reset();
    _disk.reset();
}

void tst_KShareTaskQueue::share(const QString& name, int access, const QString& more)
{
    // A failed check in this helper marks the test as failed but returns from the helper alone;
    // the calling test runs on.
    QVERIFY(QDir().mkpath(_disk->filePath(name)));
    QVERIFY(testsupport::shareFolder(testsupport::folderSettings(name, _disk->filePath(name), access, more)));
}

void tst_KShareTaskQueue::tasksRunOneAfterAnother()
{
    share(QStringLiteral("a"), 1, QStringLiteral("<forallgroups>1</forallgroups>"));
    share(QStringLiteral("b"), 1, QStringLiteral("<forallgroups>1</forallgroups>"));
    QPointer<LoggingTask> first = task(_session->me, nullptr, QStringLiteral("1"));
    QPointer<LoggingTask> second = task(_session->me, nullptr, QStringLiteral("2"));
    _queue->enqueueTask(first);
    _queue->enqueueTask(second);
    // The first task becomes current inside enqueueTask(), and waitingCount() leaves it out: with
    // two tasks queued it is 1.
    QCOMPARE(_queue->currentTask(), first.data());
    QCOMPARE(_queue->waitingCount(), 1);
    QTRY_VERIFY(!first && !second);
    QCOMPARE(_log, (QStringList{"1:start", "1:a", "1:b", "1:end", "2:start", "2:a", "2:b", "2:end"}));
    QVERIFY(!_queue->currentTask());
}

void tst_KShareTaskQueue::noFolderEndsAtOnce()
{
    // Nothing is shared, so there is no folder to walk, yet the task still gets its start, its end
    // and its deletion.
    QPointer<LoggingTask> only = task(_session->me, nullptr, QStringLiteral("1"));
    _queue->enqueueTask(only);
    QTRY_VERIFY(!only);
    QCOMPARE(_log, (QStringList{"1:start", "1:end"}));
}

void tst_KShareTaskQueue::pausedQueueStartsNothing()
{
    share(QStringLiteral("a"), 1, QStringLiteral("<forallgroups>1</forallgroups>"));
    _queue->pause();
    // Pauses are counted. After two of them the first resume() must not start anything, and the
    // second one does.
    _queue->pause();
    QPointer<LoggingTask> waiting = task(_session->me, nullptr, QStringLiteral("1"));
    _queue->enqueueTask(waiting);
    _queue->resume();
    // Gives a task that was started by mistake the chance to show up in the log.
    QCoreApplication::processEvents();
    QVERIFY(_log.isEmpty());
    QVERIFY(!_queue->currentTask());
    _queue->resume();
    QTRY_VERIFY(!waiting);
    QCOMPARE(_log, (QStringList{"1:start", "1:a", "1:end"}));
}

// A paused task goes behind those that waited and, when its turn comes, starts again from its first
// folder with fresh results.
void tst_KShareTaskQueue::pauseSendsTheRunningTaskBack()
{
    share(QStringLiteral("a"), 1, QStringLiteral("<forallgroups>1</forallgroups>"));
    share(QStringLiteral("b"), 1, QStringLiteral("<forallgroups>1</forallgroups>"));
    QPointer<LoggingTask> held = task(_session->me, nullptr, QStringLiteral("1"));
    QPointer<LoggingTask> next = task(_session->me, nullptr, QStringLiteral("2"));
    held->hold();
    _queue->enqueueTask(held);
    _queue->enqueueTask(next);
    // Waits until the task is inside its walk, so the pause hits a running task and not one about
    // to begin.
    QTRY_VERIFY(held->walking.available() > 0);
    _queue->pause();
    QVERIFY(held->isPaused());
    QVERIFY(!_queue->currentTask());
    // Both wait now: the paused task has joined the one that was waiting, behind it.
    QCOMPARE(_queue->waitingCount(), 2);
    // The hold has to be lifted before the queue goes on, or the second run of this task would
    // stay in its first folder.
    held->release();
    _queue->resume();
    QTRY_VERIFY(!held && !next);
    QCOMPARE(_log, (QStringList{"1:start", "2:start", "2:a", "2:b", "2:end", "1:start", "1:a", "1:b", "1:end"}));
}

// Paused and resumed before its first step ran: the step of the earlier start is dropped, and the
// new run walks every folder once.
void tst_KShareTaskQueue::pausedBeforeItsFirstStep()
{
    share(QStringLiteral("a"), 1, QStringLiteral("<forallgroups>1</forallgroups>"));
    share(QStringLiteral("b"), 1, QStringLiteral("<forallgroups>1</forallgroups>"));
    QPointer<LoggingTask> only = task(_session->me, nullptr, QStringLiteral("1"));
    _queue->enqueueTask(only);
    _queue->pause();
    // The three calls follow each other without a return to the event loop, so the second start
    // comes before the step of the first. That gives two "1:start" entries but one entry per
    // folder.
    _queue->resume();
    QTRY_VERIFY(!only);
    QCOMPARE(_log, (QStringList{"1:start", "1:start", "1:a", "1:b", "1:end"}));
}

// The folders are everyone at level 1, friends at 3 for group 4, locked at 7 with a password, and
// devices at 1 for my other devices. For bob a minimum of 1 leaves everyone and friends; a minimum
// of 3 drops everyone as well. The names must stand in the order of sharing, as the logs are
// compared entry by entry.
void tst_KShareTaskQueue::foldersARequesterMaySearch_data()
{
    QTest::addColumn<QString>("requester");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<QStringList>("walked");
    QTest::newRow("contact, names") << "bob" << 1 << QStringList{"everyone", "friends"};
    QTest::newRow("contact, downloads") << "bob" << 3 << QStringList{"friends"};
    QTest::newRow("contact outside the group") << "dave" << 1 << QStringList{"everyone"};
    // My other computers ask through a connection: they get the access "for my other devices"
    // gives, and no folder with a password, like any contact.
    QTest::newRow("my other computer") << "my other computer" << 1 << QStringList{"everyone", "devices"};
    QTest::newRow("my local search") << "me" << 1 << QStringList{"everyone", "friends", "locked", "devices"};
}

void tst_KShareTaskQueue::foldersARequesterMaySearch()
{
    QFETCH(QString, requester);
    QFETCH(int, minimum);
    QFETCH(QStringList, walked);
    share(QStringLiteral("everyone"), 1, QStringLiteral("<forallgroups>1</forallgroups>"));
    share(QStringLiteral("friends"), 3, QStringLiteral("<group>4</group>"));
    share(QStringLiteral("locked"), 7, QStringLiteral("<forallgroups>1</forallgroups><password>secret1</password>"));
    share(QStringLiteral("devices"), 1, QStringLiteral("<formyotherdevices>1</formyotherdevices>"));
    // Without a connection the search is my own local one, which also walks the folder with a
    // password. The same user with a connection counts as another computer of mine.
    KUserAccepted* user = _session->me;
    KUserConnection* computer = nullptr;
    if (requester == QLatin1String("bob") || requester == QLatin1String("dave")) {
        user = requester == QLatin1String("bob") ? _session->bob : _session->dave;
        _session->connect(user, 0);
        computer = _session->computer(user, 0);
    } else if (requester == QLatin1String("my other computer")) {
        _session->connect(user, 0);
        computer = _session->computer(user, 0);
    }
    QPointer<LoggingTask> search = task(user, computer, QStringLiteral("t"), minimum);
    _queue->enqueueTask(search);
    QTRY_VERIFY(!search);
    QStringList expected{"t:start"};
    for (const QString& folder : walked)
        expected << QStringLiteral("t:") + folder;
    expected << QStringLiteral("t:end");
    QCOMPARE(_log, expected);
}

void tst_KShareTaskQueue::requesterGoneBeforeItsTurn()
{
    share(QStringLiteral("a"), 1, QStringLiteral("<forallgroups>1</forallgroups>"));
    _session->connect(_session->bob, 0);
    // The pause keeps the task in the waiting line, so it is the disconnect that removes it, even
    // while the queue stands still. The empty log shows that it was not started at all.
    _queue->pause();
    QPointer<LoggingTask> waiting = task(_session->bob, _session->computer(_session->bob, 0), QStringLiteral("1"));
    _queue->enqueueTask(waiting);
    _session->disconnect(_session->bob, 0);
    QTRY_VERIFY(!waiting);
    QCOMPARE(_queue->waitingCount(), 0);
    _queue->resume();
    QVERIFY(_log.isEmpty());
}

// The task stops its walk and goes; the next one starts.
void tst_KShareTaskQueue::requesterGoneDuringTheWalk()
{
    share(QStringLiteral("a"), 1, QStringLiteral("<forallgroups>1</forallgroups>"));
    _session->connect(_session->bob, 0);
    QPointer<LoggingTask> held = task(_session->bob, _session->computer(_session->bob, 0), QStringLiteral("1"));
    QPointer<LoggingTask> next = task(_session->me, nullptr, QStringLiteral("2"));
    held->hold();
    _queue->enqueueTask(held);
    _queue->enqueueTask(next);
    QTRY_VERIFY(held->walking.available() > 0);
    // The held task is not released here, so its walk can end only by being paused. It leaves
    // "1:start" without an end, since finished() is not called for a task that is dropped.
    _session->disconnect(_session->bob, 0);
    QTRY_VERIFY(!held && !next);
    QCOMPARE(_log, (QStringList{"1:start", "2:start", "2:a", "2:end"}));
}

void tst_KShareTaskQueue::queueDeletesItsTasks()
{
    share(QStringLiteral("a"), 1, QStringLiteral("<forallgroups>1</forallgroups>"));
    // A queue of the test's own, so that it can be destroyed while one task is walking and another
    // waits.
    auto queue = std::make_unique<KShareTaskQueue>();
    QPointer<LoggingTask> held = task(_session->me, nullptr, QStringLiteral("1"));
    QPointer<LoggingTask> waiting = task(_session->me, nullptr, QStringLiteral("2"));
    held->hold();
    queue->enqueueTask(held);
    queue->enqueueTask(waiting);
    QTRY_VERIFY(held->walking.available() > 0);
    queue.reset();
    // Checked at once, without waiting for events: both tasks must be gone when the queue's
    // destructor returns.
    QVERIFY(!held && !waiting);
    QCOMPARE(_log, QStringList{"1:start"});
}

QUILLMESH_TEST_MAIN(tst_KShareTaskQueue)
#include "tst_KShareTaskQueue.moc"
