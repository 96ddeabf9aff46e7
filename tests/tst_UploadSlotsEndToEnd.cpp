#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ContactFlooder.h"
#include "FileTree.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KTrafficItem.h"
#include "MessageRecorder.h"
#include "RawDownloader.h"
#include "SessionSupport.h"
#include "StandInService.h"
#include "TestMain.h"
#include "TestPeerProcess.h"
#include "TestSupport.h"
#include "net/KUserConnection.h"
#include "net/messageTypes.h"

using testsupport::ContactFlooder;
using testsupport::RawDownloader;
using testsupport::TestPeerProcess;

namespace {
const QString PASSWORD = QStringLiteral("pass-Word1");
// Served at 64 KiB/s: a download far from its end when its program stops, or its limits change.
constexpr int SLOW_SIZE = 1024 * 1024;
constexpr int FREE_SIZE = 256 * 1024;
// Bob's floor of progress is kept within this, instead of 30 s.
constexpr int FLOOR_MS = 3000;
// Carol's download, once bob gives her a slot, takes two seconds; waiting longer than this
// means it never got one.
constexpr int FREE_MS = 90000;
constexpr int LINK_MS = 90000;
// A contact that asks again for what it holds does so several times within the floor's period.
constexpr int AGAIN_MS = 500;
// Bob's upload limit under which his slot's download moves less than the floor (32 KiB within
// FLOOR_MS), and what each of the two downloads through it holds: several periods' worth.
constexpr int LOW_LIMIT_KIB = 4;
constexpr int LIMITED_SIZE = 40 * 1024;
// A reader at fifteen times the floor, far below what bob's link and buffers could take: his
// upload goes on filling them in bursts of the link's backlog, a second's reading or more apart.
constexpr qint64 READER_PACE = 160 * 1024;
constexpr int READ_SIZE = 8 * 1024 * 1024;

bool writeRandomFile(const QString& path, int size, quint32 seed)
{
    QRandomGenerator random(seed);
    const QByteArray bytes = testsupport::randomBytes(random, size);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

KTrafficItem* sendingUpload(const KNetworkTraffic& traffic)
{
    for (KTrafficItem* item : traffic.busyItems()) {
        if (item->kind() == TRAFFICTYPE_UPLOAD && item->state() == TRAFFICSTATE_UPLOAD)
            return item;
    }
    return nullptr;
}

// Until the peer reports bytes of the file received: a download under way, not one waiting.
bool waitForBytes(TestPeerProcess& peer, const QString& name)
{
    QString rest;
    while (peer.waitFor(QStringLiteral("progress %1 ").arg(name), &rest, LINK_MS)) {
        if (rest.section(u'/', 0, 0).toLongLong() > 0)
            return true;
    }
    return false;
}

QString withServer(const TestPeerProcess& peer, const TestPeerProcess& server)
{
    return peer.story() + QStringLiteral("\n--- server ---\n") + server.story();
}

// The peer's user sets the downloads' limit; this process's session meanwhile takes in nothing.
bool setMaxDownloads(TestPeerProcess& peer, int count)
{
    const QString line = QStringLiteral("max-downloads %1").arg(count);
    return peer.askBlocking(line, line);
}

qsizetype receivedCount(const MessageRecorder& recorder, const char* name)
{
    qsizetype count = 0;
    for (const MessageRecorder::Message& message : recorder.messages())
        count += message.category == "recv" && message.text.startsWith(QLatin1String(name));
    return count;
}

// This process signed in anew as that user.
bool signInAs(const QString& name)
{
    testsupport::signOut();
    return QTest::qWaitFor([] { return KNetwork::state() == NETWORK_CLOSED; }) && testsupport::signIn(name, PASSWORD);
}

// The states a download's source went through, in order.
QStringList sourceStates(const TestPeerProcess& peer, const QString& name)
{
    const QString prefix = QStringLiteral("source-state %1 ").arg(name);
    QStringList states;
    for (const QString& line : peer.lines()) {
        if (line.startsWith(prefix))
            states << line.mid(prefix.size()).section(u' ', 1);
    }
    return states;
}

// Once it was downloading, the source was never queued again.
bool neverQueuedAgain(const QStringList& states)
{
    const qsizetype started = states.indexOf(QStringLiteral("Downloading..."));
    return started >= 0 && !states.mid(started).join(u'\n').contains(QStringLiteral("Queued by"));
}
} // namespace

Q_DECLARE_METATYPE(RawDownloader::Reading)

// Real processes. Bob's test peer serves two uploads at once; two computers of his contact mallory
// fill both slots and stop (SIGSTOP) while they download, their systems still taking what fits in
// their sockets. Another contact's download starts all the same and arrives byte-exact, and the
// stopped ones complete once they run again. Mallory's computer (this process) fills them again
// and asks again for its files every few moments, reading nothing: the same. Two contacts'
// downloads through one slot under a low upload limit, and a reader at many times the floor, keep
// the slot while another waits; four computers of one contact, each reading above the floor, keep
// no more than her share of bob's slots once another contact asks. And a download and the upload serving it, queued at once on both
// sides by their users' lowered limits (this process, signed in as alice, serves dave's test
// peer), tell each other so once, not without end, and go on when the limits allow. Downloads that
// end a peer's run are waited for by its report, not by its exit code, which a library's leak
// report at exit (the font configuration's) can spoil.
class tst_UploadSlotsEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void stalledReadersGiveTheirSlotsBack();
    void askingAgainHoldsNoSlot_data();
    void askingAgainHoldsNoSlot();
    void downloadsUnderALowLimitKeepTheirTurn();
    void readerAtItsPaceKeepsItsSlot();
    void oneContactsComputersShareHerSlots();
    void uploadAndSourceQueuedAtOnce();

private:
    testsupport::StandInService _service;
    QTemporaryDir _root;
};

void tst_UploadSlotsEndToEnd::initTestCase()
{
    QVERIFY(_root.isValid());
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    for (const char* name : {"alice", "bob", "carol", "dave", "mallory"})
        QVERIFY(_service.addUser(QString::fromLatin1(name), PASSWORD));
    QVERIFY(_service.addContact(QStringLiteral("bob"), QStringLiteral("mallory"), QStringLiteral("accepted")));
    QVERIFY(_service.addContact(QStringLiteral("bob"), QStringLiteral("carol"), QStringLiteral("accepted")));
    QVERIFY(_service.addContact(QStringLiteral("bob"), QStringLiteral("dave"), QStringLiteral("accepted")));
    QVERIFY(_service.addContact(QStringLiteral("alice"), QStringLiteral("dave"), QStringLiteral("accepted")));
    QVERIFY(_service.start());
    _service.useForClient();
}

void tst_UploadSlotsEndToEnd::cleanupTestCase()
{
    testsupport::signOut();
}

void tst_UploadSlotsEndToEnd::stalledReadersGiveTheirSlotsBack()
{
    const QString docs = _root.filePath(QStringLiteral("Docs"));
    QVERIFY(QDir().mkpath(docs));
    const QStringList stalledFiles{QStringLiteral("stalled1.bin"), QStringLiteral("stalled2.bin")};
    for (qsizetype i = 0; i < stalledFiles.size(); ++i)
        QVERIFY(writeRandomFile(docs + u'/' + stalledFiles.at(i), SLOW_SIZE, quint32(71 + i)));
    QVERIFY(writeRandomFile(docs + QStringLiteral("/free.bin"), FREE_SIZE, 73));

    TestPeerProcess bob(_root.filePath(QStringLiteral("bob")));
    const QStringList serving{QStringLiteral("--max-uploads"), QStringLiteral("2"), QStringLiteral("--upload-limit"),
                              QStringLiteral("128"), QStringLiteral("--stall-ms"), QString::number(FLOOR_MS)};
    QVERIFY(bob.start(testsupport::sharingArguments(QStringLiteral("bob"), docs) + serving, PASSWORD));
    // Two computers of one contact, each with its home and so its own computer id.
    std::vector<std::unique_ptr<TestPeerProcess>> stalled;
    for (qsizetype i = 0; i < stalledFiles.size(); ++i) {
        const QString name = stalledFiles.at(i);
        stalled.push_back(std::make_unique<TestPeerProcess>(_root.filePath(QStringLiteral("mallory-%1").arg(i))));
        TestPeerProcess& mallory = *stalled.back();
        // Linked directly, as the link check keeps a stopped program's link alive.
        const QString into = _root.filePath(QStringLiteral("into-mallory-%1").arg(i));
        QVERIFY(mallory.start(
            testsupport::downloadingArguments(QStringLiteral("mallory"), QStringLiteral("bob:Docs/") + name, into)
                + QStringList{QStringLiteral("--wait-direct")},
            PASSWORD));
        QVERIFY2(waitForBytes(mallory, name), qPrintable(mallory.story()));
        mallory.pause();
    }
    const auto resume = qScopeGuard([&stalled] {
        for (const std::unique_ptr<TestPeerProcess>& mallory : stalled)
            mallory->resume();
    });

    TestPeerProcess carol(_root.filePath(QStringLiteral("carol")));
    QVERIFY(carol.start(testsupport::downloadingArguments(QStringLiteral("carol"), QStringLiteral("bob:Docs/free.bin"),
                                                          _root.filePath(QStringLiteral("into-carol"))),
                        PASSWORD));
    QVERIFY2(carol.waitForExit(FREE_MS) == 0, qPrintable(withServer(carol, bob)));
    QCOMPARE(testsupport::fileDigest(_root.filePath(QStringLiteral("into-carol/free.bin"))),
             testsupport::fileDigest(docs + QStringLiteral("/free.bin")));

    for (qsizetype i = 0; i < stalledFiles.size(); ++i) {
        TestPeerProcess& mallory = *stalled.at(i);
        // Still stopped: carol's slot was given back, not left by a download that ended.
        QVERIFY2(!mallory.lines().join(u'\n').contains(QStringLiteral("complete ")), qPrintable(mallory.story()));
        mallory.resume();
    }
    for (qsizetype i = 0; i < stalledFiles.size(); ++i) {
        TestPeerProcess& mallory = *stalled.at(i);
        QVERIFY2(mallory.waitForExit() == 0, qPrintable(withServer(mallory, bob)));
        const QString name = stalledFiles.at(i);
        QCOMPARE(testsupport::fileDigest(_root.filePath(QStringLiteral("into-mallory-%1/").arg(i)) + name),
                 testsupport::fileDigest(docs + u'/' + name));
    }
}

void tst_UploadSlotsEndToEnd::askingAgainHoldsNoSlot_data()
{
    QTest::addColumn<RawDownloader::Reading>("reading");
    QTest::addColumn<bool>("namingUpload");
    QTest::newRow("no block, asked by the upload's id") << RawDownloader::NO_BLOCK << true;
    QTest::newRow("no block, asked anew") << RawDownloader::NO_BLOCK << false;
    QTest::newRow("reads no more than a block, asked by the upload's id") << RawDownloader::FIRST_BLOCK << true;
    QTest::newRow("reads no more than a block, asked anew") << RawDownloader::FIRST_BLOCK << false;
}

// Mallory's computer takes both of bob's slots, asks for no data or stops reading at the first
// block, and asks bob again for both files every half second, naming his uploads or not, as her
// files' own downloads. Carol's download starts all the same once the floor's period is over, and
// arrives byte-exact.
void tst_UploadSlotsEndToEnd::askingAgainHoldsNoSlot()
{
    QFETCH(RawDownloader::Reading, reading);
    QFETCH(bool, namingUpload);
    const QString row = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u',').remove(u'\'');
    const QString docs = _root.filePath(row);
    QVERIFY(QDir().mkpath(docs + QStringLiteral("/Docs")));
    const QStringList held{QStringLiteral("held1.bin"), QStringLiteral("held2.bin")};
    for (qsizetype i = 0; i < held.size(); ++i)
        QVERIFY(writeRandomFile(docs + QStringLiteral("/Docs/") + held.at(i), SLOW_SIZE, quint32(81 + i)));
    QVERIFY(writeRandomFile(docs + QStringLiteral("/Docs/free.bin"), FREE_SIZE, 83));

    TestPeerProcess bob(_root.filePath(row + QStringLiteral("-bob")));
    const QStringList serving{QStringLiteral("--max-uploads"),          QStringLiteral("2"),
                              QStringLiteral("--max-uploads-per-user"), QStringLiteral("2"),
                              QStringLiteral("--stall-ms"),             QString::number(FLOOR_MS)};
    QVERIFY(bob.start(testsupport::sharingArguments(QStringLiteral("bob"), docs + QStringLiteral("/Docs")) + serving,
                      PASSWORD));
    QVERIFY(signInAs(QStringLiteral("mallory")));
    KUserConnection* computer = ContactFlooder::directLink(_service, QStringLiteral("bob"), LINK_MS);
    QVERIFY2(computer, qPrintable(bob.story()));
    RawDownloader mallory(computer, reading);
    for (const QString& name : held)
        mallory.ask({QStringLiteral("Docs"), name});
    // Both answered before any block comes, so both slots are hers.
    QTRY_VERIFY2_WITH_TIMEOUT(mallory.received(TRAFFICMSG_REQUESTOBJECTOK) == held.size(), qPrintable(bob.story()),
                              LINK_MS);
    if (reading == RawDownloader::FIRST_BLOCK)
        QTRY_VERIFY_WITH_TIMEOUT(mallory.receivedData() > 0, LINK_MS);
    mallory.askAgain(AGAIN_MS, namingUpload);

    TestPeerProcess carol(_root.filePath(row + QStringLiteral("-carol")));
    const QString into = _root.filePath(row + QStringLiteral("-into-carol"));
    QVERIFY(carol.start(
        testsupport::downloadingArguments(QStringLiteral("carol"), QStringLiteral("bob:Docs/free.bin"), into),
        PASSWORD));
    QVERIFY2(carol.waitFor(QStringLiteral("complete free.bin"), nullptr, FREE_MS), qPrintable(withServer(carol, bob)));
    QCOMPARE(testsupport::fileDigest(into + QStringLiteral("/free.bin")),
             testsupport::fileDigest(docs + QStringLiteral("/Docs/free.bin")));
    // She kept asking for each file while carol waited.
    QVERIFY2(mallory.asked() >= 4 * held.size(), qPrintable(QString::number(mallory.asked())));
}

// Bob has one slot and a limit of 4 KiB/s, under the floor (32 KiB within FLOOR_MS). Carol's
// download takes the slot, dave's waits; neither is queued again once it has the slot: carol's
// completes, then dave's, byte-exact.
void tst_UploadSlotsEndToEnd::downloadsUnderALowLimitKeepTheirTurn()
{
    const QString docs = _root.filePath(QStringLiteral("Limited"));
    QVERIFY(QDir().mkpath(docs));
    QVERIFY(writeRandomFile(docs + QStringLiteral("/first.bin"), LIMITED_SIZE, 91));
    QVERIFY(writeRandomFile(docs + QStringLiteral("/second.bin"), LIMITED_SIZE, 92));
    TestPeerProcess bob(_root.filePath(QStringLiteral("limited-bob")));
    const QStringList serving{QStringLiteral("--max-uploads"), QStringLiteral("1"),
                              QStringLiteral("--upload-limit"), QString::number(LOW_LIMIT_KIB),
                              QStringLiteral("--stall-ms"), QString::number(FLOOR_MS)};
    QVERIFY(bob.start(testsupport::sharingArguments(QStringLiteral("bob"), docs) + serving, PASSWORD));
    // Signed in before carol's turn begins, so that his ask comes while it lasts however slow a
    // sign-in is on a loaded machine.
    TestPeerProcess dave(_root.filePath(QStringLiteral("limited-dave")));
    const QString intoDave = _root.filePath(QStringLiteral("limited-into-dave"));
    QVERIFY(dave.start({QStringLiteral("--user"), QStringLiteral("dave")}, PASSWORD));

    TestPeerProcess carol(_root.filePath(QStringLiteral("limited-carol")));
    const QString intoCarol = _root.filePath(QStringLiteral("limited-into-carol"));
    QVERIFY(carol.start(
        testsupport::downloadingArguments(QStringLiteral("carol"), QStringLiteral("bob:Limited/first.bin"), intoCarol),
        PASSWORD));
    QVERIFY2(waitForBytes(carol, QStringLiteral("first.bin")), qPrintable(withServer(carol, bob)));
    dave.send(QStringLiteral("download bob:Limited/second.bin %1").arg(intoDave));

    QVERIFY2(carol.waitFor(QStringLiteral("complete first.bin")), qPrintable(withServer(carol, bob)));
    QVERIFY2(dave.waitFor(QStringLiteral("complete second.bin")), qPrintable(withServer(dave, bob)));
    QCOMPARE(testsupport::fileDigest(intoCarol + QStringLiteral("/first.bin")),
             testsupport::fileDigest(docs + QStringLiteral("/first.bin")));
    QCOMPARE(testsupport::fileDigest(intoDave + QStringLiteral("/second.bin")),
             testsupport::fileDigest(docs + QStringLiteral("/second.bin")));
    const QStringList carolStates = sourceStates(carol, QStringLiteral("first.bin"));
    QVERIFY2(neverQueuedAgain(carolStates), qPrintable(carolStates.join(u'\n') + u'\n' + carol.story()));
    const QStringList daveStates = sourceStates(dave, QStringLiteral("second.bin"));
    // Dave waited for carol's turn to end, and then had his.
    QVERIFY2(daveStates.indexOf(QStringLiteral("Queued by Bob")) >= 0 && neverQueuedAgain(daveStates),
             qPrintable(daveStates.join(u'\n') + u'\n' + dave.story()));
}

// Bob has one slot; mallory's computer (this process) reads its download at fifteen times the
// floor while carol waits. Mallory keeps the slot for several periods of the floor; once she
// leaves, carol's download arrives byte-exact.
void tst_UploadSlotsEndToEnd::readerAtItsPaceKeepsItsSlot()
{
    const QString docs = _root.filePath(QStringLiteral("Paced"));
    QVERIFY(QDir().mkpath(docs));
    QVERIFY(writeRandomFile(docs + QStringLiteral("/read.bin"), READ_SIZE, 93));
    QVERIFY(writeRandomFile(docs + QStringLiteral("/free.bin"), FREE_SIZE, 94));
    TestPeerProcess bob(_root.filePath(QStringLiteral("paced-bob")));
    const QStringList serving{QStringLiteral("--max-uploads"), QStringLiteral("1"), QStringLiteral("--stall-ms"),
                              QString::number(FLOOR_MS)};
    QVERIFY(bob.start(testsupport::sharingArguments(QStringLiteral("bob"), docs) + serving, PASSWORD));
    QVERIFY(signInAs(QStringLiteral("mallory")));
    KUserConnection* computer = ContactFlooder::directLink(_service, QStringLiteral("bob"), LINK_MS);
    QVERIFY2(computer, qPrintable(bob.story()));
    auto mallory = std::make_unique<RawDownloader>(computer, RawDownloader::PACED, READER_PACE);
    mallory->ask({QStringLiteral("Paced"), QStringLiteral("read.bin")});
    QTRY_VERIFY2_WITH_TIMEOUT(mallory->receivedData() > 0, qPrintable(bob.story()), LINK_MS);

    TestPeerProcess carol(_root.filePath(QStringLiteral("paced-carol")));
    const QString into = _root.filePath(QStringLiteral("paced-into-carol"));
    QVERIFY(carol.start(
        testsupport::downloadingArguments(QStringLiteral("carol"), QStringLiteral("bob:Paced/free.bin"), into),
        PASSWORD));
    QVERIFY2(carol.waitFor(QStringLiteral("source-state free.bin Bob Queued by Bob"), nullptr, LINK_MS),
             qPrintable(withServer(carol, bob)));
    // Four periods of the floor's worth of reading while carol waits.
    const qint64 readBefore = mallory->receivedData();
    QTRY_VERIFY_WITH_TIMEOUT(mallory->receivedData() - readBefore >= 4 * READER_PACE * FLOOR_MS / 1000
                                 || mallory->received(TRAFFICMSG_OBJECTQUEUED) > 0,
                             FREE_MS);
    // A queued notice would come behind the data already on its way: that carol has not started
    // tells it first.
    QCOMPARE(mallory->received(TRAFFICMSG_OBJECTQUEUED), 0);
    QVERIFY2(!sourceStates(carol, QStringLiteral("free.bin")).contains(QStringLiteral("Downloading...")),
             qPrintable(carol.story()));

    mallory.reset();
    QVERIFY2(carol.waitFor(QStringLiteral("complete free.bin"), nullptr, FREE_MS), qPrintable(withServer(carol, bob)));
    QCOMPARE(testsupport::fileDigest(into + QStringLiteral("/free.bin")),
             testsupport::fileDigest(docs + QStringLiteral("/free.bin")));
}

// Bob serves four uploads at once, one to each of a contact's computers at most. Mallory's four
// computers take all four, each reading a quarter of his upload limit, far above the floor: none
// is slow. Carol, another contact, is served all the same while they go on, and they go on after.
void tst_UploadSlotsEndToEnd::oneContactsComputersShareHerSlots()
{
    constexpr int COMPUTERS = 4;
    const QString docs = _root.filePath(QStringLiteral("Shared"));
    QVERIFY(QDir().mkpath(docs));
    // At a quarter of 128 KiB/s, each lasts minutes.
    for (int i = 0; i < COMPUTERS; ++i)
        QVERIFY(writeRandomFile(docs + QStringLiteral("/long%1.bin").arg(i), 8 * SLOW_SIZE, quint32(101 + i)));
    QVERIFY(writeRandomFile(docs + QStringLiteral("/free.bin"), FREE_SIZE, 105));
    TestPeerProcess bob(_root.filePath(QStringLiteral("shared-bob")));
    const QStringList serving{QStringLiteral("--max-uploads"), QString::number(COMPUTERS),
                              QStringLiteral("--upload-limit"), QStringLiteral("128")};
    QVERIFY(bob.start(testsupport::sharingArguments(QStringLiteral("bob"), docs) + serving, PASSWORD));
    std::vector<std::unique_ptr<TestPeerProcess>> mallory;
    for (int i = 0; i < COMPUTERS; ++i) {
        const QString name = QStringLiteral("long%1.bin").arg(i);
        mallory.push_back(std::make_unique<TestPeerProcess>(_root.filePath(QStringLiteral("shared-mallory-%1").arg(i))));
        QVERIFY(mallory.back()->start(
            testsupport::downloadingArguments(QStringLiteral("mallory"), QStringLiteral("bob:Shared/") + name,
                                              _root.filePath(QStringLiteral("shared-into-mallory-%1").arg(i))),
            PASSWORD));
        QVERIFY2(waitForBytes(*mallory.back(), name), qPrintable(withServer(*mallory.back(), bob)));
    }

    TestPeerProcess carol(_root.filePath(QStringLiteral("shared-carol")));
    const QString into = _root.filePath(QStringLiteral("shared-into-carol"));
    QVERIFY(carol.start(
        testsupport::downloadingArguments(QStringLiteral("carol"), QStringLiteral("bob:Shared/free.bin"), into),
        PASSWORD));
    QVERIFY2(carol.waitFor(QStringLiteral("complete free.bin"), nullptr, FREE_MS), qPrintable(withServer(carol, bob)));
    QCOMPARE(testsupport::fileDigest(into + QStringLiteral("/free.bin")),
             testsupport::fileDigest(docs + QStringLiteral("/free.bin")));
    // Carol was served beside them, not after them; and each of them is served still.
    for (int i = 0; i < COMPUTERS; ++i) {
        const QString name = QStringLiteral("long%1.bin").arg(i);
        QVERIFY2(!mallory.at(i)->lines().join(u'\n').contains(QStringLiteral("complete ")),
                 qPrintable(mallory.at(i)->story()));
        QVERIFY2(waitForBytes(*mallory.at(i), name), qPrintable(withServer(*mallory.at(i), bob)));
    }
}

void tst_UploadSlotsEndToEnd::uploadAndSourceQueuedAtOnce()
{
    const QString shared = _root.filePath(QStringLiteral("Shared"));
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(writeRandomFile(shared + QStringLiteral("/queued.bin"), SLOW_SIZE, 74));
    QVERIFY(signInAs(QStringLiteral("alice")));
    const QString forAll = QStringLiteral("<forallgroups>1</forallgroups>");
    QVERIFY(testsupport::shareFolder(testsupport::folderSettings(QStringLiteral("Shared"), shared, 3, forAll)));
    KNetworkTraffic* traffic = App->network->networkTraffic();
    _TNetworkTrafficSettings options = traffic->settings();
    // Served slowly, so that the download lasts.
    options.limitUploadSpeed = true;
    options.limitUploadSpeedWhileIdle = true;
    options.uploadSpeedLimit = 64;
    traffic->setSettings(options);

    TestPeerProcess dave(_root.filePath(QStringLiteral("dave")));
    const QString into = _root.filePath(QStringLiteral("into-dave"));
    const QString file = QStringLiteral("alice:Shared/queued.bin");
    QVERIFY(dave.start(testsupport::downloadingArguments(QStringLiteral("dave"), file, into)
                           + QStringList{QStringLiteral("--wait-direct")},
                       PASSWORD));
    QVERIFY2(waitForBytes(dave, QStringLiteral("queued.bin")), qPrintable(dave.story()));
    KTrafficItem* upload = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((upload = sendingUpload(*traffic)), LINK_MS);
    KUserConnection* computer = upload->connection();
    QVERIFY(computer);

    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nrecv.debug=true"));
    const auto quiet = qScopeGuard([] { QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false")); });
    const MessageRecorder recorder;
    // Dave's user lowers his limit and his side queues the download, telling alice, before alice
    // has read a word of it; then alice's user lowers hers: each side's message crosses the other's.
    QVERIFY2(setMaxDownloads(dave, 0), qPrintable(dave.story()));
    options.maxUploads = 0;
    traffic->setSettings(options);
    QCOMPARE(upload->state(), int(TRAFFICSTATE_QUEUED));
    QTRY_VERIFY_WITH_TIMEOUT(receivedCount(recorder, "TRAFFICMSG_OBJECTQUEUED") >= 1, LINK_MS);
    // A message for no item of dave's, which dave answers with an error: on the same link, it
    // comes after whatever alice answered to dave's message, and dave's answer after whatever
    // dave answered to that.
    KNetworkTraffic::sendTrafficMsg(computer, TRAFFICMSG_UPLOADFREE, {-1, -1});
    QTRY_VERIFY_WITH_TIMEOUT(receivedCount(recorder, "TRAFFICMSG_ERROR") >= 1, LINK_MS);
    const qsizetype told = receivedCount(recorder, "TRAFFICMSG_OBJECTQUEUED");
    QVERIFY2(told == 1, qPrintable(QStringLiteral("%1 times queued\n").arg(told) + dave.story()));

    // Whichever side has a slot first goes on.
    options.maxUploads = 4;
    traffic->setSettings(options);
    QVERIFY2(setMaxDownloads(dave, 5), qPrintable(dave.story()));
    QVERIFY2(dave.waitForExit() == 0, qPrintable(dave.story()));
    QCOMPARE(testsupport::fileDigest(into + QStringLiteral("/queued.bin")),
             testsupport::fileDigest(shared + QStringLiteral("/queued.bin")));
}

QUILLMESH_TEST_MAIN(tst_UploadSlotsEndToEnd)
#include "tst_UploadSlotsEndToEnd.moc"
