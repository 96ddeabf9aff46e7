// A quillmesh-testpeer process signed in at a private stand-in service shares every folder of one
// parent folder given with --share: 100 empty folders, then 1,000. The time is the sharing's own
// (the peer's "shared" report), per folder. Goal: a folder of the thousand takes at most 1.5 times
// as long as one of the hundred. Also printed: the inotify instances the peer holds, and its
// processor time while nothing happens for ten seconds after sharing the thousand, as a share of
// one core. Run with --benchmark_repetitions=3 (or more) for medians.
// Needs QUILLMESH_SERVICE_BIN and QUILLMESH_TESTPEER_BIN (the programs of a Release build's bin).
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "QuietClient.h"
#include "RatioReporter.h"
#include "StandInService.h"
#include "TestPeerProcess.h"
#include "TestSupport.h"

namespace {
const QString kWatchingPassword = QStringLiteral("bench-Pass1");
constexpr int kIdleMs = 10000;

void share(benchmark::State& state, int folders)
{
    testsupport::StandInService service;
    QTemporaryDir root;
    if (!root.isValid() || !service.startWithAliceAndBob(kWatchingPassword)) {
        state.SkipWithError("the stand-in service could not be set up (QUILLMESH_SERVICE_BIN names it)");
        return;
    }
    QStringList arguments {QStringLiteral("--user"), QStringLiteral("alice")};
    for (int i = 0; i < folders; ++i) {
        const QString folder = root.filePath(QStringLiteral("shares/folder %1").arg(i));
        QDir().mkpath(folder);
        arguments << QStringLiteral("--share") << folder;
    }
    for (auto _ : state) {
        testsupport::TestPeerProcess alice(root.filePath(QStringLiteral("alice")));
        if (!alice.start(arguments, kWatchingPassword)) {
            state.SkipWithError("the test peer did not start (QUILLMESH_TESTPEER_BIN names it)");
            return;
        }
        const QStringList shared = alice.lines().filter(QStringLiteral("shared "));
        if (shared.isEmpty()) {
            state.SkipWithError("the test peer did not report its sharing");
            return;
        }
        const double ms = shared.first().section(u' ', 2, 2).toDouble();
        state.SetIterationTime(ms / 1000.0 / folders);
        const testsupport::InotifyUse use = testsupport::inotifyUse(QString::number(alice.processId()));
        std::printf("%d folders: %d inotify instances, %d watches; sharing took %.0f ms\n", folders, use.instances,
                    use.watches, ms);
        if (folders >= 1000) {
            const double before = alice.cpuSeconds();
            QElapsedTimer idle;
            idle.start();
            QTest::qWait(kIdleMs);
            const double cpu = alice.cpuSeconds() - before;
            std::printf("%d folders: processor time while idle: %.2f %% of a core\n", folders,
                        100.0 * cpu / (double(idle.elapsed()) / 1000.0));
        }
        std::fflush(stdout);
    }
}
} // namespace

int main(int argc, char** argv)
{
    const bench::QuietClient client(argc, argv);
    for (int folders : {100, 1000}) {
        benchmark::RegisterBenchmark(("share/" + std::to_string(folders) + " folders of one parent").c_str(),
                                     [folders](benchmark::State& state) { share(state, folders); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return bench::runWithGoals(
        argc, argv,
        {{"time per folder sharing 1,000 / sharing 100 (goal <= 1.5)",
          "share/1000 folders of one parent/iterations:1/manual_time",
          "share/100 folders of one parent/iterations:1/manual_time", 1.5, true, false}});
}
