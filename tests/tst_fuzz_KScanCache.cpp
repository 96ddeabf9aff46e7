#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ChatSession.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KScanCache.h"
#include "KSharedFolderMe.h"
#include "KUserShare.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "TestSupport.h"

namespace {
// A cache file as an attacker or a broken disk could leave it: entries with any name.
QByteArray cacheWith(const QStringList& names, bool directories)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(12);
    out << quint32(names.size());
    for (const QString& name : names)
        out << name << directories << false << quint32(2460000) << quint32(1000) << qint8(2);
    return bytes;
}

QStringList filesBelow(const QString& path)
{
    QStringList files;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

const QStringList HOSTILE_NAMES{QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("/"),
                                QStringLiteral("../.."), QStringLiteral("../../.."), QStringLiteral("a/../../.."),
                                QStringLiteral("/tmp"), QStringLiteral("..") + QChar(0) + QStringLiteral("x")};
} // namespace

// Scan cache files are read from disk, where anything may have been written: any bytes give a map
// or nothing, and no name read from them reaches outside the folder's cache.
class tst_fuzz_KScanCache : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void randomBytes();
    void hostileNamesTouchNothingOutside();

private:
    std::unique_ptr<testsupport::ChatSession> _session;
    std::unique_ptr<QTemporaryDir> _disk;
};

void tst_fuzz_KScanCache::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    _disk = std::make_unique<QTemporaryDir>();
}

void tst_fuzz_KScanCache::cleanup()
{
    _session.reset();
    QDir(App->dataPath).removeRecursively();
    QDir().mkpath(App->dataPath);
}

void tst_fuzz_KScanCache::randomBytes()
{
    QRandomGenerator random = testsupport::fuzzRandom(1401);
    KScanCache::Map valid;
    for (int i = 0; i < 6; ++i)
        valid.insert({QString::number(i * 7), i % 2 == 0}, {false, QDateTime::currentDateTimeUtc().addDays(-i)});
    const QByteArray good = KScanCache::toBytes(valid);
    for (int round = 0, rounds = testsupport::fuzzRounds(20000); round < rounds; ++round) {
        QByteArray bytes = good;
        switch (random.bounded(3)) {
        case 0:
            bytes = testsupport::randomBytes(random, int(random.bounded(200)));
            break;
        case 1:
            for (int flips = int(random.bounded(1, 6)); flips > 0; --flips)
                bytes[int(random.bounded(bytes.size()))] = char(random.bounded(256));
            break;
        default:
            bytes.truncate(int(random.bounded(bytes.size())));
            break;
        }
        const KScanCache::Map map = KScanCache::fromBytes(bytes);
        QVERIFY(map.size() <= valid.size() || bytes.size() >= 4);
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            QVERIFY(KScanCache::isPlainName(it.key().first));
    }
}

// Hostile names in the cache files of a folder, read at start-up and at a rescan: nothing outside
// the folder's own cache changes, and the rewritten files hold only the names on disk.
void tst_fuzz_KScanCache::hostileNamesTouchNothingOutside()
{
    const QString source = _disk->filePath(QStringLiteral("F"));
    QVERIFY(QDir().mkpath(source + QStringLiteral("/d")));
    QFile(source + QStringLiteral("/d/kept.txt")).open(QIODevice::WriteOnly);
    // Things a removal reaching outside would take: other folders' caches, the settings, the data.
    const QString dbs = KUserShare::scanDataPath();
    QVERIFY(QDir().mkpath(dbs + QStringLiteral("/Other/sub")));
    QFile(dbs + QStringLiteral("/Other/Other.dat")).open(QIODevice::WriteOnly);
    QFile(KUserShare::settingsPath() + QStringLiteral("/Other.xml")).open(QIODevice::WriteOnly);
    QFile(App->network->dataPath() + QStringLiteral("/account.txt")).open(QIODevice::WriteOnly);
    QVERIFY(QDir().mkpath(_disk->filePath(QStringLiteral("outside"))));
    QFile(_disk->filePath(QStringLiteral("outside/x"))).open(QIODevice::WriteOnly);

    const QString cache = dbs + QStringLiteral("/F");
    QVERIFY(QDir().mkpath(cache + QStringLiteral("/d")));
    for (const QString& file : {cache + QStringLiteral("/F.dat"), cache + QStringLiteral("/d/d.dat")}) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(cacheWith(HOSTILE_NAMES, true) + cacheWith(HOSTILE_NAMES, false));
    }
    const QStringList before = filesBelow(App->network->dataPath()) + filesBelow(_disk->filePath(QStringLiteral("outside")));

    KSharedFolderMe* folder = testsupport::shareFolder(testsupport::folderSettings(QStringLiteral("F"), source, 3));
    QVERIFY(folder);
    folder->updateSource();
    QVERIFY(QTest::qWaitFor([folder] { return !folder->isUpdateRunning(); }));

    const QStringList after = filesBelow(App->network->dataPath()) + filesBelow(_disk->filePath(QStringLiteral("outside")));
    for (const QString& file : before) {
        if (!file.startsWith(cache + u'/'))
            QVERIFY2(after.contains(file), qPrintable(file));
    }
    QCOMPARE(KScanCache::read(cache).keys(), QList<KScanCache::Key>{KScanCache::Key(QStringLiteral("d"), true)});
    QCOMPARE(KScanCache::read(cache + QStringLiteral("/d")).keys(),
             QList<KScanCache::Key>{KScanCache::Key(QStringLiteral("kept.txt"), false)});
    QVERIFY(QFile::exists(source + QStringLiteral("/d/kept.txt")));
}

QUILLMESH_TEST_MAIN(tst_fuzz_KScanCache)
#include "tst_fuzz_KScanCache.moc"
