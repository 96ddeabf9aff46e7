#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

#include "FileTree.h"
#include "StandInService.h"
#include "TestPeerProcess.h"

using testsupport::TestPeerProcess;

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
constexpr qint64 FILE_SIZE = 64 * 1024 * 1024;
// A smaller file served at the highest upload limit the options allow (1024 KiB/s): a download of
// it lasts long enough, on any machine, for kills at each tenth and for a second source to join.
constexpr qint64 SLOW_SIZE = 8 * 1024 * 1024;
const QStringList SLOWLY{QStringLiteral("--upload-limit"), QStringLiteral("1024")};

// A folder of small files in a few subfolders, as the relative path of each with its digest.
constexpr int SMALL_FILES = 300;

QMap<QString, QByteArray> makeSmallFiles(const QString& root)
{
    QMap<QString, QByteArray> made;
    QRandomGenerator random(300);
    for (int i = 0; i < SMALL_FILES; ++i) {
        const QString relative = QStringLiteral("part%1/file%2.bin").arg(i % 5).arg(i);
        QDir().mkpath(QFileInfo(root + u'/' + relative).path());
        QByteArray bytes(100 + int(random.bounded(20000)), Qt::Uninitialized);
        for (char& byte : bytes)
            byte = char(random.generate());
        QFile file(root + u'/' + relative);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        made.insert(relative, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    }
    return made;
}

// A download's state file as this client writes it, naming a contact's file of that size.
QByteArray stateFile(const QString& sharePath, qint64 size)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_6);
    stream << qint32(1) << sharePath << size << QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC) << qint32(0)
           << QString() << false << QMap<qint64, qint64>() << qint32(0x12345678);
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A setting a test peer's client keeps, by the end of its key (the connection id of a user, an
// account's download folder); empty until it is on disk.
QString settingOf(const QString& root, const QString& keyEnd)
{
    QDirIterator files(root + QStringLiteral("/config"), {QStringLiteral("*.conf")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QSettings settings(files.next(), QSettings::IniFormat);
        for (const QString& key : settings.allKeys()) {
            if (key.endsWith(keyEnd))
                return settings.value(key).toString();
        }
    }
    return QString();
}

// "progress NAME DONE/SIZE" -> DONE
qint64 progressOf(const QString& rest)
{
    return rest.section(u' ', 1).section(u'/', 0, 0).toLongLong();
}
} // namespace

// Real processes: the stand-in service, a test peer that shares a 64 MiB file and one that
// downloads it, directly and through the relay, or is refused; and a file served slowly, whose
// downloader is killed and restarted, or which comes from two sources.
class tst_TransferEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void downloadsByteExact_data();
    void downloadsByteExact();
    void resumesAfterKills();
    void refusedWithoutAccess();
    void twoSourcesOneQuits();
    void resumesFromAProtectedFolder();
    void waitDirectHoldsFolders();
    void folderOfSmallFiles();
    void folderWithLinksComesWhole();
    void folderResumesAfterKill_data();
    void folderResumesAfterKill();
    void deletedFileStaysDeleted();
    void folderTakenUpWhileBobIsAway();
    void damagedFolderRecordIsSaid_data();
    void damagedFolderRecordIsSaid();
    void plantedStateFilesAreNotTakenUp();
    void folderLosingAFileSaysWhich_data();
    void folderLosingAFileSaysWhich();
    void downloadCommandTakesQuotedNames();

private:
    QStringList downloadArguments(const QString& to, const QString& name = QStringLiteral("big.bin")) const;
    // Bob shares a folder of small files and alice downloads it into "into"; the files' digests by
    // their relative paths, none when a peer did not start.
    QMap<QString, QByteArray> downloadSmallFiles(TestPeerProcess& bob, TestPeerProcess& alice,
                                                 const QStringList& aliceMore = {});
    // Alice, started again on a folder download she was killed in, takes it up without asking bob
    // for the listing and ends with exactly these files of it, byte-exact, in "into".
    void resumeFolder(TestPeerProcess& alice, const QStringList& arguments, const QString& name,
                      const QMap<QString, QByteArray>& files);

    testsupport::StandInService _service;
    QTemporaryDir _root;
    QString _shared;
    QByteArray _digest;
    QByteArray _slowDigest;
};

void tst_TransferEndToEnd::initTestCase()
{
    QVERIFY(_root.isValid());
    for (const char* name : {"alice", "bob", "carol"})
        QVERIFY(_service.addUser(QString::fromLatin1(name), PASSWORD));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("accepted")));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("carol"), QStringLiteral("accepted")));
    QVERIFY(_service.start());
    _service.useForClient();
    _shared = _root.filePath(QStringLiteral("films"));
    QVERIFY(QDir().mkpath(_shared + QStringLiteral("/sub")));
    QRandomGenerator random(16);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (const auto& [name, size] : {std::pair{"big.bin", FILE_SIZE}, std::pair{"slow.bin", SLOW_SIZE}}) {
        QFile file(_shared + QStringLiteral("/sub/") + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (qint64 written = 0; written < size; written += chunk.size()) {
            random.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
            QCOMPARE(file.write(chunk), chunk.size());
        }
    }
    _digest = testsupport::fileDigest(_shared + QStringLiteral("/sub/big.bin"));
    _slowDigest = testsupport::fileDigest(_shared + QStringLiteral("/sub/slow.bin"));
}

void tst_TransferEndToEnd::cleanup()
{
    QDir(_root.filePath(QStringLiteral("into"))).removeRecursively();
}

QStringList tst_TransferEndToEnd::downloadArguments(const QString& to, const QString& name) const
{
    return {QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--download"),
            QStringLiteral("bob:films/sub/") + name, QStringLiteral("--to"), to};
}

QMap<QString, QByteArray> tst_TransferEndToEnd::downloadSmallFiles(TestPeerProcess& bob, TestPeerProcess& alice,
                                                                   const QStringList& aliceMore)
{
    const QString shared = _root.filePath(QStringLiteral("many"));
    const QMap<QString, QByteArray> files = makeSmallFiles(shared);
    if (!testsupport::startBobSharingAliceDownloading(bob, shared, alice, QStringLiteral("bob:many/"),
                                                      _root.filePath(QStringLiteral("into")), PASSWORD, aliceMore))
        return {};
    return files;
}

void tst_TransferEndToEnd::downloadsByteExact_data()
{
    QTest::addColumn<bool>("relayOnly");
    QTest::newRow("direct") << false;
    QTest::newRow("relay") << true;
}

void tst_TransferEndToEnd::downloadsByteExact()
{
    QFETCH(bool, relayOnly);
    const QStringList relay = relayOnly ? QStringList{QStringLiteral("--relay-only")} : QStringList{};
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob")));
    QVERIFY(bob.start(QStringList{QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--share"), _shared} + relay,
                      PASSWORD));
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    const QString into = _root.filePath(QStringLiteral("into"));
    // The relay comes up first as a rule, and a fast machine has the whole file over it before the
    // direct link is up: the direct download is asked for once that link is up, and then it
    // carries every block.
    const QStringList how = relayOnly ? relay : QStringList{QStringLiteral("--wait-direct")};
    QVERIFY(alice.start(downloadArguments(into) + how, PASSWORD));
    QVERIFY2(alice.waitForExit() == 0, qPrintable(alice.story()));
    QVERIFY(alice.lines().contains(QStringLiteral("complete big.bin")));
    const QStringList links = alice.lines().filter(QStringLiteral("link big.bin Bob "));
    QVERIFY2(!links.isEmpty() && links.filter(relayOnly ? QStringLiteral(" direct") : QStringLiteral(" relay")).isEmpty(),
             qPrintable(links.join(u'\n')));
    QCOMPARE(testsupport::fileDigest(into + QStringLiteral("/big.bin")), _digest);
    QVERIFY(!QFile::exists(into + QStringLiteral("/big.bin.downloading")));
    QVERIFY(!QFile::exists(into + QStringLiteral("/big.bin.downloading.state")));
}

// Killed at about every tenth of the file, the downloader takes up each time from its state file,
// never from less than it had reported a second before the kill, and ends with the exact file.
void tst_TransferEndToEnd::resumesAfterKills()
{
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob")));
    QVERIFY(bob.start(QStringList{QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--share"), _shared} + SLOWLY,
                      PASSWORD));
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    const QString into = _root.filePath(QStringLiteral("into"));
    qint64 safe = 0;
    int kills = 0;
    for (int tenth = 1; tenth < 10; ++tenth) {
        QVERIFY(alice.start(downloadArguments(into, QStringLiteral("slow.bin")), PASSWORD));
        if (kills > 0) {
            QString resumed;
            QVERIFY2(alice.waitFor(QStringLiteral("resumed slow.bin "), &resumed), qPrintable(alice.story()));
            QVERIFY2(resumed.toLongLong() >= safe, qPrintable(QStringLiteral("%1 < %2").arg(resumed).arg(safe)));
        }
        qint64 previous = 0;
        qint64 latest = 0;
        QString rest;
        bool finished = false;
        while (latest < SLOW_SIZE * tenth / 10) {
            if (!alice.waitFor(QStringLiteral("progress "), &rest)) {
                finished = true;
                break;
            }
            previous = latest;
            latest = progressOf(rest);
        }
        if (finished)
            break;
        alice.kill();
        ++kills;
        // What was reported a second before the kill had long been recorded.
        safe = previous;
        tenth = int(latest * 10 / SLOW_SIZE);
    }
    QVERIFY(kills > 0);
    if (alice.waitForExit() != 0) {
        QVERIFY(alice.start(downloadArguments(into, QStringLiteral("slow.bin")), PASSWORD));
        QVERIFY2(alice.waitForExit() == 0, qPrintable(alice.story()));
    }
    QCOMPARE(testsupport::fileDigest(into + QStringLiteral("/slow.bin")), _slowDigest);
}

// A folder that is not shared with the asker: the refusal comes back, no file is made.
void tst_TransferEndToEnd::refusedWithoutAccess()
{
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob")));
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    const QString into = _root.filePath(QStringLiteral("into"));
    QVERIFY(testsupport::startBobSharingAliceDownloading(bob, _shared, alice, QStringLiteral("bob:private/big.bin"), into,
                                                         PASSWORD));
    QString message;
    QVERIFY(alice.waitFor(QStringLiteral("failed "), &message));
    QCOMPARE(message, QStringLiteral("big.bin: File not found"));
    QVERIFY(alice.waitForExit() > 0);
    QVERIFY(!QFile::exists(into + QStringLiteral("/big.bin")));
}

// Carol holds a copy of bob's file in a folder of hers: the download finds her by the file's CRC,
// takes blocks from both, and ends byte-exact from bob alone once carol quits midway.
void tst_TransferEndToEnd::twoSourcesOneQuits()
{
    const QString copy = _root.filePath(QStringLiteral("carol-share/films"));
    QVERIFY(QDir().mkpath(copy + QStringLiteral("/sub")));
    QFile::remove(copy + QStringLiteral("/sub/slow.bin"));
    QVERIFY(QFile::copy(_shared + QStringLiteral("/sub/slow.bin"), copy + QStringLiteral("/sub/slow.bin")));
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob")));
    QVERIFY(bob.start(QStringList{QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--share"), _shared} + SLOWLY,
                      PASSWORD));
    TestPeerProcess carol(_root.filePath(QStringLiteral("carol")));
    QVERIFY(carol.start(QStringList{QStringLiteral("--user"), QStringLiteral("carol"), QStringLiteral("--share"), copy} + SLOWLY,
                        PASSWORD));
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    const QString into = _root.filePath(QStringLiteral("into"));
    QVERIFY(alice.start(downloadArguments(into, QStringLiteral("slow.bin")), PASSWORD));
    // Carol's computer is found by the file's CRC and starts sending; then she quits.
    QVERIFY2(alice.waitFor(QStringLiteral("source-state slow.bin Carol Downloading")), qPrintable(alice.story()));
    carol.kill();
    QVERIFY2(alice.waitForExit() == 0, qPrintable(alice.story()));
    QCOMPARE(testsupport::fileDigest(into + QStringLiteral("/slow.bin")), _slowDigest);
    QStringList shares;
    for (const QString& line : alice.lines()) {
        if (line.startsWith(QStringLiteral("source slow.bin ")))
            shares << line.section(u' ', 2, 2);
    }
    QCOMPARE(shares, (QStringList{QStringLiteral("Bob"), QStringLiteral("Carol")}));
}

// A file of a folder protected by a password, its downloader killed midway: started again, it
// takes the password back from the credential store, asks with it and ends with the exact file.
void tst_TransferEndToEnd::resumesFromAProtectedFolder()
{
    if (qEnvironmentVariable("QUILLMESH_KEYRING") != QLatin1String("1"))
        QSKIP("no credential store on this machine to keep the password across the restart");
    const QStringList protectedFilms{QStringLiteral("--folder-password"), QStringLiteral("films:folder-Secret")};
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob")));
    QVERIFY(bob.start(QStringList{QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--share"), _shared}
                          + SLOWLY + protectedFilms,
                      PASSWORD));
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    const QString into = _root.filePath(QStringLiteral("into"));
    QVERIFY(alice.start(downloadArguments(into, QStringLiteral("slow.bin")) + protectedFilms, PASSWORD));
    QString rest;
    do {
        QVERIFY2(alice.waitFor(QStringLiteral("progress "), &rest), qPrintable(alice.story()));
    } while (progressOf(rest) < SLOW_SIZE / 4);
    alice.kill();
    // Started again without being told the password: the saved download knows it.
    QVERIFY(alice.start(downloadArguments(into, QStringLiteral("slow.bin")), PASSWORD));
    QVERIFY2(alice.waitFor(QStringLiteral("resumed slow.bin ")), qPrintable(alice.story()));
    QVERIFY2(alice.waitForExit() == 0, qPrintable(alice.story()));
    QCOMPARE(testsupport::fileDigest(into + QStringLiteral("/slow.bin")), _slowDigest);
}

// Told to wait for a direct link, the downloader holds a folder back, as it does a file, while the
// contact's computer is reached through the relay alone: nothing of it is asked for.
void tst_TransferEndToEnd::waitDirectHoldsFolders()
{
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob")));
    QVERIFY(bob.start({QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--share"), _shared,
                       QStringLiteral("--relay-only")},
                      PASSWORD));
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    const QString into = _root.filePath(QStringLiteral("into"));
    QVERIFY(alice.start({QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--download"),
                         QStringLiteral("bob:films/sub/"), QStringLiteral("--to"), into, QStringLiteral("--wait-direct")},
                        PASSWORD));
    QVERIFY2(alice.waitFor(QStringLiteral("held sub relay")), qPrintable(alice.story()));
    alice.kill();
    QVERIFY2(alice.lines().filter(QStringLiteral("state ")).isEmpty(), qPrintable(alice.story()));
    QVERIFY(!QFile::exists(into + QStringLiteral("/sub")));
}

// A folder of a few hundred small files in subfolders comes whole and byte-exact, one file after
// the other, and no partial or state file is left.
void tst_TransferEndToEnd::folderOfSmallFiles()
{
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob")));
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    const QMap<QString, QByteArray> files = downloadSmallFiles(bob, alice);
    QCOMPARE(files.size(), SMALL_FILES);
    const QString into = _root.filePath(QStringLiteral("into"));
    QVERIFY2(alice.waitForExit() == 0, qPrintable(alice.story()));
    QVERIFY(alice.lines().contains(QStringLiteral("complete many")));
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QVERIFY2(testsupport::fileDigest(into + QStringLiteral("/many/") + it.key()) == it.value(), qPrintable(it.key()));
    QDirIterator left(into, {QStringLiteral("*.downloading*")}, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY2(!left.hasNext(), qPrintable(left.hasNext() ? left.next() : QString()));
}

// Bob's folder holds links that lead out of it (to its parent, to a directory and a file beside it,
// to the root) and a chain of sixteen directories each also reached through a link: his walk ends
// (he reports the folder shared before he listens), and alice, a peer that does only what the
// protocol makes it do, downloads the folder whole, each of his files once and nothing from
// outside it.
void tst_TransferEndToEnd::folderWithLinksComesWhole()
{
    const QString base = _root.filePath(QStringLiteral("linked"));
    const QString shared = base + QStringLiteral("/films");
    QStringList expected {QStringLiteral("d"), QStringLiteral("d/a.txt"), QStringLiteral("top.txt")};
    for (const QString& file : {QStringLiteral("/d/a.txt"), QStringLiteral("/top.txt")})
        QVERIFY(writeFile(shared + file, file.toUtf8()));
    QVERIFY(writeFile(base + QStringLiteral("/outside/secret.txt"), "secret"));
    for (const auto& [link, target] : {std::pair {"loop", ".."}, std::pair {"out", "../outside"},
                                       std::pair {"secret.txt", "../outside/secret.txt"}, std::pair {"root", "/"}})
        QVERIFY(QFile::link(QString::fromLatin1(target), shared + u'/' + QLatin1String(link)));
    QString at;
    for (int level = 1; level <= 16; ++level) {
        const QString name = QStringLiteral("c%1").arg(level);
        QVERIFY(writeFile(shared + u'/' + at + name + QStringLiteral("/f.txt"), name.toUtf8()));
        QVERIFY(QFile::link(name, shared + u'/' + at + QStringLiteral("l%1").arg(level)));
        at += name;
        expected << at << at + QStringLiteral("/f.txt");
        at += u'/';
    }
    expected.sort();
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob")));
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    const QString into = _root.filePath(QStringLiteral("into"));
    QVERIFY(testsupport::startBobSharingAliceDownloading(bob, shared, alice, QStringLiteral("bob:films/"), into, PASSWORD,
                                                         {QStringLiteral("--strict")}));
    QVERIFY2(alice.waitForExit() == 0, qPrintable(alice.story()));
    QVERIFY(alice.lines().contains(QStringLiteral("complete films")));
    QCOMPARE(testsupport::entriesBelow(into + QStringLiteral("/films")), expected);
    QCOMPARE(testsupport::fileDigest(into + QStringLiteral("/films/") + at + QStringLiteral("f.txt")),
             testsupport::fileDigest(shared + u'/' + at + QStringLiteral("f.txt")));
}

void tst_TransferEndToEnd::folderResumesAfterKill_data()
{
    // Killed as soon as a few of its files are made (most have no state file on disk yet), or
    // once a quarter of the folder is in.
    QTest::addColumn<bool>("whileMade");
    QTest::newRow("while its files are made") << true;
    QTest::newRow("midway") << false;
}

// The downloader of such a folder is killed and started again on the same folders: every file it
// holds under its own name is whole at any moment, the rest is taken up from the folder's own
// record without asking bob for the listing again, and the folder ends whole and byte-exact, each
// file once, with no partial or state file left.
void tst_TransferEndToEnd::folderResumesAfterKill()
{
    QFETCH(bool, whileMade);
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob")));
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    const QMap<QString, QByteArray> files = downloadSmallFiles(bob, alice, {QStringLiteral("--timeline")});
    QCOMPARE(files.size(), SMALL_FILES);
    const QString into = _root.filePath(QStringLiteral("into"));
    QVERIFY2(alice.waitFor(QStringLiteral("listing many")), qPrintable(alice.story()));
    if (whileMade) {
        for (int made = 0; made < 20; ++made)
            QVERIFY2(alice.waitFor(QStringLiteral("file-state ")), qPrintable(alice.story()));
    } else {
        qint64 done = 0;
        qint64 total = 0;
        do {
            QString rest;
            QVERIFY2(alice.waitFor(QStringLiteral("progress "), &rest), qPrintable(alice.story()));
            done = progressOf(rest);
            total = rest.section(u'/', 1).toLongLong();
        } while (total <= 0 || done < total / 4);
        QVERIFY2(done < total, "the folder came whole before the kill");
    }
    alice.kill();
    const QString folder = into + QStringLiteral("/many");
    // What the kill left: under its own name only a whole file.
    int whole = 0;
    for (const QString& entry : testsupport::entriesBelow(folder)) {
        if (!QFileInfo(folder + u'/' + entry).isFile() || entry.contains(QStringLiteral(".downloading")))
            continue;
        QVERIFY2(files.contains(entry), qPrintable(entry));
        QVERIFY2(testsupport::fileDigest(folder + u'/' + entry) == files.value(entry), qPrintable(entry));
        ++whole;
    }
    QVERIFY(whole < SMALL_FILES);
    resumeFolder(alice, testsupport::downloadingArguments(QStringLiteral("alice"), QStringLiteral("bob:many/"), into),
                 QStringLiteral("many"), files);
}

// A file the user deletes from a running folder download stays deleted: started again after a
// kill, the downloader completes the folder without it and without asking bob for the listing.
void tst_TransferEndToEnd::deletedFileStaysDeleted()
{
    // Small files, and a large one that takes seconds at the upload limit: it is still there to be
    // deleted, whenever the folder makes it.
    const QString shared = _root.filePath(QStringLiteral("kept"));
    const QMap<QString, QByteArray> files = makeSmallFiles(shared);
    QCOMPARE(files.size(), SMALL_FILES);
    const QString large = QStringLiteral("part0/large.bin");
    QVERIFY(QFile::copy(_shared + QStringLiteral("/sub/slow.bin"), shared + u'/' + large));
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob")));
    QVERIFY(bob.start(testsupport::sharingArguments(QStringLiteral("bob"), shared) + SLOWLY, PASSWORD));
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    const QString into = _root.filePath(QStringLiteral("into"));
    const QStringList downloadFolder =
        testsupport::downloadingArguments(QStringLiteral("alice"), QStringLiteral("bob:kept/"), into);
    QVERIFY(alice.start(downloadFolder + QStringList{QStringLiteral("--timeline")}, PASSWORD));
    QVERIFY2(alice.waitFor(QStringLiteral("file-state large.bin ")), qPrintable(alice.story()));
    alice.send(QStringLiteral("delete large.bin"));
    QString answer;
    QVERIFY2(alice.waitFor(QStringLiteral("deleted large.bin "), &answer), qPrintable(alice.story()));
    QCOMPARE(answer, QStringLiteral("yes"));
    alice.kill();
    resumeFolder(alice, downloadFolder, QStringLiteral("kept"), files);
}

// A folder whose files were all made, its downloader killed while bob serves them slowly and bob
// gone meanwhile: started again, the downloader takes the folder up waiting for bob, not complete,
// and the user can pause or delete it.
void tst_TransferEndToEnd::folderTakenUpWhileBobIsAway()
{
    const QString shared = _root.filePath(QStringLiteral("few"));
    QVERIFY(QDir().mkpath(shared));
    QRandomGenerator random(4);
    QByteArray bytes(64 * 1024, Qt::Uninitialized);
    const QStringList names{QStringLiteral("a.bin"), QStringLiteral("b.bin"), QStringLiteral("c.bin")};
    for (const QString& name : names) {
        random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        QFile file(shared + u'/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    // A home of its own: the slow limit stays in its settings, away from the other tests' bob.
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob-slow")));
    QVERIFY(bob.start(testsupport::sharingArguments(QStringLiteral("bob"), shared)
                          + QStringList{QStringLiteral("--upload-limit"), QStringLiteral("1")},
                      PASSWORD));
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    const QString into = _root.filePath(QStringLiteral("into"));
    const QStringList downloadFolder =
        testsupport::downloadingArguments(QStringLiteral("alice"), QStringLiteral("bob:few/"), into);
    QVERIFY(alice.start(downloadFolder + QStringList{QStringLiteral("--timeline")}, PASSWORD));
    // Each file reports its first state once the folder's record counts it.
    QSet<QString> made;
    while (made.size() < names.size()) {
        QString rest;
        QVERIFY2(alice.waitFor(QStringLiteral("file-state "), &rest), qPrintable(alice.story()));
        made.insert(rest.section(u' ', 0, 0));
    }
    alice.kill();
    bob.kill();
    QVERIFY(alice.start(downloadFolder, PASSWORD));
    QVERIFY2(alice.waitFor(QStringLiteral("resumed few ")), qPrintable(alice.story()));
    alice.send(QStringLiteral("row few"));
    QString row;
    QVERIFY2(alice.waitFor(QStringLiteral("row few "), &row), qPrintable(alice.story()));
    QVERIFY2(!row.startsWith(QStringLiteral("Completed")), qPrintable(row));
    const QStringList actions = row.section(QStringLiteral(": "), 1).split(u',');
    QVERIFY2(actions.contains(QStringLiteral("TRAFFICITEMACTION_PAUSEDOWNLOAD"))
                 && actions.contains(QStringLiteral("TRAFFICITEMACTION_DELETEDOWNLOAD")),
             qPrintable(row));
    QVERIFY2(!alice.lines().contains(QStringLiteral("complete few")), qPrintable(alice.story()));
    alice.kill();
}

void tst_TransferEndToEnd::damagedFolderRecordIsSaid_data()
{
    QTest::addColumn<bool>("stateDamaged");
    QTest::addColumn<bool>("filesLeft");
    QTest::newRow("state damaged") << true << true;
    QTest::newRow("list gone") << false << true;
    QTest::newRow("state damaged, no file unfinished") << true << false;
}

// The downloader of a folder with more files than it makes at once is killed, and the folder's
// record beside it damaged before it starts again: the files it had made come whole, but the
// folder says its record is damaged instead of calling itself complete or too large, and what is
// left of the record stays for the user to see. So it does when no unfinished file is left below
// it to tell whose folder it was.
void tst_TransferEndToEnd::damagedFolderRecordIsSaid()
{
    QFETCH(bool, stateDamaged);
    QFETCH(bool, filesLeft);
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob")));
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    const QMap<QString, QByteArray> files = downloadSmallFiles(bob, alice, {QStringLiteral("--timeline")});
    QCOMPARE(files.size(), SMALL_FILES);
    QVERIFY2(alice.waitFor(QStringLiteral("listing many")), qPrintable(alice.story()));
    for (int made = 0; made < 20; ++made)
        QVERIFY2(alice.waitFor(QStringLiteral("file-state ")), qPrintable(alice.story()));
    alice.kill();
    const QString into = _root.filePath(QStringLiteral("into"));
    const QString statePath = into + QStringLiteral("/many.downloading.state");
    const QString listPath = into + QStringLiteral("/many.downloading.list");
    if (stateDamaged) {
        QFile state(statePath);
        QVERIFY(state.open(QIODevice::WriteOnly));
        QByteArray noise(64, Qt::Uninitialized);
        QRandomGenerator(64).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        QCOMPARE(state.write(noise), noise.size());
    } else {
        QVERIFY(QFile::remove(listPath));
    }
    const QString folder = into + QStringLiteral("/many");
    if (!filesLeft) {
        for (const QString& entry : testsupport::entriesBelow(folder)) {
            if (entry.contains(QStringLiteral(".downloading")))
                QVERIFY(QFile::remove(folder + u'/' + entry));
        }
    }
    QVERIFY(alice.start(testsupport::downloadingArguments(QStringLiteral("alice"), QStringLiteral("bob:many/"), into),
                        PASSWORD));
    QVERIFY2(alice.waitFor(QStringLiteral("resumed many ")), qPrintable(alice.story()));
    QString failure;
    QVERIFY2(alice.waitFor(QStringLiteral("failed "), &failure), qPrintable(alice.story()));
    QCOMPARE(failure, QStringLiteral("many: Damaged record"));
    QVERIFY(alice.waitForExit() > 0);
    QVERIFY2(!alice.lines().contains(QStringLiteral("complete many")), qPrintable(alice.story()));
    // Every file made before the kill came whole; those still to make did not come.
    int whole = 0;
    for (const QString& entry : testsupport::entriesBelow(folder)) {
        // The temporary of a state write the kill cut short, of a file the record no longer names.
        if (!QFileInfo(folder + u'/' + entry).isFile() || entry.endsWith(QStringLiteral(".downloading.state.writing")))
            continue;
        QVERIFY2(!entry.contains(QStringLiteral(".downloading")), qPrintable(entry));
        QVERIFY2(testsupport::fileDigest(folder + u'/' + entry) == files.value(entry), qPrintable(entry));
        ++whole;
    }
    // Without their state files, the files made came no further.
    QVERIFY(whole < SMALL_FILES && (whole > 0 || !filesLeft));
    QVERIFY(QFile::exists(statePath));
    QCOMPARE(QFile::exists(listPath), stateDamaged);
}

// Carol shares a folder holding state files, under names that only a client's own transfers
// give their files, each naming bob's file: alice's download of the folder brings none of them.
// And a state file of another letter case that an older version let in is no order for the next
// sign-in either, while alice's own state file of the exact form is taken up.
void tst_TransferEndToEnd::plantedStateFilesAreNotTakenUp()
{
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob")));
    QVERIFY(bob.start(testsupport::sharingArguments(QStringLiteral("bob"), _shared), PASSWORD));
    QString bobId;
    QTRY_VERIFY_WITH_TIMEOUT(!(bobId = settingOf(_root.filePath(QStringLiteral("bob")), QStringLiteral("bob_connectionId"))).isEmpty(),
                             TestPeerProcess::WAIT_MS);
    const QByteArray order = stateFile(QStringLiteral("\\\\bob\\%1\\films\\sub\\slow.bin").arg(bobId), SLOW_SIZE);
    const QString evil = _root.filePath(QStringLiteral("Evil"));
    QVERIFY(writeFile(evil + QStringLiteral("/readme.txt"), "hello"));
    for (const char* name : {"x.Downloading.State", "y.downloading.state", "sub/z.DOWNLOADING.STATE", "w.downloading.List"})
        QVERIFY(writeFile(evil + u'/' + QLatin1String(name), order));
    TestPeerProcess carol(_root.filePath(QStringLiteral("carol")));
    QVERIFY(carol.start(testsupport::sharingArguments(QStringLiteral("carol"), evil), PASSWORD));
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    const QString into = _root.filePath(QStringLiteral("into"));
    QVERIFY(alice.start(testsupport::downloadingArguments(QStringLiteral("alice"), QStringLiteral("carol:Evil/"), into),
                        PASSWORD));
    QVERIFY2(alice.waitForExit() == 0, qPrintable(alice.story()));
    QVERIFY(alice.lines().contains(QStringLiteral("complete Evil")));
    QCOMPARE(testsupport::entriesBelow(into), (QStringList{QStringLiteral("Evil"), QStringLiteral("Evil/readme.txt")}));

    // In the download folder, which alice's client searches for state files as it signs in.
    const QString downloads = settingOf(_root.filePath(QStringLiteral("alice")), QStringLiteral("TrafficDownloadPath"));
    QVERIFY(!downloads.isEmpty());
    const QStringList planted{downloads + QStringLiteral("/Evil/x.Downloading.State"),
                              downloads + QStringLiteral("/Keep/k.bin.downloading.state")};
    for (const QString& path : planted)
        QVERIFY(writeFile(path, order));
    QVERIFY(alice.start({QStringLiteral("--user"), QStringLiteral("alice")}, PASSWORD));
    QCOMPARE(alice.lines().filter(QStringLiteral("taken-up ")), QStringList{QStringLiteral("taken-up k.bin")});
    alice.kill();
    for (const QString& path : planted)
        QDir(QFileInfo(path).path()).removeRecursively();
}

void tst_TransferEndToEnd::folderLosingAFileSaysWhich_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("its folder renamed") << false;
    QTest::newRow("its folder deleted") << true;
}

// Bob serves a folder slowly; once a file below a subfolder has its first bytes here, that
// subfolder is renamed or deleted on bob's disk. The folder download ends saying which file failed
// and why, in its text and in the log; its other file is whole, and the failed file keeps what a
// resume needs: with the file back on bob's disk, alice started again takes the folder up and ends
// it whole and byte-exact, nothing left beside it.
void tst_TransferEndToEnd::folderLosingAFileSaysWhich()
{
    QFETCH(bool, deleted);
    const QString shared = _root.filePath(QStringLiteral("lost"));
    QDir(shared).removeRecursively();
    // Below 512 KiB the file has no CRC: no further source is looked for once it is gone. At
    // 1 KiB a second it is still on its way whatever the machine.
    const QString away = QStringLiteral("sub/away.bin");
    constexpr int KEPT_SIZE = 1024;
    QRandomGenerator random(7);
    QMap<QString, QByteArray> files;
    for (const auto& [name, size] : {std::pair{QStringLiteral("keep.bin"), KEPT_SIZE}, std::pair{away, 500 * 1024}}) {
        QByteArray bytes(size, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        QVERIFY(writeFile(shared + u'/' + name, bytes));
        files.insert(name, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    }
    // A home of its own: its computer stays the same when it starts again.
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob-lost")));
    const QStringList sharing = testsupport::sharingArguments(QStringLiteral("bob"), shared);
    QVERIFY(bob.start(sharing + QStringList{QStringLiteral("--upload-limit"), QStringLiteral("1")}, PASSWORD));
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    const QString into = _root.filePath(QStringLiteral("into"));
    const QStringList downloadFolder =
        testsupport::downloadingArguments(QStringLiteral("alice"), QStringLiteral("bob:lost/"), into);
    QVERIFY(alice.start(downloadFolder, PASSWORD));
    // Past keep.bin's bytes: some of away.bin's are in.
    QString progress;
    do
        QVERIFY2(alice.waitFor(QStringLiteral("progress lost "), &progress), qPrintable(alice.story()));
    while (progress.section(u'/', 0, 0).toLongLong() <= KEPT_SIZE);
    // Kept aside through a second name, with its date, to be put back later.
    const QString kept = _root.filePath(QStringLiteral("away-kept.bin"));
    QFile::remove(kept);
    if (deleted) {
        QCOMPARE(::link(QFile::encodeName(shared + u'/' + away).constData(), QFile::encodeName(kept).constData()), 0);
        QVERIFY(QDir(shared + QStringLiteral("/sub")).removeRecursively());
    } else {
        QVERIFY(QDir().rename(shared + QStringLiteral("/sub"), shared + QStringLiteral("/moved")));
    }
    QString failure;
    QVERIFY2(alice.waitFor(QStringLiteral("failed "), &failure), qPrintable(alice.story()));
    QCOMPARE(failure, QStringLiteral("lost: sub/away.bin: File not found"));
    QVERIFY(alice.waitForExit() > 0);
    // Its files going with the session are none completing.
    QVERIFY2(!alice.lines().contains(QStringLiteral("complete lost")), qPrintable(alice.story()));
    QFile log(_root.filePath(QStringLiteral("alice/peer.log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY2(log.readAll().contains("file of a folder download failed: " + QFile::encodeName(into)
                                    + "/lost/sub/away.bin (File not found)"),
             qPrintable(alice.story()));
    const QString folder = into + QStringLiteral("/lost");
    QCOMPARE(testsupport::fileDigest(folder + QStringLiteral("/keep.bin")), files.value(QStringLiteral("keep.bin")));
    QVERIFY(QFileInfo(folder + u'/' + away + QStringLiteral(".downloading")).size() > 0);
    QVERIFY(QFile::exists(folder + u'/' + away + QStringLiteral(".downloading.state")));
    QVERIFY(QFile::exists(folder + QStringLiteral(".downloading.state")));

    bob.kill();
    if (deleted) {
        QVERIFY(QDir().mkpath(shared + QStringLiteral("/sub")));
        QVERIFY(QFile::rename(kept, shared + u'/' + away));
    } else {
        QVERIFY(QDir().rename(shared + QStringLiteral("/moved"), shared + QStringLiteral("/sub")));
    }
    QVERIFY(bob.start(sharing + SLOWLY, PASSWORD));
    resumeFolder(alice, downloadFolder, QStringLiteral("lost"), files);
}

// The download command of a running peer takes a folder, and a target, whose names hold blanks
// or quotes, each given in double quotes.
void tst_TransferEndToEnd::downloadCommandTakesQuotedNames()
{
    QRandomGenerator random(8);
    QMap<QString, QByteArray> files;
    for (const QString& name : {QStringLiteral("my films/a b.bin"), QStringLiteral("say \"hi\"/x.bin")}) {
        QByteArray bytes(64 * 1024, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        QVERIFY(writeFile(_root.filePath(name), bytes));
        files.insert(name, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    }
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob")));
    QVERIFY(bob.start(testsupport::sharingArguments(QStringLiteral("bob"), _root.filePath(QStringLiteral("my films")))
                          + QStringList{QStringLiteral("--share"), _root.filePath(QStringLiteral("say \"hi\""))},
                      PASSWORD));
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    QVERIFY(alice.start({QStringLiteral("--user"), QStringLiteral("alice")}, PASSWORD));
    const QString into = _root.filePath(QStringLiteral("into"));
    const QString blankInto = into + QStringLiteral("/with blank");
    alice.send(QStringLiteral("download \"bob:my films/\" %1").arg(into));
    alice.send(QStringLiteral("download \"bob:say \\\"hi\\\"/\" \"%1\"").arg(blankInto));
    QVERIFY2(alice.waitFor(QStringLiteral("complete my films")), qPrintable(alice.story()));
    QVERIFY2(alice.waitFor(QStringLiteral("complete say \"hi\"")), qPrintable(alice.story()));
    alice.kill();
    QCOMPARE(testsupport::fileDigest(into + QStringLiteral("/my films/a b.bin")),
             files.value(QStringLiteral("my films/a b.bin")));
    QCOMPARE(testsupport::fileDigest(blankInto + QStringLiteral("/say \"hi\"/x.bin")),
             files.value(QStringLiteral("say \"hi\"/x.bin")));
}

void tst_TransferEndToEnd::resumeFolder(TestPeerProcess& alice, const QStringList& arguments, const QString& name,
                                        const QMap<QString, QByteArray>& files)
{
    QVERIFY(alice.start(arguments, PASSWORD));
    QVERIFY2(alice.waitFor(QStringLiteral("resumed %1 ").arg(name)), qPrintable(alice.story()));
    QVERIFY2(alice.waitForExit() == 0, qPrintable(alice.story()));
    QVERIFY(alice.lines().contains(QStringLiteral("complete ") + name));
    QVERIFY2(!alice.lines().contains(QStringLiteral("listing ") + name), qPrintable(alice.story()));
    // Those files and nothing else: neither a partial nor a state file, the folder's own included.
    const QString into = _root.filePath(QStringLiteral("into"));
    QStringList found;
    for (const QString& entry : testsupport::entriesBelow(into)) {
        if (QFileInfo(into + u'/' + entry).isFile())
            found << entry;
    }
    QStringList expected;
    for (const QString& file : files.keys())
        expected << name + u'/' + file;
    QCOMPARE(found, expected);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QVERIFY2(testsupport::fileDigest(into + u'/' + name + u'/' + it.key()) == it.value(), qPrintable(it.key()));
}

QTEST_GUILESS_MAIN(tst_TransferEndToEnd)
#include "tst_TransferEndToEnd.moc"
