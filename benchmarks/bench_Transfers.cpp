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
// Then four contacts (bob, carol, dave, erin) each serve the same 64 MiB file at an upload limit
// of 1024 KiB/s; alice asks bob and finds the three others by the file's CRC. Goals: at least 0.9
// of the sum of the limits directly, timed from the first data and, as a user runs it, from the
// downloader's sign-in (the folder's listing, the queue and the first search by CRC included);
// 0.8 through the relay alone; with erin quitting halfway, the file whole from the three others,
// her unread blocks taken up within the block timer; and erin found as a source when she starts
// sharing the file while the download runs. The figures are printed again after the table with
// their medians (--benchmark_repetitions=5).
// The stand-in service and the test peer are taken from QUILLMESH_SERVICE_BIN and
// QUILLMESH_TESTPEER_BIN, or else from the bin folder beside the benchmark's own.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "FileTree.h"
#include "FrameBudget.h"
#include "OwnHome.h"
#include "RatioReporter.h"
#include "StandInService.h"
#include "TestPeerProcess.h"
#include "net/KBlowFish.h"

namespace {
constexpr qint64 kFileSize = qint64(1) << 30;
constexpr int kBlock = 8192;
const QString kPassword = QStringLiteral("bench-Pass1");
// The file that four contacts serve, each at most at the limit.
constexpr qint64 kLimitedSize = qint64(64) << 20;
constexpr int kLimitKiB = 1024;
const QStringList kLimitedSharers{QStringLiteral("bob"), QStringLiteral("carol"), QStringLiteral("dave"),
                                  QStringLiteral("erin")};

struct World {
    testsupport::StandInService service;
    QTemporaryDir root;
    QString bobShare;
    QString carolShare;
    bool ready = false;

    World()
    {
        ready = root.isValid();
        for (const char* name : {"alice", "bob", "carol", "dave", "erin"})
            ready = ready && service.addUser(QString::fromLatin1(name), kPassword);
        for (const char* name : {"bob", "carol", "dave", "erin"})
            ready = ready && service.addContact(QStringLiteral("alice"), QString::fromLatin1(name), QStringLiteral("accepted"));
        ready = ready && service.start();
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
        ready = ready && makeLimitedFiles(chunk, random);
    }

    // The folder "limited" of each of the four sharers, each holding the same mid.bin.
    QString limitedShare(const QString& name) const
    {
        return root.filePath(name + QStringLiteral("-files/limited"));
    }

    bool makeLimitedFiles(QByteArray& chunk, QRandomGenerator& random)
    {
        const QString first = limitedShare(kLimitedSharers.first()) + QStringLiteral("/mid.bin");
        QDir().mkpath(limitedShare(kLimitedSharers.first()));
        QFile file(first);
        bool ok = file.open(QIODevice::WriteOnly);
        for (qint64 written = 0; ok && written < kLimitedSize; written += chunk.size()) {
            random.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
            ok = file.write(chunk) == chunk.size();
        }
        file.close();
        for (const QString& name : kLimitedSharers.mid(1)) {
            QDir().mkpath(limitedShare(name));
            ok = ok
                && ::link(QFile::encodeName(first).constData(),
                          QFile::encodeName(limitedShare(name) + QStringLiteral("/mid.bin")).constData())
                    == 0;
        }
        return ok;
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

// A failed run says why: the peers' own accounts of it.
void tellStories(std::initializer_list<const testsupport::TestPeerProcess*> peers)
{
    for (const testsupport::TestPeerProcess* peer : peers)
        std::fprintf(stderr, "%s\n", qPrintable(peer->story()));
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
    const auto failed = [&] {
        tellStories({&alice, &bob});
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

// Four limited sources ---------------------------------------------------------------------------

enum class Limited { all, oneQuits, relay, lateSharer };

// The figures against what the sources' limits allow, printed again after the table.
struct LimitedFigure {
    std::string label;
    double ratio;
    double goal;
};
std::vector<LimitedFigure> limitedFigures;

double limitsMiBs(int sources)
{
    return sources * double(kLimitKiB) / 1024.0;
}

void figure(const std::string& label, double ratio, double goal)
{
    limitedFigures.push_back({label, ratio, goal});
    std::printf("%s: %.3f (goal >= %.2f) %s\n", label.c_str(), ratio, goal, ratio >= goal ? "met" : "MISSED");
}

// "progress NAME DONE/SIZE" -> DONE
qint64 progressOf(const QString& rest)
{
    return rest.section(u' ', 1).section(u'/', 0, 0).toLongLong();
}

// One download of mid.bin from the four; the seconds from its first data to its completion, or 0
// when it failed or the file is not byte-exact.
double limitedDownload(Limited how)
{
    World& w = world();
    if (!w.ready)
        return 0;
    const bool relayOnly = how == Limited::relay;
    const QStringList relay = relayOnly ? QStringList{QStringLiteral("--relay-only")} : QStringList{};
    const QStringList limit{QStringLiteral("--upload-limit"), QString::number(kLimitKiB)};
    // The late sharer's file waits beside her folder until the download runs; moved in, it appears
    // whole.
    const QString lateFile = w.limitedShare(QStringLiteral("erin")) + QStringLiteral("/mid.bin");
    const QString aside = w.root.filePath(QStringLiteral("erin-aside.bin"));
    if (how == Limited::lateSharer && !QFile::rename(lateFile, aside))
        return 0;
    const auto putBack = [&] {
        if (how == Limited::lateSharer && QFile::exists(aside))
            QFile::rename(aside, lateFile);
    };
    std::vector<std::unique_ptr<testsupport::TestPeerProcess>> sharers;
    for (const QString& name : kLimitedSharers) {
        sharers.push_back(std::make_unique<testsupport::TestPeerProcess>(w.root.filePath(name)));
        if (!sharers.back()->start(QStringList{QStringLiteral("--user"), name, QStringLiteral("--share"), w.limitedShare(name)}
                                       + limit + relay,
                                   kPassword)) {
            putBack();
            return 0;
        }
    }
    testsupport::TestPeerProcess& erin = *sharers.back();
    testsupport::TestPeerProcess alice(w.root.filePath(QStringLiteral("alice")));
    const QString into = w.root.filePath(QStringLiteral("into-limited"));
    QDir(into).removeRecursively();
    const int wait = 600 * 1000;
    const auto failed = [&] {
        std::fprintf(stderr, "%s\n", qPrintable(alice.story()));
        putBack();
        return 0.0;
    };
    if (!alice.start(QStringList{QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--download"),
                                 QStringLiteral("bob:limited/mid.bin"), QStringLiteral("--to"), into}
                         + relay,
                     kPassword))
        return failed();
    // Signed in: from here on the time is the user's, who then picks the file and clicks.
    QElapsedTimer fromSignIn;
    fromSignIn.start();
    if (!alice.waitFor(QStringLiteral("state mid.bin Downloading"), nullptr, wait))
        return failed();
    QElapsedTimer clock;
    clock.start();
    const double firstData = double(fromSignIn.nsecsElapsed()) / 1e9;
    qint64 markBytes = 0;
    double markSeconds = 0;
    double joinSeconds = 0;
    // When the three others, found by the CRC, began to send.
    if (how != Limited::lateSharer) {
        QStringList joined;
        QString rest;
        while (joined.size() < kLimitedSharers.size() - 1) {
            if (!alice.waitFor(QStringLiteral("source-state mid.bin "), &rest, wait))
                return failed();
            const QString contact = rest.section(u' ', 0, 0);
            if (rest.section(u' ', 1).startsWith(QLatin1String("Downloading")) && contact != QLatin1String("Bob")
                && !joined.contains(contact)) {
                joined << contact;
                std::printf("%s joined after %.2f s\n", qPrintable(contact), double(clock.nsecsElapsed()) / 1e9);
            }
        }
    }
    if (how == Limited::oneQuits || how == Limited::lateSharer) {
        // Erin quits at half the file; or, with the three others well under way, she starts
        // sharing it.
        const qint64 mark = how == Limited::oneQuits ? kLimitedSize / 2 : kLimitedSize / 8;
        QString rest;
        do {
            if (!alice.waitFor(QStringLiteral("progress "), &rest, wait))
                return failed();
            markBytes = progressOf(rest);
        } while (markBytes < mark);
        markSeconds = double(clock.nsecsElapsed()) / 1e9;
        if (how == Limited::oneQuits) {
            erin.kill();
        } else {
            putBack();
            if (!alice.waitFor(QStringLiteral("source-state mid.bin Erin Downloading"), nullptr, wait))
                return failed();
            joinSeconds = double(clock.nsecsElapsed()) / 1e9 - markSeconds;
        }
    }
    if (!alice.waitFor(QStringLiteral("complete mid.bin"), nullptr, wait))
        return failed();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const double userSeconds = double(fromSignIn.nsecsElapsed()) / 1e9;
    alice.waitForExit(60000);
    const QString result = into + QStringLiteral("/mid.bin");
    const bool exact = testsupport::fileDigest(result) == testsupport::fileDigest(w.limitedShare(QStringLiteral("bob")) + QStringLiteral("/mid.bin"));
    QDir(into).removeRecursively();
    const char* what = how == Limited::all ? "four limited"
        : how == Limited::oneQuits         ? "four limited, one quits"
        : how == Limited::relay            ? "four limited, relay"
                                           : "three limited, a fourth shares later";
    const double mib = double(kLimitedSize) / double(1 << 20);
    std::printf("%s: %.1f s, %.2f MiB/s, %s; from the sign-in %.1f s, of which %.2f s before the first data\n", what,
                seconds, mib / seconds, exact ? "byte-exact" : "NOT byte-exact", userSeconds, firstData);
    for (const QString& line : alice.lines()) {
        if (line.startsWith(QStringLiteral("source mid.bin ")))
            std::printf("%s: source %s brought %.1f %% of the bytes\n", what, qPrintable(line.section(u' ', 2, 2)),
                        100.0 * line.section(u' ', 3).toDouble() / double(kLimitedSize));
        if (line.startsWith(QStringLiteral("left mid.bin ")) || line.startsWith(QStringLiteral("retaken mid.bin ")))
            std::printf("%s: %s\n", what, qPrintable(line));
    }
    switch (how) {
    case Limited::all:
        figure("four limited sources: throughput / sum of the limits", mib / seconds / limitsMiBs(4), 0.9);
        figure("four limited sources as a user runs them, from the sign-in: throughput / sum of the limits",
               mib / userSeconds / limitsMiBs(4), 0.9);
        break;
    case Limited::relay:
        figure("four limited sources through the relay: throughput / sum of the limits", mib / seconds / limitsMiBs(4),
               0.8);
        break;
    case Limited::oneQuits: {
        const double after = double(kLimitedSize - markBytes) / double(1 << 20) / (seconds - markSeconds);
        figure("four limited sources, one quits: throughput after the quit / the three limits", after / limitsMiBs(3),
               0.9);
        // The hole erin left: how long until another source brought its first byte.
        for (const QString& line : alice.lines()) {
            if (line.startsWith(QStringLiteral("retaken mid.bin Erin ")))
                figure("four limited sources, one quits: block timer / wait for her blocks",
                       8000.0 / qMax(1.0, line.section(u' ', 3).toDouble()), 1.0);
        }
        break;
    }
    case Limited::lateSharer:
        std::printf("%s: erin shared the file at %.1f s and was receiving %.1f s later\n", what, markSeconds,
                    joinSeconds);
        break;
    }
    std::fflush(stdout);
    return exact ? seconds : 0;
}

void limited(benchmark::State& state, Limited how)
{
    for (auto _ : state) {
        const double seconds = limitedDownload(how);
        if (seconds <= 0) {
            state.SkipWithError("the download did not complete byte-exact");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(state.iterations() * kLimitedSize);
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

// Folders of many small files, and many downloads at once. A separate stand-in service and
// peers: bob shares a folder of 1,000 files of 100 bytes to 64 KiB in ten subfolders and one of
// 10,000 files of 100 bytes; alice downloads a whole folder, from its request to the folder's
// completion (files/s), directly and through the relay, with the transfers page open and the GUI
// thread's longest turn watched (a 1 ms timer's largest delay). The per-file steps come from the
// downloader's timeline: the wait from one file's completion to the next one's request, the
// request's round trip, and the data's until the file is renamed. The cost of writing and syncing
// one state file, and of renaming one partial file, is timed beside them on the same disk.
// Then a folder of 100,000 files of the same sizes as the 1,000 in a hundred subfolders, made on
// its row's first run only: its files/s against the 1,000-file folder's taken just before and just
// after it, so that a cost per file that grows with the folder shows. Then 50 downloads at once (five contacts sending ten files
// each at a limited speed): the GUI thread's longest turn while they all write their state.
// Goals: >= 300 files/s direct and >= 100 files/s through the relay (1,000 files); at 100,000
// files at least 0.8 of the rate at 1,000; longest turn < 16 ms (10,000 files and 50
// downloads), each printed against the frame budget. The longest turn is also given in the GUI
// thread's processor time, which a busy machine does not lengthen, with what that turn held (its
// costliest events by receiver); after the table, the median and the worst of the runs (run with
// --benchmark_repetitions=5).
namespace folders {
constexpr int kSmallFiles = 1000;
constexpr int kLargeFiles = 100000;
constexpr int kLargeSubfolders = 100;
constexpr int kTinyFiles = 10000;
constexpr int kSubfolders = 10;
constexpr int kContacts = 5;
constexpr int kFilesPerContact = 10;
// Below the size from which files have a CRC: each download keeps its one source.
constexpr qint64 kPileFileSize = 480 * 1024;
const QStringList kSenders{QStringLiteral("bob"), QStringLiteral("carol"), QStringLiteral("dave"),
                           QStringLiteral("erin"), QStringLiteral("frank")};

bool writeTree(const QString& root, int files, const std::function<qint64(int)>& sizeOf, quint32 seed,
               int subfolders = kSubfolders)
{
    QRandomGenerator random(seed);
    for (int i = 0; i < files; ++i) {
        const QString folder = root + QStringLiteral("/part%1").arg(i % subfolders);
        if (!QDir().mkpath(folder))
            return false;
        QFile file(folder + QStringLiteral("/file%1.bin").arg(i, 5, 10, QLatin1Char('0')));
        QByteArray bytes((sizeOf(i) + 3) / 4 * 4, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        bytes.truncate(sizeOf(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

// Sizes of 100 bytes to 64 KiB, the same for a given seed.
std::function<qint64(int)> smallSizes(int files, quint32 seed)
{
    QRandomGenerator sizes(seed);
    auto each = std::make_shared<std::vector<qint64>>();
    for (int i = 0; i < files; ++i)
        each->push_back(100 + qint64(sizes.bounded(64 * 1024 - 100 + 1)));
    return [each](int i) { return (*each)[std::size_t(i)]; };
}

struct FolderWorld {
    testsupport::StandInService service;
    QTemporaryDir root;
    bool ready = false;

    FolderWorld()
    {
        ready = root.isValid() && service.addUser(QStringLiteral("alice"), kPassword);
        for (const QString& sender : kSenders)
            ready = ready && service.addUser(sender, kPassword)
                && service.addContact(QStringLiteral("alice"), sender, QStringLiteral("accepted"));
        ready = ready && service.start();
        ready = ready
            && writeTree(shareOf(QStringLiteral("bob"), QStringLiteral("small")), kSmallFiles, smallSizes(kSmallFiles, 7), 1)
            && writeTree(shareOf(QStringLiteral("bob"), QStringLiteral("tiny")), kTinyFiles, [](int) { return 100; }, 2);
        for (int c = 0; ready && c < kContacts; ++c)
            ready = writeTree(shareOf(kSenders.at(c), QStringLiteral("pile")), kFilesPerContact,
                              [](int) { return kPileFileSize; }, quint32(10 + c));
    }

    QString shareOf(const QString& user, const QString& folder) const
    {
        return root.filePath(user + QStringLiteral("-files/") + folder);
    }

    // About 3.3 GB: made by the row that needs it, once.
    bool largeReady()
    {
        if (!largeMade) {
            largeMade = true;
            largeOk = ready
                && writeTree(shareOf(QStringLiteral("bob"), QStringLiteral("large")), kLargeFiles,
                             smallSizes(kLargeFiles, 8), 3, kLargeSubfolders);
        }
        return largeOk;
    }
    bool largeMade = false;
    bool largeOk = false;
};

FolderWorld& folderWorld()
{
    static FolderWorld instance;
    return instance;
}

// The peers of these runs talk to this section's service; whatever the other sections' peers
// use is put back afterwards.
class ServiceInUse {
public:
    explicit ServiceInUse(const testsupport::StandInService& service)
        : _host(qgetenv("QUILLMESH_SERVICE_HOST"))
        , _ca(qgetenv("QUILLMESH_DEV_CA_FILE"))
    {
        service.useForClient();
    }
    ~ServiceInUse()
    {
        qputenv("QUILLMESH_SERVICE_HOST", _host);
        qputenv("QUILLMESH_DEV_CA_FILE", _ca);
    }

private:
    QByteArray _host;
    QByteArray _ca;
};

struct FolderOutcome {
    double seconds = 0;
    int files = 0;
    double longestTurnMs = -1;
    double downloaderCpu = 0;
    QStringList lines;
    // Per file, in milliseconds: from the previous file's completion to this one's request; the
    // request until data flows; data flowing until the file is complete.
    double queueWait = 0;
    double requestRoundTrip = 0;
    double dataToComplete = 0;
    // Files a second over the first and the last fifth of the completions: flat when no cost
    // per file grows with what is done.
    double firstFifthRate = 0;
    double lastFifthRate = 0;
};

double mean(const std::vector<double>& values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0 : sum / double(values.size());
}

// The per-file steps from the "file-state NAME MS TEXT" lines, taken in the order of the requests.
void readTimeline(const QStringList& lines, FolderOutcome& outcome)
{
    struct Times {
        double request = -1, download = -1, complete = -1;
    };
    std::map<QString, Times> files;
    for (const QString& line : lines) {
        if (!line.startsWith(QStringLiteral("file-state ")))
            continue;
        const QString name = line.section(u' ', 1, 1);
        const double ms = line.section(u' ', 2, 2).toDouble();
        const QString text = line.section(u' ', 3);
        Times& t = files[name];
        if (text.startsWith(QStringLiteral("Requesting")) && t.request < 0)
            t.request = ms;
        else if (text.startsWith(QStringLiteral("Downloading")) && t.download < 0)
            t.download = ms;
        else if (text == QStringLiteral("Completed") && t.complete < 0)
            t.complete = ms;
    }
    std::vector<Times> ordered;
    for (const auto& [name, t] : files) {
        if (t.request >= 0 && t.download >= 0 && t.complete >= 0)
            ordered.push_back(t);
    }
    std::sort(ordered.begin(), ordered.end(), [](const Times& a, const Times& b) { return a.request < b.request; });
    std::vector<double> waits, requests, data;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        if (i > 0)
            waits.push_back(qMax(0.0, ordered[i].request - ordered[i - 1].complete));
        requests.push_back(ordered[i].download - ordered[i].request);
        data.push_back(ordered[i].complete - ordered[i].download);
    }
    std::vector<double> completions;
    for (const Times& t : ordered)
        completions.push_back(t.complete);
    std::sort(completions.begin(), completions.end());
    const std::size_t fifth = completions.size() / 5;
    if (fifth > 1) {
        const auto rateOver = [&](std::size_t from) {
            const double ms = completions[from + fifth - 1] - completions[from];
            return ms > 0 ? double(fifth - 1) * 1000 / ms : 0.0;
        };
        outcome.firstFifthRate = rateOver(0);
        outcome.lastFifthRate = rateOver(completions.size() - fifth);
    }
    outcome.queueWait = mean(waits);
    outcome.requestRoundTrip = mean(requests);
    outcome.dataToComplete = mean(data);
}

// The value of the peer's line "KEY VALUE", or an empty text.
QString reported(const QStringList& lines, const QString& key)
{
    for (const QString& line : lines) {
        if (line.startsWith(key + u' '))
            return line.mid(key.size() + 1);
    }
    return QString();
}

// The GUI thread's longest turn in milliseconds, as the watch of the peer's turns reported it:
// "longest-turn" on the clock, "longest-turn-cpu" in the thread's processor time; -1 if missing.
double longestTurnOf(const QStringList& lines, const QString& key = QStringLiteral("longest-turn"))
{
    const QString value = reported(lines, key);
    return value.isEmpty() ? -1 : value.toDouble() / 1000;
}

// Each run's longest turn, on the clock and in processor time, by row.
std::map<std::string, std::vector<std::pair<double, double>>> longestTurns;

// The longest turn, on the clock and in processor time, and the costliest events of the latter.
void printTurns(const char* what, const QStringList& lines)
{
    const double clock = longestTurnOf(lines);
    const double cpu = longestTurnOf(lines, QStringLiteral("longest-turn-cpu"));
    longestTurns[what].push_back({clock, cpu});
    std::printf("%s: GUI thread's longest turn %.1f ms on the clock, %.1f ms of processor time; that turn held: %s\n",
                what, clock, cpu, qPrintable(reported(lines, QStringLiteral("longest-turn-held"))));
    // For a profiler's samples of that turn (perf record -k CLOCK_MONOTONIC).
    std::printf("%s: that turn's window on the monotonic clock: %s\n", what,
                qPrintable(reported(lines, QStringLiteral("longest-turn-window"))));
}

// The median and the worst of the runs' longest turns in frames: on the clock, which a busy
// machine lengthens by the time the thread waits for a core, and in the thread's processor time.
void printTurnSummary()
{
    for (const auto& [what, turns] : longestTurns) {
        std::vector<double> clock, cpu;
        for (const auto& [onClock, processor] : turns) {
            clock.push_back(onClock / bench::FRAME_MS);
            cpu.push_back(processor / bench::FRAME_MS);
        }
        std::printf("%s, longest turn in frames over %zu runs: on the clock median %.2f, worst %.2f; "
                    "processor time median %.2f, worst %.2f\n",
                    what.c_str(), turns.size(), median(clock), *std::max_element(clock.begin(), clock.end()),
                    median(cpu), *std::max_element(cpu.begin(), cpu.end()));
    }
}

const QStringList kWatch{QStringLiteral("--watch-turns"), QStringLiteral("--show-transfers")};

FolderOutcome downloadFolder(const QString& folder, bool relayOnly)
{
    FolderWorld& w = folderWorld();
    FolderOutcome outcome;
    if (!w.ready) {
        std::fprintf(stderr, "the stand-in service or the shared folders could not be set up\n");
        return outcome;
    }
    const ServiceInUse using_(w.service);
    const QStringList relay = relayOnly ? QStringList{QStringLiteral("--relay-only")} : QStringList{};
    const QString run = QString::number(QRandomGenerator::global()->generate());
    testsupport::TestPeerProcess bob(w.root.filePath(QStringLiteral("bob")));
    testsupport::TestPeerProcess alice(w.root.filePath(QStringLiteral("alice")));
    if (!bob.start(QStringList{QStringLiteral("--user"), QStringLiteral("bob"), QStringLiteral("--share"),
                               w.shareOf(QStringLiteral("bob"), folder)}
                       + relay,
                   kPassword))
        return outcome;
    const QString into = w.root.filePath(QStringLiteral("into-") + run);
    const QStringList waitDirect = relayOnly ? QStringList{} : QStringList{QStringLiteral("--wait-direct")};
    const QStringList arguments{QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--download"),
                                QStringLiteral("bob:") + folder + QStringLiteral("/"), QStringLiteral("--to"), into,
                                QStringLiteral("--timeline")};
    if (!alice.start(arguments + kWatch + relay + waitDirect, kPassword))
        return outcome;
    constexpr int kHour = 3600 * 1000;
    if (!alice.waitFor(QStringLiteral("state ") + folder + QStringLiteral(" "), nullptr, kHour)) {
        tellStories({&alice, &bob});
        return outcome;
    }
    QElapsedTimer clock;
    clock.start();
    const double aliceBefore = alice.cpuSeconds();
    QString files;
    if (!alice.waitFor(QStringLiteral("files ") + folder + QStringLiteral(" "), &files, kHour)
        || !alice.waitFor(QStringLiteral("complete ") + folder, nullptr, kHour)) {
        tellStories({&alice, &bob});
        return outcome;
    }
    outcome.seconds = double(clock.nsecsElapsed()) / 1e9;
    outcome.downloaderCpu = alice.cpuSeconds() - aliceBefore;
    outcome.files = files.toInt();
    alice.waitForExit(60000);
    outcome.longestTurnMs = longestTurnOf(alice.lines());
    outcome.lines = alice.lines();
    readTimeline(alice.lines(), outcome);
    QDir(into).removeRecursively();
    return outcome;
}

// What one state file's atomic write and sync, and one partial file's rename, cost on this disk.
void printDiskSteps(const QString& folder)
{
    constexpr int kRounds = 200;
    QDir().mkpath(folder);
    QByteArray state(200, 's');
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kRounds; ++i) {
        QSaveFile file(folder + QStringLiteral("/f%1.bin.downloading.state").arg(i));
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(state);
        file.commit();
    }
    const double syncedMs = double(clock.nsecsElapsed()) / 1e6 / kRounds;
    clock.restart();
    for (int i = 0; i < kRounds; ++i) {
        const QString name = folder + QStringLiteral("/f%1.bin").arg(i);
        QFile::rename(name + QStringLiteral(".downloading.state"), name);
    }
    const double renameMs = double(clock.nsecsElapsed()) / 1e6 / kRounds;
    QDir(folder).removeRecursively();
    std::printf("disk: one state file written and synced %.3f ms, one partial file renamed %.3f ms\n", syncedMs,
                renameMs);
}

// Files a second of each folder run, and the goals of the 1,000-file folder.
std::map<std::string, std::vector<double>> rates;
const char* const kSmallDirect = "folder 1,000 files direct";
const char* const kLargeDirect = "folder 100,000 files direct";
const std::map<std::string, double> kRateGoals{{kSmallDirect, 300}, {"folder 1,000 files relay", 100}};

double rateOf(const FolderOutcome& outcome)
{
    return outcome.seconds > 0 ? outcome.files / outcome.seconds : 0.0;
}

void report(const char* what, const FolderOutcome& outcome)
{
    if (outcome.seconds > 0)
        rates[what].push_back(rateOf(outcome));
    std::printf("%s: %d files in %.2f s = %.1f files/s; downloader processor time %.2f s (%.2f ms per file)\n", what,
                outcome.files, outcome.seconds, rateOf(outcome),
                outcome.downloaderCpu, outcome.files ? 1000 * outcome.downloaderCpu / outcome.files : 0.0);
    std::printf("%s: per file: wait after the previous one %.2f ms, request round trip %.2f ms, "
                "data until complete %.2f ms\n",
                what, outcome.queueWait, outcome.requestRoundTrip, outcome.dataToComplete);
    std::printf("%s: files/s over the first fifth %.1f, over the last fifth %.1f\n", what, outcome.firstFifthRate,
                outcome.lastFifthRate);
    printTurns(what, outcome.lines);
    std::fflush(stdout);
}

// Files/s are set as the time of one file, so that the goals compare times: a goal of 300
// files/s is a time per file at most 1/300 s.
// A folder row's run, timed by its seconds per file and reported; false, with the row skipped,
// when the download did not complete.
bool timeRun(benchmark::State& state, const char* what, const FolderOutcome& outcome)
{
    if (outcome.seconds <= 0 || outcome.files <= 0) {
        state.SkipWithError("the folder download did not complete");
        return false;
    }
    state.SetIterationTime(outcome.seconds / outcome.files);
    report(what, outcome);
    return true;
}

void folderRate(benchmark::State& state, const QString& folder, bool relayOnly, const char* what)
{
    for (auto _ : state) {
        if (!timeRun(state, what, downloadFolder(folder, relayOnly)))
            return;
    }
    printDiskSteps(folderWorld().root.filePath(QStringLiteral("disk-steps")));
}

void smallDirect(benchmark::State& state)
{
    folderRate(state, QStringLiteral("small"), false, kSmallDirect);
}

// Each run's rate against the 1,000-file folder's just before and just after it: this machine's
// speed drifts by a fifth over the minutes a run takes, so rates measured apart do not compare.
std::vector<double> largeAgainstBeside;

void largeDirect(benchmark::State& state)
{
    if (!folderWorld().largeReady()) {
        state.SkipWithError("the folder of 100,000 files could not be made");
        return;
    }
    for (auto _ : state) {
        const double before = rateOf(downloadFolder(QStringLiteral("small"), false));
        const FolderOutcome outcome = downloadFolder(QStringLiteral("large"), false);
        const double after = rateOf(downloadFolder(QStringLiteral("small"), false));
        if (before <= 0 || after <= 0) {
            state.SkipWithError("a download of the 1,000-file folder beside it did not complete");
            return;
        }
        if (!timeRun(state, kLargeDirect, outcome))
            return;
        const double ratio = rateOf(outcome) / ((before + after) / 2);
        largeAgainstBeside.push_back(ratio);
        std::printf("%s: the 1,000-file folder just before %.1f files/s, just after %.1f; this run / their mean "
                    "%.3f\n",
                    kLargeDirect, before, after, ratio);
        std::fflush(stdout);
    }
}

void smallRelayed(benchmark::State& state)
{
    folderRate(state, QStringLiteral("small"), true, "folder 1,000 files relay");
}

// The longest turn is the run's time: compared with one frame.
void tinyTurn(benchmark::State& state)
{
    for (auto _ : state) {
        const FolderOutcome outcome = downloadFolder(QStringLiteral("tiny"), false);
        if (outcome.seconds <= 0 || outcome.longestTurnMs < 0) {
            state.SkipWithError("the folder download did not complete");
            return;
        }
        state.SetIterationTime(outcome.longestTurnMs / 1000);
        report("folder 10,000 files direct", outcome);
    }
}

// Fifty downloads at once from five contacts, ten each, sent at a limited speed so that they all
// last: the longest turn of the downloader's GUI thread is the run's time.
void fiftyActive(benchmark::State& state)
{
    FolderWorld& w = folderWorld();
    for (auto _ : state) {
        if (!w.ready) {
            state.SkipWithError("the stand-in service or the shared folders could not be set up");
            return;
        }
        const ServiceInUse using_(w.service);
        const QString per = QString::number(kFilesPerContact);
        std::vector<std::unique_ptr<testsupport::TestPeerProcess>> senders;
        for (int c = 0; c < kContacts; ++c) {
            senders.push_back(std::make_unique<testsupport::TestPeerProcess>(w.root.filePath(kSenders.at(c))));
            if (!senders.back()->start({QStringLiteral("--user"), kSenders.at(c), QStringLiteral("--share"),
                                        w.shareOf(kSenders.at(c), QStringLiteral("pile")), QStringLiteral("--upload-limit"),
                                        QStringLiteral("256"), QStringLiteral("--max-uploads"), per,
                                        QStringLiteral("--max-uploads-per-user"), per},
                                       kPassword)) {
                state.SkipWithError("a sender did not start");
                return;
            }
        }
        const QString into = w.root.filePath(QStringLiteral("pile-") + QString::number(QRandomGenerator::global()->generate()));
        QStringList arguments{QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--max-downloads-per-user"), per};
        for (int c = 0; c < kContacts; ++c) {
            for (int i = 0; i < kFilesPerContact; ++i) {
                arguments << QStringLiteral("--download")
                          << QStringLiteral("%1:pile/part%2/file%3.bin").arg(kSenders.at(c)).arg(i % kSubfolders).arg(i, 5, 10, QLatin1Char('0'))
                          << QStringLiteral("--to") << into + QLatin1Char('/') + kSenders.at(c);
            }
        }
        testsupport::TestPeerProcess alice(w.root.filePath(QStringLiteral("alice")));
        if (!alice.start(arguments + kWatch, kPassword) || alice.waitForExit(600000) != 0) {
            tellStories({&alice});
            state.SkipWithError("the downloads did not complete");
            return;
        }
        int busiest = 0;
        int downloading = 0;
        for (const QString& line : alice.lines()) {
            if (line.startsWith(QStringLiteral("state ")) && line.endsWith(QStringLiteral(" Downloading...")))
                busiest = qMax(busiest, ++downloading);
            else if (line.startsWith(QStringLiteral("complete ")))
                --downloading;
        }
        const double longest = longestTurnOf(alice.lines());
        std::printf("50 downloads: at most %d downloading at once\n", busiest);
        printTurns("50 downloads", alice.lines());
        std::fflush(stdout);
        state.SetIterationTime(longest / 1000);
        QDir(into).removeRecursively();
    }
}
} // namespace folders

BENCHMARK(cipher)->Name("cipher/1GiB-8KiB-blocks")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(direct)->Name("download/direct")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(relayed)->Name("download/relay")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(twoSources)->Name("download/two-sources")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(bench::frameBudget)->Name(bench::FRAME_BUDGET)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(folders::smallDirect)->Name("folder/1000-files/direct")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(folders::largeDirect)->Name("folder/100000-files/direct")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(folders::smallRelayed)->Name("folder/1000-files/relay")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(folders::tinyTurn)->Name("folder/10000-files/longest-turn")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(folders::fiftyActive)->Name("downloads/50-active/longest-turn")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(limited, all, Limited::all)
    ->Name("download/four-limited")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(limited, oneQuits, Limited::oneQuits)
    ->Name("download/four-limited-one-quits")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(limited, relay, Limited::relay)
    ->Name("download/four-limited-relay")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(limited, lateSharer, Limited::lateSharer)
    ->Name("download/four-limited-late-sharer")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    bench::OwnHome home;
    QCoreApplication app(argc, argv);
    // The programs built beside the benchmark, unless named.
    for (const auto& [variable, program] : {std::pair{"QUILLMESH_SERVICE_BIN", "quillmesh-service"},
                                            std::pair{"QUILLMESH_TESTPEER_BIN", "quillmesh-testpeer"}}) {
        if (qEnvironmentVariableIsEmpty(variable))
            qputenv(variable, QDir(QCoreApplication::applicationDirPath())
                                  .filePath(QStringLiteral("../bin/") + QLatin1String(program))
                                  .toLocal8Bit());
    }
    // Throughput ratios are time ratios the other way round.
    const int result = bench::runWithGoals(argc, argv,
                               {
                                   {"direct throughput / cipher throughput (goal >= 0.8)",
                                    "cipher/1GiB-8KiB-blocks/iterations:1", "download/direct/iterations:1/manual_time",
                                    0.8, false, false},
                                   {"relay throughput / direct throughput (goal >= 0.5)",
                                    "download/direct/iterations:1/manual_time", "download/relay/iterations:1/manual_time",
                                    0.5, false, false},
                                   {"folder of 10,000 files: GUI thread's longest turn / one frame (goal <= 1)",
                                    "folder/10000-files/longest-turn/iterations:1/manual_time",
                                    "frame budget (16 ms)/iterations:1/manual_time", 1.0, true, false},
                                   {"50 active downloads: GUI thread's longest turn / one frame (goal <= 1)",
                                    "downloads/50-active/longest-turn/iterations:1/manual_time",
                                    "frame budget (16 ms)/iterations:1/manual_time", 1.0, true, false},
                               });
    for (const auto& [what, goal] : folders::kRateGoals) {
        const auto rates = folders::rates.find(what);
        if (rates == folders::rates.end()) {
            std::printf("%s: not measured\n", what.c_str());
            continue;
        }
        const double rate = median(rates->second);
        std::printf("%s: %.1f files/s (median), / goal %.0f = %.3f (goal >= 1) %s\n", what.c_str(), rate, goal,
                    rate / goal, rate >= goal ? "met" : "MISSED");
    }
    if (!folders::largeAgainstBeside.empty()) {
        const double ratio = median(folders::largeAgainstBeside);
        std::printf("files/s at 100,000 files / at 1,000 measured beside each run (median of %zu runs): %.3f "
                    "(goal >= 0.8) %s\n",
                    folders::largeAgainstBeside.size(), ratio, ratio >= 0.8 ? "met" : "MISSED");
    }
    // What the transfer itself costs, apart from waiting for a core on a loaded machine: with a
    // free core per peer the busier peer bounds the rate.
    if (!cipherCpuSeconds.empty()) {
        for (const auto& [what, seconds] : busierPeerCpuSeconds)
            std::printf("%s: cipher processor time / busier peer's (medians) = %.3f\n", what.c_str(),
                        median(cipherCpuSeconds) / median(seconds));
    }
    folders::printTurnSummary();
    // The figures of the limited sources again, after the table: each run's, then their median.
    std::map<std::string, std::vector<double>> runsOf;
    std::vector<std::string> labels;
    for (const LimitedFigure& each : limitedFigures) {
        std::printf("%s: %.3f (goal >= %.2f) %s\n", each.label.c_str(), each.ratio, each.goal,
                    each.ratio >= each.goal ? "met" : "MISSED");
        if (runsOf[each.label].empty())
            labels.push_back(each.label);
        runsOf[each.label].push_back(each.ratio);
    }
    for (const std::string& label : labels) {
        const auto goal = std::find_if(limitedFigures.cbegin(), limitedFigures.cend(),
                                       [&label](const LimitedFigure& each) { return each.label == label; })->goal;
        const double middle = median(runsOf[label]);
        std::printf("%s (median of %zu runs): %.3f (goal >= %.2f) %s\n", label.c_str(), runsOf[label].size(), middle,
                    goal, middle >= goal ? "met" : "MISSED");
    }
    return result;
}
