// The folder page's model over a contact's folder of 100,000 files, behind a sorting proxy as the
// item view puts it: listing the folder (the rows arrive after the model's reset, through the
// event loop), one row changed, one file added, and the folder's computer leaving.
// Goals: the longest single event-loop turn of the listing (in CPU time of the GUI thread, so that
// a busy machine does not count), one change and one insertion, each within one frame (16 ms) on
// the GUI thread, compared with a reference run that spins for exactly 16 ms; the computer's
// leaving, rows and nodes taken down, well within one second. The memory the listed rows take is
// printed per row.
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSortFilterProxyModel>
#include <cstdio>
#include <ctime>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count: its allocator replaces malloc's statistics.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "ChatSession.h"
#include "KConnectionShare.h"
#include "KItem.h"
#include "KMain.h"
#include "KSharedFile.h"
#include "KSharedFolder.h"
#include "KSharedItemModel.h"
#include "OwnHome.h"
#include "RatioReporter.h"
#include "ShareSupport.h"
#include "net/KUserConnection.h"
#include "net/connectionId.h"

namespace {
constexpr int FILES = 100000;

struct Setup {
    std::unique_ptr<testsupport::ChatSession> session;
    QStringList names;
    KSharedFolder* folder = nullptr;
    QString path;
    std::unique_ptr<KSharedItemModel> model;
    std::unique_ptr<QSortFilterProxyModel> proxy;
    int added = 0;
};
Setup* setup = nullptr;

// Bytes allocated on the heap and not freed.
size_t allocated()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// The folder in bob's first computer's node.
void makeFolder()
{
    KUserConnection* computer = setup->session->computer(setup->session->bob, 0);
    setup->folder = testsupport::contactFolder(computer->connectionShare(), QStringLiteral("films"), setup->names);
    // A listing received before: the model shows the rows it holds at once.
    setup->folder->setChildrenVersion(1);
}

void createSetup()
{
    KConnectionShare::requestDelayMs = KConnectionShare::retryDelayMs = 3600000;
    setup->session = std::make_unique<testsupport::ChatSession>();
    setup->names.reserve(FILES);
    for (int i = 0; i < FILES; ++i)
        setup->names << QStringLiteral("film number %1 of the collection.avi").arg(i);
    makeFolder();
    setup->path = QStringLiteral("folders://-1:All/4:Friends/12:bob/%1:bob1/films")
                      .arg(proto::marshallULID(setup->session->computer(setup->session->bob, 0)->connectionId()));
}

// A fresh model and proxy, the proxy sorting by name as the view does.
void newModel()
{
    setup->proxy.reset();
    setup->model = std::make_unique<KSharedItemModel>(nullptr);
    setup->proxy = std::make_unique<QSortFilterProxyModel>();
    setup->proxy->setSortRole(ITEMROLE_SORTKEY);
    setup->proxy->setDynamicSortFilter(true);
    setup->proxy->setSourceModel(setup->model.get());
    setup->proxy->sort(0);
}

// CPU time of this thread in ms: what a turn costs the GUI thread, whatever else the machine runs.
double threadMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Lists the folder; the longest turn of the event loop until every row is in, in ms of CPU time,
// printed with the rows that turn took in.
double list()
{
    newModel();
    double start = threadMs();
    setup->model->setPath(setup->path);
    if (setup->model->node() != setup->folder)
        qFatal("the folder's path does not resolve");
    double longest = threadMs() - start;
    int rowsBefore = 0;
    int rowsAfter = 0;
    while (setup->proxy->rowCount() < FILES) {
        const int before = setup->proxy->rowCount();
        start = threadMs();
        QCoreApplication::processEvents();
        if (threadMs() - start > longest) {
            longest = threadMs() - start;
            rowsBefore = before;
            rowsAfter = setup->proxy->rowCount();
        }
    }
    std::printf("listing: longest turn %.2f ms, rows %d to %d\n", longest, rowsBefore, rowsAfter);
    return longest;
}

void listing(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(list() / 1e3);
    setup->proxy.reset();
    setup->model.reset();
    QCoreApplication::processEvents();
    const size_t before = allocated();
    list();
    state.counters["rows"] = double(setup->proxy->rowCount());
    state.counters["bytes per row (model and proxy)"] = double(allocated() - before) / FILES;
}

void rowChange(benchmark::State& state)
{
    if (setup->proxy->rowCount() < FILES)
        list();
    const QList<KSharedItem*> children = setup->folder->children();
    int next = 0;
    for (auto _ : state) {
        KSharedItem* child = children.at((next++ * 7919) % FILES);
        QElapsedTimer timer;
        timer.start();
        child->emit_modified();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}

void insertion(benchmark::State& state)
{
    if (setup->proxy->rowCount() < FILES)
        list();
    for (auto _ : state) {
        auto* file = new KSharedFile(QStringLiteral("late arrival %1.avi").arg(setup->added), false, 900000 + setup->added);
        ++setup->added;
        file->setSharedFolder(setup->folder);
        QElapsedTimer timer;
        timer.start();
        setup->folder->addChild(file);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}

// Last: the folder goes with its computer, and is made again for each run.
void computerLeaves(benchmark::State& state)
{
    for (auto _ : state) {
        if (!setup->folder)
            makeFolder();
        // Shown while the computer is linked, as a page of it would be.
        setup->session->connect(setup->session->bob, 0);
        list();
        QElapsedTimer timer;
        timer.start();
        setup->session->disconnect(setup->session->bob, 0);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        setup->folder = nullptr;
        if (setup->proxy->rowCount() != 0)
            state.SkipWithError("rows were left");
    }
}

BENCHMARK(listing)->Name("longest turn listing 100,000 files")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(rowChange)->Name("one row changed")->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(insertion)->Name("one file added")->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(bench::frameBudget)->Name("frame budget (16 ms)")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(computerLeaves)->Name("the computer of the listed folder leaves")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(bench::oneSecond)->Name("one second")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    const bench::OwnHome home;
    KMain app(argc, argv);
    app.init();
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    Setup own;
    setup = &own;
    createSetup();
    // What the setup left queued (a warning's line for the remote log, whose first request loads
    // the TLS backend) is not the listing's.
    QCoreApplication::processEvents();
    const std::string budget = "frame budget (16 ms)/iterations:3/manual_time";
    const int result = bench::runWithGoals(
        argc, argv,
        {
            {"longest listing turn / 16 ms", "longest turn listing 100,000 files/iterations:3/manual_time", budget, 1.0,
             true, false},
            {"one row changed / 16 ms", "one row changed/iterations:50/manual_time", budget, 1.0, true, false},
            {"one file added / 16 ms", "one file added/iterations:50/manual_time", budget, 1.0, true, false},
            {"the computer leaves / 1 s", "the computer of the listed folder leaves/iterations:3/manual_time",
             "one second/iterations:1/manual_time", 0.25, true, false},
        });
    setup->proxy.reset();
    setup->model.reset();
    return result;
}
