#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "ContactFlooder.h"
#include "FileTree.h"
#include "KConnectionShare.h"
#include "KMain.h"
#include "KNetwork.h"
#include "StandInService.h"
#include "TestMain.h"
#include "TestPeerProcess.h"
#include "SessionSupport.h"
#include "net/DirectConnection.h"
#include "net/KCnxVpn.h"
#include "net/KUserConnection.h"

using testsupport::ContactFlooder;
using testsupport::TestPeerProcess;

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
constexpr qint64 FILE_SIZE = 2 * 1024 * 1024;
// A download that takes longer has stalled.
constexpr qint64 DOWNLOAD_MS = 60000;
// Each flood lasts at least this long, however soon the download is over.
constexpr qint64 FLOOD_MS = 1500;
constexpr int LINK_MS = 90000;
// Bob closes the link of a contact that asks for more than it reads within this.
constexpr int CLOSING_MS = 60000;
// A dropped direct link is tried again 11 s after the last attempt, and the relay at once; the
// relay's back-off after failed attempts would be minutes.
constexpr int RELINK_MS = 45000;
// Bob's memory may grow by this much while a contact floods him: what the download and the
// answers he owes take, bounded however long the flood lasts. Unbounded, the floods of listings,
// searches, requests or pictures take hundreds of megabytes within seconds.
constexpr qint64 GROWTH_LIMIT_KIB = 96 * 1024;
// Bob answers a question on his standard input within this, flood or not: a main thread held up
// by a contact's messages took tens of seconds.
constexpr qint64 ANSWER_BOUND_MS = 10000;
// The folders mallory lists to bob before she leaves: taking them all cost bob a hundred megabytes
// that he kept after she left, and forgetting them one name after another, each compared with every
// name left, held bob's main thread for minutes.
constexpr int LEFT_LISTING_FOLDERS = 100000;
} // namespace

Q_DECLARE_METATYPE(ContactFlooder::Kind)
Q_DECLARE_METATYPE(ContactFlooder::Reading)

// Real processes: bob's test peer shares a file, a tree of two thousand files and a folder open for
// writing; alice's test peer downloads the file anew for each row (both peers serve every row)
// while this process, signed in as their contact mallory, floods bob over a direct link with one
// kind of hostile message, reading the answers without a word back, or reading nothing. Alice's
// file arrives byte-exact, bob's memory stays bounded, and bob's main thread keeps answering all
// along.
class tst_ServingUnderFlood : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void downloadGoesOnUnderFlood_data();
    void downloadGoesOnUnderFlood();
    void relinksAfterBobClosedTheFlood();
    void forgetsTheListingOfAContactWhoLeft();

private:
    // The nodes bob holds below mallory's computers, asked until they are that many; every answer
    // must come within the bound.
    void waitForNodes(qint64 count, qint64* slowestAnswer);

    testsupport::StandInService _service;
    QTemporaryDir _root;
    std::unique_ptr<TestPeerProcess> _bob;
    std::unique_ptr<TestPeerProcess> _alice;
    QByteArray _digest;
    bool _floodedOnce = false;
};

void tst_ServingUnderFlood::initTestCase()
{
    // Every message of the flood would be logged.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QVERIFY(_root.isValid());
    for (const char* name : {"alice", "bob", "mallory"})
        QVERIFY(_service.addUser(QString::fromLatin1(name), PASSWORD));
    QVERIFY(_service.addContact(QStringLiteral("bob"), QStringLiteral("alice"), QStringLiteral("accepted")));
    QVERIFY(_service.addContact(QStringLiteral("bob"), QStringLiteral("mallory"), QStringLiteral("accepted")));
    // The rows share one alice and one bob: each row's download is asked of the same alice.
    QVERIFY(_service.start());
    _service.useForClient();

    const QStringList share = ContactFlooder::makeShare(_root.path(), FILE_SIZE);
    QVERIFY(!share.isEmpty());
    _digest = testsupport::fileDigest(_root.filePath(QStringLiteral("films/big.bin")));
    // Memory the sanitizer holds back after it was freed would count as growth: the peers keep
    // little of it.
    const QByteArray sanitizer = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", sanitizer + (sanitizer.isEmpty() ? "" : ":") + "quarantine_size_mb=16");
    _bob = std::make_unique<TestPeerProcess>(_root.filePath(QStringLiteral("bob")));
    QVERIFY(_bob->start(QStringList{QStringLiteral("--user"), QStringLiteral("bob")} + share, PASSWORD));
    _alice = std::make_unique<TestPeerProcess>(_root.filePath(QStringLiteral("alice")));
    QVERIFY(_alice->start({QStringLiteral("--user"), QStringLiteral("alice")}, PASSWORD));
    QVERIFY(testsupport::signIn(QStringLiteral("mallory"), PASSWORD));
}

// Each row after the first signs mallory in anew: quicker than waiting for her client to link to
// bob again after the flood before, which waits out the retry delay of a direct link (the whole
// run takes about a third of the time). That relinking is tested on its own below.
void tst_ServingUnderFlood::init()
{
    if (!_floodedOnce) {
        _floodedOnce = true;
        return;
    }
    testsupport::signOut();
    QTRY_COMPARE(KNetwork::state(), int(NETWORK_CLOSED));
    QVERIFY(testsupport::signIn(QStringLiteral("mallory"), PASSWORD));
}

void tst_ServingUnderFlood::cleanupTestCase()
{
    testsupport::signOut();
    _alice.reset();
    _bob.reset();
}

void tst_ServingUnderFlood::downloadGoesOnUnderFlood_data()
{
    QTest::addColumn<ContactFlooder::Kind>("kind");
    QTest::addColumn<ContactFlooder::Reading>("reading");
    for (ContactFlooder::Kind kind : ContactFlooder::kinds())
        QTest::newRow(qPrintable(ContactFlooder::name(kind))) << kind << ContactFlooder::DISCARDS;
    // Answers that are large, or many, wait on bob's side for a contact that does not read them.
    for (ContactFlooder::Kind kind :
         {ContactFlooder::FOLDER_LISTINGS, ContactFlooder::SEARCHES_MANY_PATTERNS, ContactFlooder::CRC_REQUESTS})
        QTest::newRow(qPrintable(ContactFlooder::name(kind) + QStringLiteral(", never read")))
            << kind << ContactFlooder::NEVER;
}

void tst_ServingUnderFlood::downloadGoesOnUnderFlood()
{
    QFETCH(ContactFlooder::Kind, kind);
    QFETCH(ContactFlooder::Reading, reading);
    KUserConnection* computer = ContactFlooder::directLink(_service, QStringLiteral("bob"), LINK_MS);
    if (!computer) {
        // How mallory's side sees bob's computers, for a link that did not come.
        QString seen;
        if (KUserConnection* any = testsupport::linkedComputer(_service, QStringLiteral("bob"), 0))
            seen = QStringLiteral("linked by method %1, direct %2 after %3 tries, relay %4 after %5 tries, "
                                  "direct address %6")
                       .arg(any->connectionMethod())
                       .arg(net::Connection::getStateStr(any->direct()->state()))
                       .arg(any->direct()->tryCount())
                       .arg(any->tunnel()->stateStr())
                       .arg(any->tunnel()->tryCount())
                       .arg(any->address().isRelayed() ? QStringLiteral("none (relayed only)")
                                                       : any->address()._publicIp.toString());
        QFAIL(qPrintable(QStringLiteral("no direct link to bob (%1)\n").arg(seen.isEmpty() ? QStringLiteral("not linked") : seen)
                         + _bob->story()));
    }
    _bob->send(QStringLiteral("mark"));
    QString rest;
    QVERIFY2(_bob->waitFor(QStringLiteral("marked "), &rest), qPrintable(_bob->story()));
    const qint64 before = rest.toLongLong();

    ContactFlooder flooder(computer, kind, ContactFlooder::shareTargets());
    flooder.start(reading);
    const QString into = _root.filePath(QStringLiteral("into-%1").arg(QTest::currentDataTag())).replace(u' ', u'-');
    _alice->send(QStringLiteral("download bob:films/big.bin ") + into);
    // Bob is asked all along how he does; each answer shows his main thread free.
    qint64 slowestAnswer = 0;
    qint64 peak = 0;
    qint64 longestTurn = 0;
    bool complete = false;
    QElapsedTimer whole;
    whole.start();
    do {
        QElapsedTimer asked;
        asked.start();
        _bob->send(QStringLiteral("measure"));
        QVERIFY2(_bob->waitFor(QStringLiteral("measured "), &rest), qPrintable(_bob->story()));
        slowestAnswer = qMax(slowestAnswer, asked.elapsed());
        peak = qMax(peak, rest.section(u' ', 0, 0).toLongLong());
        longestTurn = qMax(longestTurn, rest.section(u' ', 1, 1).toLongLong());
        complete = complete || _alice->waitFor(QStringLiteral("complete big.bin"), nullptr, 200);
    } while ((!complete || whole.elapsed() < FLOOD_MS) && _alice->running() && whole.elapsed() < DOWNLOAD_MS);
    flooder.stop();
    QVERIFY2(complete, qPrintable(_alice->story() + QStringLiteral("\n--- bob ---\n") + _bob->story()));
    QCOMPARE(testsupport::fileDigest(into + QStringLiteral("/big.bin")), _digest);
    QVERIFY2(flooder.sentCount() > 0, "nothing was sent");
    qInfo().noquote() << ContactFlooder::name(kind) << "sent" << flooder.sentCount() << "messages,"
                      << flooder.sentBytes() / 1024 << "KiB; bob grew" << (peak - before) / 1024
                      << "MiB at most, longest turn" << longestTurn << "ms, slowest answer" << slowestAnswer << "ms";
    QVERIFY2(peak - before < GROWTH_LIMIT_KIB, qPrintable(QStringLiteral("%1 KiB").arg(peak - before)));
    QVERIFY2(slowestAnswer < ANSWER_BOUND_MS, qPrintable(QStringLiteral("%1 ms").arg(slowestAnswer)));
}

// Mallory asks for whole folder listings and reads nothing until bob closes the link; her client
// is then linked to bob again, directly, well within the time of a retry: a computer whose link
// was closed is not held off for minutes.
void tst_ServingUnderFlood::relinksAfterBobClosedTheFlood()
{
    KUserConnection* computer = ContactFlooder::directLink(_service, QStringLiteral("bob"), LINK_MS);
    QVERIFY(computer);
    ContactFlooder flooder(computer, ContactFlooder::FOLDER_LISTINGS, ContactFlooder::shareTargets());
    const QPointer<KCnxVpn> flooded = computer->direct()->socket();
    flooder.start(ContactFlooder::NEVER);
    QVERIFY2(QTest::qWaitFor([&] { return !flooded || computer->direct()->socket() != flooded.data(); }, CLOSING_MS),
             qPrintable(_bob->story()));
    flooder.stop();
    QElapsedTimer relinking;
    relinking.start();
    QVERIFY2(ContactFlooder::directLink(_service, QStringLiteral("bob"), RELINK_MS), qPrintable(_bob->story()));
    qInfo() << "linked again after" << relinking.elapsed() << "ms";
}

void tst_ServingUnderFlood::waitForNodes(qint64 count, qint64* slowestAnswer)
{
    QElapsedTimer whole;
    whole.start();
    qint64 held = -1;
    while (held != count && whole.elapsed() < DOWNLOAD_MS) {
        QElapsedTimer asked;
        asked.start();
        _bob->send(QStringLiteral("nodes mallory"));
        QString rest;
        QVERIFY2(_bob->waitFor(QStringLiteral("nodes mallory "), &rest, int(ANSWER_BOUND_MS)),
                 qPrintable(QStringLiteral("no answer within %1 ms while %2 nodes were held\n").arg(ANSWER_BOUND_MS).arg(held)
                            + _bob->story()));
        *slowestAnswer = qMax(*slowestAnswer, asked.elapsed());
        held = rest.toLongLong();
    }
    QCOMPARE(held, count);
}

// Mallory answers the folder list bob asks of her computer with a hundred thousand folders, then
// leaves: bob takes no more of them than a computer shares, forgets them, and answers all along.
void tst_ServingUnderFlood::forgetsTheListingOfAContactWhoLeft()
{
    KUserConnection* computer = ContactFlooder::directLink(_service, QStringLiteral("bob"), LINK_MS);
    QVERIFY(computer);
    QVERIFY2(ContactFlooder::listFolders(computer, LEFT_LISTING_FOLDERS, LINK_MS), qPrintable(_bob->story()));
    qint64 slowestAnswer = 0;
    waitForNodes(KConnectionShare::maxFolders, &slowestAnswer);
    if (QTest::currentTestFailed())
        return;
    // Signed out: a link merely cut is dialled again at once, and bob rightly keeps the listing of
    // a computer that comes back.
    testsupport::signOut();
    waitForNodes(0, &slowestAnswer);
    if (QTest::currentTestFailed())
        return;
    qInfo() << "slowest answer" << slowestAnswer << "ms";
}

QUILLMESH_TEST_MAIN(tst_ServingUnderFlood)
#include "tst_ServingUnderFlood.moc"
