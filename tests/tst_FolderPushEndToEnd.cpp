#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "FileTree.h"
#include "StandInService.h"
#include "TestPeerProcess.h"

using testsupport::TestPeerProcess;

using testsupport::entriesBelow;

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
constexpr int TREE_FILES = 200;
// Pushed at the highest upload limit the options allow (1024 KiB/s), so that the pushing peer can
// be killed midway on any machine.
constexpr qint64 SLOW_SIZE = 4 * 1024 * 1024;
const QStringList SLOWLY{QStringLiteral("--upload-limit"), QStringLiteral("1024")};

QByteArray randomBytes(QRandomGenerator& random, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(random.bounded(256));
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// The peers are waited for by their reports rather than by their exit codes: a peer that logged a
// warning (a relay or credential-store complaint) may end while that line is still on its way to
// the service's log, and the exit-time leak report that leaves is not what these tests are about.
//
// Real processes: the stand-in service and test peers. A whole folder tree comes from bob's share
// into alice's chosen folder, also from behind a password; bob and carol push files into alice's
// folders, which she takes only where they may write and within the quota (pushes under way
// counted), each whole under a name of its own, and which resume after bob is killed and started
// again.
class tst_FolderPushEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void folderDownloadsWhole();
    void pushArrivesByteExact();
    void pushesRefused_data();
    void pushesRefused();
    void pushResumesAfterKill();
    void pushesOfOneNameKeptApart();
    void quotaCountsPushesInFlight();
    void killedPushGivesItsRoomUp();
    void protectedFolderDownloadsWhole();

private:
    // Alice sharing her folders: "drop" for writing (with "sub" in it), "quota" for writing up to
    // 1 MiB, "read" for reading only.
    bool startAlice(TestPeerProcess& alice);
    QStringList bobPushing(const QString& file, const QString& into) const;
    // Alice sharing, and bob pushing his 900 KB file into her 1 MiB folder, slowly enough, on any
    // machine, for carol's push to come while his runs; carol's file, of the size given, is ready.
    bool startBobPushingIntoQuota(TestPeerProcess& alice, TestPeerProcess& bob, qint64 carolsSize);
    QString bobsFile() const { return _root.filePath(QStringLiteral("bob-files/bob.bin")); }
    QString carolsFile() const { return _root.filePath(QStringLiteral("carol-files/carol.bin")); }
    // Carol pushes too, from a home of her own.
    bool startCarolPushing(TestPeerProcess& carol, const QString& file, const QString& into);
    // A home of its own for each peer that pushes, so that no record of an earlier test is taken up.
    QString freshHome(const QString& who);

    testsupport::StandInService _service;
    QTemporaryDir _root;
    QString _small;
    QString _slow;
    int _pushers = 0;
};

void tst_FolderPushEndToEnd::initTestCase()
{
    QVERIFY(_root.isValid());
    for (const char* name : {"alice", "bob", "carol"})
        QVERIFY(_service.addUser(QString::fromLatin1(name), PASSWORD));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("accepted")));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("carol"), QStringLiteral("accepted")));
    QVERIFY(_service.start());
    _service.useForClient();
    QRandomGenerator random(17);
    _small = _root.filePath(QStringLiteral("mine/small.bin"));
    QVERIFY(writeFile(_small, randomBytes(random, 2 * 1024 * 1024 + 13)));
    _slow = _root.filePath(QStringLiteral("mine/slow.bin"));
    QVERIFY(writeFile(_slow, randomBytes(random, SLOW_SIZE)));
}

void tst_FolderPushEndToEnd::cleanup()
{
    for (const char* folder : {"into", "alice-share", "bob-files", "carol-files"})
        QDir(_root.filePath(QString::fromLatin1(folder))).removeRecursively();
}

bool tst_FolderPushEndToEnd::startAlice(TestPeerProcess& alice)
{
    const QString share = _root.filePath(QStringLiteral("alice-share"));
    for (const char* folder : {"drop/sub", "quota", "read"})
        QDir().mkpath(share + u'/' + QString::fromLatin1(folder));
    return alice.start({QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--share-writable"),
                        share + QStringLiteral("/drop"), QStringLiteral("--share-writable"),
                        share + QStringLiteral("/quota:1048576"), QStringLiteral("--share"), share + QStringLiteral("/read")},
                       PASSWORD);
}

QString tst_FolderPushEndToEnd::freshHome(const QString& who)
{
    return _root.filePath(QStringLiteral("%1-pushing-%2").arg(who).arg(++_pushers));
}

QStringList tst_FolderPushEndToEnd::bobPushing(const QString& file, const QString& into) const
{
    return {QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--push"), file, QStringLiteral("--into"), into};
}

bool tst_FolderPushEndToEnd::startBobPushingIntoQuota(TestPeerProcess& alice, TestPeerProcess& bob, qint64 carolsSize)
{
    QRandomGenerator random(19);
    return writeFile(bobsFile(), randomBytes(random, 900000)) && writeFile(carolsFile(), randomBytes(random, carolsSize))
        && startAlice(alice)
        && bob.start(bobPushing(bobsFile(), QStringLiteral("alice:quota"))
                         + QStringList{QStringLiteral("--upload-limit"), QStringLiteral("64")},
                     PASSWORD);
}

bool tst_FolderPushEndToEnd::startCarolPushing(TestPeerProcess& carol, const QString& file, const QString& into)
{
    return carol.start({QStringLiteral("--user"), QStringLiteral("carol"), QStringLiteral("--push"), file,
                        QStringLiteral("--into"), into},
                       PASSWORD);
}

// 200 files in nested folders, an empty one and names a shell or a path would trip over among
// them, arrive whole, and nothing lands beside the chosen folder.
void tst_FolderPushEndToEnd::folderDownloadsWhole()
{
    const QString tree = _root.filePath(QStringLiteral("bob-share/tree"));
    QDir(tree).removeRecursively();
    QRandomGenerator random(12);
    QMap<QString, QByteArray> expected;
    const QStringList awkward{QStringLiteral("-rf"), QStringLiteral("a..b"), QStringLiteral(" lead space"),
                              QStringLiteral("ünï cødé.txt"), QStringLiteral("a (2).txt"), QStringLiteral("$HOME")};
    for (int i = 0; i < TREE_FILES; ++i) {
        QString name = i < awkward.size() ? awkward.at(i) : QStringLiteral("f%1.bin").arg(i);
        const QString folder = i % 5 == 0 ? QString() : QStringLiteral("d%1/e%2/").arg(i % 3).arg(i % 4);
        const QByteArray bytes = i == 7 ? QByteArray() : randomBytes(random, random.bounded(1, 20000));
        expected.insert(folder + name, bytes);
        QVERIFY(writeFile(tree + u'/' + folder + name, bytes));
    }
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob")));
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    const QString into = _root.filePath(QStringLiteral("into"));
    QVERIFY(testsupport::startBobSharingAliceDownloading(bob, tree, alice, QStringLiteral("bob:tree/"), into, PASSWORD));
    QString count;
    QVERIFY2(alice.waitFor(QStringLiteral("files tree "), &count), qPrintable(alice.story()));
    QCOMPARE(count.toInt(), TREE_FILES);
    QVERIFY2(alice.waitFor(QStringLiteral("complete tree")), qPrintable(alice.story()));
    QStringList files;
    for (const QString& entry : entriesBelow(into)) {
        QVERIFY2(entry == QStringLiteral("tree") || entry.startsWith(QStringLiteral("tree/")), qPrintable(entry));
        if (QFileInfo(into + u'/' + entry).isFile())
            files << entry.mid(5);
    }
    QCOMPARE(files, QStringList(expected.keys()));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(contents(into + QStringLiteral("/tree/") + it.key()) == it.value(), qPrintable(it.key()));
}

// Into a folder open to him for writing, bob's file arrives byte for byte, in the subfolder named.
void tst_FolderPushEndToEnd::pushArrivesByteExact()
{
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    QVERIFY(startAlice(alice));
    TestPeerProcess bob(freshHome(QStringLiteral("bob")));
    QVERIFY(bob.start(bobPushing(_small, QStringLiteral("alice:drop/sub")), PASSWORD));
    QVERIFY2(bob.waitFor(QStringLiteral("pushed small.bin")), qPrintable(bob.story()));
    QVERIFY2(alice.waitFor(QStringLiteral("received small.bin")), qPrintable(alice.story()));
    const QString drop = _root.filePath(QStringLiteral("alice-share/drop"));
    QCOMPARE(entriesBelow(drop), (QStringList{QStringLiteral("sub"), QStringLiteral("sub/small.bin")}));
    QVERIFY(contents(drop + QStringLiteral("/sub/small.bin")) == contents(_small));
}

void tst_FolderPushEndToEnd::pushesRefused_data()
{
    QTest::addColumn<QString>("into");
    QTest::addColumn<QString>("error");
    QTest::newRow("folder open for reading only") << QStringLiteral("alice:read") << QStringLiteral("small.bin: Access denied");
    QTest::newRow("beyond the folder's quota") << QStringLiteral("alice:quota") << QStringLiteral("small.bin: Quota overflow");
}

// A push that alice does not allow fails at bob's with her reason, and nothing is made on her disk.
void tst_FolderPushEndToEnd::pushesRefused()
{
    QFETCH(QString, into);
    QFETCH(QString, error);
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    QVERIFY(startAlice(alice));
    const QString share = _root.filePath(QStringLiteral("alice-share"));
    const QStringList before = entriesBelow(share);
    TestPeerProcess bob(freshHome(QStringLiteral("bob")));
    QVERIFY(bob.start(bobPushing(_small, into), PASSWORD));
    QString message;
    QVERIFY2(bob.waitFor(QStringLiteral("failed "), &message), qPrintable(bob.story()));
    QCOMPARE(message, error);
    QVERIFY(bob.waitForExit() > 0);
    QCOMPARE(entriesBelow(share), before);
}

// Bob is killed while his file is on its way; started again, he takes the push up from its record
// and alice ends with the exact file.
void tst_FolderPushEndToEnd::pushResumesAfterKill()
{
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    QVERIFY(startAlice(alice));
    TestPeerProcess bob(freshHome(QStringLiteral("bob")));
    const QStringList arguments = bobPushing(_slow, QStringLiteral("alice:drop")) + SLOWLY;
    QVERIFY(bob.start(arguments, PASSWORD));
    QString rest;
    qint64 sent = 0;
    while (sent < SLOW_SIZE / 4) {
        QVERIFY2(bob.waitFor(QStringLiteral("progress slow.bin "), &rest), qPrintable(bob.story()));
        sent = rest.section(u'/', 0, 0).toLongLong();
    }
    bob.kill();
    QVERIFY(bob.start(arguments, PASSWORD));
    QVERIFY2(bob.waitFor(QStringLiteral("resumed slow.bin ")), qPrintable(bob.story()));
    QVERIFY2(bob.waitFor(QStringLiteral("pushed slow.bin")), qPrintable(bob.story()));
    QVERIFY2(alice.waitFor(QStringLiteral("received slow.bin")), qPrintable(alice.story()));
    const QString drop = _root.filePath(QStringLiteral("alice-share/drop"));
    QVERIFY(contents(drop + QStringLiteral("/slow.bin")) == contents(_slow));
    QCOMPARE(entriesBelow(drop), (QStringList{QStringLiteral("slow.bin"), QStringLiteral("sub")}));
}

// Bob's file and carol's, of one name, are on their way into alice's folder at once: each is
// stored whole, under the name or the next free one, and nothing of either is left beside them.
void tst_FolderPushEndToEnd::pushesOfOneNameKeptApart()
{
    QRandomGenerator random(18);
    const QString bobs = _root.filePath(QStringLiteral("bob-files/same.bin"));
    const QString carols = _root.filePath(QStringLiteral("carol-files/same.bin"));
    QVERIFY(writeFile(bobs, randomBytes(random, SLOW_SIZE)));
    QVERIFY(writeFile(carols, randomBytes(random, 300000)));
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    QVERIFY(startAlice(alice));
    // Bob's push lasts long enough, on any machine, for carol's to come while it runs.
    TestPeerProcess bob(freshHome(QStringLiteral("bob")));
    QVERIFY(bob.start(bobPushing(bobs, QStringLiteral("alice:drop")) + QStringList{QStringLiteral("--upload-limit"),
                                                                                    QStringLiteral("256")},
                      PASSWORD));
    QString rest;
    do {
        QVERIFY2(bob.waitFor(QStringLiteral("progress same.bin "), &rest), qPrintable(bob.story()));
    } while (rest.section(u'/', 0, 0).toLongLong() == 0);
    TestPeerProcess carol(freshHome(QStringLiteral("carol")));
    QVERIFY(startCarolPushing(carol, carols, QStringLiteral("alice:drop")));
    QVERIFY2(carol.waitFor(QStringLiteral("pushed same.bin")), qPrintable(carol.story()));
    QVERIFY2(bob.waitFor(QStringLiteral("pushed same.bin")), qPrintable(bob.story()));
    const QString drop = _root.filePath(QStringLiteral("alice-share/drop"));
    QTRY_COMPARE(entriesBelow(drop),
                 (QStringList{QStringLiteral("same (2).bin"), QStringLiteral("same.bin"), QStringLiteral("sub")}));
    QVERIFY(contents(drop + QStringLiteral("/same.bin")) == contents(bobs));
    QVERIFY(contents(drop + QStringLiteral("/same (2).bin")) == contents(carols));
}

// Bob's push has taken its room in alice's 1 MiB folder; carol's, which would not fit beside it,
// is refused, and the folder holds bob's file alone.
void tst_FolderPushEndToEnd::quotaCountsPushesInFlight()
{
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    TestPeerProcess bob(freshHome(QStringLiteral("bob")));
    QVERIFY(startBobPushingIntoQuota(alice, bob, 900000));
    QVERIFY2(bob.waitFor(QStringLiteral("progress bob.bin ")), qPrintable(bob.story()));
    TestPeerProcess carol(freshHome(QStringLiteral("carol")));
    QVERIFY(startCarolPushing(carol, carolsFile(), QStringLiteral("alice:quota")));
    QString message;
    QVERIFY2(carol.waitFor(QStringLiteral("failed "), &message), qPrintable(carol.story()));
    QCOMPARE(message, QStringLiteral("carol.bin: Quota overflow"));
    QVERIFY2(!bob.lines().contains(QStringLiteral("pushed bob.bin")), "bob's push ended before carol's came");
    QVERIFY2(bob.waitFor(QStringLiteral("pushed bob.bin")), qPrintable(bob.story()));
    const QString quota = _root.filePath(QStringLiteral("alice-share/quota"));
    QTRY_COMPARE(entriesBelow(quota), QStringList{QStringLiteral("bob.bin")});
    QVERIFY(contents(quota + QStringLiteral("/bob.bin")) == contents(bobsFile()));
}

// Bob's push of 900 KB into alice's 1 MiB folder has only begun when he is killed: his push no
// longer holds its room there, and carol's file, which would not fit beside all of his, arrives.
void tst_FolderPushEndToEnd::killedPushGivesItsRoomUp()
{
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    TestPeerProcess bob(freshHome(QStringLiteral("bob")));
    QVERIFY(startBobPushingIntoQuota(alice, bob, 200000));
    QString state;
    do {
        QVERIFY2(alice.waitFor(QStringLiteral("receive-state bob.bin "), &state), qPrintable(alice.story()));
    } while (state != QLatin1String("Downloading..."));
    bob.kill();
    do {
        QVERIFY2(alice.waitFor(QStringLiteral("receive-state bob.bin "), &state), qPrintable(alice.story()));
    } while (state != QLatin1String("Offline user"));
    TestPeerProcess carol(freshHome(QStringLiteral("carol")));
    QVERIFY(startCarolPushing(carol, carolsFile(), QStringLiteral("alice:quota")));
    QVERIFY2(carol.waitFor(QStringLiteral("pushed carol.bin")), qPrintable(carol.story()));
    QVERIFY2(alice.waitFor(QStringLiteral("received carol.bin")), qPrintable(alice.story()));
    QVERIFY(contents(_root.filePath(QStringLiteral("alice-share/quota/carol.bin"))) == contents(carolsFile()));
}

// A folder that bob shares behind a password comes whole to alice, who gives it: her client's
// CRC questions for its large files carry no password and do not count against her.
void tst_FolderPushEndToEnd::protectedFolderDownloadsWhole()
{
    const QString secret = _root.filePath(QStringLiteral("bob-share/Secret"));
    QDir(secret).removeRecursively();
    QRandomGenerator random(20);
    QMap<QString, QByteArray> expected;
    for (int i = 0; i < 8; ++i) {
        const QString name = QStringLiteral("big%1.bin").arg(i);
        expected.insert(name, randomBytes(random, 600000));
        QVERIFY(writeFile(secret + u'/' + name, expected.value(name)));
    }
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob")));
    QVERIFY(bob.start({QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--share"), secret,
                       QStringLiteral("--folder-password"), QStringLiteral("Secret:sea-sand1")},
                      PASSWORD));
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    const QString into = _root.filePath(QStringLiteral("into"));
    QVERIFY(alice.start({QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--download"),
                         QStringLiteral("bob:Secret/"), QStringLiteral("--to"), into,
                         QStringLiteral("--folder-password"), QStringLiteral("Secret:sea-sand1")},
                        PASSWORD));
    QVERIFY2(alice.waitFor(QStringLiteral("complete Secret")), qPrintable(alice.story()));
    QStringList files;
    for (const QString& entry : entriesBelow(into + QStringLiteral("/Secret")))
        files << entry;
    QCOMPARE(files, QStringList(expected.keys()));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(contents(into + QStringLiteral("/Secret/") + it.key()) == it.value(), qPrintable(it.key()));
}

QTEST_GUILESS_MAIN(tst_FolderPushEndToEnd)
#include "tst_FolderPushEndToEnd.moc"
