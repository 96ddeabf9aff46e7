// Bob serves a 256 MiB file to alice, each a quillmesh-testpeer process on loopback signed in at a
// private stand-in service, while this process, signed in as their contact mallory, floods bob
// over a direct link with one kind of hostile message (reading what comes back without answering,
// or reading nothing at all). The time of a download runs from its first data request to its
// completion; the reference is the same download without a flood, in the same run.
// Goals: for every kind, alice's throughput under the flood at least 0.8 of her throughput without.
// Also printed for each kind: the messages mallory got onto the link, the most bob's resident
// memory grew, and the longest bob's main thread was away from its event loop (both as bob
// measures them himself). Run with --benchmark_repetitions=3 (or more) for medians; on a machine
// busy with other work the figures move from run to run.
// A stranger who knows only bob's port keeps 256 connections open to it from an address of his own
// (each sends the length of a first frame that never comes, and is opened again once bob closes
// it); and one who keeps one connection open from each of 64 addresses (127.64.0.1 to .64), as
// many as bob keeps waiting. Under either churn, and in the reference without any: a contact's
// dials of bob (carol's computer, its identification sent 0, 100, 300 and 1000 ms after the
// connection is up, five each), each timed from its identification until bob acknowledged it.
// Goal: every dial acknowledged, in at most twice the time of the reference. And bob's resident memory after 30 s of the churn against his memory at
// rest just before (the reference): goal at most 1.1.
// Also: mallory answers the folder list bob asks of her computer with 100,000 or 200,000 folders
// (bob takes the first 4,096, as many as a computer's folder list takes) and leaves; the time is
// bob's longest turn from her leaving until his mirror of her shares is empty. Goal: well within
// one second.
// Needs QUILLMESH_SERVICE_BIN and QUILLMESH_TESTPEER_BIN (the programs of a Release build's bin).
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ContactFlooder.h"
#include "KConnectionShare.h"
#include "KMain.h"
#include "PeerSupport.h"
#include "QuietClient.h"
#include "RatioReporter.h"
#include "StandInService.h"
#include "StrangerChurn.h"
#include "TestPeerProcess.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxVpn.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"
#include "net/messageTypes.h"

using testsupport::ContactFlooder;

namespace {
constexpr qint64 kFileSize = qint64(256) << 20;
const QString kPassword = QStringLiteral("bench-Pass1");
constexpr int kHour = 3600 * 1000;

struct World {
    testsupport::StandInService service;
    QTemporaryDir root;
    std::unique_ptr<testsupport::TestPeerProcess> bob;
    bool ready = false;

    World()
    {
        ready = root.isValid();
        for (const char* name : {"alice", "bob", "mallory", "carol"})
            ready = ready && service.addUser(QString::fromLatin1(name), kPassword);
        for (const char* name : {"alice", "mallory", "carol"})
            ready = ready && service.addContact(QStringLiteral("bob"), QString::fromLatin1(name), QStringLiteral("accepted"));
        ready = ready && service.addContact(QStringLiteral("mallory"), QStringLiteral("carol"), QStringLiteral("accepted"))
            && service.start();
        if (!ready)
            return;
        service.useForClient();
        const QStringList share = ContactFlooder::makeShare(root.path(), kFileSize);
        ready = !share.isEmpty();
        // Carol's computer signs in once, so that bob and mallory know it: the contact that dials.
        {
            testsupport::TestPeerProcess carol(root.filePath(QStringLiteral("carol")));
            ready = ready && carol.start({QStringLiteral("--user"), QStringLiteral("carol")}, kPassword);
        }
        bob = std::make_unique<testsupport::TestPeerProcess>(root.filePath(QStringLiteral("bob")));
        ready = ready
            && bob->start(QStringList{QStringLiteral("--user"), QStringLiteral("bob")} + share, kPassword)
            && testsupport::signIn(QStringLiteral("mallory"), kPassword);
    }
};

World* world = nullptr;

struct Outcome {
    double seconds = 0;
    qint64 sent = 0;
    qint64 grownKib = 0;
    qint64 longestTurnMs = 0;
};

// What each flood did to bob, over the repetitions.
std::map<std::string, std::vector<Outcome>> outcomes;

// One download of the file, under a flood of that kind when one is given; null seconds when it failed.
Outcome download(const ContactFlooder::Kind* kind, ContactFlooder::Reading reading)
{
    Outcome outcome;
    if (!world->ready) {
        std::fprintf(stderr, "the stand-in service, bob or mallory could not be set up "
                             "(QUILLMESH_SERVICE_BIN and QUILLMESH_TESTPEER_BIN name the programs)\n");
        return outcome;
    }
    KUserConnection* computer = ContactFlooder::directLink(world->service, QStringLiteral("bob"), 90000);
    if (!computer)
        return outcome;
    testsupport::TestPeerProcess& bob = *world->bob;
    QString rest;
    bob.send(QStringLiteral("mark"));
    if (!bob.waitFor(QStringLiteral("marked "), &rest))
        return outcome;
    const qint64 before = rest.toLongLong();
    std::unique_ptr<ContactFlooder> flooder;
    if (kind) {
        flooder = std::make_unique<ContactFlooder>(computer, *kind, ContactFlooder::shareTargets());
        flooder->start(reading);
    }
    const QString into = world->root.filePath(QStringLiteral("into-%1").arg(QRandomGenerator::global()->generate()));
    testsupport::TestPeerProcess alice(world->root.filePath(QStringLiteral("alice")));
    // The figure is of the direct link alone: the download waits until it is up.
    if (!alice.start({QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--download"),
                      QStringLiteral("bob:films/big.bin"), QStringLiteral("--to"), into, QStringLiteral("--wait-direct")},
                     kPassword))
        return outcome;
    const auto failed = [&] {
        for (const testsupport::TestPeerProcess* peer : {&alice, &bob})
            std::fprintf(stderr, "%s\n", qPrintable(peer->story()));
        return Outcome();
    };
    if (!alice.waitFor(QStringLiteral("state big.bin Downloading"), nullptr, kHour))
        return failed();
    QElapsedTimer clock;
    clock.start();
    if (!alice.waitFor(QStringLiteral("complete big.bin"), nullptr, kHour))
        return failed();
    outcome.seconds = double(clock.nsecsElapsed()) / 1e9;
    if (flooder) {
        flooder->stop();
        outcome.sent = flooder->sentCount();
    }
    bob.send(QStringLiteral("measure"));
    if (bob.waitFor(QStringLiteral("measured "), &rest)) {
        outcome.grownKib = rest.section(u' ', 0, 0).toLongLong() - before;
        outcome.longestTurnMs = rest.section(u' ', 1, 1).toLongLong();
    }
    alice.waitForExit(60000);
    QDir(into).removeRecursively();
    return outcome;
}

// The nodes bob holds below mallory's computers, asked until they are that many; false when he
// did not get there within the hour.
bool waitForNodes(qint64 count)
{
    QElapsedTimer whole;
    whole.start();
    QString rest;
    do {
        world->bob->send(QStringLiteral("nodes mallory"));
        if (!world->bob->waitFor(QStringLiteral("nodes mallory "), &rest, kHour))
            return false;
    } while (rest.toLongLong() != count && whole.elapsed() < kHour);
    return rest.toLongLong() == count;
}

// Bob's longest turn in seconds, from mallory's leaving after she listed that many folders until
// he holds none of them; zero when it could not be measured.
double leaveAfterListing(int folders)
{
    KUserConnection* computer = world->ready ? ContactFlooder::directLink(world->service, QStringLiteral("bob"), 90000)
                                             : nullptr;
    if (!computer || !ContactFlooder::listFolders(computer, folders, kHour)
        || !waitForNodes(qMin(folders, KConnectionShare::maxFolders)))
        return 0;
    testsupport::TestPeerProcess& bob = *world->bob;
    QString rest;
    bob.send(QStringLiteral("mark"));
    if (!bob.waitFor(QStringLiteral("marked "), &rest))
        return 0;
    computer->direct()->abort();
    if (!waitForNodes(0))
        return 0;
    bob.send(QStringLiteral("measure"));
    if (!bob.waitFor(QStringLiteral("measured "), &rest))
        return 0;
    return rest.section(u' ', 1, 1).toDouble() / 1e3;
}

void leaving(benchmark::State& state)
{
    for (auto _ : state) {
        const double seconds = leaveAfterListing(int(state.range(0)));
        if (seconds <= 0) {
            state.SkipWithError("bob did not take the folders, or did not let them go");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void run(benchmark::State& state, const ContactFlooder::Kind* kind, ContactFlooder::Reading reading,
         const std::string& what)
{
    for (auto _ : state) {
        const Outcome outcome = download(kind, reading);
        if (outcome.seconds <= 0) {
            state.SkipWithError("the download did not complete");
            return;
        }
        state.SetIterationTime(outcome.seconds);
        outcomes[what].push_back(outcome);
        std::printf("%s: %.1f MiB/s, %lld messages sent, bob grew %lld KiB, his longest turn %lld ms\n", what.c_str(),
                    double(kFileSize) / double(1 << 20) / outcome.seconds, outcome.sent, outcome.grownKib,
                    outcome.longestTurnMs);
        std::fflush(stdout);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

const std::string kReference = "download/no flood";

// Carol's dials of bob, as the benchmark process makes them from what mallory knows of both.
struct Dials {
    int tried = 0;
    int acknowledged = 0;
    double seconds = 0;
    qint64 churned = 0;
};
constexpr int kDialsPerDelay = 5;
constexpr int kChurnConnections = 256;
const QHostAddress kStranger(QStringLiteral("127.0.0.9"));
// One connection from each address, as many as bob keeps waiting to be sorted.
const QHostAddress kStrangerNetwork(QStringLiteral("127.64.0.1"));
constexpr int kStrangerAddresses = 64;

enum class Churn { None, OneAddress, ManyAddresses };

Dials dialBob(Churn churn)
{
    Dials dials;
    KUserConnection* bob = world->ready ? ContactFlooder::directLink(world->service, QStringLiteral("bob"), 90000) : nullptr;
    KUserAccepted* carol = App->network->userAcceptedById(quint32(world->service.accountId(QStringLiteral("carol"))));
    if (!bob || !carol || carol->connections()->size() == 0)
        return dials;
    const KUserConnection* carolComputer = carol->connections()->connections().constFirst();
    testsupport::StrangerChurn stranger(churn == Churn::ManyAddresses ? kStrangerNetwork : kStranger, world->bob->port(),
                                        churn == Churn::ManyAddresses ? kStrangerAddresses : kChurnConnections,
                                        churn == Churn::ManyAddresses ? kStrangerAddresses : 1);
    QElapsedTimer churning;
    if (churn != Churn::None) {
        stranger.start();
        churning.start();
        QTest::qWait(2000);
    }
    for (int delay : {0, 100, 300, 1000}) {
        for (int i = 0; i < kDialsPerDelay; ++i) {
            ++dials.tried;
            const QPointer<KCnxVpn> dial = ContactFlooder::claim(bob, carolComputer, delay);
            QElapsedTimer clock;
            clock.start();
            bool acknowledged = false;
            if (dial) {
                QObject::connect(dial, &KCnxVpn::MsgReadyRead, dial, [socket = dial.data(), &acknowledged] {
                    while (KCnxMsgIn* message = socket->nextPendingMsg()) {
                        quint16 type = 0;
                        *message >> type;
                        acknowledged = acknowledged || type == NETWORKMSG_IDENTIFICATIONOK;
                        delete message;
                    }
                });
                const bool ended = QTest::qWaitFor(
                    [&] { return acknowledged || !dial || dial->state() != QAbstractSocket::ConnectedState; }, 10000);
                acknowledged = ended && acknowledged;
            }
            if (acknowledged) {
                ++dials.acknowledged;
                dials.seconds += double(clock.nsecsElapsed()) / 1e9;
            }
            delete dial.data();
            // Bob sees carol's link go before she dials again.
            QTest::qWait(300);
        }
    }
    if (churn != Churn::None)
        dials.churned = stranger.stop() * 1000 / qMax<qint64>(1, churning.elapsed());
    return dials;
}

void runDials(benchmark::State& state, Churn churn, const std::string& what)
{
    for (auto _ : state) {
        const Dials dials = dialBob(churn);
        std::printf("%s: %d of %d dials acknowledged%s\n", what.c_str(), dials.acknowledged, dials.tried,
                    churn != Churn::None
                        ? qPrintable(QStringLiteral(", the stranger opening %1 connections a second").arg(dials.churned))
                        : "");
        std::fflush(stdout);
        if (dials.tried == 0 || dials.acknowledged < dials.tried) {
            state.SkipWithError("a dial was not acknowledged");
            return;
        }
        state.SetIterationTime(dials.seconds / dials.acknowledged);
    }
}

// Bob's resident memory at rest, then the most it held during and after the stranger's churn.
struct Churned {
    qint64 restKib = 0;
    qint64 peakKib = 0;
    qint64 opened = 0;
    double seconds = 0;
};
std::optional<Churned> churnedMemory;
constexpr int kChurnMs = 30000;

void runChurnMemory(benchmark::State& state)
{
    for (auto _ : state) {
        if (!world->ready) {
            state.SkipWithError("not set up");
            return;
        }
        testsupport::TestPeerProcess& bob = *world->bob;
        QString rest;
        bob.send(QStringLiteral("mark"));
        if (!bob.waitFor(QStringLiteral("marked "), &rest)) {
            state.SkipWithError("bob did not answer");
            return;
        }
        Churned churned;
        churned.restKib = rest.toLongLong();
        testsupport::StrangerChurn stranger(kStranger, bob.port(), kChurnConnections);
        QElapsedTimer clock;
        clock.start();
        stranger.start();
        QTest::qWait(kChurnMs);
        churned.opened = stranger.stop();
        churned.seconds = double(clock.elapsed()) / 1000;
        // What the churn left behind, once bob has closed what was still open.
        QTest::qWait(2000);
        bob.send(QStringLiteral("measure"));
        if (!bob.waitFor(QStringLiteral("measured "), &rest)) {
            state.SkipWithError("bob did not answer");
            return;
        }
        churned.peakKib = rest.section(u' ', 0, 0).toLongLong();
        churnedMemory = churned;
        state.SetIterationTime(churned.seconds);
    }
}

std::string benchmarkName(const std::string& what)
{
    return what + "/iterations:1/manual_time";
}

// Every kind read without answers, and the kinds whose answers pile up when never read.
std::vector<std::pair<ContactFlooder::Kind, ContactFlooder::Reading>> floods()
{
    std::vector<std::pair<ContactFlooder::Kind, ContactFlooder::Reading>> all;
    for (ContactFlooder::Kind kind : ContactFlooder::kinds())
        all.emplace_back(kind, ContactFlooder::DISCARDS);
    for (ContactFlooder::Kind kind :
         {ContactFlooder::FOLDER_LISTINGS, ContactFlooder::SEARCHES_MANY_PATTERNS, ContactFlooder::CRC_REQUESTS})
        all.emplace_back(kind, ContactFlooder::NEVER);
    return all;
}

std::string floodName(ContactFlooder::Kind kind, ContactFlooder::Reading reading)
{
    return "download/flood " + ContactFlooder::name(kind).toStdString()
        + (reading == ContactFlooder::NEVER ? " never read" : "");
}
} // namespace

int main(int argc, char** argv)
{
    const bench::QuietClient client(argc, argv);
    World own;
    world = &own;
    benchmark::RegisterBenchmark(kReference.c_str(),
                                 [](benchmark::State& state) { run(state, nullptr, ContactFlooder::DISCARDS, kReference); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    std::vector<bench::Goal> goals;
    for (const auto& [kind, reading] : floods()) {
        const std::string what = floodName(kind, reading);
        benchmark::RegisterBenchmark(what.c_str(), [kind = kind, reading = reading, what](benchmark::State& state) {
            run(state, &kind, reading, what);
        })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
        // Throughput ratios are time ratios the other way round.
        goals.push_back({"throughput under " + what.substr(9) + " / without (goal >= 0.8)", benchmarkName(kReference),
                         benchmarkName(what), 0.8, false, false});
    }
    // The memory first: what the dials' churn leaves is not counted as bob's memory at rest.
    benchmark::RegisterBenchmark("listener/stranger churns 30 s", runChurnMemory)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    const std::string dialReference = "dial/no churn";
    const std::string dialChurn = "dial/stranger churns";
    const std::string dialManyChurn = "dial/stranger churns from 64 addresses";
    for (const auto& [what, churn] : {std::pair {dialReference, Churn::None}, std::pair {dialChurn, Churn::OneAddress},
                                      std::pair {dialManyChurn, Churn::ManyAddresses}}) {
        benchmark::RegisterBenchmark(what.c_str(), [what = what, churn = churn](benchmark::State& state) {
            runDials(state, churn, what);
        })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
    goals.push_back({"time to a dial's acknowledgement under a stranger's churn / without (goal <= 2)",
                     benchmarkName(dialChurn), benchmarkName(dialReference), 2.0, true, false});
    goals.push_back({"time to a dial's acknowledgement under a churn from 64 addresses / without (goal <= 2)",
                     benchmarkName(dialManyChurn), benchmarkName(dialReference), 2.0, true, false});
    benchmark::RegisterBenchmark("bob's longest turn once a contact who listed that many folders left", leaving)
        ->Arg(100000)
        ->Arg(200000)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("one second", bench::oneSecond)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    for (const char* folders : {"100000", "200000"}) {
        goals.push_back({std::string("longest turn once ") + folders + " listed folders left / 1 s",
                         std::string("bob's longest turn once a contact who listed that many folders left/") + folders
                             + "/iterations:1/manual_time",
                         "one second/iterations:1/manual_time", 0.25, true, false});
    }
    const int result = bench::runWithGoals(argc, argv, goals);
    if (churnedMemory) {
        const Churned& churned = *churnedMemory;
        const double ratio = double(churned.peakKib) / double(qMax<qint64>(1, churned.restKib));
        std::printf("listener under a stranger's churn: %lld connections in %.0f s (%.0f a second); bob's resident "
                    "memory %lld KiB at rest, at most %lld KiB with the churn: ratio to rest %.3f (goal <= 1.10) %s\n",
                    churned.opened, churned.seconds, double(churned.opened) / churned.seconds, churned.restKib,
                    churned.peakKib, ratio, ratio <= 1.10 ? "met" : "MISSED");
    }
    for (const auto& [what, runs] : outcomes) {
        qint64 grown = 0;
        qint64 turn = 0;
        qint64 sent = 0;
        for (const Outcome& outcome : runs) {
            grown = qMax(grown, outcome.grownKib);
            turn = qMax(turn, outcome.longestTurnMs);
            sent = qMax(sent, outcome.sent);
        }
        std::printf("%s: at most %lld messages sent, bob grew at most %lld KiB, his longest turn %lld ms\n",
                    what.c_str(), sent, grown, turn);
    }
    testsupport::signOut();
    own.bob.reset();
    return result;
}
