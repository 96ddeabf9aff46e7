// One 1 GiB file from bob to alice, each a quillmesh-testpeer process on loopback signed in at a
// private stand-in service: over a direct link with the payload cipher, side by side in the same
// run with the cipher's own single-core throughput on 8 KiB blocks; then through the stand-in
// relay; then from two computers holding the same file (bob's and carol's, found by its CRC).
// The time of a download runs from its first data request to its completion.
// Goals: direct throughput at least 0.8 of the cipher's; relayed at least 0.5 of direct.
// Also printed: the downloader's peak resident memory, each source's share of the bytes, and the
// processor time of both peers beside the cipher's: on a machine busy with other work the peers
// wait for a core, so the ratio of processor times shows what the rate would be with a free core
// per peer. Run with --benchmark_repetitions=3 (or more) for medians.
// Needs QUILLMESH_SERVICE_BIN and QUILLMESH_TESTPEER_BIN (the programs of build-test/bin or of a
// Release build's bin).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>
#include <unistd.h>

#include "OwnHome.h"
#include "RatioReporter.h"
#include "StandInService.h"
#include "TestPeerProcess.h"
#include "net/KBlowFish.h"

namespace {
constexpr qint64 kFileSize = qint64(1) << 30;
constexpr int kBlock = 8192;
const QString kPassword = QStringLiteral("bench-Pass1");

struct World {
    testsupport::StandInService service;
    QTemporaryDir root;
    QString bobShare;
    QString carolShare;
    bool ready = false;

    World()
    {
        ready = root.isValid();
        for (const char* name : {"alice", "bob", "carol"})
            ready = ready && service.addUser(QString::fromLatin1(name), kPassword);
        ready = ready && service.addContact(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("accepted"))
            && service.addContact(QStringLiteral("alice"), QStringLiteral("carol"), QStringLiteral("accepted"))
            && service.start();
        if (!ready)
            return;
        service.useForClient();
        bobShare = root.filePath(QStringLiteral("bob-files/films"));
        carolShare = root.filePath(QStringLiteral("carol-files/films"));
        QDir().mkpath(bobShare);
        QDir().mkpath(carolShare);
        QFile file(bobShare + QStringLiteral("/big.bin"));
        ready = file.open(QIODevice::WriteOnly);
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        QRandomGenerator random(42);
        for (qint64 written = 0; ready && written < kFileSize; written += chunk.size()) {
            random.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
            ready = file.write(chunk) == chunk.size();
        }
        file.close();
        // The same bytes under carol's share, without a second gigabyte on disk.
        ready = ready
            && ::link(QFile::encodeName(file.fileName()).constData(),
                      QFile::encodeName(carolShare + QStringLiteral("/big.bin")).constData())
                == 0;
    }
};

World& world()
{
    static World instance;
    return instance;
}

struct Outcome {
    double seconds = 0;
    // Processor time each peer spent during the download.
    double downloaderCpu = 0;
    double uploaderCpu = 0;
    QStringList lines;
};

// Processor times of the runs: the cipher's own for the file, and the busier peer's for each
// kind of download.
std::vector<double> cipherCpuSeconds;
std::map<std::string, std::vector<double>> busierPeerCpuSeconds;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One download; null seconds when it failed.
Outcome download(bool relayOnly, bool twoSources)
{
    World& w = world();
    Outcome outcome;
    if (!w.ready) {
        std::fprintf(stderr, "the stand-in service or the test file could not be set up "
                             "(QUILLMESH_SERVICE_BIN and QUILLMESH_TESTPEER_BIN name the programs)\n");
        return outcome;
    }
    const QStringList relay = relayOnly ? QStringList{QStringLiteral("--relay-only")} : QStringList{};
    // Each user keeps one home, and so one computer, across the runs.
    const QString run = QString::number(QRandomGenerator::global()->generate());
    testsupport::TestPeerProcess bob(w.root.filePath(QStringLiteral("bob")));
    testsupport::TestPeerProcess carol(w.root.filePath(QStringLiteral("carol")));
    testsupport::TestPeerProcess alice(w.root.filePath(QStringLiteral("alice")));
    if (!bob.start(QStringList{QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--share"), w.bobShare} + relay,
                   kPassword))
        return outcome;
    if (twoSources
        && !carol.start(QStringList{QStringLiteral("--user"), QStringLiteral("carol"), QStringLiteral("--share"), w.carolShare},
                        kPassword))
        return outcome;
    const QString into = w.root.filePath(QStringLiteral("into-") + run);
    // The direct figure is of the direct link alone: the download waits until it is up rather
    // than begin on the relay, which the link may come up behind.
    const QStringList waitDirect = !relayOnly && !twoSources ? QStringList{QStringLiteral("--wait-direct")} : QStringList{};
    if (!alice.start(QStringList{QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--download"),
                                 QStringLiteral("bob:films/big.bin"), QStringLiteral("--to"), into}
                         + relay + waitDirect,
                     kPassword))
        return outcome;
    const int hour = 3600 * 1000;
    // A failed run says why: the peers' own accounts of it.
    const auto failed = [&] {
        for (const testsupport::TestPeerProcess* peer : {&alice, &bob})
            std::fprintf(stderr, "%s\n", qPrintable(peer->story()));
        return outcome;
    };
    if (!alice.waitFor(QStringLiteral("state big.bin Downloading"), nullptr, hour))
        return failed();
    QElapsedTimer clock;
    clock.start();
    const double aliceBefore = alice.cpuSeconds();
    const double bobBefore = bob.cpuSeconds();
    if (!alice.waitFor(QStringLiteral("complete big.bin"), nullptr, hour))
        return failed();
    outcome.seconds = double(clock.nsecsElapsed()) / 1e9;
    outcome.downloaderCpu = alice.cpuSeconds() - aliceBefore;
    outcome.uploaderCpu = bob.cpuSeconds() - bobBefore;
    alice.waitForExit(60000);
    outcome.lines = alice.lines();
    QDir(into).removeRecursively();
    return outcome;
}

void report(const char* what, const Outcome& outcome)
{
    for (const QString& line : outcome.lines) {
        if (line.startsWith(QStringLiteral("link ")))
            std::printf("%s: %s\n", what, qPrintable(line));
        if (line.startsWith(QStringLiteral("peak-rss ")))
            std::printf("%s: downloader peak RSS %s KiB\n", what, qPrintable(line.mid(9)));
        if (line.startsWith(QStringLiteral("source ")))
            std::printf("%s: source %s brought %.1f %% of the bytes\n", what, qPrintable(line.section(u' ', 2, 2)),
                        100.0 * line.section(u' ', 3).toDouble() / double(kFileSize));
    }
    if (outcome.seconds > 0)
        std::printf("%s: %.1f MiB/s\n", what, double(kFileSize) / double(1 << 20) / outcome.seconds);
    // On a loaded machine the peers wait for a core; their processor time shows what the
    // transfer itself costs. Each peer runs on its own core, so the busier one bounds the rate.
    std::printf("%s: processor time downloader %.2f s, uploader %.2f s\n", what, outcome.downloaderCpu,
                outcome.uploaderCpu);
    busierPeerCpuSeconds[what].push_back(qMax(outcome.downloaderCpu, outcome.uploaderCpu));
    std::fflush(stdout);
}

void transfer(benchmark::State& state, bool relayOnly, bool twoSources, const char* what)
{
    for (auto _ : state) {
        const Outcome outcome = download(relayOnly, twoSources);
        if (outcome.seconds <= 0) {
            state.SkipWithError("the download did not complete");
            return;
        }
        state.SetIterationTime(outcome.seconds);
        report(what, outcome);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void direct(benchmark::State& state)
{
    transfer(state, false, false, "direct");
}

void relayed(benchmark::State& state)
{
    transfer(state, true, false, "relay");
}

void twoSources(benchmark::State& state)
{
    transfer(state, false, true, "two sources");
}

// The payload cipher alone on one core: 1 GiB enciphered in 8 KiB blocks.
void cipher(benchmark::State& state)
{
    KBlowFish blowfish;
    blowfish.setKey(QStringLiteral("0a1b2c3d4e5f60718293a4b5c6d7e8f9"));
    QByteArray block(kBlock, 'b');
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        for (qint64 done = 0; done < kFileSize; done += kBlock) {
            blowfish.encode(block);
            benchmark::DoNotOptimize(block.constData());
        }
        cipherCpuSeconds.push_back(double(std::clock() - start) / CLOCKS_PER_SEC);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
} // namespace

BENCHMARK(cipher)->Name("cipher/1GiB-8KiB-blocks")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(direct)->Name("download/direct")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(relayed)->Name("download/relay")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(twoSources)->Name("download/two-sources")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    bench::OwnHome home;
    QCoreApplication app(argc, argv);
    // Throughput ratios are time ratios the other way round.
    const int result = bench::runWithGoals(argc, argv,
                               {
                                   {"direct throughput / cipher throughput (goal >= 0.8)",
                                    "cipher/1GiB-8KiB-blocks/iterations:1", "download/direct/iterations:1/manual_time",
                                    0.8, false, false},
                                   {"relay throughput / direct throughput (goal >= 0.5)",
                                    "download/direct/iterations:1/manual_time", "download/relay/iterations:1/manual_time",
                                    0.5, false, false},
                               });
    // What the transfer itself costs, apart from waiting for a core on a loaded machine: with a
    // free core per peer the busier peer bounds the rate.
    if (!cipherCpuSeconds.empty()) {
        for (const auto& [what, seconds] : busierPeerCpuSeconds)
            std::printf("%s: cipher processor time / busier peer's (medians) = %.3f\n", what.c_str(),
                        median(cipherCpuSeconds) / median(seconds));
    }
    return result;
}
