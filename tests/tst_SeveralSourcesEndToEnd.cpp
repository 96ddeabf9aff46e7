#include <QDir>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "FileTree.h"
#include "StandInService.h"
#include "TestPeerProcess.h"

using testsupport::TestPeerProcess;

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
constexpr qint64 FILE_SIZE = 4 * 1024 * 1024;
// Slow enough that bob alone would take 16 s, so that the others have the time to join.
const QStringList LIMITED{QStringLiteral("--upload-limit"), QStringLiteral("256")};
const QString FILE_NAME = QStringLiteral("slow.bin");
// Large enough that a contact who forges a tenth of what she sends, and is never caught, sends
// some eighty stretches that each get a sample.
constexpr qint64 LARGE_SIZE = 32 * 1024 * 1024;
const QString LARGE_NAME = QStringLiteral("large.bin");
// Only the first and last 256 KiB make a file's CRC.
constexpr qint64 CRC_PART = 256 * 1024;

// "source slow.bin CONTACT BYTES" of a completed download, by contact.
QMap<QString, qint64> sourceShares(const QStringList& lines)
{
    QMap<QString, qint64> shares;
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("source ") + FILE_NAME + u' '))
            shares.insert(line.section(u' ', 2, 2), line.section(u' ', 3).toLongLong());
    }
    return shares;
}
} // namespace

// Real processes: the stand-in service and test peers that each serve the same file at a low
// upload limit, and one that downloads it from them all at once.
class tst_SeveralSourcesEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void limitedSourcesEachBringAShare_data();
    void limitedSourcesEachBringAShare();
    void aSecondDownloadFindsTheSourcesAgain();
    void aContactWhoStartsSharingBecomesASource();
    void aSourceSendingOtherBytesIsDropped_data();
    void aSourceSendingOtherBytesIsDropped();
    void aWholeDownloadLetsItsFurtherSourcesGo();
    void aSourceLeftWaitingUntilAskedAgainStays();

private:
    // The folder "films" that the contact shares.
    QString share(const QString& name) const { return _root.filePath(name + QStringLiteral("-share/films")); }
    // A peer of that name sharing its folder, with the further arguments.
    bool startSharing(TestPeerProcess& peer, const QString& name, const QStringList& more);
    QStringList downloadArguments() const;
    static bool writeFile(const QString& path, const QByteArray& bytes);

    testsupport::StandInService _service;
    QTemporaryDir _root;
    QByteArray _digest;
    QByteArray _large;
};

void tst_SeveralSourcesEndToEnd::initTestCase()
{
    QVERIFY(_root.isValid());
    for (const char* name : {"alice", "bob", "carol", "dave"})
        QVERIFY(_service.addUser(QString::fromLatin1(name), PASSWORD));
    for (const char* name : {"bob", "carol", "dave"})
        QVERIFY(_service.addContact(QStringLiteral("alice"), QString::fromLatin1(name), QStringLiteral("accepted")));
    QVERIFY(_service.start());
    _service.useForClient();
    const QString original = share(QStringLiteral("bob")) + u'/' + FILE_NAME;
    QVERIFY(QDir().mkpath(share(QStringLiteral("bob"))));
    QFile file(original);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray bytes(FILE_SIZE, Qt::Uninitialized);
    QRandomGenerator(23).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    QCOMPARE(file.write(bytes), FILE_SIZE);
    file.close();
    _digest = testsupport::fileDigest(original);
    for (const char* name : {"carol", "dave"}) {
        QVERIFY(QDir().mkpath(share(QString::fromLatin1(name))));
        QVERIFY(QFile::copy(original, share(QString::fromLatin1(name)) + u'/' + FILE_NAME));
    }
    _large.resize(LARGE_SIZE);
    QRandomGenerator(29).fillRange(reinterpret_cast<quint32*>(_large.data()), _large.size() / 4);
    for (const char* name : {"bob", "dave"})
        QVERIFY(writeFile(share(QString::fromLatin1(name)) + u'/' + LARGE_NAME, _large));
}

bool tst_SeveralSourcesEndToEnd::writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void tst_SeveralSourcesEndToEnd::cleanup()
{
    QDir(_root.filePath(QStringLiteral("into"))).removeRecursively();
}

bool tst_SeveralSourcesEndToEnd::startSharing(TestPeerProcess& peer, const QString& name, const QStringList& more)
{
    return peer.start(QStringList{QStringLiteral("--user"), name, QStringLiteral("--share"), share(name)} + more, PASSWORD);
}

QStringList tst_SeveralSourcesEndToEnd::downloadArguments() const
{
    return {QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--download"),
            QStringLiteral("bob:films/") + FILE_NAME, QStringLiteral("--to"), _root.filePath(QStringLiteral("into"))};
}

void tst_SeveralSourcesEndToEnd::limitedSourcesEachBringAShare_data()
{
    QTest::addColumn<QStringList>("how");
    QTest::addColumn<QStringList>("sharing");
    // What each source brings at least.
    QTest::addColumn<qint64>("least");
    const QStringList asLink{QStringLiteral("--as-link")};
    QTest::newRow("size from the listing") << QStringList{} << QStringList{} << FILE_SIZE / 6;
    // As from a link: the size comes only with bob's answer to the request, and carol and dave are
    // looked for only then, several exchanges later, while bob sends on: how much of the file is
    // left for them depends on how busy the machine is, so that they are asked only to bring some.
    QTest::newRow("started as a link") << asLink << QStringList{} << qint64(1);
    QTest::newRow("started as a link, strict sharers") << asLink << QStringList{QStringLiteral("--strict")} << qint64(1);
}

// Bob, carol and dave each serve the file slowly: carol and dave are found by its CRC, and each of
// the three brings bytes (a fair part of them when the size was known from the start) of a file
// that ends byte-exact.
void tst_SeveralSourcesEndToEnd::limitedSourcesEachBringAShare()
{
    QFETCH(QStringList, how);
    QFETCH(QStringList, sharing);
    QFETCH(qint64, least);
    std::vector<std::unique_ptr<TestPeerProcess>> sharers;
    for (const char* name : {"bob", "carol", "dave"}) {
        sharers.push_back(std::make_unique<TestPeerProcess>(_root.filePath(QString::fromLatin1(name))));
        QVERIFY(startSharing(*sharers.back(), QString::fromLatin1(name), LIMITED + sharing));
    }
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    QVERIFY(alice.start(downloadArguments() + how, PASSWORD));
    QVERIFY2(alice.waitForExit() == 0, qPrintable(alice.story()));
    QCOMPARE(testsupport::fileDigest(_root.filePath(QStringLiteral("into/")) + FILE_NAME), _digest);
    const QMap<QString, qint64> shares = sourceShares(alice.lines());
    QVERIFY2(shares.size() == 3, qPrintable(alice.story()));
    QCOMPARE(shares.keys(), (QStringList{QStringLiteral("Bob"), QStringLiteral("Carol"), QStringLiteral("Dave")}));
    for (auto it = shares.cbegin(); it != shares.cend(); ++it)
        QVERIFY2(it.value() >= least, qPrintable(QStringLiteral("%1 brought %2").arg(it.key()).arg(it.value())));
}

// Alice downloads the file from bob, carol and dave, then again into another folder while the
// first download is still listed, complete: carol and dave are sources of the second as well.
void tst_SeveralSourcesEndToEnd::aSecondDownloadFindsTheSourcesAgain()
{
    std::vector<std::unique_ptr<TestPeerProcess>> sharers;
    for (const char* name : {"bob", "carol", "dave"}) {
        sharers.push_back(std::make_unique<TestPeerProcess>(_root.filePath(QString::fromLatin1(name))));
        QVERIFY(startSharing(*sharers.back(), QString::fromLatin1(name), LIMITED));
    }
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    QVERIFY(alice.start({QStringLiteral("--user"), QStringLiteral("alice")}, PASSWORD));
    qsizetype seen = 0;
    for (const char* folder : {"into/first", "into/second"}) {
        const QString into = _root.filePath(QString::fromLatin1(folder));
        alice.send(QStringLiteral("download bob:films/%1 %2").arg(FILE_NAME, into));
        QVERIFY2(alice.waitFor(QStringLiteral("complete ") + FILE_NAME), qPrintable(alice.story()));
        QCOMPARE(testsupport::fileDigest(into + u'/' + FILE_NAME), _digest);
        const QStringList lines = alice.lines();
        const QMap<QString, qint64> shares = sourceShares(lines.mid(seen));
        seen = lines.size();
        QVERIFY2(shares.keys() == (QStringList{QStringLiteral("Bob"), QStringLiteral("Carol"), QStringLiteral("Dave")}),
                 qPrintable(alice.story()));
        for (auto it = shares.cbegin(); it != shares.cend(); ++it)
            QVERIFY2(it.value() > 0, qPrintable(QStringLiteral("%1 brought nothing to %2").arg(it.key(), into)));
    }
}

// Carol is connected from the start but shares the file only once the download runs, after the
// search among all contacts has gone: the change of her shares makes her a source, without a
// restart, and the file ends byte-exact.
void tst_SeveralSourcesEndToEnd::aContactWhoStartsSharingBecomesASource()
{
    const QString carols = _root.filePath(QStringLiteral("carol-later/films"));
    QVERIFY(QDir().mkpath(carols));
    const QString aside = _root.filePath(QStringLiteral("carol-aside.bin"));
    QFile::remove(aside);
    QFile::remove(carols + u'/' + FILE_NAME);
    QVERIFY(QFile::copy(share(QStringLiteral("bob")) + u'/' + FILE_NAME, aside));
    // Bob at half the others' rate: the rest of the file outlasts carol's rescan, her notice and
    // the search it starts, however loaded the machine.
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob")));
    QVERIFY(startSharing(bob, QStringLiteral("bob"), {QStringLiteral("--upload-limit"), QStringLiteral("128")}));
    TestPeerProcess carol(_root.filePath(QStringLiteral("carol-later")));
    QVERIFY(carol.start(QStringList{QStringLiteral("--user"), QStringLiteral("carol"), QStringLiteral("--share"), carols}
                            + LIMITED,
                        PASSWORD));
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    QVERIFY(alice.start(downloadArguments(), PASSWORD));
    // A quarter of the file from bob: by then every contact has been asked once.
    QString rest;
    do {
        QVERIFY2(alice.waitFor(QStringLiteral("progress "), &rest), qPrintable(alice.story()));
    } while (rest.section(u' ', 1).section(u'/', 0, 0).toLongLong() < FILE_SIZE / 4);
    QVERIFY(alice.lines().filter(QStringLiteral("Carol")).isEmpty());
    // Whole at once, as a finished copy appears.
    QVERIFY(QFile::rename(aside, carols + u'/' + FILE_NAME));
    QVERIFY2(alice.waitFor(QStringLiteral("source-state ") + FILE_NAME + QStringLiteral(" Carol Downloading")),
             qPrintable(alice.story()));
    QVERIFY2(alice.waitForExit() == 0, qPrintable(alice.story()));
    QCOMPARE(testsupport::fileDigest(_root.filePath(QStringLiteral("into/")) + FILE_NAME), _digest);
    QVERIFY(sourceShares(alice.lines()).value(QStringLiteral("Carol")) > 0);
}

void tst_SeveralSourcesEndToEnd::aSourceSendingOtherBytesIsDropped_data()
{
    QTest::addColumn<QByteArray>("carols");
    // The same size and the same first and last 256 KiB, hence the same CRC: carol is found.
    QByteArray other = _large;
    QRandomGenerator(31).fillRange(reinterpret_cast<quint32*>(other.data() + CRC_PART),
                                   (LARGE_SIZE - 2 * CRC_PART) / 4);
    QTest::newRow("other bytes between the ends") << other;
    // Honest in its first megabyte, then one 8 KiB block in ten forged, all the way.
    QByteArray tenth = _large;
    constexpr qint64 block = 8192;
    for (qint64 at = 1024 * 1024; at + block <= LARGE_SIZE - CRC_PART; at += 10 * block) {
        for (qint64 i = at; i < at + block; ++i)
            tenth[i] = char(~tenth.at(i));
    }
    QTest::newRow("a tenth forged after the first megabyte") << tenth;
}

// Carol answers the search with a file of the same size and CRC but other bytes. Bob, the contact
// the download was asked of, is read again at samples of what carol sends: she is dropped, what
// she and dave sent is fetched again from bob, and the file ends byte-exact.
void tst_SeveralSourcesEndToEnd::aSourceSendingOtherBytesIsDropped()
{
    QFETCH(QByteArray, carols);
    QVERIFY(writeFile(share(QStringLiteral("carol")) + u'/' + LARGE_NAME, carols));
    // Carol is the fastest: left unchecked she would send most of the file.
    const QMap<QString, QString> limits{{QStringLiteral("bob"), QStringLiteral("2048")},
                                        {QStringLiteral("carol"), QStringLiteral("8192")},
                                        {QStringLiteral("dave"), QStringLiteral("2048")}};
    std::vector<std::unique_ptr<TestPeerProcess>> sharers;
    for (auto it = limits.cbegin(); it != limits.cend(); ++it) {
        sharers.push_back(std::make_unique<TestPeerProcess>(_root.filePath(it.key())));
        QVERIFY(sharers.back()->start(QStringList{QStringLiteral("--user"), it.key(), QStringLiteral("--share"),
                                                  share(it.key()), QStringLiteral("--upload-limit"), it.value()},
                                      PASSWORD));
    }
    const QString alicesRoot = _root.filePath(QStringLiteral("alice"));
    QFile::remove(alicesRoot + QStringLiteral("/peer.log"));
    TestPeerProcess alice(alicesRoot);
    QVERIFY(alice.start({QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--download"),
                         QStringLiteral("bob:films/") + LARGE_NAME, QStringLiteral("--to"),
                         _root.filePath(QStringLiteral("into"))},
                        PASSWORD));
    QVERIFY2(alice.waitForExit() == 0, qPrintable(alice.story()));
    QFile into(_root.filePath(QStringLiteral("into/")) + LARGE_NAME);
    QVERIFY(into.open(QIODevice::ReadOnly));
    QVERIFY2(into.readAll() == _large, qPrintable(alice.story()));
    QVERIFY2(alice.lines().contains(QStringLiteral("source-state ") + LARGE_NAME + QStringLiteral(" Carol Aborted (File modified)")),
             qPrintable(alice.story()));
    QFile log(alicesRoot + QStringLiteral("/peer.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Said once, by the contacts' names.
    QCOMPARE(log.readAll().count("carol sent other bytes of " + LARGE_NAME.toUtf8() + " than bob"), 1);
}

// Dave, much faster than bob, sends the rest of the file; bob, whom the download was asked of, is
// still to be read again at samples of dave's bytes when he leaves. Dave is let go at the last byte,
// told the file is complete: another download from him (one place for his computer here, one
// upload slot for alice there) runs and ends while the first still waits for bob.
void tst_SeveralSourcesEndToEnd::aWholeDownloadLetsItsFurtherSourcesGo()
{
    const QByteArray small = QByteArray(64 * 1024, 's');
    QVERIFY(writeFile(share(QStringLiteral("dave")) + QStringLiteral("/small.bin"), small));
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob")));
    QVERIFY(startSharing(bob, QStringLiteral("bob"), {QStringLiteral("--upload-limit"), QStringLiteral("8")}));
    // One upload slot for each computer of a contact there, one download place for each computer
    // here.
    TestPeerProcess dave(_root.filePath(QStringLiteral("dave")));
    QVERIFY(startSharing(dave, QStringLiteral("dave"), {QStringLiteral("--max-uploads-per-user"), QStringLiteral("1")}));
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    QVERIFY(alice.start({QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--max-downloads-per-user"),
                         QStringLiteral("1")},
                        PASSWORD));
    const QString into = _root.filePath(QStringLiteral("into"));
    alice.send(QStringLiteral("download bob:films/%1 %2").arg(FILE_NAME, into));
    QVERIFY2(alice.waitFor(QStringLiteral("source-state %1 Dave Completed").arg(FILE_NAME)), qPrintable(alice.story()));
    QVERIFY2(!alice.lines().contains(QStringLiteral("complete ") + FILE_NAME), qPrintable(alice.story()));
    bob.kill();
    QVERIFY2(alice.waitFor(QStringLiteral("state %1 Offline user").arg(FILE_NAME)), qPrintable(alice.story()));
    alice.send(QStringLiteral("download dave:films/small.bin %1").arg(into));
    QVERIFY2(alice.waitFor(QStringLiteral("complete small.bin")), qPrintable(alice.story()));
    QFile got(into + QStringLiteral("/small.bin"));
    QVERIFY(got.open(QIODevice::ReadOnly));
    QCOMPARE(got.readAll(), small);
    QVERIFY2(!alice.lines().contains(QStringLiteral("complete ") + FILE_NAME), qPrintable(alice.story()));
}

// Dave, a peer that does only what the protocol makes it do, serves two files to alice under one
// low upload limit: the upload that began first takes each second's allowance, and the other, of
// which alice's download from bob made dave a further source, is left waiting until it is asked
// again, run after run. Dave is not dropped for it: bob brings the file, and dave is told at the
// end that it is complete, not that his file changed.
void tst_SeveralSourcesEndToEnd::aSourceLeftWaitingUntilAskedAgainStays()
{
    constexpr qint64 size = 1024 * 1024;
    QByteArray steady(size, Qt::Uninitialized);
    QRandomGenerator(37).fillRange(reinterpret_cast<quint32*>(steady.data()), steady.size() / 4);
    for (const char* name : {"bob", "dave"})
        QVERIFY(writeFile(share(QString::fromLatin1(name)) + QStringLiteral("/steady.bin"), steady));
    QVERIFY(writeFile(share(QStringLiteral("dave")) + QStringLiteral("/long.bin"), QByteArray(size, 'l')));
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob")));
    QVERIFY(startSharing(bob, QStringLiteral("bob"), {QStringLiteral("--upload-limit"), QStringLiteral("64")}));
    TestPeerProcess dave(_root.filePath(QStringLiteral("dave")));
    QVERIFY(startSharing(dave, QStringLiteral("dave"),
                         {QStringLiteral("--strict"), QStringLiteral("--upload-limit"), QStringLiteral("8"),
                          QStringLiteral("--max-uploads-per-user"), QStringLiteral("2")}));
    // A source that gets nothing asks again after a second, not eight: the runs dave is left
    // waiting in come one after the other.
    const QString alicesRoot = _root.filePath(QStringLiteral("alice"));
    QFile::remove(alicesRoot + QStringLiteral("/peer.log"));
    TestPeerProcess alice(alicesRoot);
    QVERIFY(alice.start({QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--max-downloads-per-user"),
                         QStringLiteral("2"), QStringLiteral("--block-timeout-ms"), QStringLiteral("1000")},
                        PASSWORD));
    const QString into = _root.filePath(QStringLiteral("into"));
    alice.send(QStringLiteral("download dave:films/long.bin %1").arg(into));
    QVERIFY2(alice.waitFor(QStringLiteral("source-state long.bin Dave Downloading")), qPrintable(alice.story()));
    alice.send(QStringLiteral("download bob:films/steady.bin %1").arg(into));
    QVERIFY2(alice.waitFor(QStringLiteral("source-state steady.bin Dave Downloading")), qPrintable(alice.story()));
    QVERIFY2(alice.waitFor(QStringLiteral("complete steady.bin")), qPrintable(alice.story()));
    QFile got(into + QStringLiteral("/steady.bin"));
    QVERIFY(got.open(QIODevice::ReadOnly));
    QVERIFY(got.readAll() == steady);
    // The download's end is told before its sources'.
    QVERIFY2(alice.waitFor(QStringLiteral("source-state steady.bin Dave Completed")), qPrintable(alice.story()));
    QVERIFY2(alice.lines().filter(QStringLiteral("source-state steady.bin Dave Aborted")).isEmpty(), qPrintable(alice.story()));
    QFile log(alicesRoot + QStringLiteral("/peer.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(!log.readAll().contains("dave sends too little"));
}

QTEST_GUILESS_MAIN(tst_SeveralSourcesEndToEnd)
#include "tst_SeveralSourcesEndToEnd.moc"
