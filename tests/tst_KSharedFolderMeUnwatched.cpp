#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/inotify.h>
#include <unistd.h>

#include "ChatSession.h"
#include "KConnectionShareMe.h"
#include "KDirectoryWatcher.h"
#include "KMain.h"
#include "KSharedFolderMe.h"
#include "KUserMe.h"
#include "MessageRecorder.h"
#include "ShareSupport.h"
#include "TestMain.h"
#include "TestSupport.h"

namespace {
bool writeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// The lines that say folders are not wholly watched.
QStringList saidLines(const MessageRecorder& recorder)
{
    QStringList lines;
    for (const MessageRecorder::Message& message : recorder.warnings()) {
        if (message.text.contains(QLatin1String(" not wholly watched for changes: ")))
            lines.append(message.text);
    }
    return lines;
}

// Watches that another program of the user holds, on directories of its own.
class OtherProgram {
public:
    ~OtherProgram()
    {
        if (_inotify >= 0)
            ::close(_inotify);
    }
    bool take(int watches)
    {
        if (watches == 0)
            return true;
        _inotify = ::inotify_init1(IN_CLOEXEC);
        for (int i = 0; _inotify >= 0 && i < watches; ++i) {
            const QString directory = _disk.filePath(QString::number(i));
            if (!QDir().mkpath(directory)
                || ::inotify_add_watch(_inotify, QFile::encodeName(directory).constData(), IN_CREATE) < 0)
                return false;
        }
        return _inotify >= 0;
    }

private:
    QTemporaryDir _disk;
    int _inotify = -1;
};
} // namespace

// My shared folders where the user has few inotify watches (run where the system really refuses
// them, in a user namespace whose limit is lowered): the client takes half of them at most, leaving
// the rest to the user's other programs, and fewer when those took more. The directories left
// unwatched are rescanned every few minutes instead (a fraction of a second here), which the log
// says once, and they are watched as soon as watches are free again.
class tst_KSharedFolderMeUnwatched : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void unwatchedDirectoriesAreRescanned_data();
    void unwatchedDirectoriesAreRescanned();
    void watchesFreedAreTaken();

private:
    // A folder of mine with that many directories, each holding a file.
    KSharedFolderMe* share(const QString& name, int directories);
    QString disk(const QString& name) const { return _disk->filePath(name); }

    int _limit = 0;
    std::unique_ptr<testsupport::ChatSession> _session;
    std::unique_ptr<QTemporaryDir> _disk;
};

void tst_KSharedFolderMeUnwatched::initTestCase()
{
    _limit = qEnvironmentVariableIntValue("QUILLMESH_WATCH_LIMIT");
    if (_limit <= 0)
        QSKIP("This machine gives no user namespace whose inotify watches can be lowered");
    KDirectoryWatcher::lookAgainMs = 200;
}

void tst_KSharedFolderMeUnwatched::init()
{
    _session = std::make_unique<testsupport::ChatSession>();
    _disk = std::make_unique<QTemporaryDir>();
}

void tst_KSharedFolderMeUnwatched::cleanup()
{
    _session.reset();
    QDir(App->dataPath).removeRecursively();
    QDir().mkpath(App->dataPath);
    QTRY_COMPARE(testsupport::inotifyUse().watches, 0);
}

KSharedFolderMe* tst_KSharedFolderMeUnwatched::share(const QString& name, int directories)
{
    for (int i = 0; i < directories; ++i) {
        if (!writeFile(disk(QStringLiteral("%1/d%2/old.txt").arg(name).arg(i, 2, 10, QLatin1Char('0')))))
            return nullptr;
    }
    return testsupport::shareFolder(testsupport::folderSettings(name, disk(name), 3,
                                                                QStringLiteral("<forallgroups>1</forallgroups>")));
}

void tst_KSharedFolderMeUnwatched::unwatchedDirectoriesAreRescanned_data()
{
    // The watches the user's other programs hold; negative: all but that many.
    QTest::addColumn<int>("others");
    QTest::addColumn<QString>("said");
    QTest::newRow("past half the limit")
        << 0
        << QStringLiteral("1 shared folder is not wholly watched for changes: this client takes at most half of the "
                          "user's inotify watches (%1 of %2, the limit user.max_inotify_watches), and leaves the rest "
                          "to the user's other programs. The directories left unwatched are rescanned every 0.2 s, and "
                          "watched once fewer are needed or the limit is raised.")
               .arg(_limit / 2)
               .arg(_limit);
    QTest::newRow("other programs took more than half")
        << -6
        << QStringLiteral("1 shared folder is not wholly watched for changes: the user's inotify watches are used up (the "
                          "limit fs.inotify.max_user_watches). The directories left unwatched are rescanned every 0.2 s, "
                          "and watched once the system allows it.");
}

// 40 directories, and the watches for a few of them: half of the limit, or what the other programs
// left. What is written into any of them reaches the folder, and the log says once that the folder
// is not wholly watched, however often its unwatched directories are rescanned.
void tst_KSharedFolderMeUnwatched::unwatchedDirectoriesAreRescanned()
{
    QFETCH(int, others);
    QFETCH(QString, said);
    constexpr int DIRECTORIES = 40;
    const int taken = others < 0 ? _limit + others : others;
    const int mine = others == 0 ? _limit / 2 : _limit - taken;
    OtherProgram other;
    QVERIFY(other.take(taken));
    const MessageRecorder recorder;
    KSharedFolderMe* folder = share(QStringLiteral("F"), DIRECTORIES);
    QVERIFY(folder);
    QTRY_COMPARE(testsupport::inotifyUse().watches, taken + mine);
    QTRY_COMPARE(saidLines(recorder), QStringList {said});
    for (int i = 0; i < DIRECTORIES; ++i)
        QVERIFY(writeFile(disk(QStringLiteral("F/d%1/new.txt").arg(i, 2, 10, QLatin1Char('0')))));
    QTRY_COMPARE(folder->fileCount(), 2 * DIRECTORIES);
    QCOMPARE(folder->searchItemFromLocalPath(disk(QStringLiteral("F/d%1/new.txt").arg(DIRECTORIES - 1)))->name(),
             QStringLiteral("new.txt"));
    QCOMPARE(saidLines(recorder).size(), 1);
    QCOMPARE(testsupport::inotifyUse().watches, taken + mine);
    QCOMPARE(testsupport::inotifyUse().instances, taken == 0 ? 1 : 2);
}

// A folder holds most watches, another gets the rest; once the first is unshared, the second
// takes the watches it lacked, and what is written into the directories it lacked them for comes
// as into any watched directory.
void tst_KSharedFolderMeUnwatched::watchesFreedAreTaken()
{
    // Both folders' sources are watched in the one directory that holds them, and so is each.
    const int first = 10;
    const int second = _limit / 2 - 2;
    KSharedFolderMe* greedy = share(QStringLiteral("A"), first);
    KSharedFolderMe* folder = share(QStringLiteral("B"), second);
    QVERIFY(greedy && folder);
    QTRY_COMPARE(testsupport::inotifyUse().watches, _limit / 2);
    _session->me->connectionShareMe()->deleteChild(greedy);
    QTRY_COMPARE(testsupport::inotifyUse().watches, 2 + second);
    // Nothing is left to rescan for want of a watch.
    KDirectoryWatcher::lookAgainMs = 3600000;
    const auto restore = qScopeGuard([] { KDirectoryWatcher::lookAgainMs = 200; });
    for (int i = 0; i < second; ++i)
        QVERIFY(writeFile(disk(QStringLiteral("B/d%1/new.txt").arg(i, 2, 10, QLatin1Char('0')))));
    QTRY_COMPARE(folder->fileCount(), 2 * second);
}

QUILLMESH_TEST_MAIN(tst_KSharedFolderMeUnwatched)
#include "tst_KSharedFolderMeUnwatched.moc"
