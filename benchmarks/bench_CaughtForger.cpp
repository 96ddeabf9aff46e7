// Alice downloads two files of 16 MiB in a row, in one session, from bob, who uploads at most
// 256 KiB/s; each file is also held by three honest contacts (carol, dave, erin), found by its CRC.
// Each is a quillmesh-testpeer process on loopback signed in at a private stand-in service.
// Rows, each with an alice of its own:
// - beside a forger: mallory answers every search for further sources and forges the first
//   256 KiB she sends (HostileSource, in a process of this program signed in as mallory). Her first
//   sample catches her in the first download, and what every further source sent is fetched again
//   from bob; in the second she is not taken;
// - the control: frank, a fourth honest contact, in her place.
// The time of a download runs from the user's ask to its completion; the rows' times are those of
// the second download. Printed: both downloads' times, what each source brought, what mallory was
// asked, and whether each file ended byte-exact.
// Goal: the second download beside the forger within 2 times the control's second download, both
// byte-exact.
// Needs QUILLMESH_SERVICE_BIN and QUILLMESH_TESTPEER_BIN (the programs of a Release build's bin).
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "FileTree.h"
#include "HostileSource.h"
#include "PeerSession.h"
#include "QuietClient.h"
#include "RatioReporter.h"
#include "StandInService.h"
#include "TestPeerProcess.h"

namespace {
const QString kPassword = QStringLiteral("bench-Pass1");
constexpr qint64 kPairSize = qint64(16) << 20;
const QStringList kPair{QStringLiteral("first.bin"), QStringLiteral("second.bin")};
const QString kChosenLimitKiB = QStringLiteral("256");
const QStringList kHonest{QStringLiteral("carol"), QStringLiteral("dave"), QStringLiteral("erin")};
const QString kFourthHonest = QStringLiteral("frank");
constexpr int kHour = 3600 * 1000;
const char* const kBesideForger = "pair/beside-a-forger";
const char* const kControl = "pair/four-honest-further-sources";

struct World {
    testsupport::StandInService service;
    QTemporaryDir root;
    bool ready = false;

    QString share(const QString& name) const { return root.filePath(name + QStringLiteral("-files/films")); }

    World()
    {
        const QStringList contacts = QStringList{QStringLiteral("bob"), QStringLiteral("mallory"), kFourthHonest} + kHonest;
        ready = root.isValid() && service.addUser(QStringLiteral("alice"), kPassword);
        for (const QString& name : contacts) {
            ready = ready && service.addUser(name, kPassword)
                && service.addContact(QStringLiteral("alice"), name, QStringLiteral("accepted"));
        }
        ready = ready && service.start();
        if (!ready)
            return;
        service.useForClient();
        QByteArray bytes(kPairSize, Qt::Uninitialized);
        QRandomGenerator random(83);
        for (const QString& name : kPair) {
            random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            const QString original = share(QStringLiteral("bob")) + u'/' + name;
            QFile file(original);
            ready = ready && QDir().mkpath(share(QStringLiteral("bob"))) && file.open(QIODevice::WriteOnly)
                && file.write(bytes) == bytes.size();
            file.close();
            // The same bytes in the honest contacts' shares, without more copies on disk.
            for (const QString& honest : kHonest + QStringList{kFourthHonest}) {
                ready = ready && QDir().mkpath(share(honest))
                    && ::link(QFile::encodeName(original).constData(),
                              QFile::encodeName(share(honest) + u'/' + name).constData())
                        == 0;
            }
        }
    }
};

World* world = nullptr;

struct Download {
    double seconds = 0;
    bool exact = false;
    int malloryAsks = -1;
};

// Mallory's asks so far, from the process that plays her.
int asksOf(testsupport::PeerSession& mallory)
{
    mallory.send(QStringLiteral("forged"));
    QString answer;
    return mallory.waitFor(QStringLiteral("forged "), &answer) ? answer.section(u' ', 0, 0).toInt() : -1;
}

void pair(benchmark::State& state, bool forger)
{
    const char* what = forger ? kBesideForger : kControl;
    for (auto _ : state) {
        if (!world->ready) {
            state.SkipWithError("the stand-in service or the files could not be set up");
            return;
        }
        std::vector<std::unique_ptr<testsupport::TestPeerProcess>> sharers;
        const auto share = [&](const QString& name, const QStringList& more) {
            sharers.push_back(std::make_unique<testsupport::TestPeerProcess>(world->root.filePath(name)));
            return sharers.back()->start(testsupport::sharingArguments(name, world->share(name)) + more, kPassword);
        };
        bool started = share(QStringLiteral("bob"), {QStringLiteral("--upload-limit"), kChosenLimitKiB});
        for (const QString& name : forger ? kHonest : kHonest + QStringList{kFourthHonest})
            started = started && share(name, {QStringLiteral("--strict")});
        const QString run = QString::number(QRandomGenerator::global()->generate());
        testsupport::TestPeerProcess alice(world->root.filePath(QStringLiteral("alice-") + run));
        started = started && alice.start({QStringLiteral("--user"), QStringLiteral("alice")}, kPassword);
        testsupport::PeerSession mallory;
        if (forger) {
            started = started && mallory.start() && mallory.open(QStringLiteral("mallory"), kPassword);
            if (started) {
                mallory.send(QStringLiteral("forge alice %1 %2 films/%3")
                                 .arg(int(testsupport::HostileSource::FIRST_STRETCH_FORGED))
                                 .arg(world->share(QStringLiteral("bob")) + u'/' + kPair.first(), kPair.first()));
                started = mallory.waitFor(QStringLiteral("forging"), nullptr, kHour);
            }
        }
        if (!started) {
            state.SkipWithError("a peer did not start");
            return;
        }
        const QString into = world->root.filePath(QStringLiteral("into-") + run);
        std::vector<Download> downloads;
        qsizetype seen = 0;
        for (const QString& name : kPair) {
            Download download;
            QElapsedTimer clock;
            clock.start();
            alice.send(QStringLiteral("download bob:films/%1 %2").arg(name, into));
            if (!alice.waitFor(QStringLiteral("complete ") + name, nullptr, kHour)) {
                std::fprintf(stderr, "%s\n", qPrintable(alice.story()));
                state.SkipWithError("a download did not complete");
                return;
            }
            download.seconds = double(clock.nsecsElapsed()) / 1e9;
            download.exact = testsupport::fileDigest(into + u'/' + name)
                == testsupport::fileDigest(world->share(QStringLiteral("bob")) + u'/' + name);
            if (forger)
                download.malloryAsks = asksOf(mallory);
            std::printf("%s: %s in %.1f s, %s", what, qPrintable(name), download.seconds,
                        download.exact ? "byte-exact" : "NOT byte-exact");
            if (forger)
                std::printf(", mallory asked for data %d times so far", download.malloryAsks);
            std::printf("\n");
            const QStringList lines = alice.lines();
            for (const QString& line : lines.mid(seen)) {
                if (line.startsWith(QStringLiteral("source %1 ").arg(name)))
                    std::printf("%s: %s: source %s brought %.1f MiB\n", what, qPrintable(name),
                                qPrintable(line.section(u' ', 2, 2)), line.section(u' ', 3).toDouble() / double(1 << 20));
            }
            seen = lines.size();
            downloads.push_back(download);
        }
        std::fflush(stdout);
        if (forger)
            mallory.quit();
        QDir(into).removeRecursively();
        if (!downloads.front().exact || !downloads.back().exact) {
            state.SkipWithError("a file did not end byte-exact");
            return;
        }
        state.SetIterationTime(downloads.back().seconds);
    }
    state.SetBytesProcessed(state.iterations() * kPairSize);
}
} // namespace

int main(int argc, char** argv)
{
    const bench::QuietClient client(argc, argv);
    // Mallory's computer is this program again, in a process of its own.
    if (testsupport::PeerSession::isPeerProcess())
        return testsupport::PeerSession::runPeer();
    World own;
    world = &own;
    for (const bool forger : {false, true}) {
        benchmark::RegisterBenchmark(forger ? kBesideForger : kControl,
                                     [forger](benchmark::State& state) { pair(state, forger); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    const std::string suffix = "/iterations:1/manual_time";
    return bench::runWithGoals(argc, argv,
                               {{"second download beside a forger caught in the first / beside four honest further "
                                 "sources (goal <= 2)",
                                 kBesideForger + suffix, kControl + suffix, 2.0, true, false}});
}
