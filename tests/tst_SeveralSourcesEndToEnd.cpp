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
    void limitedSourcesEachBringAShare();
    void aContactWhoStartsSharingBecomesASource();

private:
    // The folder "films" that the contact shares.
    QString share(const QString& name) const { return _root.filePath(name + QStringLiteral("-share/films")); }
    bool startSharer(TestPeerProcess& peer, const QString& name);
    QStringList downloadArguments() const;

    testsupport::StandInService _service;
    QTemporaryDir _root;
    QByteArray _digest;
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
}

void tst_SeveralSourcesEndToEnd::cleanup()
{
    QDir(_root.filePath(QStringLiteral("into"))).removeRecursively();
}

bool tst_SeveralSourcesEndToEnd::startSharer(TestPeerProcess& peer, const QString& name)
{
    return peer.start(QStringList{QStringLiteral("--user"), name, QStringLiteral("--share"), share(name)} + LIMITED,
                      PASSWORD);
}

QStringList tst_SeveralSourcesEndToEnd::downloadArguments() const
{
    return {QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--download"),
            QStringLiteral("bob:films/") + FILE_NAME, QStringLiteral("--to"), _root.filePath(QStringLiteral("into"))};
}

// Bob, carol and dave each serve the file slowly: carol and dave are found by its CRC, and each of
// the three brings a fair part of the bytes of a file that ends byte-exact.
void tst_SeveralSourcesEndToEnd::limitedSourcesEachBringAShare()
{
    std::vector<std::unique_ptr<TestPeerProcess>> sharers;
    for (const char* name : {"bob", "carol", "dave"}) {
        sharers.push_back(std::make_unique<TestPeerProcess>(_root.filePath(QString::fromLatin1(name))));
        QVERIFY(startSharer(*sharers.back(), QString::fromLatin1(name)));
    }
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice")));
    QVERIFY(alice.start(downloadArguments(), PASSWORD));
    QVERIFY2(alice.waitForExit() == 0, qPrintable(alice.story()));
    QCOMPARE(testsupport::fileDigest(_root.filePath(QStringLiteral("into/")) + FILE_NAME), _digest);
    const QMap<QString, qint64> shares = sourceShares(alice.lines());
    QCOMPARE(shares.keys(), (QStringList{QStringLiteral("Bob"), QStringLiteral("Carol"), QStringLiteral("Dave")}));
    for (auto it = shares.cbegin(); it != shares.cend(); ++it)
        QVERIFY2(it.value() >= FILE_SIZE / 6, qPrintable(QStringLiteral("%1 brought %2").arg(it.key()).arg(it.value())));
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
    TestPeerProcess bob(_root.filePath(QStringLiteral("bob")));
    QVERIFY(startSharer(bob, QStringLiteral("bob")));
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

QTEST_GUILESS_MAIN(tst_SeveralSourcesEndToEnd)
#include "tst_SeveralSourcesEndToEnd.moc"
