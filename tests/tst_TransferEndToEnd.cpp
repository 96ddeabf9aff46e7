#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "StandInService.h"
#include "TestPeerProcess.h"

using testsupport::TestPeerProcess;

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
constexpr qint64 FILE_SIZE = 64 * 1024 * 1024;

QByteArray digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// "progress NAME DONE/SIZE" -> DONE
qint64 progressOf(const QString& rest)
{
    return rest.section(u' ', 1).section(u'/', 0, 0).toLongLong();
}
} // namespace

// Real processes: the stand-in service, a test peer that shares a 64 MiB file and one that
// downloads it, directly and through the relay, killed and restarted, or refused.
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

private:
    QStringList downloadArguments(const QString& to) const;

    testsupport::StandInService _service;
    QTemporaryDir _root;
    QString _shared;
    QByteArray _digest;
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
    QFile big(_shared + QStringLiteral("/sub/big.bin"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QRandomGenerator random(16);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 written = 0; written < FILE_SIZE; written += chunk.size()) {
        random.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        QCOMPARE(big.write(chunk), chunk.size());
    }
    big.close();
    _digest = digest(big.fileName());
}

void tst_TransferEndToEnd::cleanup()
{
    QDir(_root.filePath(QStringLiteral("into"))).removeRecursively();
}

QStringList tst_TransferEndToEnd::downloadArguments(const QString& to) const
{
    return {QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--download"),
            QStringLiteral("bob:films/sub/big.bin"), QStringLiteral("--to"), to};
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
    QVERIFY(alice.start(downloadArguments(into) + relay, PASSWORD));
    QVERIFY2(alice.waitForExit() == 0, qPrintable(alice.story()));
    QVERIFY(alice.lines().contains(QStringLiteral("complete big.bin")));
    // Both links may come up; once both are, the direct one carries the data.
    const QStringList links = alice.lines().filter(QStringLiteral("link big.bin Bob "));
    QVERIFY2(!links.isEmpty() && links.last().endsWith(relayOnly ? QStringLiteral(" relay") : QStringLiteral(" direct")),
             qPrintable(links.join(u'\n')));
    if (relayOnly)
        QCOMPARE(links.filter(QStringLiteral(" direct")).size(), 0);
    QCOMPARE(digest(into + QStringLiteral("/big.bin")), _digest);
    QVERIFY(!QFile::exists(into + QStringLiteral("/big.bin.downloading")));
    QVERIFY(!QFile::exists(into + QStringLiteral("/big.bin.downloading.state")));
}

// Killed at about every tenth of the file, the downloader takes up each time from its state file,
// never from less than it had reported a second before the kill, and ends with the exact file.
void tst_TransferEndToEnd::resumesAfterKills()
{
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob")));
    QVERIFY(bob.start({QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--share"), _shared}, PASSWORD));
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    const QString into = _root.filePath(QStringLiteral("into"));
    qint64 safe = 0;
    int kills = 0;
    for (int tenth = 1; tenth < 10; ++tenth) {
        QVERIFY(alice.start(downloadArguments(into), PASSWORD));
        if (kills > 0) {
            QString resumed;
            QVERIFY2(alice.waitFor(QStringLiteral("resumed big.bin "), &resumed), qPrintable(alice.story()));
            QVERIFY2(resumed.toLongLong() >= safe, qPrintable(QStringLiteral("%1 < %2").arg(resumed).arg(safe)));
        }
        qint64 previous = 0;
        qint64 latest = 0;
        QString rest;
        bool finished = false;
        while (latest < FILE_SIZE * tenth / 10) {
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
        tenth = int(latest * 10 / FILE_SIZE);
    }
    QVERIFY(kills > 0);
    if (alice.waitForExit() != 0) {
        QVERIFY(alice.start(downloadArguments(into), PASSWORD));
        QVERIFY2(alice.waitForExit() == 0, qPrintable(alice.story()));
    }
    QCOMPARE(digest(into + QStringLiteral("/big.bin")), _digest);
}

// A folder that is not shared with the asker: the refusal comes back, no file is made.
void tst_TransferEndToEnd::refusedWithoutAccess()
{
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob")));
    QVERIFY(bob.start({QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--share"), _shared}, PASSWORD));
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    const QString into = _root.filePath(QStringLiteral("into"));
    QVERIFY(alice.start({QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--download"),
                         QStringLiteral("bob:private/big.bin"), QStringLiteral("--to"), into},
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
    QFile::remove(copy + QStringLiteral("/sub/big.bin"));
    QVERIFY(QFile::copy(_shared + QStringLiteral("/sub/big.bin"), copy + QStringLiteral("/sub/big.bin")));
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob")));
    QVERIFY(bob.start({QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--share"), _shared}, PASSWORD));
    TestPeerProcess carol(_root.filePath(QStringLiteral("carol")));
    QVERIFY(carol.start({QStringLiteral("--user"), QStringLiteral("carol"), QStringLiteral("--share"), copy}, PASSWORD));
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    const QString into = _root.filePath(QStringLiteral("into"));
    QVERIFY(alice.start(downloadArguments(into), PASSWORD));
    // Carol's computer is found by the file's CRC and starts sending; then she quits.
    QVERIFY2(alice.waitFor(QStringLiteral("source-state big.bin Carol Downloading")), qPrintable(alice.story()));
    carol.kill();
    QVERIFY2(alice.waitForExit() == 0, qPrintable(alice.story()));
    QCOMPARE(digest(into + QStringLiteral("/big.bin")), _digest);
    QStringList shares;
    for (const QString& line : alice.lines()) {
        if (line.startsWith(QStringLiteral("source big.bin ")))
            shares << line.section(u' ', 2, 2);
    }
    QCOMPARE(shares, (QStringList{QStringLiteral("Bob"), QStringLiteral("Carol")}));
}

QTEST_GUILESS_MAIN(tst_TransferEndToEnd)
#include "tst_TransferEndToEnd.moc"
