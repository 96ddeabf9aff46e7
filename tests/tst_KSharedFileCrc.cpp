#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QSemaphore>
#include <QThreadPool>
#include <QScopeGuard>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
#include <zlib.h>

#include "ChatSession.h"
#include "KMain.h"
#include "KShareTaskQueue.h"
#include "KShareTaskSearchCrc.h"
#include "KSharePath.h"
#include "KUserShare.h"
#include "LinkAcceptor.h"
#include "net/KCnxMsgIn.h"
#include "net/KUserConnection.h"
#include "KSharedFile.h"
#include "KSharedFolderMe.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "TestSupport.h"

namespace {
constexpr qint64 BLOCK = KSharedFile::CRC_BLOCK_SIZE;

QByteArray randomContent(qint64 size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// What zlib says the whole-file CRC is: the CRC-32 of the first and the last 256 KiB.
quint32 zlibCrc(const QByteArray& content)
{
    const QByteArray covered = content.left(BLOCK) + content.right(BLOCK);
    return quint32(crc32_z(0, reinterpret_cast<const Bytef*>(covered.constData()), size_t(covered.size())));
}
} // namespace

// The whole-file CRC by which copies of one file are found among contacts: the value checked
// against zlib, and my files computing it in the background or on the spot.
class tst_KSharedFileCrc : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void crcOfFile_data();
    void crcOfFile();
    void onlyTheEndsCount();
    void failedComputationIsRetried();
    void backgroundComputationRunsOnce();
    void zeroIsAnnounced();
    void fileDeletedWhileComputing();
    void fileDeletedBeforeItsComputationStarts();
    void changedFileForgetsItsCrc();
    void pipeIsNeverOpened();
    void searchByCrc_data();
    void searchByCrc();

private:
    KSharedFile* share(const QString& name, const QByteArray& content);

    std::unique_ptr<testsupport::ChatSession> _session;
    std::unique_ptr<QTemporaryDir> _disk;
    KSharedFolderMe* _folder = nullptr;
    QString _pipe;
};

void tst_KSharedFileCrc::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    _disk = std::make_unique<QTemporaryDir>();
    _folder = testsupport::shareFolder(testsupport::folderSettings(QStringLiteral("files"), _disk->path(), 3));
    QVERIFY(_folder);
}

void tst_KSharedFileCrc::cleanup()
{
    // A reader left waiting on a pipe is let go, so that the nodes can go.
    if (!_pipe.isEmpty())
        testsupport::releasePipeReader(std::exchange(_pipe, QString()));
    _session.reset();
    _disk.reset();
}

// The node the folder's own rescan makes for the file, with its size and time on disk: a node
// made up here would not match the disk, and the rescan that the folder's change notice starts
// would take it for a changed file and drop its CRC under the test's feet.
KSharedFile* tst_KSharedFileCrc::share(const QString& name, const QByteArray& content)
{
    if (!writeFile(_disk->filePath(name), content))
        return nullptr;
    _folder->updateSource();
    const auto scanned = [&] { return qobject_cast<KSharedFile*>(_folder->searchChild(name)); };
    if (!QTest::qWaitFor([&] { return !_folder->isUpdateRunning() && scanned() && scanned()->size() == content.size(); }))
        return nullptr;
    return scanned();
}

void tst_KSharedFileCrc::crcOfFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("hasCrc");
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("one byte short of 512 KiB") << randomContent(2 * BLOCK - 1, 1) << false;
    QTest::newRow("exactly 512 KiB of zeros") << QByteArray(2 * BLOCK, '\0') << true;
    QTest::newRow("exactly 512 KiB") << randomContent(2 * BLOCK, 2) << true;
    QTest::newRow("blocks overlap nowhere") << randomContent(3 * BLOCK + 17, 3) << true;
    QTest::newRow("one byte past 512 KiB") << randomContent(2 * BLOCK + 1, 4) << true;
}

void tst_KSharedFileCrc::crcOfFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, hasCrc);
    const QString path = _disk->filePath(QStringLiteral("sample.bin"));
    QVERIFY(writeFile(path, content));
    const quint32 crc = KSharedFile::createCrcFromFile(path);
    QCOMPARE(crc, hasCrc ? zlibCrc(content) : 0u);
    if (content == QByteArray(2 * BLOCK, '\0'))
        QCOMPARE(crc, 0x75660AACu);
}

// Two files that share their first and last 256 KiB get one CRC: only the size tells them apart.
void tst_KSharedFileCrc::onlyTheEndsCount()
{
    const QByteArray head = randomContent(BLOCK, 5);
    const QByteArray tail = randomContent(BLOCK, 6);
    const QString shorter = _disk->filePath(QStringLiteral("a.bin"));
    const QString longer = _disk->filePath(QStringLiteral("b.bin"));
    QVERIFY(writeFile(shorter, head + QByteArray(1000, 'x') + tail));
    QVERIFY(writeFile(longer, head + QByteArray(90000, 'y') + tail));
    QCOMPARE(KSharedFile::createCrcFromFile(shorter), KSharedFile::createCrcFromFile(longer));
    QVERIFY(KSharedFile::createCrcFromFile(shorter) != 0);
}

// A file that cannot be read gives 0, which is not kept: once the file is readable, the next call
// computes the CRC.
void tst_KSharedFileCrc::failedComputationIsRetried()
{
    const QByteArray content = randomContent(2 * BLOCK + 100, 7);
    KSharedFile* file = testsupport::addFile(_folder, QStringLiteral("later.bin"), content.size());
    QCOMPARE(file->createAndWaitCrc(), 0u);
    QCOMPARE(file->crc(), 0u);
    QVERIFY(writeFile(file->localPath(), content));
    QCOMPARE(file->createAndWaitCrc(), zlibCrc(content));
    QCOMPARE(file->crc(), zlibCrc(content));
    QVERIFY(QFile::remove(file->localPath()));
    QCOMPARE(file->createAndWaitCrc(), zlibCrc(content));
}

void tst_KSharedFileCrc::backgroundComputationRunsOnce()
{
    const QByteArray content = randomContent(2 * BLOCK + 5, 8);
    KSharedFile* file = share(QStringLiteral("big.bin"), content);
    QVERIFY(file);
    QSignalSpy created(file, &KSharedFile::crcCreated);
    file->createCrc();
    file->createCrc();
    QVERIFY(created.wait());
    QCOMPARE(created.first().first().toUInt(), zlibCrc(content));
    QCOMPARE(file->crc(), zlibCrc(content));
    // Once one has ended, another may start; a second one from the double call would come first.
    file->createCrc();
    QTRY_VERIFY(created.size() >= 2);
    QCoreApplication::processEvents();
    QCOMPARE(created.size(), 2);
}

void tst_KSharedFileCrc::zeroIsAnnounced()
{
    KSharedFile* file = share(QStringLiteral("small.txt"), QByteArray("too small"));
    QVERIFY(file);
    file->setCrc(0x1234);
    QSignalSpy created(file, &KSharedFile::crcCreated);
    file->createCrc();
    QVERIFY(created.wait());
    QCOMPARE(created.first().first().toUInt(), 0u);
    QCOMPARE(file->crc(), 0u);
}

// A node that goes while its CRC is computed waits for the computation and announces nothing.
void tst_KSharedFileCrc::fileDeletedWhileComputing()
{
    KSharedFile* file = share(QStringLiteral("going.bin"), randomContent(2 * BLOCK, 9));
    QVERIFY(file);
    bool announced = false;
    connect(file, &KSharedFile::crcCreated, this, [&] { announced = true; });
    file->createCrc();
    _folder->deleteChild(file);
    QCoreApplication::processEvents();
    QVERIFY(!announced);
}

// A node that goes while its computation still waits for a worker of the pool (all busy) ends the
// computation unrun: the file is not read, neither then by the thread the node goes on, nor later.
void tst_KSharedFileCrc::fileDeletedBeforeItsComputationStarts()
{
    KSharedFile* file = share(QStringLiteral("waiting.bin"), randomContent(8 * BLOCK, 12));
    QVERIFY(file);
    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore hold;
    const auto release = qScopeGuard([&hold, pool] {
        hold.release(pool->maxThreadCount());
        pool->waitForDone();
    });
    for (int i = 0; i < pool->maxThreadCount(); ++i)
        pool->start([&hold] { hold.acquire(); });
    // What this process has read so far, in bytes.
    const auto bytesRead = [] {
        QFile io(QStringLiteral("/proc/self/io"));
        if (!io.open(QIODevice::ReadOnly))
            return qint64(-1);
        const QList<QByteArray> lines = io.readAll().split('\n');
        for (const QByteArray& line : lines) {
            if (line.startsWith("rchar:"))
                return line.mid(6).trimmed().toLongLong();
        }
        return qint64(-1);
    };
    file->createCrc();
    const qint64 before = bytesRead();
    QVERIFY(before >= 0);
    _folder->deleteChild(file);
    QVERIFY2(bytesRead() - before < BLOCK, qPrintable(QString::number(bytesRead() - before)));
    hold.release(pool->maxThreadCount());
    pool->waitForDone();
    QVERIFY2(bytesRead() - before < BLOCK, qPrintable(QString::number(bytesRead() - before)));
}

// A file rewritten on disk must not keep the CRC of its former content, or a search by CRC would
// offer it as a copy of a file it no longer is.
void tst_KSharedFileCrc::changedFileForgetsItsCrc()
{
    const QByteArray before = randomContent(2 * BLOCK, 10);
    KSharedFile* file = share(QStringLiteral("edited.bin"), before);
    QVERIFY(file);
    QCOMPARE(file->createAndWaitCrc(), zlibCrc(before));
    const QByteArray after = randomContent(2 * BLOCK, 11);
    QVERIFY(writeFile(file->localPath(), after));
    file->updateFromFileInfo(after.size(), file->fileDate().addSecs(5));
    QCOMPARE(file->crc(), 0u);
    QCOMPARE(file->createAndWaitCrc(), zlibCrc(after));
}

// A name that leads to a pipe (a file replaced since it was listed) is never opened: opening it
// would wait for a writer for ever.
void tst_KSharedFileCrc::pipeIsNeverOpened()
{
    _pipe = _disk->filePath(QStringLiteral("pipe"));
    const QString link = _disk->filePath(QStringLiteral("pipe.bin"));
    QVERIFY(testsupport::makePipeLink(_pipe, link));
    for (const QString& path : {_pipe, link}) {
        const QFuture<quint32> crc = QtConcurrent::run(&KSharedFile::createCrcFromFile, path);
        QTRY_VERIFY(crc.isFinished());
        QCOMPARE(crc.result(), 0u);
    }
}

void tst_KSharedFileCrc::searchByCrc_data()
{
    QTest::addColumn<QString>("contact");
    QTest::addColumn<qint64>("sizeOffset");
    QTest::addColumn<bool>("linkedOut");
    QTest::addColumn<bool>("answered");
    QTest::newRow("friend, same size and CRC") << "bob" << qint64(0) << false << true;
    QTest::newRow("contact without read access") << "dave" << qint64(0) << false << false;
    QTest::newRow("no file of that size") << "bob" << qint64(5) << false << false;
    QTest::newRow("the file lies out of the share") << "bob" << qint64(0) << true << false;
}

// A transfer looking for more sources of its file gets the share path of my file of that size and
// CRC, from a folder its user may read; otherwise no answer at all, and only files of the size
// asked for are ever read.
void tst_KSharedFileCrc::searchByCrc()
{
    QFETCH(QString, contact);
    QFETCH(qint64, sizeOffset);
    QFETCH(bool, linkedOut);
    QFETCH(bool, answered);
    const QString source = _disk->filePath(QStringLiteral("films/films"));
    const QByteArray content = randomContent(2 * BLOCK + 10, 12);
    QVERIFY(QDir().mkpath(source + QStringLiteral("/d")));
    QVERIFY(writeFile(source + QStringLiteral("/other size.bin"), randomContent(2 * BLOCK + 11, 13)));
    if (linkedOut) {
        // A link in the share to a file elsewhere on my disk: neither listed nor told.
        QVERIFY(writeFile(_disk->filePath(QStringLiteral("outside.bin")), content));
        QVERIFY(QFile::link(_disk->filePath(QStringLiteral("outside.bin")), source + QStringLiteral("/d/wanted.bin")));
    } else {
        QVERIFY(writeFile(source + QStringLiteral("/d/wanted.bin"), content));
    }
    KSharedFolderMe* films = testsupport::shareFolder(testsupport::folderSettings(
        QStringLiteral("films"), source, 3, QStringLiteral("<group>4</group>")));
    QVERIFY(films);
    KUserAccepted* user = contact == QLatin1String("bob") ? _session->bob : _session->dave;
    testsupport::LinkAcceptor* far = _session->link(user, 0);
    QVERIFY(far);
    KUserConnection* computer = _session->computer(user, 0);
    KShareTaskQueue* queue = KUserShare::myTaskQueue();
    // A rescan of another folder may pause the queue meanwhile: wait for the task itself.
    QPointer<KShareTaskSearchCrc> task =
        new KShareTaskSearchCrc(user, computer, 77, content.size() + sizeOffset, zlibCrc(content));
    queue->enqueueTask(task);
    QTRY_VERIFY(!task);
    const QList<testsupport::SentMessage> sent = testsupport::sentTo(far, computer);
    auto* wanted = qobject_cast<KSharedFile*>(films->searchItemFromLocalPath(source + QStringLiteral("/d/wanted.bin")));
    QCOMPARE(!wanted, linkedOut);
    QCOMPARE(sent.size(), answered ? 1 : 0);
    QCOMPARE(static_cast<KSharedFile*>(films->searchChild(QStringLiteral("other size.bin")))->crc(), 0u);
    if (!answered) {
        QVERIFY(!wanted || wanted->crc() == 0u);
        return;
    }
    qint32 transfer = 0;
    QString path;
    *sent.first().message >> transfer >> path;
    QCOMPARE(sent.first().type, quint16(TRAFFICMSG_SEARCHOBJECTOK));
    QCOMPARE(transfer, 77);
    QCOMPARE(path, wanted->path());
    QCOMPARE(KSharePath(path, nullptr).target(), wanted);
}

QUILLMESH_TEST_MAIN(tst_KSharedFileCrc)
#include "tst_KSharedFileCrc.moc"
