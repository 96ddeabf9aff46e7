#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "KTrafficStateWriter.h"

namespace {
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void makeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// More than a pipe holds: the writer stays in the middle of writing it until it is read.
const QByteArray LARGE_STATE(1 << 20, 'L');

// A state the writer is held on: its temporary name is a pipe, which the writer waits in, opening
// it until the reader opens it and writing it until the reader takes it all.
class HeldState {
public:
    explicit HeldState(const QString& path)
        : _pipe(QFile::encodeName(path + KTrafficStateWriter::TEMPORARY_SUFFIX))
    {
        QCOMPARE(::mkfifo(_pipe.constData(), 0600), 0);
    }
    ~HeldState() { ::close(_reader); }

    // Returns once the writer has begun writing the state.
    void waitUntilWriting() { _reader = ::open(_pipe.constData(), O_RDONLY); }
    // Takes what the writer writes, which lets it go on.
    qint64 release()
    {
        qint64 total = 0;
        char buffer[1 << 16];
        for (ssize_t got; (got = ::read(_reader, buffer, sizeof buffer)) > 0;)
            total += got;
        return total;
    }

private:
    QByteArray _pipe;
    int _reader = -1;
};
} // namespace

// The writer of the downloads' state files, on real files: each file whole or not at all, the
// latest state of a file kept, a removal dropping what still waits, every job in the order asked
// for, failures reported, and the caller never waiting for the disk.
class tst_KTrafficStateWriter : public QObject {
    Q_OBJECT
private slots:
    void init();
    void writesWholeFilesAwayFromTheCaller();
    void waitingStatesAreReplacedOrDropped();
    void slowContentIsMadeInItsTurn();
    void failureIsReported();
    void failureStandsTillTheFileIsAskedForAgain();
    void failureReplacedWhileUnderWayDoesNotStand();
    void removalTakesTheTemporaryAKillLeft();
    void removalWaitsForNoWrite();
    void jobsAreDoneInTheOrderAskedFor();
    void lastRequestOfEachFileHolds();

private:
    QTemporaryDir _disk;
};

void tst_KTrafficStateWriter::init()
{
    QVERIFY(_disk.isValid());
    QDir(_disk.path()).removeRecursively();
    QDir().mkpath(_disk.path());
}

// A state replaces the former file in one rename, and says so; nothing is left under the
// temporary name.
void tst_KTrafficStateWriter::writesWholeFilesAwayFromTheCaller()
{
    const QString path = _disk.filePath(QStringLiteral("a.bin.downloading.state"));
    makeFile(path, QByteArray(500, 'o'));
    KTrafficStateWriter writer;
    QSignalSpy written(&writer, &KTrafficStateWriter::written);
    writer.write(path, QByteArray("new state"));
    writer.flush();
    QCOMPARE(contentOf(path), QByteArray("new state"));
    QVERIFY(!QFile::exists(path + KTrafficStateWriter::TEMPORARY_SUFFIX));
    QCOMPARE(writer.writtenCount(), 1);
    // Announced once it is on disk.
    QTRY_COMPARE(written.size(), 1);
    QCOMPARE(written.first().first().toString(), path);
    writer.remove(path);
    writer.remove(path);
    writer.flush();
    QVERIFY(!QFile::exists(path));
    QVERIFY(!writer.willExist(path));
}

// The caller never waits for the disk: while the writer is held up by a file nobody reads yet, the
// calls return; a second state of one file replaces the first, and a removal drops a state not
// written yet, so that file never appears.
void tst_KTrafficStateWriter::waitingStatesAreReplacedOrDropped()
{
    const QString blocking = _disk.filePath(QStringLiteral("blocking.state"));
    HeldState held(blocking);
    const QString a = _disk.filePath(QStringLiteral("a.state"));
    const QString b = _disk.filePath(QStringLiteral("b.state"));
    KTrafficStateWriter writer;
    writer.write(blocking, QByteArray("held"));
    writer.write(a, QByteArray("first"));
    writer.write(b, QByteArray("b"));
    writer.write(a, QByteArray("second"));
    writer.remove(b);
    held.waitUntilWriting();
    QCOMPARE(held.release(), qint64(4));
    writer.flush();
    QCOMPARE(contentOf(a), QByteArray("second"));
    QVERIFY(!QFile::exists(b));
    QCOMPARE(writer.writtenCount(), 2);
}

// A folder that is gone: the failure comes back as a signal, and no file is made. A removal that
// fails is said too.
// Content that takes a while to make is made on the writer's thread when its turn comes, in the
// order asked for; one replaced or removed before its turn is never made.
void tst_KTrafficStateWriter::slowContentIsMadeInItsTurn()
{
    const QString blocking = _disk.filePath(QStringLiteral("blocking.state"));
    HeldState held(blocking);
    const QString a = _disk.filePath(QStringLiteral("a.state"));
    const QString b = _disk.filePath(QStringLiteral("b.state"));
    const QString c = _disk.filePath(QStringLiteral("c.state"));
    KTrafficStateWriter writer;
    std::atomic<int> made {0};
    std::atomic<bool> madeHere {false};
    const QThread* here = QThread::currentThread();
    const auto slow = [&](const QByteArray& content) {
        return std::function<QByteArray()>([&, content] {
            ++made;
            madeHere = madeHere || QThread::currentThread() == here;
            return content;
        });
    };
    writer.write(blocking, QByteArray("held"));
    writer.write(a, slow("first"));
    writer.write(b, slow("b"));
    writer.write(c, slow("c"));
    writer.write(a, QByteArray("second"));
    writer.remove(b);
    QCOMPARE(made.load(), 0);
    held.waitUntilWriting();
    QCOMPARE(held.release(), qint64(4));
    writer.flush();
    QCOMPARE(contentOf(a), QByteArray("second"));
    QVERIFY(!QFile::exists(b));
    QCOMPARE(contentOf(c), QByteArray("c"));
    QCOMPARE(made.load(), 1);
    QVERIFY(!madeHere);
}

void tst_KTrafficStateWriter::failureIsReported()
{
    const QString path = _disk.filePath(QStringLiteral("gone/a.state"));
    KTrafficStateWriter writer;
    QSignalSpy failed(&writer, &KTrafficStateWriter::writeFailed);
    writer.write(path, QByteArray("state"));
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), path);
    writer.flush();
    QVERIFY(!QFile::exists(path));
    QCOMPARE(writer.writtenCount(), 0);

    // A folder in place of the file cannot be removed as one.
    const QString folder = _disk.filePath(QStringLiteral("folder.state"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/inside")));
    QSignalSpy notRemoved(&writer, &KTrafficStateWriter::removeFailed);
    writer.remove(folder);
    QTRY_COMPARE(notRemoved.size(), 1);
    QCOMPARE(notRemoved.first().first().toString(), folder);
}

// A failed write is remembered, from before it is announced, until the file is asked for again:
// whoever hears of it late can tell whether a newer state of the file decides, and whether the
// last state asked for is on disk.
void tst_KTrafficStateWriter::failureStandsTillTheFileIsAskedForAgain()
{
    const QString path = _disk.filePath(QStringLiteral("a.state"));
    // A folder where the writer puts the state before renaming it makes every write fail.
    const QString blocker = path + KTrafficStateWriter::TEMPORARY_SUFFIX;
    QVERIFY(QDir().mkpath(blocker));
    KTrafficStateWriter writer;
    QList<bool> failedWhenAnnounced;
    connect(&writer, &KTrafficStateWriter::writeFailed, this,
            [&](const QString& failed) { failedWhenAnnounced << writer.hasFailed(failed); }, Qt::DirectConnection);
    QVERIFY(writer.isWritten(path));
    writer.write(path, QByteArray("one"));
    writer.flush();
    QCOMPARE(failedWhenAnnounced, QList<bool> {true});
    QVERIFY(writer.hasFailed(path));
    QVERIFY(!writer.isWritten(path));

    QVERIFY(QDir(blocker).removeRecursively());
    writer.write(path, QByteArray("two"));
    QVERIFY(!writer.hasFailed(path));
    writer.flush();
    QVERIFY(writer.isWritten(path));
    QCOMPARE(contentOf(path), QByteArray("two"));

    // A removal asked for after a failure replaces it too.
    QVERIFY(QDir().mkpath(blocker));
    writer.write(path, QByteArray("three"));
    writer.flush();
    QVERIFY(writer.hasFailed(path));
    writer.remove(path);
    QVERIFY(!writer.hasFailed(path));
    writer.flush();
    QVERIFY(!QFile::exists(path));
}

// A newer state asked for while a write of the file is under way: that write's failure says
// nothing of what the newer one puts on disk.
void tst_KTrafficStateWriter::failureReplacedWhileUnderWayDoesNotStand()
{
    const QString path = _disk.filePath(QStringLiteral("a.state"));
    const QString blocker = path + KTrafficStateWriter::TEMPORARY_SUFFIX;
    QVERIFY(QDir().mkpath(blocker));
    KTrafficStateWriter writer;
    QSignalSpy failed(&writer, &KTrafficStateWriter::writeFailed);
    // Made in its turn, while the writer is at that job: the newer state is asked for then, and it
    // is made once the older one failed, mending the cause.
    writer.write(path, std::function<QByteArray()>([&] {
                     writer.write(path, std::function<QByteArray()>([&] {
                                      QDir(blocker).removeRecursively();
                                      return QByteArray("newer");
                                  }));
                     return QByteArray("older");
                 }));
    writer.flush();
    QCOMPARE(failed.size(), 1);
    QCOMPARE(contentOf(path), QByteArray("newer"));
    QVERIFY(!writer.hasFailed(path));
    QVERIFY(writer.isWritten(path));
}

// A program killed while it wrote a state left the file under its temporary name beside the state:
// removing the state (the download is complete) takes that along, so nothing of it stays.
void tst_KTrafficStateWriter::removalTakesTheTemporaryAKillLeft()
{
    const QString path = _disk.filePath(QStringLiteral("a.bin.downloading.state"));
    for (const QString& name : {path, path + KTrafficStateWriter::TEMPORARY_SUFFIX})
        makeFile(name, "sta");
    KTrafficStateWriter writer;
    writer.remove(path);
    writer.flush();
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QFile::exists(path + KTrafficStateWriter::TEMPORARY_SUFFIX));
}

// A removal is the writer's job like a write: the caller goes on at once, also while that very
// file is being written, and the file goes once the write is done, never before it.
void tst_KTrafficStateWriter::removalWaitsForNoWrite()
{
    const QString other = _disk.filePath(QStringLiteral("other.state"));
    makeFile(other, "other");
    const QString path = _disk.filePath(QStringLiteral("a.state"));
    HeldState held(path);
    KTrafficStateWriter writer;
    writer.write(path, LARGE_STATE);
    held.waitUntilWriting();
    // Whoever reads the state meanwhile sees it only once the writer is done with it.
    std::atomic<bool> released = false;
    QSemaphore removalAsked;
    QThread* reader = QThread::create([&] {
        // Held on till the removals are asked for, or for long (the test then fails below).
        removalAsked.tryAcquire(1, 60000);
        released = true;
        held.release();
    });
    reader->start();
    writer.remove(path);
    writer.remove(other);
    const bool returnedAtOnce = !released;
    // Nothing of it is done by the caller.
    const bool otherStill = QFile::exists(other);
    QVERIFY(!writer.willExist(other));
    QVERIFY(!writer.willExist(path));
    removalAsked.release();
    QVERIFY(reader->wait(120000));
    QVERIFY(returnedAtOnce);
    QVERIFY(otherStill);
    delete reader;
    writer.flush();
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QFile::exists(path + KTrafficStateWriter::TEMPORARY_SUFFIX));
    QVERIFY(!QFile::exists(other));
}

// What is on disk at any moment is what the jobs asked for so far left, in their order: a removal
// comes after everything asked for before it, also after a state of that file that still waited
// (a folder's record goes after its files' states), and a write after a removal of its file is
// done after it, never lost.
void tst_KTrafficStateWriter::jobsAreDoneInTheOrderAskedFor()
{
    const QString record = _disk.filePath(QStringLiteral("folder.downloading.folder"));
    const QString first = _disk.filePath(QStringLiteral("one.bin.downloading.state"));
    const QString second = _disk.filePath(QStringLiteral("two.bin.downloading.state"));
    const QString again = _disk.filePath(QStringLiteral("three.bin.downloading.state"));
    for (const QString& path : {record, first, second, again})
        makeFile(path, "old");
    const QString start = _disk.filePath(QStringLiteral("start.state"));
    const QString checkpoint = _disk.filePath(QStringLiteral("checkpoint.state"));
    HeldState startHeld(start);
    HeldState checkpointHeld(checkpoint);
    KTrafficStateWriter writer;
    writer.write(start, LARGE_STATE);
    writer.write(record, "new record");
    writer.remove(first);
    writer.remove(again);
    writer.write(again, "new");
    writer.write(checkpoint, LARGE_STATE);
    writer.remove(second);
    writer.remove(record);
    QVERIFY(!writer.willExist(record));
    QVERIFY(writer.willExist(again));
    startHeld.waitUntilWriting();
    QCOMPARE(startHeld.release(), qint64(LARGE_STATE.size()));
    checkpointHeld.waitUntilWriting();
    // The writer is at the checkpoint: what was asked for before it is done, nothing after it.
    QVERIFY(!QFile::exists(first));
    QCOMPARE(contentOf(again), QByteArray("new"));
    QCOMPARE(contentOf(second), QByteArray("old"));
    QCOMPARE(contentOf(record), QByteArray("old"));
    QCOMPARE(checkpointHeld.release(), qint64(LARGE_STATE.size()));
    writer.flush();
    QVERIFY(!QFile::exists(second));
    QVERIFY(!QFile::exists(record));
    QCOMPARE(contentOf(again), QByteArray("new"));
}

// Writes and removals of a few files, asked for while the writer works through them: each file
// ends as its last request left it, and no temporary stays.
void tst_KTrafficStateWriter::lastRequestOfEachFileHolds()
{
    constexpr int FILES = 5;
    constexpr int REQUESTS = 3000;
    QRandomGenerator random(49);
    KTrafficStateWriter writer;
    QHash<QString, QByteArray> last;
    for (int i = 0; i < REQUESTS; ++i) {
        const QString path = _disk.filePath(QStringLiteral("f%1.state").arg(random.bounded(FILES)));
        if (random.bounded(3) == 0) {
            writer.remove(path);
            last.insert(path, QByteArray("<missing>"));
        } else {
            const QByteArray content = QByteArray::number(i);
            writer.write(path, content);
            last.insert(path, content);
        }
        QCOMPARE(writer.willExist(path), last.value(path) != "<missing>");
    }
    writer.flush();
    for (auto each = last.cbegin(); each != last.cend(); ++each) {
        QCOMPARE(contentOf(each.key()), each.value());
        QVERIFY(!QFile::exists(each.key() + KTrafficStateWriter::TEMPORARY_SUFFIX));
    }
}

QTEST_GUILESS_MAIN(tst_KTrafficStateWriter)
#include "tst_KTrafficStateWriter.moc"
