#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "ChatSession.h"
#include "FileTree.h"
#include "KConnectionShare.h"
#include "KConnectionShareMe.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KSharePath.h"
#include "KScanCache.h"
#include "KShareTaskQueue.h"
#include "KSharedDirectory.h"
#include "KSharedFile.h"
#include "KSharedFolder.h"
#include "KSharedFolderMe.h"
#include "KTrafficDownloadFile.h"
#include "KTrafficStateWriter.h"
#include "KUserMe.h"
#include "KUserShare.h"
#include "LinkAcceptor.h"
#include "MessageRecorder.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "utils/CredentialStore.h"

namespace {
bool writeFile(const QString& path, const QByteArray& content = QByteArray("x"))
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The names below a node, depth first, each path relative to the node ("d/", "d/f").
QStringList treeOf(const KSharedItem* node, const QString& prefix = QString())
{
    QStringList names;
    for (const KSharedItem* child : node->children()) {
        const QString name = prefix + child->name() + (child->isDirectory() ? QStringLiteral("/") : QString());
        names << name;
        names << treeOf(child, name);
    }
    names.sort();
    return names;
}

// The ids an OBJECTSDELETED message names.
QList<qint32> deletedIds(KCnxMsgIn& message)
{
    qint16 count = 0;
    message >> count;
    QList<qint32> ids;
    for (int i = 0; i < count; ++i) {
        qint32 id = 0;
        message >> id;
        ids << id;
    }
    return ids;
}
// A credential store whose reads wait until the test answers them: a password-protected folder is
// ready only then, well after its read of the disk ended.
class HeldStore : public utils::CredentialStore::Backend {
public:
    HeldStore() { utils::CredentialStore::setBackend(this); }
    ~HeldStore() override { utils::CredentialStore::setBackend(nullptr); }

    void read(const QString&, QObject* context, utils::CredentialStore::Callback done) override
    {
        _reads.append({context, std::move(done)});
    }
    void write(const QString&, const QString&, QObject* context, utils::CredentialStore::Callback done) override
    {
        answer(context, std::move(done), QString());
    }
    void remove(const QString&, QObject* context, utils::CredentialStore::Callback done) override
    {
        answer(context, std::move(done), QString());
    }
    bool asked() const { return !_reads.isEmpty(); }
    void answerReads(const QString& secret)
    {
        for (auto& [context, done] : std::exchange(_reads, {})) {
            if (context)
                answer(context, std::move(done), secret);
        }
    }

private:
    static void answer(QObject* context, utils::CredentialStore::Callback done, const QString& secret)
    {
        QTimer::singleShot(0, context, [done = std::move(done), secret] {
            done({utils::CredentialStore::Status::Ok, secret, QString()});
        });
    }

    QList<QPair<QPointer<QObject>, utils::CredentialStore::Callback>> _reads;
};
} // namespace

// The disk scan of my shared folders: the read at start-up, rescans when the disk changes, the
// scan cache that keeps dates added across restarts, and what contacts are told.
class tst_KSharedFolderMeScan : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void readListsWhatIsShared();
    void readWritesTheCache();
    void changeDuringTheFirstReadIsFound();
    void restartKeepsDatesAdded();
    void renameCreateAndRemove();
    void changesBelowTheTop_data();
    void changesBelowTheTop();
    void sizesAndDatesFollowTheFiles();
    void fileStillWrittenIsListedAgain_data();
    void fileStillWrittenIsListedAgain();
    void growingFileIsToldOnceAHold_data();
    void growingFileIsToldOnceAHold();
    void directoryMovedOutLeavingALink();
    void changedFile();
    void fileReplacedByDirectory();
    void unchangedRescanSendsNothing();
    void changesAfterUnchangedRescans_data();
    void changesAfterUnchangedRescans();
    void sourceGoneEmptiesTheFolder();
    void foldersOfOneParentWatchApart_data();
    void foldersOfOneParentWatchApart();
    void pausedRescanRunsOnceAfterLastResume();
    void rescanCutByAPauseRunsAgain();
    void excludedDirectories();
    void linksAreFollowedOnlyToFilesInside_data();
    void linksAreFollowedOnlyToFilesInside();
    void linkLoopsBelowALinkedSourceAreNotFollowed();
    void walkStopsAtItsBound();
    void customisationRaisesVersions();
    void downloadsIntoMyFolderShowAsIncompleteFiles();

private:
    KSharedFolderMe* share(const QString& more = QString());
    // Asks for a rescan and waits until its results are applied.
    bool rescan(KSharedFolderMe* folder);
    QString disk(const QString& name) const { return _disk->filePath(QStringLiteral("F/") + name); }

    std::unique_ptr<testsupport::ChatSession> _session;
    std::unique_ptr<QTemporaryDir> _disk;
};

void tst_KSharedFolderMeScan::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    _disk = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(_disk->path()).mkpath(QStringLiteral("F")));
}

void tst_KSharedFolderMeScan::cleanup()
{
    _session.reset();
    QDir(App->dataPath).removeRecursively();
    QDir().mkpath(App->dataPath);
}

KSharedFolderMe* tst_KSharedFolderMeScan::share(const QString& more)
{
    return testsupport::shareFolder(testsupport::folderSettings(
        QStringLiteral("F"), _disk->filePath(QStringLiteral("F")), 3, QStringLiteral("<forallgroups>1</forallgroups>") + more));
}

bool tst_KSharedFolderMeScan::rescan(KSharedFolderMe* folder)
{
    folder->updateSource();
    return QTest::qWaitFor([folder] { return !folder->isUpdatePending(); });
}

void tst_KSharedFolderMeScan::readListsWhatIsShared()
{
    // A folder download into the folder keeps its own record and list beside the folder it fills.
    for (const char* name : {"a.txt", "d/b.txt", "d/e/c.txt", ".hidden", "d/.also hidden/x", "link.LNK",
                             "film.avi.downloading", "film.avi.downloading.state", "film.avi.downloading.state.writing",
                             "skip/s.txt", "Album/t.bin", "Album.downloading.state", "Album.downloading.list",
                             "Album.downloading.list.writing"})
        QVERIFY(writeFile(disk(QLatin1String(name))));
    KSharedFolderMe* folder = share(QStringLiteral("<excludedfolder>%1</excludedfolder>").arg(disk(QStringLiteral("skip"))));
    QVERIFY(folder);
    QVERIFY(folder->canBrowse());
    QCOMPARE(treeOf(folder), (QStringList{"Album/", "Album/t.bin", "a.txt", "d/", "d/b.txt", "d/e/", "d/e/c.txt",
                                          "film.avi.downloading.state"}));
    const KSharedItem* arriving = folder->searchChild(QStringLiteral("film.avi.downloading.state"));
    QVERIFY(arriving->testState(SHAREDSTATE_INCOMPLETE));
    QCOMPARE(arriving->size(), 0);
    QCOMPARE(folder->fileCount(), 5);
    QCOMPARE(folder->searchChild(QStringLiteral("d"))->sharedFolder(), folder);
    // Every node lives on the main thread, wherever the scan made it.
    QCOMPARE(folder->searchChild(QStringLiteral("d"))->thread(), QThread::currentThread());

    auto* plain = testsupport::shareFolder(testsupport::folderSettings(QStringLiteral("flat"), _disk->filePath(QStringLiteral("F")),
                                                                      3, QStringLiteral("<recursive>0</recursive>")));
    QVERIFY(plain);
    QCOMPARE(treeOf(plain), (QStringList{"a.txt", "film.avi.downloading.state"}));
}

// One cache file per visited directory that holds a kept name, in the tree of the folder's cache;
// the seen byte is never written set.
void tst_KSharedFolderMeScan::readWritesTheCache()
{
    QVERIFY(writeFile(disk(QStringLiteral("a.txt"))) && writeFile(disk(QStringLiteral("d/e/c.txt"))));
    QVERIFY(QDir().mkpath(disk(QStringLiteral("empty"))));
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    KSharedFolderMe* folder = share();
    QVERIFY(folder);
    const QString root = folder->cacheFolder();
    QCOMPARE(root, KUserShare::scanDataPath() + QStringLiteral("/F"));
    for (const char* file : {"F.dat", "d/d.dat", "d/e/e.dat"})
        QVERIFY2(QFile::exists(root + u'/' + QLatin1String(file)), file);
    QVERIFY(!QFile::exists(root + QStringLiteral("/empty/empty.dat")));
    const KScanCache::Map top = KScanCache::read(root);
    QCOMPARE(top.keys(), (QList<KScanCache::Key>{{"a.txt", false}, {"d", true}, {"empty", true}}));
    for (const KScanCache::Entry& entry : top)
        QVERIFY(entry.added >= before && entry.added <= QDateTime::currentDateTimeUtc());
    QFile file(root + QStringLiteral("/d/e/e.dat"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // One entry: count, the name "c.txt", directory flag, seen flag...
    QCOMPARE(bytes.size(), 4 + 15 + 2 * 5);
    QCOMPARE(bytes.at(4 + 4 + 10 + 1), '\0');
}

// The cache gives back the date each name was first seen; a name it does not hold is new now.
// A file written into after the start-up read listed its directory, before the directory was
// watched, is found: that does not date the directory again. Here the folder's password is asked
// of the credential store, which answers only once the file was written, and the folder takes its
// watches only then.
void tst_KSharedFolderMeScan::changeDuringTheFirstReadIsFound()
{
    const QString log = disk(QStringLiteral("d/log.txt"));
    QVERIFY(writeFile(log, "first"));
    QVERIFY(testsupport::setTimes(log, QDateTime::currentDateTimeUtc().addSecs(-3600)));
    HeldStore store;
    const int timeout = utils::CredentialStore::timeout();
    utils::CredentialStore::setTimeout(600000);
    const auto restore = qScopeGuard([timeout] { utils::CredentialStore::setTimeout(timeout); });
    auto* folder = new KSharedFolderMe(testsupport::xmlElement(testsupport::folderSettings(
        QStringLiteral("F"), _disk->filePath(QStringLiteral("F")), 3,
        QStringLiteral("<forallgroups>1</forallgroups><haspassword>1</haspassword>"))));
    QSignalSpy ready(folder, &KSharedFolderMe::readFinished);
    // The read has listed the directory once it wrote the directory's scan cache.
    QTRY_VERIFY(QFile::exists(folder->cacheFolder() + QStringLiteral("/d/d.dat")));
    QVERIFY(store.asked());
    const QDateTime dated = QFileInfo(disk(QStringLiteral("d"))).lastModified();
    {
        QFile more(log);
        QVERIFY(more.open(QIODevice::Append) && more.write(" and more") == 9);
    }
    QCOMPARE(QFileInfo(disk(QStringLiteral("d"))).lastModified(), dated);
    store.answerReads(QStringLiteral("pass-Word1"));
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 30000);
    KUserMe::me()->connectionShareMe()->addSharedFolder(folder);
    const KSharedItem* file = folder->searchItemFromLocalPath(log);
    QVERIFY(file);
    QTRY_COMPARE_WITH_TIMEOUT(file->size(), 14, 30000);
}

void tst_KSharedFolderMeScan::restartKeepsDatesAdded()
{
    QVERIFY(writeFile(disk(QStringLiteral("old.txt"))) && writeFile(disk(QStringLiteral("d/older.txt"))));
    KSharedFolderMe* folder = share();
    QVERIFY(folder);
    const QDateTime old = folder->searchChild(QStringLiteral("old.txt"))->addedDate();
    const QDateTime older = folder->searchItemFromLocalPath(disk(QStringLiteral("d/older.txt")))->addedDate();
    // Signed out, a file arrives; signed in again, the folder is read anew.
    _session->me->connectionShareMe()->deleteChild(folder);
    QVERIFY(writeFile(disk(QStringLiteral("copied while away.txt"))));
    const QDateTime back = QDateTime::currentDateTimeUtc();
    folder = share();
    QVERIFY(folder);
    QCOMPARE(folder->searchChild(QStringLiteral("old.txt"))->addedDate(), old);
    QCOMPARE(folder->searchItemFromLocalPath(disk(QStringLiteral("d/older.txt")))->addedDate(), older);
    QVERIFY(folder->searchChild(QStringLiteral("copied while away.txt"))->addedDate() >= back);
}

// Changes made directly in the source reach the tree through the directory watcher, and each
// connected computer of a contact with access hears of them once: removals, then "changed".
void tst_KSharedFolderMeScan::renameCreateAndRemove()
{
    QVERIFY(writeFile(disk(QStringLiteral("a.txt"))) && writeFile(disk(QStringLiteral("gone.txt"))));
    KSharedFolderMe* folder = share();
    QVERIFY(folder);
    testsupport::LinkAcceptor* bob = _session->link(_session->bob, 0);
    QVERIFY(bob);
    KUserConnection* computer = _session->computer(_session->bob, 0);
    const qint32 renamedId = folder->searchChild(QStringLiteral("a.txt"))->id();
    const qint32 goneId = folder->searchChild(QStringLiteral("gone.txt"))->id();
    const quint32 version = folder->childrenVersion();
    const QDateTime start = QDateTime::currentDateTimeUtc();
    QVERIFY(QFile::rename(disk(QStringLiteral("a.txt")), disk(QStringLiteral("b.txt"))));
    QVERIFY(QFile::remove(disk(QStringLiteral("gone.txt"))));
    QVERIFY(writeFile(disk(QStringLiteral("new.txt"))));
    QTRY_COMPARE(treeOf(folder), (QStringList{"b.txt", "new.txt"}));
    QTRY_VERIFY(!folder->isUpdateRunning());
    QVERIFY(folder->childrenVersion() > version);
    QVERIFY(folder->searchChild(QStringLiteral("b.txt"))->addedDate() >= start);
    // Several rescans may have run; together they named both ids, each rescan in one message.
    QList<qint32> deleted;
    QList<quint16> types;
    for (const testsupport::SentMessage& sent : testsupport::sentTo(bob, computer)) {
        types << sent.type;
        if (sent.type == SHARINGMSG_OBJECTSDELETED)
            deleted << deletedIds(*sent.message);
    }
    std::sort(deleted.begin(), deleted.end());
    QCOMPARE(deleted, (QList<qint32>{std::min(renamedId, goneId), std::max(renamedId, goneId)}));
    QVERIFY(types.size() >= 2 && types.last() == SHARINGMSG_OBJECTSMODIFIED);
    QVERIFY(types.count(SHARINGMSG_OBJECTSMODIFIED) >= types.count(SHARINGMSG_OBJECTSDELETED));
}

// Whatever changes below the top of a folder reaches the tree, and contacts hear of it: every
// directory is watched, those made, moved in or renamed from their first rescan on, and a file
// written into one of them later is found too. A directory that goes takes its watch with it.
void tst_KSharedFolderMeScan::changesBelowTheTop_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<int>("watches");
    QTest::newRow("file two levels down") << "two levels down"
                                          << QStringList {"a/", "a/b/", "a/b/new.txt", "a/b/old.txt"} << 0;
    QTest::newRow("directory made, then filled") << "made"
                                                 << QStringList {"a/", "a/b/", "a/b/old.txt", "a/c/", "a/c/1.txt"} << 1;
    QTest::newRow("directory moved in, then filled")
        << "moved in" << QStringList {"a/", "a/b/", "a/b/old.txt", "a/x/", "a/x/y/", "a/x/y/1.txt", "a/x/y/z.txt"} << 2;
    QTest::newRow("directory renamed, then filled") << "renamed"
                                                    << QStringList {"a/", "a/bb/", "a/bb/1.txt", "a/bb/old.txt"} << 0;
    QTest::newRow("directory removed") << "removed" << QStringList {"a/"} << -1;
}

void tst_KSharedFolderMeScan::changesBelowTheTop()
{
    QFETCH(QString, change);
    QFETCH(QStringList, tree);
    QFETCH(int, watches);
    QVERIFY(writeFile(disk(QStringLiteral("a/b/old.txt"))));
    KSharedFolderMe* folder = share();
    QVERIFY(folder);
    testsupport::LinkAcceptor* bob = _session->link(_session->bob, 0);
    QVERIFY(bob);
    const int before = testsupport::inotifyUse().watches;
    const auto holds = [folder](const QString& name) { return treeOf(folder).contains(name); };
    if (change == QLatin1String("two levels down")) {
        QVERIFY(writeFile(disk(QStringLiteral("a/b/new.txt"))));
    } else if (change == QLatin1String("made")) {
        QVERIFY(QDir().mkdir(disk(QStringLiteral("a/c"))));
        QTRY_VERIFY(holds(QStringLiteral("a/c/")));
        QVERIFY(writeFile(disk(QStringLiteral("a/c/1.txt"))));
    } else if (change == QLatin1String("moved in")) {
        QVERIFY(writeFile(_disk->filePath(QStringLiteral("outside/x/y/z.txt"))));
        QVERIFY(QDir().rename(_disk->filePath(QStringLiteral("outside/x")), disk(QStringLiteral("a/x"))));
        QTRY_VERIFY(holds(QStringLiteral("a/x/y/z.txt")));
        QVERIFY(writeFile(disk(QStringLiteral("a/x/y/1.txt"))));
    } else if (change == QLatin1String("renamed")) {
        QVERIFY(QDir().rename(disk(QStringLiteral("a/b")), disk(QStringLiteral("a/bb"))));
        QTRY_VERIFY(holds(QStringLiteral("a/bb/")));
        QVERIFY(writeFile(disk(QStringLiteral("a/bb/1.txt"))));
    } else {
        QVERIFY(QDir(disk(QStringLiteral("a/b"))).removeRecursively());
    }
    QTRY_COMPARE(treeOf(folder), tree);
    QTRY_COMPARE(testsupport::inotifyUse().watches, before + watches);
    QTRY_VERIFY(!folder->isUpdatePending());
    QVERIFY(testsupport::sentTypes(bob, _session->computer(_session->bob, 0)).contains(SHARINGMSG_OBJECTSMODIFIED));
}

// After each rescan a directory holds the sum of the sizes and the count of the files below it,
// up to this computer's node, and has its date on disk.
void tst_KSharedFolderMeScan::sizesAndDatesFollowTheFiles()
{
    QVERIFY(writeFile(disk(QStringLiteral("d/e/f.bin")), QByteArray(100, 'f')));
    QVERIFY(writeFile(disk(QStringLiteral("d/g.bin")), QByteArray(50, 'g')));
    KSharedFolderMe* folder = share();
    QVERIFY(folder);
    KSharedItem* computer = folder->father();
    const qint64 elsewhere = computer->size() - folder->size();
    auto* d = qobject_cast<KSharedDirectory*>(folder->searchChild(QStringLiteral("d")));
    auto* e = qobject_cast<KSharedDirectory*>(d->searchChild(QStringLiteral("e")));
    QVERIFY(d && e);
    QCOMPARE(d->size(), 150);

    // Grown without being opened, which no watch tells: a rescan finds it.
    QVERIFY(QFile::resize(disk(QStringLiteral("d/e/f.bin")), 1000));
    QVERIFY(rescan(folder));
    QCOMPARE(e->size(), 1000);
    QCOMPARE(d->size(), 1050);
    QCOMPARE(folder->size(), 1050);
    QCOMPARE(computer->size(), elsewhere + 1050);
    QCOMPARE(folder->fileCount(), 2);

    QVERIFY(writeFile(disk(QStringLiteral("d/e/h.bin")), QByteArray(10, 'h')));
    QTRY_COMPARE(folder->fileCount(), 3);
    QTRY_VERIFY(!folder->isUpdatePending());
    QCOMPARE(d->size(), 1060);
    QCOMPARE(e->fileDate(), QFileInfo(disk(QStringLiteral("d/e"))).lastModified().toUTC());
    // A directory dated again on disk, with nothing else changed, takes that date.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-10);
    QVERIFY(testsupport::setTimes(disk(QStringLiteral("d")), old));
    QVERIFY(rescan(folder));
    QCOMPARE(d->fileDate(), QFileInfo(disk(QStringLiteral("d"))).lastModified().toUTC());
    QCOMPARE(d->fileDate().toSecsSinceEpoch(), old.toSecsSinceEpoch());
}

// A file still being written when its directory is listed is listed again once it is quiet: the
// rest of it shows, whether its writer closes it at the end (the end of a copy) or keeps it open.
void tst_KSharedFolderMeScan::fileStillWrittenIsListedAgain_data()
{
    QTest::addColumn<bool>("closed");
    QTest::newRow("closed once written") << true;
    QTest::newRow("kept open") << false;
}

void tst_KSharedFolderMeScan::fileStillWrittenIsListedAgain()
{
    QFETCH(bool, closed);
    QVERIFY(QDir(disk(QString())).mkdir(QStringLiteral("d")));
    KSharedFolderMe* folder = share();
    QVERIFY(folder);
    QFile copy(disk(QStringLiteral("d/copy.bin")));
    QVERIFY(copy.open(QIODevice::WriteOnly));
    QVERIFY(copy.write(QByteArray(1000, 'a')) == 1000 && copy.flush());
    // The rest comes while the rescan that found the start is applied, before anything else can
    // look: only listing the directory again finds it.
    bool more = false;
    connect(folder, &KSharedItem::modified, this, [&] {
        const KSharedItem* found = folder->searchItemFromLocalPath(disk(QStringLiteral("d/copy.bin")));
        if (more || !found)
            return;
        more = true;
        QCOMPARE(found->size(), 1000);
        QVERIFY(copy.write(QByteArray(5000, 'b')) == 5000 && copy.flush());
        if (closed)
            copy.close();
    });
    QTRY_VERIFY(more);
    QTRY_COMPARE(folder->searchItemFromLocalPath(disk(QStringLiteral("d/copy.bin")))->size(), 6000);
    QCOMPARE(folder->size(), 6000);
}

// A file that keeps growing, a line every 100 ms (a log), is read again once a hold while it grows
// and at once when it settles: a linked contact hears of it once a hold at most, and of its final
// size. A writer that closes the file after each line shows each line to the directory's watch; one
// that keeps it open shows only its first; a download shows its state file, written again every
// half second beside the partial file that grows. The hold is shortened here, and made longer than
// the test in the last row, where only the settling can show the final size. The writer runs on
// this thread, between the looks at whether the file settled: nothing but a pause of its own can
// look like one, and each such pause may cost a notice when it ends the hold and one when writing
// starts a new one.
void tst_KSharedFolderMeScan::growingFileIsToldOnceAHold_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<int>("writeMs");
    QTest::newRow("closed after each line") << "closed" << 5000 << 15000;
    QTest::newRow("kept open") << "open" << 5000 << 15000;
    QTest::newRow("a download") << "download" << 5000 << 15000;
    QTest::newRow("settles long before its hold ends") << "open" << 3600000 << 3000;
}

void tst_KSharedFolderMeScan::growingFileIsToldOnceAHold()
{
    QFETCH(QString, writer);
    QFETCH(int, holdMs);
    QFETCH(int, writeMs);
    const int normalHoldMs = KSharedFolderMe::growingHoldMs;
    KSharedFolderMe::growingHoldMs = holdMs;
    const auto restore = qScopeGuard([normalHoldMs] { KSharedFolderMe::growingHoldMs = normalHoldMs; });
    QVERIFY(writeFile(disk(QStringLiteral("sub/deep/old.txt"))));
    KSharedFolderMe* folder = share();
    QVERIFY(folder);
    testsupport::LinkAcceptor* bob = _session->link(_session->bob, 0);
    QVERIFY(bob);
    KUserConnection* computer = _session->computer(_session->bob, 0);
    QTRY_VERIFY(!folder->isUpdatePending());
    testsupport::sentTypes(bob, computer);

    const bool download = writer == QLatin1String("download");
    const QString log = disk(QStringLiteral("sub/deep/app.log"));
    // A download's partial file, and its state.
    const QString partial = log + KTrafficDownloadFile::PARTIAL_SUFFIX;
    const QString state = log + KTrafficDownloadFile::STATE_SUFFIX;
    KTrafficStateWriter states;
    QFile kept(download ? partial : log);
    QVERIFY(writer == QLatin1String("closed") || kept.open(QIODevice::WriteOnly));
    QElapsedTimer writing;
    QElapsedTimer sinceLine;
    qint64 written = 0;
    qint64 lasted = 0;
    int lines = 0;
    int pauses = 0;
    bool failed = false;
    QTimer lineTimer;
    lineTimer.setInterval(100);
    connect(&lineTimer, &QTimer::timeout, this, [&] {
        if (sinceLine.isValid() && sinceLine.elapsed() >= 1000)
            ++pauses;
        if (writing.isValid() && writing.elapsed() >= writeMs) {
            lineTimer.stop();
            return;
        }
        if (!writing.isValid())
            writing.start();
        sinceLine.start();
        const QByteArray line = QByteArray::number(written) + " a line of the log\n";
        QFile once(log);
        QFile& file = kept.isOpen() ? kept : once;
        failed = failed || (!file.isOpen() && !file.open(QIODevice::Append)) || file.write(line) != line.size()
            || !file.flush();
        written += line.size();
        lasted = writing.elapsed();
        if (download && lines++ % 5 == 0)
            states.write(state, QByteArray::number(written));
    });
    lineTimer.start();
    QTRY_VERIFY_WITH_TIMEOUT(!lineTimer.isActive(), writeMs + 60000);
    QVERIFY(!failed);
    kept.close();
    if (download) {
        // Complete: the state goes, the partial file takes the file's name.
        states.remove(state);
        states.flush();
        QVERIFY(QFile::rename(partial, log));
    }
    QCOMPARE(QFileInfo(log).size(), written);
    const auto told = [folder, &log] {
        const KSharedItem* file = folder->searchItemFromLocalPath(log);
        return file ? file->size() : -1;
    };
    QTRY_COMPARE_WITH_TIMEOUT(told(), written, 60000);
    QTRY_VERIFY(!folder->isUpdatePending());
    // The final size went out with the last notice.
    const QList<quint16> types = testsupport::sentTypes(bob, computer);
    QVERIFY(!types.isEmpty() && types.last() == SHARINGMSG_OBJECTSMODIFIED);
    const qsizetype notices = types.count(SHARINGMSG_OBJECTSMODIFIED);
    const qint64 allowed = 1 + (lasted + holdMs - 1) / holdMs + 2 * pauses;
    QVERIFY2(notices <= allowed, qPrintable(QStringLiteral("%1 notices in %2 ms of writing, %3 pauses of the writer")
                                                 .arg(notices)
                                                 .arg(lasted)
                                                 .arg(pauses)));
}

// A directory of the folder moved out of it, a link to it left in its place: the directory's node
// goes, and nothing of where the link leads is listed, then or once more is put there.
void tst_KSharedFolderMeScan::directoryMovedOutLeavingALink()
{
    QVERIFY(writeFile(disk(QStringLiteral("l/one.txt"))) && writeFile(disk(QStringLiteral("kept.txt"))));
    KSharedFolderMe* folder = share();
    QVERIFY(folder);
    QCOMPARE(treeOf(folder), (QStringList {"kept.txt", "l/", "l/one.txt"}));
    const QString moved = _disk->filePath(QStringLiteral("moved"));
    QVERIFY(QDir().rename(disk(QStringLiteral("l")), moved));
    QVERIFY(QFile::link(moved, disk(QStringLiteral("l"))));
    QTRY_COMPARE(treeOf(folder), QStringList {"kept.txt"});
    QVERIFY(writeFile(moved + QStringLiteral("/two.txt")));
    QVERIFY(rescan(folder));
    QCOMPARE(treeOf(folder), QStringList {"kept.txt"});
}

// A new size or time is a modification: no removal, the CRC is forgotten, the versions go up.
// Contents that change without either are not noticed.
void tst_KSharedFolderMeScan::changedFile()
{
    QVERIFY(writeFile(disk(QStringLiteral("d/f.bin")), "12345"));
    KSharedFolderMe* folder = share();
    QVERIFY(folder);
    auto* file = qobject_cast<KSharedFile*>(folder->searchItemFromLocalPath(disk(QStringLiteral("d/f.bin"))));
    QVERIFY(file);
    const QDateTime time = file->fileDate();
    QVERIFY(writeFile(disk(QStringLiteral("d/f.bin")), "abcde"));
    {
        QFile same(disk(QStringLiteral("d/f.bin")));
        QVERIFY(same.open(QIODevice::ReadWrite));
        QVERIFY(same.setFileTime(time, QFileDevice::FileModificationTime));
    }
    file->setCrc(0x1234);
    const quint32 version = file->itemVersion();
    QVERIFY(rescan(folder));
    QCOMPARE(file->crc(), 0x1234u);
    QCOMPARE(file->itemVersion(), version);

    testsupport::LinkAcceptor* bob = _session->link(_session->bob, 0);
    QVERIFY(bob);
    QVERIFY(writeFile(disk(QStringLiteral("d/f.bin")), "longer now"));
    QVERIFY(rescan(folder));
    QCOMPARE(folder->searchItemFromLocalPath(disk(QStringLiteral("d/f.bin"))), file);
    QCOMPARE(file->size(), 10);
    QCOMPARE(file->crc(), 0u);
    QVERIFY(file->itemVersion() > version);
    QCOMPARE(testsupport::sentTypes(bob, _session->computer(_session->bob, 0)), QList<quint16>{SHARINGMSG_OBJECTSMODIFIED});
}

void tst_KSharedFolderMeScan::fileReplacedByDirectory()
{
    QVERIFY(writeFile(disk(QStringLiteral("x"))));
    KSharedFolderMe* folder = share();
    QVERIFY(folder);
    const int fileId = folder->searchChild(QStringLiteral("x"))->id();
    QVERIFY(QFile::remove(disk(QStringLiteral("x"))));
    QVERIFY(writeFile(disk(QStringLiteral("x/inside.txt"))));
    QVERIFY(rescan(folder));
    QCOMPARE(treeOf(folder), (QStringList{"x/", "x/inside.txt"}));
    QVERIFY(folder->searchChild(QStringLiteral("x"))->id() != fileId);
    const KScanCache::Map top = KScanCache::read(folder->cacheFolder());
    QCOMPARE(top.keys(), (QList<KScanCache::Key>{{"x", true}}));
    QVERIFY(QFile::exists(folder->cacheFolder() + QStringLiteral("/x/x.dat")));
}

void tst_KSharedFolderMeScan::unchangedRescanSendsNothing()
{
    QVERIFY(writeFile(disk(QStringLiteral("d/a.txt"))));
    KSharedFolderMe* folder = share();
    QVERIFY(folder);
    testsupport::LinkAcceptor* bob = _session->link(_session->bob, 0);
    QVERIFY(bob);
    const QDateTime cacheTime = QFileInfo(folder->cacheFolder() + QStringLiteral("/F.dat")).lastModified();
    const quint32 version = folder->childrenVersion();
    QSignalSpy modified(folder, &KSharedItem::modified);
    QVERIFY(rescan(folder));
    QCOMPARE(modified.size(), 0);
    QCOMPARE(folder->childrenVersion(), version);
    QCOMPARE(QFileInfo(folder->cacheFolder() + QStringLiteral("/F.dat")).lastModified(), cacheTime);
    QCOMPARE(testsupport::sentTypes(bob, _session->computer(_session->bob, 0)), QList<quint16>());
}

// A rescan that finds a directory as it was does not read its cache file again; whatever changes
// afterwards, on the disk or in the cache file itself, is still found, and the cache comes out of
// the next rescan holding exactly the names on disk.
void tst_KSharedFolderMeScan::changesAfterUnchangedRescans_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QStringList>("cached");
    const QStringList tree {"a.txt", "d/", "d/b.txt", "d/c.txt"};
    const QStringList cached {"b.txt", "c.txt"};
    QTest::newRow("file grows") << "grow" << tree << cached;
    QTest::newRow("file added") << "add" << QStringList {"a.txt", "d/", "d/b.txt", "d/c.txt", "d/n.txt"}
                                << QStringList {"b.txt", "c.txt", "n.txt"};
    QTest::newRow("file removed") << "remove" << QStringList {"a.txt", "d/", "d/b.txt"} << QStringList {"b.txt"};
    QTest::newRow("file renamed, name as long") << "rename" << QStringList {"a.txt", "d/", "d/b.txt", "d/e.txt"}
                                                << QStringList {"b.txt", "e.txt"};
    QTest::newRow("cache file removed") << "drop cache" << tree << cached;
    QTest::newRow("cache file replaced, a name short") << "replace cache" << tree << cached;
}

void tst_KSharedFolderMeScan::changesAfterUnchangedRescans()
{
    QFETCH(QString, change);
    QFETCH(QStringList, tree);
    QFETCH(QStringList, cached);
    for (const char* name : {"a.txt", "d/b.txt", "d/c.txt"})
        QVERIFY(writeFile(disk(QLatin1String(name))));
    KSharedFolderMe* folder = share();
    QVERIFY(folder);
    QVERIFY(rescan(folder));
    QVERIFY(rescan(folder));
    const QString cache = folder->cacheFolder() + QStringLiteral("/d");
    const QDateTime added = KScanCache::read(cache).value({QStringLiteral("b.txt"), false}).added;
    QVERIFY(added.isValid());
    if (change == QLatin1String("grow")) {
        QVERIFY(writeFile(disk(QStringLiteral("d/b.txt")), "grown"));
    } else if (change == QLatin1String("add")) {
        QVERIFY(writeFile(disk(QStringLiteral("d/n.txt"))));
    } else if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(disk(QStringLiteral("d/c.txt"))));
    } else if (change == QLatin1String("rename")) {
        QVERIFY(QFile::rename(disk(QStringLiteral("d/c.txt")), disk(QStringLiteral("d/e.txt"))));
    } else if (change == QLatin1String("drop cache")) {
        QVERIFY(QFile::remove(KScanCache::filePath(cache)));
    } else {
        KScanCache::Map shorter = KScanCache::read(cache);
        QVERIFY(shorter.remove({QStringLiteral("c.txt"), false}) == 1);
        QVERIFY(KScanCache::write(cache, shorter));
    }
    QVERIFY(rescan(folder));
    QCOMPARE(treeOf(folder), tree);
    QCOMPARE(folder->searchItemFromLocalPath(disk(QStringLiteral("d/b.txt")))->size(),
             QFileInfo(disk(QStringLiteral("d/b.txt"))).size());
    QStringList names;
    for (const KScanCache::Key& key : KScanCache::read(cache).keys())
        names << key.first;
    QCOMPARE(names, cached);
    // A name the cache still held keeps its date, unless the cache file itself was lost.
    if (change != QLatin1String("drop cache"))
        QCOMPARE(KScanCache::read(cache).value({QStringLiteral("b.txt"), false}).added, added);
    // The cache now holds what is on disk: a rescan without changes leaves it as it is.
    const KScanCache::Stamp stamp = KScanCache::stamp(cache);
    QVERIFY(stamp.isValid());
    QVERIFY(rescan(folder));
    QCOMPARE(KScanCache::stamp(cache), stamp);
    QCOMPARE(treeOf(folder), tree);
}

// The folder empties, contacts drop it, and it stays empty and unbrowsable while its source is
// missing; its settings file stays. Once the source is back, the folder is browsable again, holds
// what the source holds and follows its changes, and contacts are told to list it again.
void tst_KSharedFolderMeScan::sourceGoneEmptiesTheFolder()
{
    QVERIFY(writeFile(disk(QStringLiteral("d/a.txt"))));
    KSharedFolderMe* folder = share();
    QVERIFY(folder);
    QVERIFY(folder->saveSettings());
    testsupport::LinkAcceptor* bob = _session->link(_session->bob, 0);
    QVERIFY(bob);
    QVERIFY(QDir(folder->cacheFolder()).exists());
    QVERIFY(QDir(disk(QString())).removeRecursively());
    QTRY_VERIFY(!folder->canBrowse());
    QCOMPARE(folder->childCount(), 0);
    QVERIFY(!QDir(folder->cacheFolder()).exists());
    QVERIFY(QFile::exists(folder->settingsFile()));
    const QList<testsupport::SentMessage> sent = testsupport::sentTo(bob, _session->computer(_session->bob, 0));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().type, quint16(SHARINGMSG_OBJECTSDELETED));
    QCOMPARE(deletedIds(*sent.first().message), QList<qint32>{folder->id()});

    folder->updateSource();
    QVERIFY(!folder->isUpdateRunning());
    QCOMPARE(folder->childCount(), 0);

    QVERIFY(writeFile(disk(QStringLiteral("back.txt"))));
    QTRY_COMPARE(treeOf(folder), QStringList {"back.txt"});
    QVERIFY(folder->canBrowse());
    QTRY_VERIFY(!folder->isUpdateRunning());
    QCOMPARE(testsupport::sentTypes(bob, _session->computer(_session->bob, 0)),
             QList<quint16> {SHARINGMSG_OBJECTSMODIFIED});
    QVERIFY(writeFile(disk(QStringLiteral("later.txt"))));
    QTRY_COMPARE(treeOf(folder), (QStringList {"back.txt", "later.txt"}));
}

// Folders of one parent share the watch of that parent: one that stops watching (unshared, or its
// source gone) leaves the other told of the changes of its source and of its parent.
void tst_KSharedFolderMeScan::foldersOfOneParentWatchApart_data()
{
    QTest::addColumn<bool>("unshared");
    QTest::newRow("other folder unshared") << true;
    QTest::newRow("other folder's source gone") << false;
}

void tst_KSharedFolderMeScan::foldersOfOneParentWatchApart()
{
    QFETCH(bool, unshared);
    QVERIFY(QDir(_disk->path()).mkpath(QStringLiteral("G")));
    KSharedFolderMe* folder = share();
    KSharedFolderMe* other = testsupport::shareFolder(testsupport::folderSettings(
        QStringLiteral("G"), _disk->filePath(QStringLiteral("G")), 3,
        QStringLiteral("<forallgroups>1</forallgroups>")));
    QVERIFY(folder && other);
    if (unshared) {
        _session->me->connectionShareMe()->deleteChild(other);
    } else {
        QVERIFY(QDir(_disk->filePath(QStringLiteral("G"))).removeRecursively());
        QTRY_VERIFY(!other->canBrowse());
    }
    QVERIFY(writeFile(disk(QStringLiteral("new.txt"))));
    QTRY_COMPARE(treeOf(folder), (QStringList {"new.txt"}));
    QVERIFY(QDir(disk(QString())).mkdir(QStringLiteral("d")));
    QTRY_COMPARE(treeOf(folder), (QStringList {"d/", "new.txt"}));
    QTRY_VERIFY(!folder->isUpdatePending());
    // Grown without being opened, which no watch tells: only a rescan for the parent's change
    // finds it.
    QVERIFY(QFile::resize(disk(QStringLiteral("new.txt")), 5));
    QVERIFY(writeFile(_disk->filePath(QStringLiteral("beside.txt"))));
    QTRY_COMPARE(folder->searchChild(QStringLiteral("new.txt"))->size(), 5);
}

void tst_KSharedFolderMeScan::pausedRescanRunsOnceAfterLastResume()
{
    KSharedFolderMe* folder = share();
    QVERIFY(folder);
    folder->pauseUpdate();
    folder->pauseUpdate();
    QVERIFY(KUserShare::myTaskQueue()->isPaused());
    QVERIFY(writeFile(disk(QStringLiteral("while paused.txt"))));
    folder->updateSource();
    folder->updateSource();
    QVERIFY(!folder->isUpdateRunning());
    folder->resumeUpdate();
    QCoreApplication::processEvents();
    QVERIFY(!folder->isUpdateRunning());
    QCOMPARE(folder->childCount(), 0);
    folder->resumeUpdate();
    QVERIFY(!KUserShare::myTaskQueue()->isPaused());
    QTRY_COMPARE(folder->childCount(), 1);
    QTRY_VERIFY(!folder->isUpdateRunning());
}

// A rescan under way when the scan is paused loses what it found and is done again once the pause
// is over, also when the pause ends before the cut rescan has told its end.
void tst_KSharedFolderMeScan::rescanCutByAPauseRunsAgain()
{
    // Written long ago: the folder has no cause to look at it again.
    QVERIFY(writeFile(disk(QStringLiteral("d/a.txt"))));
    QVERIFY(testsupport::setTimes(disk(QStringLiteral("d/a.txt")), QDateTime::currentDateTimeUtc().addSecs(-3600)));
    KSharedFolderMe* folder = share();
    QVERIFY(folder);
    // Grown without being opened, which no watch tells: only the rescan asked for here finds it.
    QVERIFY(QFile::resize(disk(QStringLiteral("d/a.txt")), 5));
    folder->updateSource();
    QVERIFY(folder->isUpdateRunning());
    folder->pauseUpdate();
    folder->resumeUpdate();
    QTRY_COMPARE(folder->searchItemFromLocalPath(disk(QStringLiteral("d/a.txt")))->size(), 5);
    QTRY_VERIFY(!folder->isUpdatePending());
}

// An excluded directory's node and cache go at the next rescan; admitted again, it comes back with
// new dates.
void tst_KSharedFolderMeScan::excludedDirectories()
{
    QVERIFY(writeFile(disk(QStringLiteral("d/a.txt"))) && writeFile(disk(QStringLiteral("keep.txt"))));
    KSharedFolderMe* folder = share();
    QVERIFY(folder);
    const QDateTime first = folder->searchChild(QStringLiteral("d"))->addedDate();
    folder->setExcludedFolders({disk(QStringLiteral("d"))});
    QTRY_COMPARE(treeOf(folder), QStringList{"keep.txt"});
    QTRY_VERIFY(!folder->isUpdateRunning());
    QVERIFY(!QDir(folder->cacheFolder() + QStringLiteral("/d")).exists());
    QTRY_VERIFY(QDateTime::currentDateTimeUtc() > first);
    folder->setExcludedFolders({});
    QTRY_COMPARE(treeOf(folder), (QStringList{"d/", "d/a.txt", "keep.txt"}));
    QVERIFY(folder->searchChild(QStringLiteral("d"))->addedDate() > first);
}

void tst_KSharedFolderMeScan::linksAreFollowedOnlyToFilesInside_data()
{
    // Links in the folder, by their names there, with what each points to as given to the system.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<int>("doubled");
    QTest::addColumn<QStringList>("listed");
    const QStringList real {"d/", "d/a.txt", "top.txt"};
    QTest::newRow("to the folder's parent") << QStringList {"loop"} << QStringList {".."} << 0 << real;
    QTest::newRow("to a directory outside") << QStringList {"out"} << QStringList {"../outside"} << 0 << real;
    QTest::newRow("to a file outside") << QStringList {"secret.txt"} << QStringList {"../outside/secret.txt"} << 0
                                       << real;
    QTest::newRow("to the root") << QStringList {"root"} << QStringList {"/"} << 0 << real;
    QTest::newRow("back up the tree") << QStringList {"d/up", "d/self"} << QStringList {"..", "."} << 0 << real;
    QTest::newRow("to a directory inside") << QStringList {"d2"} << QStringList {"d"} << 0 << real;
    QTest::newRow("to a file inside") << QStringList {"alias.txt"} << QStringList {"d/a.txt"} << 0
                                      << QStringList {"alias.txt", "d/", "d/a.txt", "top.txt"};
    // c1/c2/.../c16, each beside a link to it, and a file in each.
    QStringList chain = real;
    QString at;
    for (int level = 1; level <= 16; ++level) {
        at += QStringLiteral("c%1/").arg(level);
        chain << at << at + QStringLiteral("f.txt");
    }
    chain.sort();
    QTest::newRow("a chain of directories each reached twice") << QStringList() << QStringList() << 16 << chain;
}

// A link is listed only where it leads to a file inside the folder, which a contact may then
// download: one that leads out lists nothing, and a directory is walked only at its own place, so
// that every file is listed once however links nest, in the read and in a rescan.
void tst_KSharedFolderMeScan::linksAreFollowedOnlyToFilesInside()
{
    QFETCH(QStringList, links);
    QFETCH(QStringList, targets);
    QFETCH(int, doubled);
    QFETCH(QStringList, listed);
    QVERIFY(writeFile(disk(QStringLiteral("d/a.txt"))) && writeFile(disk(QStringLiteral("top.txt"))));
    QVERIFY(writeFile(_disk->filePath(QStringLiteral("outside/secret.txt"))));
    for (qsizetype i = 0; i < links.size(); ++i)
        QVERIFY(QFile::link(targets.at(i), disk(links.at(i))));
    QString at = disk(QString());
    for (int level = 1; level <= doubled; ++level) {
        const QString name = QStringLiteral("c%1").arg(level);
        QVERIFY(writeFile(at + name + QStringLiteral("/f.txt")));
        QVERIFY(QFile::link(name, at + QStringLiteral("l%1").arg(level)));
        at += name + u'/';
    }
    KSharedFolderMe* folder = share();
    QVERIFY(folder);
    QCOMPARE(treeOf(folder), listed);
    // Every file listed is one that uploads serve.
    for (const QString& name : std::as_const(listed)) {
        if (!name.endsWith(u'/'))
            QVERIFY2(!KSharePath(folder->searchItemFromLocalPath(disk(name))).localPathFromPath().isEmpty(), qPrintable(name));
    }
    QVERIFY(rescan(folder));
    QCOMPARE(treeOf(folder), listed);
}

// A folder shared through a link: the directories below it are known by their real paths, so a
// link back to one of them, named by its real path, leads nowhere new, in the read as in a rescan.
void tst_KSharedFolderMeScan::linkLoopsBelowALinkedSourceAreNotFollowed()
{
    QVERIFY(writeFile(disk(QStringLiteral("d/e/a.txt"))));
    const QString real = QFileInfo(disk(QString())).canonicalFilePath();
    QVERIFY(QFile::link(real + QStringLiteral("/d"), disk(QStringLiteral("d/e/back"))));
    QVERIFY(QFile::link(real, disk(QStringLiteral("d/top"))));
    const QString linked = _disk->filePath(QStringLiteral("linked"));
    QVERIFY(QFile::link(disk(QString()), linked));
    KSharedFolderMe* folder = testsupport::shareFolder(testsupport::folderSettings(QStringLiteral("L"), linked, 3));
    QVERIFY(folder);
    const QStringList tree {"d/", "d/e/", "d/e/a.txt"};
    QCOMPARE(treeOf(folder), tree);
    QVERIFY(rescan(folder));
    QCOMPARE(treeOf(folder), tree);
}

// A walk gives the folder so many nodes at most, says so once, and keeps the dates added of the
// names it has no room for; a rescan with room lists them with those dates.
void tst_KSharedFolderMeScan::walkStopsAtItsBound()
{
    for (const char* name : {"a.txt", "b.txt", "d/c.txt", "d/e/f.txt", "g/h.txt", "g/i.txt"})
        QVERIFY(writeFile(disk(QLatin1String(name))));
    const int bound = KSharedFolderMe::maxWalkNodes;
    const auto restore = qScopeGuard([bound] { KSharedFolderMe::maxWalkNodes = bound; });
    KSharedFolderMe::maxWalkNodes = 5;
    const MessageRecorder recorder;
    const auto said = [&recorder] {
        return recorder.warnings().size() == 1
            && recorder.warnings().first().text.contains(QLatin1String("as many as one may"));
    };
    KSharedFolderMe* folder = share();
    QVERIFY(folder);
    QCOMPARE(treeOf(folder).size(), 5);
    QVERIFY(said());
    const QDateTime read = QDateTime::currentDateTimeUtc();
    QVERIFY(writeFile(disk(QStringLiteral("new.txt"))));
    QVERIFY(rescan(folder));
    QCOMPARE(treeOf(folder).size(), 5);
    QVERIFY(said());

    QTRY_VERIFY(QDateTime::currentDateTimeUtc() > read);
    KSharedFolderMe::maxWalkNodes = 100;
    QVERIFY(rescan(folder));
    QCOMPARE(treeOf(folder), (QStringList {"a.txt", "b.txt", "d/", "d/c.txt", "d/e/", "d/e/f.txt", "g/", "g/h.txt",
                                           "g/i.txt", "new.txt"}));
    for (const char* name : {"a.txt", "b.txt", "d", "g"})
        QVERIFY2(folder->searchChild(QLatin1String(name))->addedDate() <= read, name);
    QVERIFY(said());
}

void tst_KSharedFolderMeScan::customisationRaisesVersions()
{
    QVERIFY(writeFile(disk(QStringLiteral("d/a.txt"))));
    KSharedFolderMe* folder = share();
    QVERIFY(folder);
    testsupport::LinkAcceptor* bob = _session->link(_session->bob, 0);
    QVERIFY(bob);
    KSharedItem* file = folder->searchItemFromLocalPath(disk(QStringLiteral("d/a.txt")));
    const quint32 version = folder->childrenVersion();
    KSharedFolderMe::incItemVersion(file);
    QCOMPARE(folder->childrenVersion(), version + 1);
    QCOMPARE(file->itemVersion(), file->father()->childrenVersion());
    QVERIFY(!folder->isUpdatePaused());
    QCOMPARE(testsupport::sentTypes(bob, _session->computer(_session->bob, 0)), QList<quint16>{SHARINGMSG_OBJECTSMODIFIED});
}

QUILLMESH_TEST_MAIN(tst_KSharedFolderMeScan)
// A download whose target lies in one of my folders shows there as its state file, an incomplete
// file that carries the download: one registered before the read is found after it, one
// registered later as a rescan brings its state file, and one taken up from a state file the
// folder lists already (a push cut off and announced again) as it is registered. Contacts get the
// node's record as any file's, with its name and size 0, and see the file arriving; its size
// never changes with the state file's.
void tst_KSharedFolderMeScan::downloadsIntoMyFolderShowAsIncompleteFiles()
{
    KNetworkTraffic* traffic = App->network->networkTraffic();
    KUserConnection* computer = _session->computer(_session->bob, 0);
    const auto download = [&](const QString& name) {
        auto* file = new KTrafficDownloadFile(disk(name), KSharePath(QStringLiteral("\\\\bob\\f\\") + name, computer),
                                              computer, 100, QDateTime(), QString(), traffic);
        traffic->addTrafficItem(file);
        return file;
    };
    QVERIFY(writeFile(disk(QStringLiteral("a.txt"))));
    QVERIFY(writeFile(disk(QStringLiteral("cut.bin.downloading")), QByteArray(500, 'c')));
    QVERIFY(writeFile(disk(QStringLiteral("cut.bin.downloading.state")), QByteArray(40, 's')));
    KTrafficDownloadFile* early = download(QStringLiteral("early.bin"));
    QTRY_VERIFY(QFileInfo::exists(early->statePath()));
    KSharedFolderMe* folder = share();
    QVERIFY(folder);
    QCOMPARE(treeOf(folder), (QStringList{"a.txt", "cut.bin.downloading.state", "early.bin.downloading.state"}));
    QCOMPARE(folder->searchChild(QStringLiteral("early.bin.downloading.state"))->trafficItems(), QList<KTrafficItem*>{early});
    KSharedItem* cut = folder->searchChild(QStringLiteral("cut.bin.downloading.state"));
    QVERIFY(cut->trafficItems().isEmpty());
    QCOMPARE(cut->nameString(), QStringLiteral("cut.bin (Incomplete)"));
    KTrafficDownloadFile* resumed = download(QStringLiteral("cut.bin"));
    QCOMPARE(cut->trafficItems(), QList<KTrafficItem*>{resumed});

    KTrafficDownloadFile* late = download(QStringLiteral("late.bin"));
    QTRY_VERIFY(QFileInfo::exists(late->statePath()));
    const quint32 cutVersion = cut->itemVersion();
    QVERIFY(writeFile(disk(QStringLiteral("cut.bin.downloading.state")), QByteArray(90, 's')));
    QVERIFY(rescan(folder));
    QCOMPARE(folder->searchChild(QStringLiteral("late.bin.downloading.state"))->trafficItems(), QList<KTrafficItem*>{late});
    QCOMPARE(cut->itemVersion(), cutVersion);
    QCOMPARE(cut->size(), 0);

    // The record contacts get, read as a contact's client reads it.
    KCnxMsgOut record;
    cut->addToMsg(record);
    KCnxMsgIn sent(record.toByteArray());
    qint32 id = 0;
    qint32 type = 0;
    QString name;
    qint64 size = -1;
    sent >> id >> type >> name >> size;
    QCOMPARE(type, qint32(SHAREDTYPE_FILE));
    QCOMPARE(name, QStringLiteral("cut.bin.downloading.state"));
    QCOMPARE(size, qint64(0));
    KSharedFolder* mirror = testsupport::contactFolder(_session->computer(_session->bob, 0)->connectionShare(),
                                                       QStringLiteral("F"), {});
    KCnxMsgIn again(record.toByteArray());
    const KSharedItem* seen = mirror->updateChildFromMsg(&again);
    QVERIFY(seen && seen->testState(SHAREDSTATE_INCOMPLETE));
    QCOMPARE(seen->nameString(), QStringLiteral("cut.bin (Incomplete)"));
    for (KTrafficDownloadFile* each : {early, resumed, late})
        traffic->deleteTrafficItem(each);
}

#include "tst_KSharedFolderMeScan.moc"
