#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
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
} // namespace

// The writer of the downloads' state files, on real files: each file whole or not at all, the
// latest state of a file kept, a removal dropping what still waits, failures reported.
class tst_KTrafficStateWriter : public QObject {
    Q_OBJECT
private slots:
    void init();
    void writesWholeFilesAwayFromTheCaller();
    void waitingStatesAreReplacedOrDropped();
    void failureIsReported();
    void removalTakesTheTemporaryAKillLeft();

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
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(500, 'o'));
    old.close();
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
    // The removal is done once it returns.
    QVERIFY(writer.remove(path));
    QVERIFY(!QFile::exists(path));
    QVERIFY(writer.remove(path));
}

// The caller never waits for the disk: while the writer is held up by a file nobody reads yet, the
// calls return; a second state of one file replaces the first, and a removal drops a state not
// written yet, so that file never appears.
void tst_KTrafficStateWriter::waitingStatesAreReplacedOrDropped()
{
    const QString blocking = _disk.filePath(QStringLiteral("blocking.state"));
    QCOMPARE(::mkfifo(QFile::encodeName(blocking + KTrafficStateWriter::TEMPORARY_SUFFIX).constData(), 0600), 0);
    const QString a = _disk.filePath(QStringLiteral("a.state"));
    const QString b = _disk.filePath(QStringLiteral("b.state"));
    KTrafficStateWriter writer;
    writer.write(blocking, QByteArray("held"));
    writer.write(a, QByteArray("first"));
    writer.write(b, QByteArray("b"));
    writer.write(a, QByteArray("second"));
    QVERIFY(writer.remove(b));
    // The writer waits in the opening of the pipe until it is read.
    const int reader = ::open(QFile::encodeName(blocking + KTrafficStateWriter::TEMPORARY_SUFFIX).constData(), O_RDONLY);
    QVERIFY(reader >= 0);
    char held[8] = {};
    const ssize_t got = ::read(reader, held, sizeof held);
    QCOMPARE(got, ssize_t(4));
    ::close(reader);
    writer.flush();
    QCOMPARE(contentOf(a), QByteArray("second"));
    QVERIFY(!QFile::exists(b));
    QCOMPARE(writer.writtenCount(), 2);
}

// A folder that is gone: the failure comes back as a signal, and no file is made.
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
}

// A program killed while it wrote a state left the file under its temporary name beside the state:
// removing the state (the download is complete) takes that along, so nothing of it stays.
void tst_KTrafficStateWriter::removalTakesTheTemporaryAKillLeft()
{
    const QString path = _disk.filePath(QStringLiteral("a.bin.downloading.state"));
    for (const QString& name : {path, path + KTrafficStateWriter::TEMPORARY_SUFFIX}) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("sta");
    }
    KTrafficStateWriter writer;
    QVERIFY(writer.remove(path));
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QFile::exists(path + KTrafficStateWriter::TEMPORARY_SUFFIX));
}

QTEST_GUILESS_MAIN(tst_KTrafficStateWriter)
#include "tst_KTrafficStateWriter.moc"
