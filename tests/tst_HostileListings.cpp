#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ContactFlooder.h"
#include "FileTree.h"
#include "HostileLister.h"
#include "KConnectionShare.h"
#include "KNetwork.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "TestPeerProcess.h"
#include "net/DirectConnection.h"
#include "net/KUserConnection.h"

using testsupport::HostileLister;
using testsupport::TestPeerProcess;

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
constexpr int LINK_MS = 90000;
constexpr int DOWNLOAD_MS = 240000;
constexpr int HONEST_FILES = 300;
// Alice's first wait before she asks again for a folder list she could not take whole; it doubles
// with each drop.
constexpr int RELIST_WAIT_MS = 500;
// Mallory tells of a change far more often than that.
constexpr int NOTICE_MS = 200;
// The asks looked at: the first, then one after each of three drops.
constexpr int ASKS = 4;
// How long mallory sends unasked, what she may take of alice's processor time before alice holds
// her link (alice's burst), and at what share of a core alice counts it paid back.
constexpr int FLOOD_MS = 30000;
constexpr qint64 BURST_NS = 500000000;
constexpr qint64 SHARE_PER_MILLE = 10;
// What one of her messages may cost beyond that: the one read as her debt passed the burst.
constexpr qint64 ONE_MESSAGE_NS = 100000000;
// Once she stops, what alice's link still held of her flood is read as she pays it back.
constexpr int HELD_MS = 300000;
} // namespace

// Real processes: bob's test peer, doing only what the protocol makes a peer do, shares a folder
// that alice's test peer downloads, while this process, signed in as their contact mallory, takes
// over her direct link to alice and answers every ask for her computer's folder list with a list
// that alice cannot take whole, and tells of a change every 200 ms. Alice asks her again only
// after waits that double with each list she dropped, and bob's folder comes whole beside her.
class tst_HostileListings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void dropsLengthenTheWaits_data();
    void dropsLengthenTheWaits();
    void unaskedFloodIsReadWithinHerShare();

private:
    QString honest() const { return _root.filePath(QStringLiteral("bob-share/films")); }

    testsupport::StandInService _service;
    QTemporaryDir _root;
    std::unique_ptr<TestPeerProcess> _bob;
};

void tst_HostileListings::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QVERIFY(_root.isValid());
    for (const char* name : {"alice", "bob", "mallory"})
        QVERIFY(_service.addUser(QString::fromLatin1(name), PASSWORD));
    for (const char* name : {"bob", "mallory"})
        QVERIFY(_service.addContact(QStringLiteral("alice"), QString::fromLatin1(name), QStringLiteral("accepted")));
    QVERIFY(_service.start());
    _service.useForClient();
    for (int d = 0; d < 3; ++d) {
        const QString directory = honest() + QStringLiteral("/d%1").arg(d);
        QVERIFY(QDir().mkpath(directory));
        for (int f = 0; f < HONEST_FILES / 3; ++f) {
            QFile file(directory + QStringLiteral("/f%1.txt").arg(f));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(QByteArray(100 + f, char('a' + d))) > 0);
        }
    }
    _bob = std::make_unique<TestPeerProcess>(_root.filePath(QStringLiteral("bob")));
    QVERIFY(_bob->start(testsupport::sharingArguments(QStringLiteral("bob"), honest()) << QStringLiteral("--strict"),
                        PASSWORD));
    QVERIFY(testsupport::signIn(QStringLiteral("mallory"), PASSWORD));
}

void tst_HostileListings::cleanupTestCase()
{
    testsupport::signOut();
    _bob.reset();
}

void tst_HostileListings::dropsLengthenTheWaits_data()
{
    QTest::addColumn<int>("folders");
    QTest::addColumn<int>("textLength");
    QTest::addColumn<QString>("budgetKib"); // empty: the client's own
    QTest::addColumn<qint64>("nodes");      // what alice holds of mallory's folders at the end; -1: any
    // Sixty-four folders with the longest tags and comments: 1 MB, four times what alice's listings
    // of one contact may hold.
    QTest::newRow("fat lists past her budget") << 64 << 4000 << QStringLiteral("256") << qint64(-1);
    QTest::newRow("lists past the folders a list takes")
        << KConnectionShare::maxFolders + 300 << 0 << QString() << qint64(KConnectionShare::maxFolders);
}

void tst_HostileListings::dropsLengthenTheWaits()
{
    QFETCH(int, folders);
    QFETCH(int, textLength);
    QFETCH(QString, budgetKib);
    QFETCH(qint64, nodes);
    const QString row = QString::fromLatin1(QTest::currentDataTag()).left(4).trimmed();
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice-") + row));
    QStringList arguments{QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--relist-wait-ms"),
                          QString::number(RELIST_WAIT_MS)};
    if (!budgetKib.isEmpty())
        arguments << QStringLiteral("--listing-budget") << budgetKib;
    QVERIFY(alice.start(arguments, PASSWORD));
    KUserConnection* computer = testsupport::ContactFlooder::directLink(_service, QStringLiteral("alice"), LINK_MS);
    QVERIFY(computer);
    const HostileLister mallory(computer, {folders, textLength, NOTICE_MS});
    QVERIFY(mallory.linked());
    const QString into = _root.filePath(QStringLiteral("into-") + row);
    alice.send(QStringLiteral("download bob:films/ %1").arg(into));

    QVERIFY2(testsupport::serveUntil([&] { return mallory.asks().size() >= ASKS; }, DOWNLOAD_MS),
             qPrintable(alice.story()));
    const QList<HostileLister::Ask> asks = mallory.asks();
    for (int drop = 1; drop < ASKS; ++drop) {
        const qint64 waited = asks.at(drop).atMs - asks.at(drop - 1).atMs;
        const qint64 wait = qint64(RELIST_WAIT_MS) << (drop - 1);
        QVERIFY2(waited >= wait, qPrintable(QStringLiteral("ask %1 came %2 ms after the one before, not %3").arg(drop).arg(waited).arg(wait)));
        // Whole each time: nothing of her list was kept.
        QCOMPARE(asks.at(drop).version, asks.at(0).version);
    }
    QVERIFY2(testsupport::serveUntil([&] { return alice.lines().contains(QStringLiteral("complete films")); },
                                     DOWNLOAD_MS),
             qPrintable(alice.story()));
    QVERIFY2(alice.lines().contains(QStringLiteral("files films %1").arg(HONEST_FILES)), qPrintable(alice.story()));
    QCOMPARE(testsupport::entriesBelow(into + QStringLiteral("/films")), testsupport::entriesBelow(honest()));
    if (nodes >= 0) {
        alice.send(QStringLiteral("nodes mallory"));
        QString held;
        QVERIFY(alice.waitFor(QStringLiteral("nodes mallory "), &held));
        QCOMPARE(held.toLongLong(), nodes);
    }
}

// Mallory sends pages of her folder list nobody asked for, each with a change notice, as fast as
// her link to alice takes them, for 30 s, while alice downloads bob's folder: alice reads her link
// only as far as her share of processor time allows, the link staying up (the systems' buffers hold
// mallory back), and bob's folder comes whole. Once mallory calms down, alice reads what her link
// still held and acts on her last notice: she asks for mallory's folder list.
void tst_HostileListings::unaskedFloodIsReadWithinHerShare()
{
    QElapsedTimer since;
    since.start();
    TestPeerProcess alice(_root.filePath(QStringLiteral("alice-unasked")));
    QVERIFY(alice.start({QStringLiteral("--user"), QStringLiteral("alice")}, PASSWORD));
    KUserConnection* computer = testsupport::ContactFlooder::directLink(_service, QStringLiteral("alice"), LINK_MS);
    QVERIFY(computer);
    const KCnxVpn* link = computer->direct()->socket();
    HostileLister mallory(computer, {KConnectionShare::maxFolders, 0, 0, true});
    QVERIFY(mallory.linked());
    const QString into = _root.filePath(QStringLiteral("into-unasked"));
    alice.send(QStringLiteral("download bob:films/ %1").arg(into));
    QVERIFY2(testsupport::serveUntil([&] { return alice.lines().contains(QStringLiteral("complete films")); },
                                     DOWNLOAD_MS),
             qPrintable(alice.story()));
    QVERIFY2(alice.lines().contains(QStringLiteral("files films %1").arg(HONEST_FILES)), qPrintable(alice.story()));
    QCOMPARE(testsupport::entriesBelow(into + QStringLiteral("/films")), testsupport::entriesBelow(honest()));
    (void)testsupport::serveUntil([&] { return since.elapsed() >= FLOOD_MS; }, FLOOD_MS);

    alice.send(QStringLiteral("spent mallory"));
    QString spent;
    QVERIFY(alice.waitFor(QStringLiteral("spent mallory "), &spent));
    const qint64 share = BURST_NS + since.nsecsElapsed() / 1000 * SHARE_PER_MILLE + ONE_MESSAGE_NS;
    QVERIFY2(spent.toLongLong() <= share, qPrintable(QStringLiteral("%1 ns of %2").arg(spent).arg(share)));
    QVERIFY(mallory.linked());
    QCOMPARE(computer->direct()->socket(), link);

    const qsizetype asked = mallory.asks().size();
    mallory.calm();
    QVERIFY2(testsupport::serveUntil([&] { return mallory.asks().size() > asked; }, HELD_MS), qPrintable(alice.story()));
}

QUILLMESH_TEST_MAIN(tst_HostileListings)
#include "tst_HostileListings.moc"
