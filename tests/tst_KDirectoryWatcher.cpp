#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "FileTree.h"
#include "KDirectoryWatcher.h"
#include "TestMain.h"
#include "TestSupport.h"

namespace {
bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// Something that asks for directories and counts the changes it is told of.
struct Asker : QObject {
    int changes = 0;
    // The directories it was told of, by the names the watcher gave them.
    QStringList told;
    void watch(const QString& path)
    {
        KDirectoryWatcher::watch(path, this, [this](const QString& directory) {
            ++changes;
            told.append(directory);
        });
    }
    ~Asker() override { KDirectoryWatcher::unwatch(this); }
};
} // namespace

// The one directory watcher of the process: one inotify instance, each directory watched once,
// each change told to everybody who asked for that directory and to nobody else.
class tst_KDirectoryWatcher : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void oneInstanceOneWatchPerDirectory();
    void changesGoToThoseWhoAsked();
    void changesOfAFile_data();
    void changesOfAFile();
    void manyAtOnceAreNamedAsWatched();
    void theLastToStopEndsTheWatch();
    void oneDirectoryByTwoPaths_data();
    void oneDirectoryByTwoPaths();
    void directoryMadeAgainIsWatchedAgain_data();
    void directoryMadeAgainIsWatchedAgain();
    void missingDirectoryIsWatchedOnceItExists_data();
    void missingDirectoryIsWatchedOnceItExists();
    void askerStoppingAnotherDuringAChange();
    void unwatchableDirectoryIsSaidOnce();

private:
    QString dir(const QString& name) const { return _disk->filePath(name); }

    std::unique_ptr<QTemporaryDir> _disk;
};

void tst_KDirectoryWatcher::init()
{
    _disk = std::make_unique<QTemporaryDir>();
    for (const char* name : {"a", "b", "a/inner"})
        QVERIFY(QDir(_disk->path()).mkpath(QString::fromLatin1(name)));
    QVERIFY(QFile::link(QStringLiteral("a"), dir(QStringLiteral("alias"))));
}

void tst_KDirectoryWatcher::cleanup()
{
    _disk.reset();
}

void tst_KDirectoryWatcher::oneInstanceOneWatchPerDirectory()
{
    const testsupport::InotifyUse before = testsupport::inotifyUse();
    std::vector<std::unique_ptr<Asker>> askers;
    for (int i = 0; i < 50; ++i) {
        askers.push_back(std::make_unique<Asker>());
        askers.back()->watch(_disk->path());
        askers.back()->watch(dir(i % 2 ? QStringLiteral("a") : QStringLiteral("b")));
    }
    const testsupport::InotifyUse during = testsupport::inotifyUse();
    QVERIFY2(during.instances <= std::max(before.instances, 1),
             qPrintable(QStringLiteral("%1 inotify instances").arg(during.instances)));
    QCOMPARE(during.watches - before.watches, 3);
}

void tst_KDirectoryWatcher::changesGoToThoseWhoAsked()
{
    Asker parent, a, alsoA, b, inner;
    parent.watch(_disk->path());
    a.watch(dir(QStringLiteral("a")));
    alsoA.watch(dir(QStringLiteral("a")));
    b.watch(dir(QStringLiteral("b")));
    inner.watch(dir(QStringLiteral("a/inner")));
    QVERIFY(touch(dir(QStringLiteral("a/new.txt"))));
    QTRY_VERIFY(a.changes > 0 && alsoA.changes > 0);
    QCOMPARE(b.changes, 0);
    // The changes come in their order: once b's has come, a's can no longer reach the others.
    QVERIFY(touch(dir(QStringLiteral("b/new.txt"))));
    QTRY_VERIFY(b.changes > 0);
    QCOMPARE(parent.changes, 0);
    QCOMPARE(inner.changes, 0);
    QVERIFY(touch(dir(QStringLiteral("beside.txt"))));
    QTRY_VERIFY(parent.changes > 0);
    QCOMPARE(inner.changes, 0);
}

// What is done to a file in a directory is a change of that directory: the file made, written in
// place and closed (the end of a copy into it), given the times of another (a copy that keeps
// them sets them last), renamed or removed.
void tst_KDirectoryWatcher::changesOfAFile_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("made") << "make";
    QTest::newRow("written in place and closed") << "write";
    QTest::newRow("times set") << "times";
    QTest::newRow("renamed") << "rename";
    QTest::newRow("removed") << "remove";
}

void tst_KDirectoryWatcher::changesOfAFile()
{
    QFETCH(QString, change);
    const QString file = dir(QStringLiteral("a/inner/f.txt"));
    if (change != QLatin1String("make"))
        QVERIFY(touch(file));
    Asker inner, other;
    inner.watch(dir(QStringLiteral("a/inner")));
    other.watch(dir(QStringLiteral("b")));
    if (change == QLatin1String("make")) {
        QVERIFY(touch(file));
    } else if (change == QLatin1String("write")) {
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadWrite));
        QCOMPARE(written.write("more"), 4);
    } else if (change == QLatin1String("times")) {
        QVERIFY(testsupport::setTimes(file, QDateTime::currentDateTimeUtc().addDays(-30)));
    } else if (change == QLatin1String("rename")) {
        QVERIFY(QFile::rename(file, dir(QStringLiteral("a/inner/g.txt"))));
    } else {
        QVERIFY(QFile::remove(file));
    }
    QTRY_VERIFY(inner.changes > 0);
    QCOMPARE(inner.told.first(), QFileInfo(dir(QStringLiteral("a/inner"))).canonicalFilePath());
    // Changes come in their order: once b's has come, another of inner's would have come before it.
    QVERIFY(touch(dir(QStringLiteral("b/new.txt"))));
    QTRY_VERIFY(other.changes > 0);
    QCOMPARE(other.told, QStringList {QFileInfo(dir(QStringLiteral("b"))).canonicalFilePath()});
}

// Directories asked for together are named in their order by their canonical paths, which each
// change then names; each gets one watch.
void tst_KDirectoryWatcher::manyAtOnceAreNamedAsWatched()
{
    const int before = testsupport::inotifyUse().watches;
    Asker asker;
    QStringList told;
    const QStringList names = KDirectoryWatcher::watch(
        {dir(QStringLiteral("a")), dir(QStringLiteral("alias/inner")), dir(QStringLiteral("b"))}, &asker,
        [&told](const QString& directory) { told.append(directory); });
    const QString real = QFileInfo(_disk->path()).canonicalFilePath();
    QCOMPARE(names, (QStringList {real + QStringLiteral("/a"), real + QStringLiteral("/a/inner"), real + QStringLiteral("/b")}));
    QCOMPARE(testsupport::inotifyUse().watches, before + 3);
    QVERIFY(touch(dir(QStringLiteral("a/inner/new.txt"))));
    QTRY_COMPARE(told, QStringList {real + QStringLiteral("/a/inner")});
    KDirectoryWatcher::unwatch(&asker, {names.at(0), names.at(2)});
    QCOMPARE(testsupport::inotifyUse().watches, before + 1);
}

void tst_KDirectoryWatcher::theLastToStopEndsTheWatch()
{
    const int before = testsupport::inotifyUse().watches;
    auto first = std::make_unique<Asker>();
    Asker second;
    first->watch(dir(QStringLiteral("a")));
    second.watch(dir(QStringLiteral("a")));
    first.reset();
    QCOMPARE(testsupport::inotifyUse().watches, before + 1);
    QVERIFY(touch(dir(QStringLiteral("a/new.txt"))));
    QTRY_VERIFY(second.changes > 0);
    KDirectoryWatcher::unwatch(&second);
    QCOMPARE(testsupport::inotifyUse().watches, before);
    // Asked for again, it is watched again.
    second.watch(dir(QStringLiteral("a")));
    QCOMPARE(testsupport::inotifyUse().watches, before + 1);
}

// A directory reached through a symbolic link, to it or to a directory above it, is the directory
// its other path names: watched once, and each of its changes told to all who asked for it by
// either path, whichever asked first.
void tst_KDirectoryWatcher::oneDirectoryByTwoPaths_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("changed");
    QTest::newRow("link to it, asked first") << "alias" << "a" << "a";
    QTest::newRow("link to it, asked last") << "a" << "alias" << "a";
    QTest::newRow("parent through a link, asked first") << "alias/inner" << "a/inner" << "a/inner";
    QTest::newRow("parent through a link, asked last") << "a/inner" << "alias/inner" << "a/inner";
}

void tst_KDirectoryWatcher::oneDirectoryByTwoPaths()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, changed);
    const int before = testsupport::inotifyUse().watches;
    Asker byFirst, bySecond;
    byFirst.watch(dir(first));
    bySecond.watch(dir(second));
    QCOMPARE(testsupport::inotifyUse().watches, before + 1);
    QVERIFY(touch(dir(changed + QStringLiteral("/new.txt"))));
    QTRY_VERIFY(byFirst.changes > 0 && bySecond.changes > 0);
    // The one watch goes with the last to stop, by whichever path.
    KDirectoryWatcher::unwatch(&bySecond);
    QCOMPARE(testsupport::inotifyUse().watches, before + 1);
    KDirectoryWatcher::unwatch(&byFirst);
    QCOMPARE(testsupport::inotifyUse().watches, before);
}

void tst_KDirectoryWatcher::directoryMadeAgainIsWatchedAgain_data()
{
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("made again at once") << true;
    QTest::newRow("made again once it went") << false;
}

// A directory that went is no longer watched by the system. Made again at its place, it is watched
// again for those who still ask for it: at once when it is already there as its removal is told, or
// when its parent, watched for another, shows it. The next one to ask for it is told of its changes
// too.
void tst_KDirectoryWatcher::directoryMadeAgainIsWatchedAgain()
{
    QFETCH(bool, atOnce);
    const int before = testsupport::inotifyUse().watches;
    Asker parent, old;
    parent.watch(_disk->path());
    old.watch(dir(QStringLiteral("b")));
    QVERIFY(QDir(dir(QStringLiteral("b"))).removeRecursively());
    if (!atOnce)
        QTRY_VERIFY(old.changes > 0 && testsupport::inotifyUse().watches == before + 1);
    QVERIFY(QDir(_disk->path()).mkdir(QStringLiteral("b")));
    QTRY_COMPARE(testsupport::inotifyUse().watches, before + 2);
    QTRY_VERIFY(old.changes > 0);
    old.changes = 0;
    Asker fresh;
    fresh.watch(dir(QStringLiteral("b")));
    QCOMPARE(testsupport::inotifyUse().watches, before + 2);
    QVERIFY(touch(dir(QStringLiteral("b/new.txt"))));
    QTRY_VERIFY(old.changes > 0 && fresh.changes > 0);
}

void tst_KDirectoryWatcher::missingDirectoryIsWatchedOnceItExists_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<bool>("askedAgain");
    QTest::newRow("its parent there") << "c" << false;
    QTest::newRow("three levels missing") << "drive/photos/2026" << false;
    QTest::newRow("asked again once there") << "drive/photos" << true;
}

// A directory missing when asked for (on a drive not mounted yet) is watched once it exists: made
// level by level below the nearest directory that exists, or found there when another asks for it.
// Nothing but that nearest directory is watched for it meanwhile, and nothing once it is watched.
void tst_KDirectoryWatcher::missingDirectoryIsWatchedOnceItExists()
{
    QFETCH(QString, missing);
    QFETCH(bool, askedAgain);
    const int before = testsupport::inotifyUse().watches;
    Asker early;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot watch the directory")));
    early.watch(dir(missing));
    QCOMPARE(testsupport::inotifyUse().watches, before + 1);
    Asker late;
    if (askedAgain) {
        // Made where nothing watched shows it: the next to ask finds it there.
        QVERIFY(QDir().mkpath(dir(missing)));
        late.watch(dir(missing));
    } else {
        QVERIFY(QDir().mkpath(dir(missing)));
        QTRY_VERIFY(early.changes > 0);
    }
    QTRY_COMPARE(testsupport::inotifyUse().watches, before + 1);
    early.changes = 0;
    QVERIFY(touch(dir(missing + QStringLiteral("/new.txt"))));
    QTRY_VERIFY(early.changes > 0);
    QCOMPARE(late.changes, askedAgain ? early.changes : 0);
}

// One told of a change may stop watching itself or another; that other is not called afterwards.
void tst_KDirectoryWatcher::askerStoppingAnotherDuringAChange()
{
    Asker first, second;
    auto third = std::make_unique<Asker>();
    int thirdCalls = 0;
    KDirectoryWatcher::watch(dir(QStringLiteral("a")), &first, [&](const QString&) {
        KDirectoryWatcher::unwatch(&first);
        third.reset();
        second.watch(dir(QStringLiteral("b")));
    });
    KDirectoryWatcher::watch(dir(QStringLiteral("a")), third.get(), [&](const QString&) { ++thirdCalls; });
    second.watch(dir(QStringLiteral("a")));
    QVERIFY(touch(dir(QStringLiteral("a/new.txt"))));
    QTRY_VERIFY(second.changes > 0);
    QCOMPARE(thirdCalls, 0);
    const int changes = second.changes;
    QVERIFY(touch(dir(QStringLiteral("b/new.txt"))));
    QTRY_VERIFY(second.changes > changes);
}

void tst_KDirectoryWatcher::unwatchableDirectoryIsSaidOnce()
{
    const QString missing = dir(QStringLiteral("missing"));
    const QRegularExpression said(QStringLiteral("cannot watch.*missing"));
    QTest::ignoreMessage(QtWarningMsg, said);
    QTest::failOnWarning(said);
    Asker first, second, third;
    for (Asker* asker : {&first, &second, &third})
        asker->watch(missing);
    // Still asked for, it is not tried again; once nobody asks, the next to ask tries again.
    KDirectoryWatcher::unwatch(&first);
    KDirectoryWatcher::unwatch(&second);
    KDirectoryWatcher::unwatch(&third);
    QTest::ignoreMessage(QtWarningMsg, said);
    first.watch(missing);
}

QUILLMESH_TEST_MAIN(tst_KDirectoryWatcher)
#include "tst_KDirectoryWatcher.moc"
