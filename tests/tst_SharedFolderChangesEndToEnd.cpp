#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "FileTree.h"
#include "StandInService.h"
#include "TestMain.h"
#include "TestPeerProcess.h"

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");

// A file of its own bytes, written and closed in one go.
bool writeFile(const QString& path, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) && file.write(bytes) == size;
}

// The files below a folder with their digests, its directories too.
QMap<QString, QByteArray> contentOf(const QString& folder)
{
    QMap<QString, QByteArray> content;
    for (const QString& entry : testsupport::entriesBelow(folder))
        content.insert(entry, testsupport::fileDigest(folder + u'/' + entry));
    return content;
}
} // namespace

// Real peers: bob shares a folder; what he writes below its top after sharing it, a file two
// levels down or a folder made and then filled file by file, reaches alice's next download of the
// folder, byte for byte. bob says when his rescan has taken each change in (the folder's nodes and
// bytes then); alice downloads only afterwards.
class tst_SharedFolderChangesEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void changesReachTheNextFolderDownload_data();
    void changesReachTheNextFolderDownload();

private:
    testsupport::StandInService _service;
    QTemporaryDir _root;
};

void tst_SharedFolderChangesEndToEnd::initTestCase()
{
    QVERIFY(_root.isValid());
    QVERIFY(_service.startWithAliceAndBob(PASSWORD));
}

void tst_SharedFolderChangesEndToEnd::changesReachTheNextFolderDownload_data()
{
    // The peers' folders: short names, since with a home path past some length the font library
    // leaks while it reads its configuration, which the leak checker reports at the peer's end.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("filled");
    // Both peers doing only what the protocol makes them do: what alice is told and asks for is
    // what a peer of the protocol's own is told and asks for.
    QTest::addColumn<bool>("strict");
    QTest::newRow("a file written two levels down") << "deep" << false << false;
    QTest::newRow("a folder filled file by file") << "filled" << true << false;
    QTest::newRow("a folder filled file by file, strict peers") << "strict" << true << true;
}

void tst_SharedFolderChangesEndToEnd::changesReachTheNextFolderDownload()
{
    QFETCH(QString, folder);
    QFETCH(bool, filled);
    QFETCH(bool, strict);
    const QStringList more = strict ? QStringList {QStringLiteral("--strict")} : QStringList();
    const QString base = _root.filePath(folder);
    const QString shared = base + QStringLiteral("/S");
    constexpr int OLD = 300000;
    QVERIFY(writeFile(shared + QStringLiteral("/a/b/old.bin"), OLD));
    testsupport::TestPeerProcess bob(base + QStringLiteral("/bob"));
    QVERIFY2(bob.start(testsupport::sharingArguments(QStringLiteral("bob"), shared) << QStringLiteral("--show-rescans")
                           << more,
                       PASSWORD),
             qPrintable(bob.story()));
    // Nodes: a, b, old.bin, then what comes.
    int nodes = 3;
    qint64 bytes = OLD;
    const auto rescanned = [&] {
        return bob.waitFor(QStringLiteral("rescanned S %1 %2").arg(nodes).arg(bytes));
    };
    if (!filled) {
        QVERIFY(writeFile(shared + QStringLiteral("/a/b/new.bin"), 700000));
        nodes += 1;
        bytes += 700000;
        QVERIFY2(rescanned(), qPrintable(bob.story()));
    } else {
        QVERIFY(QDir().mkdir(shared + QStringLiteral("/a/copy")));
        nodes += 1;
        QVERIFY2(rescanned(), qPrintable(bob.story()));
        for (int i = 1; i <= 5; ++i) {
            QVERIFY(writeFile(shared + QStringLiteral("/a/copy/%1.bin").arg(i), i * 150000));
            nodes += 1;
            bytes += i * 150000;
            QVERIFY2(rescanned(), qPrintable(bob.story()));
        }
    }
    const QString into = base + QStringLiteral("/downloads");
    testsupport::TestPeerProcess alice(base + QStringLiteral("/alice"));
    QVERIFY2(alice.start(testsupport::downloadingArguments(QStringLiteral("alice"), QStringLiteral("bob:S/"), into) + more,
                         PASSWORD),
             qPrintable(alice.story()));
    QVERIFY2(alice.waitForExit() == 0, qPrintable(alice.story()));
    QCOMPARE(contentOf(into + QStringLiteral("/S")), contentOf(shared));
}

QUILLMESH_TEST_MAIN(tst_SharedFolderChangesEndToEnd)
#include "tst_SharedFolderChangesEndToEnd.moc"
