// A quillmesh-testpeer process signed in at a private stand-in service shares every folder of one
// parent folder given with --share: 100 empty folders, then 1,000. The time is the sharing's own
// (the peer's "shared" report), per folder. Goal: a folder of the thousand takes at most 1.5 times
// as long as one of the hundred. Also printed: the inotify instances the peer holds, and its
// processor time while nothing happens for ten seconds after sharing the thousand, as a share of
// one core. Then a folder whose entries keep changing: a program makes and removes files in it for
// ten seconds; the time is the peer's processor time per second of it, as a share of one core
// (goal: at most a tenth). Then one folder of 100,000 files in 1,000 directories (ten of a hundred
// each), every directory watched: the peer's processor time while nothing happens for ten seconds
// once it has settled after sharing, as a share of one core (goal: at most a hundredth); and a file
// made two levels down in it, the time until a contact that shows that directory, this program
// signed in as bob, lists the file (goal: 5 s at most). Then a log in alice's folder, a line every
// 100 ms for 30 s into a file kept open: the notices of her folder's changes bob receives meanwhile
// and until its final size reaches his page (goal: 4 at most; her rescans that changed the folder
// are printed), and the time from its last line until his page shows that size (goal: 3 s at
// most). Run with --benchmark_repetitions=3 (or more) for medians.
// Needs QUILLMESH_SERVICE_BIN and QUILLMESH_TESTPEER_BIN (the programs of a Release build's bin).
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cstdio>

#include "KConnectionShare.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharePath.h"
#include "KSharedItem.h"
#include "KUserAccepted.h"
#include "KUserShare.h"
#include "MessageRecorder.h"
#include "QuietClient.h"
#include "RatioReporter.h"
#include "StandInService.h"
#include "TestPeerProcess.h"
#include "TestSupport.h"
#include "net/KUserConnection.h"

namespace {
const QString kWatchingPassword = QStringLiteral("bench-Pass1");
constexpr int kIdleMs = 10000;

// A stand-in service with alice and bob, and a folder for the run; false, the run skipped, when
// either could not be had.
bool setUp(benchmark::State& state, testsupport::StandInService& service, const QTemporaryDir& root)
{
    if (root.isValid() && service.startWithAliceAndBob(kWatchingPassword))
        return true;
    state.SkipWithError("the stand-in service could not be set up (QUILLMESH_SERVICE_BIN names it)");
    return false;
}

// alice shares the folders; false, the run skipped, when she did not start.
bool startSharing(benchmark::State& state, testsupport::TestPeerProcess& alice, const QStringList& folders)
{
    QStringList arguments {QStringLiteral("--user"), QStringLiteral("alice")};
    for (const QString& folder : folders)
        arguments << QStringLiteral("--share") << folder;
    if (alice.start(arguments, kWatchingPassword))
        return true;
    state.SkipWithError("the test peer did not start (QUILLMESH_TESTPEER_BIN names it)");
    return false;
}

// The peer's processor time while nothing happens for a while, as a share of one core.
double idleShare(const testsupport::TestPeerProcess& peer)
{
    const double before = peer.cpuSeconds();
    QElapsedTimer idle;
    idle.start();
    QTest::qWait(kIdleMs);
    return (peer.cpuSeconds() - before) / (double(idle.elapsed()) / 1000.0);
}

void share(benchmark::State& state, int folders)
{
    testsupport::StandInService service;
    QTemporaryDir root;
    if (!setUp(state, service, root))
        return;
    QStringList shared;
    for (int i = 0; i < folders; ++i) {
        shared << root.filePath(QStringLiteral("shares/folder %1").arg(i));
        QDir().mkpath(shared.constLast());
    }
    for (auto _ : state) {
        testsupport::TestPeerProcess alice(root.filePath(QStringLiteral("alice")));
        if (!startSharing(state, alice, shared))
            return;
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
        if (folders >= 1000)
            std::printf("%d folders: processor time while idle: %.2f %% of a core\n", folders, 100.0 * idleShare(alice));
        std::fflush(stdout);
    }
}
// A program of alice's makes a file and removes the one before in her shared folder, over and
// over, for ten seconds. The time is her processor time per second of it.
void busyFolder(benchmark::State& state)
{
    testsupport::StandInService service;
    QTemporaryDir root;
    if (!setUp(state, service, root))
        return;
    const QString folder = root.filePath(QStringLiteral("busy"));
    QDir().mkpath(folder);
    for (auto _ : state) {
        testsupport::TestPeerProcess alice(root.filePath(QStringLiteral("alice")));
        if (!startSharing(state, alice, {folder}))
            return;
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

// The folder of the rows below: ten directories of a hundred directories of a hundred files,
// made once for all of them.
constexpr int kBigDirectories = 10;
constexpr int kBigFiles = 100;
QString bigFolder()
{
    static QTemporaryDir disk;
    static bool made = false;
    const QString folder = disk.filePath(QStringLiteral("big"));
    for (int top = 0; !made && top < kBigDirectories; ++top) {
        for (int below = 0; below < 100; ++below) {
            const QString directory = folder + QStringLiteral("/t%1/s%2").arg(top).arg(below);
            QDir().mkpath(directory);
            for (int file = 0; file < kBigFiles; ++file)
                QFile(directory + QStringLiteral("/file %1.bin").arg(file)).open(QIODevice::WriteOnly);
        }
    }
    made = true;
    return folder;
}

// Sharing it, alice has read it, watched each directory and looked at them once more.
constexpr int kSettleMs = 8000;

void bigFolderIdle(benchmark::State& state)
{
    testsupport::StandInService service;
    QTemporaryDir root;
    if (!setUp(state, service, root))
        return;
    const QString folder = bigFolder();
    for (auto _ : state) {
        testsupport::TestPeerProcess alice(root.filePath(QStringLiteral("alice")));
        if (!startSharing(state, alice, {folder}))
            return;
        QTest::qWait(kSettleMs);
        const testsupport::InotifyUse use = testsupport::inotifyUse(QString::number(alice.processId()));
        const double share = idleShare(alice);
        state.SetIterationTime(share);
        std::printf("100,000 files in 1,000 folders: %d inotify instances, %d watches; processor time while idle: "
                    "%.2f %% of a core\n",
                    use.instances, use.watches, 100.0 * share);
        std::fflush(stdout);
    }
}

// This program signs in as bob and shows alice's directory at that path, of that many entries, as
// a folder page does: it lists it again whenever alice says her folder changed. The directory,
// once that has settled; null, the run skipped and bob signed out, when it could not be shown.
KSharedItem* showAlicesDirectory(benchmark::State& state, const testsupport::StandInService& service,
                                 const QStringList& path, int entries)
{
    if (!testsupport::signIn(QStringLiteral("bob"), kWatchingPassword, 60000)) {
        state.SkipWithError("bob did not sign in");
        return nullptr;
    }
    KUserAccepted* contact = App->network->userAcceptedById(quint32(service.accountId(QStringLiteral("alice"))));
    KSharedItem* shown = nullptr;
    if (contact && QTest::qWaitFor([contact] { return contact->connections()->isConnected(); }, 60000)) {
        KSharedItem* node = nullptr;
        for (KUserConnection* computer : contact->connections()->connections()) {
            if (computer->isConnected())
                node = computer->connectionShare();
        }
        for (const QString& name : path) {
            if (!node || !QTest::qWaitFor([node, &name] { return node->searchChild(name); }, 60000)) {
                node = nullptr;
                break;
            }
            node = node->searchChild(name);
            KUserShare::requestChildren(KSharePath(node), QString(), 0);
        }
        if (node && QTest::qWaitFor([node, entries] { return node->childCount() == entries; }, 60000))
            shown = node;
    }
    if (!shown) {
        state.SkipWithError("bob could not list alice's folder");
        testsupport::signOut();
        return nullptr;
    }
    QObject::connect(contact->userShare(), &KUserShare::rootChildNeedRequest, shown, [shown](KSharedItem* changed) {
        if (changed->isAncestorOf(shown))
            KUserShare::requestChildren(KSharePath(shown), QString(), 0);
    });
    QTest::qWait(kSettleMs);
    return shown;
}

// This program, signed in as bob, shows alice's directory big/t5/s50 as a folder page does.
void bigFolderChangeReachesContact(benchmark::State& state)
{
    testsupport::StandInService service;
    QTemporaryDir root;
    if (!setUp(state, service, root))
        return;
    const QString folder = bigFolder();
    testsupport::TestPeerProcess alice(root.filePath(QStringLiteral("alice")));
    if (!startSharing(state, alice, {folder}))
        return;
    KSharedItem* shown = showAlicesDirectory(state, service, {QStringLiteral("big"), QStringLiteral("t5"), QStringLiteral("s50")},
                                             kBigFiles);
    if (!shown)
        return;
    QStringList made;
    for (auto _ : state) {
        const QString name = QStringLiteral("new %1.txt").arg(made.size());
        made << folder + QStringLiteral("/t5/s50/") + name;
        QElapsedTimer reached;
        reached.start();
        QFile(made.constLast()).open(QIODevice::WriteOnly);
        const bool seen = QTest::qWaitFor([shown, &name] { return shown->searchChild(name); }, 60000);
        state.SetIterationTime(double(reached.elapsed()) / 1000.0);
        std::printf("a file two levels down reached bob's page in %lld ms%s\n", reached.elapsed(), seen ? "" : " (never)");
        std::fflush(stdout);
        // Apart, as a user makes them.
        QTest::qWait(2000);
    }
    for (const QString& file : std::as_const(made))
        QFile::remove(file);
    testsupport::signOut();
}
constexpr int kLogLines = 300;
constexpr int kLineMs = 100;

// This program, signed in as bob, shows alice's directory logs/sub/deep as a folder page does while
// a program of alice's writes its log there. The time is the notices bob received, or the time
// from the last line until his page showed the log's final size.
void growingLog(benchmark::State& state, bool notices)
{
    testsupport::StandInService service;
    QTemporaryDir root;
    if (!setUp(state, service, root))
        return;
    const QString folder = root.filePath(QStringLiteral("logs"));
    QDir().mkpath(folder + QStringLiteral("/sub/deep"));
    QFile(folder + QStringLiteral("/sub/deep/old.txt")).open(QIODevice::WriteOnly);
    testsupport::TestPeerProcess alice(root.filePath(QStringLiteral("alice")));
    if (!alice.start({QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--share"), folder,
                      QStringLiteral("--show-rescans")},
                     kWatchingPassword)) {
        state.SkipWithError("the test peer did not start (QUILLMESH_TESTPEER_BIN names it)");
        return;
    }
    KSharedItem* shown
        = showAlicesDirectory(state, service, {QStringLiteral("logs"), QStringLiteral("sub"), QStringLiteral("deep")}, 1);
    if (!shown)
        return;
    for (auto _ : state) {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false\nrecv.debug=true"));
        const MessageRecorder recorder;
        const qsizetype rescansBefore = alice.lines().filter(QStringLiteral("rescanned ")).size();
        QFile log(folder + QStringLiteral("/sub/deep/app.log"));
        log.open(QIODevice::WriteOnly);
        for (int line = 0; line < kLogLines; ++line) {
            log.write(QByteArray::number(line) + " a line of the log\n");
            log.flush();
            QTest::qWait(kLineMs);
        }
        const qint64 size = log.size();
        log.close();
        QElapsedTimer reached;
        reached.start();
        const bool seen = QTest::qWaitFor(
            [shown, size] {
                const KSharedItem* file = shown->searchChild(QStringLiteral("app.log"));
                return file && file->size() == size;
            },
            60000);
        const qint64 ms = reached.elapsed();
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
        qsizetype told = 0;
        for (const MessageRecorder::Message& message : recorder.messages())
            told += message.category == "recv" && message.text.startsWith(QLatin1String("SHARINGMSG_OBJECTSMODIFIED"));
        const qsizetype rescans = alice.lines().filter(QStringLiteral("rescanned ")).size() - rescansBefore;
        state.SetIterationTime(notices ? double(told) : double(ms) / 1000.0);
        std::printf("a log written for %d s: bob received %lld notices, alice's folder changed at %lld rescans; its final "
                    "size reached bob's page %lld ms after its last line%s\n",
                    kLogLines * kLineMs / 1000, qint64(told), qint64(rescans), ms, seen ? "" : " (never)");
        std::fflush(stdout);
        QFile::remove(log.fileName());
        QTest::qWait(kSettleMs);
    }
    testsupport::signOut();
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
    benchmark::RegisterBenchmark("100,000 files in 1,000 folders/processor time per second while idle", bigFolderIdle)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("100,000 files in 1,000 folders/a change two levels down reaches a contact",
                                 bigFolderChangeReachesContact)
        ->Iterations(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("growing log/notices bob receives",
                                 [](benchmark::State& state) { growingLog(state, true); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("growing log/its final size reaches a contact",
                                 [](benchmark::State& state) { growingLog(state, false); })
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
          true, false},
         {"100,000 files in 1,000 folders, idle: processor time / one second (goal <= 0.01 of a core)",
          "100,000 files in 1,000 folders/processor time per second while idle/iterations:1/manual_time",
          "one second/iterations:1/manual_time", 0.01, true, false},
         {"100,000 files in 1,000 folders: a change two levels down reaches a contact, seconds (goal <= 5)",
          "100,000 files in 1,000 folders/a change two levels down reaches a contact/iterations:5/manual_time",
          "one second/iterations:1/manual_time", 5.0, true, false},
         {"a log written for 30 s: notices a contact receives (goal <= 4)",
          "growing log/notices bob receives/iterations:1/manual_time", "one second/iterations:1/manual_time", 4.0, true,
          false},
         {"a log written for 30 s: its final size reaches a contact, seconds after its last line (goal <= 3)",
          "growing log/its final size reaches a contact/iterations:1/manual_time", "one second/iterations:1/manual_time",
          3.0, true, false}});
}
