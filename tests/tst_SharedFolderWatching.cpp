#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "StandInService.h"
#include "TestMain.h"
#include "TestPeerProcess.h"
#include "TestSupport.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
constexpr int FOLDERS = 100;

enum Change { TOUCH_PARENT, REMOVE_SOURCE, RENAME_SOURCE_AWAY };

bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// A file written an hour ago: no longer being written, so nothing but a change looks at it again.
bool makeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::Append) && file.write("x", 1) == 1 && file.flush()
        && file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime);
}

// A byte more at the end of a file, without opening it: the folder's watches are not told (they
// are of a file written and closed), a rescan finds it.
bool grow(const QString& path)
{
    return QFile::resize(path, QFileInfo(path).size() + 1);
}
} // namespace

// A real test peer shares a hundred folders of one parent folder, each holding an empty directory
// "sub" and a file "top.bin" that grows in place unseen: a rescan reports the folder's two nodes
// then. However many folders it shares, it holds at most two of the user's inotify instances, and
// each folder still rescans when its own source changes, when its source goes and when its parent
// changes, and not when another folder's source changes. Peers of their own share one directory
// by two paths, and more folders than the user's inotify watches allow.
class tst_SharedFolderWatching : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void holdsAtMostTwoInotifyInstances();
    void rescansForItsOwnSourceOnly();
    void rescansForItsParent_data();
    void rescansForItsParent();
    void directoryByTwoPaths_data();
    void directoryByTwoPaths();
    void refusedWatchesAreSaidOnce();

private:
    QString folder(int index) const
    {
        return _parent + QStringLiteral("/f%1").arg(index, 3, 10, QLatin1Char('0'));
    }
    // What the peer reported of a folder's rescans from its report line `since` on: the folder's
    // node count after each rescan that changed it, or "gone".
    QStringList rescansOf(int index, qsizetype since) const;

    testsupport::StandInService _service;
    QTemporaryDir _root;
    QString _parent;
    std::unique_ptr<testsupport::TestPeerProcess> _peer;
};

void tst_SharedFolderWatching::initTestCase()
{
    QVERIFY(_root.isValid());
    QVERIFY(_service.startWithAliceAndBob(PASSWORD));
    _parent = _root.filePath(QStringLiteral("shares"));
    QStringList arguments {QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--show-rescans")};
    for (int i = 0; i < FOLDERS; ++i) {
        QVERIFY(QDir().mkpath(folder(i) + QStringLiteral("/sub")) && makeFile(folder(i) + QStringLiteral("/top.bin")));
        arguments << QStringLiteral("--share") << folder(i);
    }
    _peer = std::make_unique<testsupport::TestPeerProcess>(_root.filePath(QStringLiteral("alice")));
    QVERIFY2(_peer->start(arguments, PASSWORD), qPrintable(_peer->story()));
}

void tst_SharedFolderWatching::cleanupTestCase()
{
    _peer.reset();
}

QStringList tst_SharedFolderWatching::rescansOf(int index, qsizetype since) const
{
    const QString prefix = QStringLiteral("rescanned ") + QFileInfo(folder(index)).fileName() + QLatin1Char(' ');
    QStringList found;
    for (const QString& line : _peer->lines().mid(since)) {
        if (line.startsWith(prefix))
            found << line.mid(prefix.size()).section(u' ', 0, 0);
    }
    return found;
}

void tst_SharedFolderWatching::holdsAtMostTwoInotifyInstances()
{
    const testsupport::InotifyUse use = testsupport::inotifyUse(QString::number(_peer->processId()));
    QVERIFY2(use.instances >= 1 && use.instances <= 2,
             qPrintable(QStringLiteral("%1 inotify instances for %2 folders").arg(use.instances).arg(FOLDERS)));
}

// A file made in a folder's source rescans that folder alone: another folder, whose file grew
// meanwhile, finds it only at its own rescan, together with the file made in its own source then.
void tst_SharedFolderWatching::rescansForItsOwnSourceOnly()
{
    const qsizetype since = _peer->lines().size();
    QVERIFY(grow(folder(20) + QStringLiteral("/top.bin")));
    QVERIFY(touch(folder(10) + QStringLiteral("/new.txt")));
    QVERIFY2(_peer->waitFor(QStringLiteral("rescanned f010 3")), qPrintable(_peer->story()));
    QVERIFY(touch(folder(20) + QStringLiteral("/new.txt")));
    QVERIFY2(_peer->waitFor(QStringLiteral("rescanned f020 3")), qPrintable(_peer->story()));
    QCOMPARE(rescansOf(20, since).first(), QStringLiteral("3"));
}

void tst_SharedFolderWatching::rescansForItsParent_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("change");
    QTest::addColumn<QString>("expected");
    // A file made in the parent, beside the folders: the folder finds that its file grew.
    QTest::newRow("parent changed") << 30 << int(TOUCH_PARENT) << QStringLiteral("2");
    QTest::newRow("source removed") << 31 << int(REMOVE_SOURCE) << QStringLiteral("gone");
    QTest::newRow("source renamed away") << 32 << int(RENAME_SOURCE_AWAY) << QStringLiteral("gone");
}

void tst_SharedFolderWatching::rescansForItsParent()
{
    QFETCH(int, index);
    QFETCH(int, change);
    QFETCH(QString, expected);
    const QString source = folder(index);
    QVERIFY(grow(source + QStringLiteral("/top.bin")));
    switch (change) {
    case TOUCH_PARENT:
        QVERIFY(touch(_parent + QStringLiteral("/beside.txt")));
        break;
    case REMOVE_SOURCE:
        QVERIFY(QDir(source).removeRecursively());
        break;
    case RENAME_SOURCE_AWAY:
        QVERIFY(QDir().rename(source, _root.filePath(QStringLiteral("moved"))));
        break;
    }
    const QString line = QStringLiteral("rescanned %1 %2").arg(QFileInfo(source).fileName(), expected);
    QVERIFY2(_peer->waitFor(line), qPrintable(_peer->story()));
}

void tst_SharedFolderWatching::directoryByTwoPaths_data()
{
    QTest::addColumn<bool>("linkFirst");
    QTest::newRow("through the link first") << true;
    QTest::newRow("through the link last") << false;
}

// bob shares "real" and, through a link "alias" to it, its directory "sub", whose parent it watches
// by the link's path. A file made in "real" rescans both "real" (its source changed) and "sub"
// (its parent changed), whichever was shared first.
void tst_SharedFolderWatching::directoryByTwoPaths()
{
    QFETCH(bool, linkFirst);
    const QString base = _root.filePath(linkFirst ? QStringLiteral("link first") : QStringLiteral("link last"));
    QVERIFY(QDir().mkpath(base + QStringLiteral("/real/sub")) && makeFile(base + QStringLiteral("/real/sub/top.bin")));
    QVERIFY(QFile::link(QStringLiteral("real"), base + QStringLiteral("/alias")));
    const QStringList throughLink {QStringLiteral("--share"), base + QStringLiteral("/alias/sub")};
    const QStringList direct {QStringLiteral("--share"), base + QStringLiteral("/real")};
    testsupport::TestPeerProcess bob(base + QStringLiteral("/bob"));
    QVERIFY2(bob.start(QStringList {QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--show-rescans")}
                           + (linkFirst ? throughLink + direct : direct + throughLink),
                       PASSWORD),
             qPrintable(bob.story()));
    QVERIFY(grow(base + QStringLiteral("/real/sub/top.bin")));
    QVERIFY(touch(base + QStringLiteral("/real/new.txt")));
    QTRY_VERIFY2_WITH_TIMEOUT(!bob.lines().filter(QRegularExpression(QStringLiteral("^rescanned real 3 "))).isEmpty()
                                  && !bob.lines().filter(QRegularExpression(QStringLiteral("^rescanned sub 1 "))).isEmpty(),
                              qPrintable(bob.story()), testsupport::TestPeerProcess::WAIT_MS);
}

// Past half of the user's inotify watches, lowered in a user namespace of the peer's own, the
// folders that are not watched are said in one line with their number and the limit; neither a
// complaint of the system's nor ours comes for each of them, nor again when they are rescanned.
// The peer holds half of the watches, and a file made in a folder that is not watched is found at
// its next rescan.
void tst_SharedFolderWatching::refusedWatchesAreSaidOnce()
{
    constexpr int WATCHES = 10;
    constexpr int SHARED = 30;
    const QString lowerLimit = QStringLiteral("echo %1 > /proc/sys/user/max_inotify_watches").arg(WATCHES);
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("--map-root-user"), QStringLiteral("sh"),
                                                      QStringLiteral("-c"), lowerLimit})
        != 0)
        QSKIP("This machine gives no user namespace whose inotify watches can be lowered");
    const QString base = _root.filePath(QStringLiteral("limited"));
    QStringList arguments {QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--show-rescans"),
                           QStringLiteral("--unwatched-rescan-ms"), QStringLiteral("500")};
    for (int i = 0; i < SHARED; ++i) {
        const QString folder = base + QStringLiteral("/shares/f%1").arg(i);
        QVERIFY(QDir().mkpath(folder));
        arguments << QStringLiteral("--share") << folder;
    }
    testsupport::TestPeerProcess bob(base);
    bob.setLauncher({QStringLiteral("unshare"), QStringLiteral("--map-root-user"), QStringLiteral("sh"),
                     QStringLiteral("-c"), lowerLimit + QStringLiteral(" && exec \"$0\" \"$@\"")});
    QVERIFY2(bob.start(arguments, PASSWORD), qPrintable(bob.story()));
    const auto log = [&base] {
        QFile file(base + QStringLiteral("/peer.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const QRegularExpression said(
        QStringLiteral("(\\d+) shared folders are not wholly watched for changes: this client takes at most half of "
                       "the user's inotify watches \\(%1 of %2, the limit user\\.max_inotify_watches\\), and leaves "
                       "the rest to the user's other programs\\. The directories left unwatched are rescanned every "
                       "0\\.5 s, and watched once fewer are needed or the limit is raised\\.")
            .arg(WATCHES / 2)
            .arg(WATCHES));
    QTRY_VERIFY2_WITH_TIMEOUT(said.match(log()).hasMatch(), qPrintable(log().right(3000)), 60000);
    QVERIFY(touch(base + QStringLiteral("/shares/f%1/new.txt").arg(SHARED - 1)));
    QVERIFY2(bob.waitFor(QStringLiteral("rescanned f%1 1").arg(SHARED - 1)), qPrintable(bob.story()));
    const QString text = log();
    qsizetype lines = 0;
    for (QRegularExpressionMatchIterator it = said.globalMatch(text); it.hasNext(); it.next())
        ++lines;
    QCOMPARE(lines, 1);
    // Their parent and the first sources take half of the watches; every further source is left.
    QCOMPARE(said.match(text).captured(1).toInt(), SHARED + 1 - WATCHES / 2);
    QCOMPARE(testsupport::inotifyUse(QString::number(bob.processId())).watches, WATCHES / 2);
    QVERIFY2(!text.contains(QLatin1String("inotify_add_watch")) && !text.contains(QLatin1String("cannot watch")),
             qPrintable(text.right(3000)));
}

QUILLMESH_TEST_MAIN(tst_SharedFolderWatching)
#include "tst_SharedFolderWatching.moc"
