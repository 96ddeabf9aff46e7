// A quillmesh-testpeer process signed in at a private stand-in service shares every folder of one
// parent folder given with --share: 100 empty folders, then 1,000. The time is the sharing's own
// (the peer's "shared" report), per folder. Goal: a folder of the thousand takes at most 1.5 times
// as long as one of the hundred. Also printed: the inotify instances the peer holds, and its
// processor time while nothing happens for ten seconds after sharing the thousand, as a share of
// one core. Then a folder whose entries keep changing: a program makes and removes files in it for
// ten seconds; the time is the peer's processor time per second of it, as a share of one core
// (goal: at most a tenth). Run with --benchmark_repetitions=3 (or more) for medians.
// Needs QUILLMESH_SERVICE_BIN and QUILLMESH_TESTPEER_BIN (the programs of a Release build's bin).
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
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
// A program of alice's makes a file and removes the one before in her shared folder, over and
// over, for ten seconds. The time is her processor time per second of it.
void busyFolder(benchmark::State& state)
{
    testsupport::StandInService service;
    QTemporaryDir root;
    if (!root.isValid() || !service.startWithAliceAndBob(kWatchingPassword)) {
        state.SkipWithError("the stand-in service could not be set up (QUILLMESH_SERVICE_BIN names it)");
        return;
    }
    const QString folder = root.filePath(QStringLiteral("busy"));
    QDir().mkpath(folder);
    for (auto _ : state) {
        testsupport::TestPeerProcess alice(root.filePath(QStringLiteral("alice")));
        if (!alice.start({QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--share"), folder},
                         kWatchingPassword)) {
            state.SkipWithError("the test peer did not start (QUILLMESH_TESTPEER_BIN names it)");
            return;
        }
        const double before = alice.cpuSeconds();
        QElapsedTimer busy;
        busy.start();
        QString last;
        for (int i = 0; busy.elapsed() < kIdleMs; ++i) {
            const QString made = folder + QStringLiteral("/part %1.tmp").arg(i);
            QFile(made).open(QIODevice::WriteOnly);
            if (!last.isEmpty())
                QFile::remove(last);
            last = made;
            QThread::usleep(200);
        }
        const double share = (alice.cpuSeconds() - before) / (double(busy.elapsed()) / 1000.0);
        state.SetIterationTime(share);
        std::printf("busy folder: alice's processor time %.2f %% of a core\n", 100.0 * share);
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
    benchmark::RegisterBenchmark("busy folder/processor time per second", busyFolder)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("one second", bench::oneSecond)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    return bench::runWithGoals(
        argc, argv,
        {{"time per folder sharing 1,000 / sharing 100 (goal <= 1.5)",
          "share/1000 folders of one parent/iterations:1/manual_time",
          "share/100 folders of one parent/iterations:1/manual_time", 1.5, true, false},
         {"busy folder: processor time / one second (goal <= 0.1 of a core)",
          "busy folder/processor time per second/iterations:1/manual_time", "one second/iterations:1/manual_time", 0.1,
          true, false}});
}
