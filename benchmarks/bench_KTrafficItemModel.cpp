// The transfers model over 10,000 transfers: one transfer's change (its cached columns refreshed
// and announced) and one transfer added, each on the GUI thread, by the model alone and on the
// transfers page, where the sort proxy and the tree view (root rows expanded, as the page opens)
// follow them. On the page a change is timed sorted by name (the row keeps its place) and sorted
// by progress (the row moves to the end and back), and, for information, the whole sort again
// that dynamic sorting makes when a large selection ends. Goal: each change and each addition
// within one frame (16 ms); each run is compared with a reference run that spins for exactly
// 16 ms, so a ratio at or below 1 meets the goal. The view's own delayed layout runs inside each
// timed step; nothing is painted (the page is not shown), but in the last run, which paints the
// page shown at a usual size whole, as each half-second refresh of running transfers does. The
// model's own memory per row (its cache, filter value and row entry; not the transfers) is
// printed before the runs.
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLoggingCategory>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator does not report through mallinfo.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#include <memory>
#include <vector>

#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KTrafficItem.h"
#include "KTrafficItemModel.h"
#include "KTrafficItemProxyModel.h"
#include "KItem.h"
#include "FrameBudget.h"
#include "OwnHome.h"
#include "RatioReporter.h"
#include "views/WTraffics.h"
#include "views/WTreeView.h"

namespace {
constexpr int TRANSFERS = 10000;

class Upload : public KTrafficItem {
public:
    Upload(int index, KNetworkTraffic* traffic)
        : KTrafficItem(TRAFFICTYPE_UPLOAD, index % 2 == 0, QStringLiteral("\\\\bob\\films\\clip %1.avi").arg(index),
                       nullptr, traffic)
    {
    }
    qint64 size() const override { return 1 << 30; }
    qint64 sizeTransfered() const override { return done; }
    qint64 done = 0;
};

Upload* middle = nullptr;
std::vector<Upload*> uploads;

size_t allocatedBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

void createTransfers()
{
    App->network->createSessionModel();
    KNetworkTraffic* traffic = App->network->networkTraffic();
    for (int index = 0; index < TRANSFERS; ++index) {
        auto* upload = new Upload(index, traffic);
        traffic->addTrafficItem(upload);
        uploads.push_back(upload);
        if (index == TRANSFERS / 2)
            middle = upload;
    }
}

void printMemoryPerRow()
{
    const size_t before = allocatedBytes();
    auto model = std::make_unique<KTrafficItemModel>(App->network->networkTraffic(), nullptr);
    const size_t after = allocatedBytes();
    std::printf("transfers model: %.0f bytes per row over %d rows\n", double(after - before) / TRANSFERS, TRANSFERS);
    KTrafficItemProxyModel proxy(nullptr);
    proxy.setSortRole(ITEMROLE_SORTKEY);
    proxy.setSortLocaleAware(true);
    proxy.setSourceModel(model.get());
    proxy.sort(KTrafficItemModel::NAME, Qt::AscendingOrder);
    proxy.rowCount(proxy.index(1, 0));
    std::printf("sorted by name behind the proxy: %.0f bytes more per row (the proxy's rows and the collation keys)\n",
                double(allocatedBytes() - after) / TRANSFERS);
}

// The transfers page sorted by a column in ascending order, its rows laid out as when it opens.
std::unique_ptr<WTraffics> openPage(int column)
{
    auto page = std::make_unique<WTraffics>(nullptr);
    page->view()->header()->setSortIndicator(column, Qt::AscendingOrder);
    QCoreApplication::processEvents();
    return page;
}

// What reaches the GUI thread's event loop after a step (the view's delayed layout) belongs to it.
void settle()
{
    QCoreApplication::processEvents();
}

void modelChange(benchmark::State& state)
{
    const KTrafficItemModel model(App->network->networkTraffic(), nullptr);
    for (auto _ : state) {
        middle->done += 1 << 20;
        middle->emit_modified();
    }
}

// Adds a transfer per step; its removal is not timed.
void addTransfers(benchmark::State& state, bool settling)
{
    KNetworkTraffic* traffic = App->network->networkTraffic();
    static int index = TRANSFERS;
    for (auto _ : state) {
        auto* upload = new Upload(index++, traffic);
        traffic->addTrafficItem(upload);
        if (settling)
            settle();
        state.PauseTiming();
        traffic->deleteTrafficItem(upload);
        settle();
        state.ResumeTiming();
    }
}

void modelAdded(benchmark::State& state)
{
    const KTrafficItemModel model(App->network->networkTraffic(), nullptr);
    addTransfers(state, false);
}

void pageChange(benchmark::State& state)
{
    const auto page = openPage(KTrafficItemModel::NAME);
    for (auto _ : state) {
        middle->done += 1 << 20;
        middle->emit_modified();
        settle();
    }
}

// Sorted by progress, the middle transfer goes from its place to the end and back each step.
void pageMovingChange(benchmark::State& state)
{
    const auto page = openPage(KTrafficItemModel::PROGRESS);
    for (auto _ : state) {
        middle->done = middle->done > 0 ? 0 : middle->size();
        middle->emit_modified();
        settle();
    }
    middle->done = 0;
}

void pageAdded(benchmark::State& state)
{
    const auto page = openPage(KTrafficItemModel::NAME);
    addTransfers(state, true);
}

// Five selected rows stop dynamic sorting; with one of them deselected the proxy sorts all rows again.
void pageSortedAgain(benchmark::State& state)
{
    const auto page = openPage(KTrafficItemModel::NAME);
    QItemSelectionModel* selection = page->view()->selectionModel();
    const QModelIndex uploads = page->proxy()->index(1, 0);
    const auto select = [&](int row, QItemSelectionModel::SelectionFlag flag) {
        selection->select(page->proxy()->index(row, 0, uploads), flag | QItemSelectionModel::Rows);
    };
    for (int row = 1; row < WTraffics::STATIC_SELECTION; ++row)
        select(row, QItemSelectionModel::Select);
    for (auto _ : state) {
        state.PauseTiming();
        select(0, QItemSelectionModel::Select);
        settle();
        state.ResumeTiming();
        select(0, QItemSelectionModel::Deselect);
        settle();
    }
}

// Every visible row in progress, so that each column has something to draw.
void pageRepainted(benchmark::State& state)
{
    for (Upload* upload : uploads)
        upload->done = upload->size() / 3;
    const auto page = openPage(KTrafficItemModel::NAME);
    page->resize(1000, 700);
    page->show();
    settle();
    QWidget* viewport = page->view()->viewport();
    for (auto _ : state)
        viewport->repaint();
    for (Upload* upload : uploads)
        upload->done = 0;
}
} // namespace

BENCHMARK(bench::frame)->Name(bench::FRAME_BUDGET)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(modelChange)->Name("transfers model/one transfer changes")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(modelAdded)->Name("transfers model/one transfer added")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(pageChange)->Name("transfers page/one transfer changes")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(pageMovingChange)
    ->Name("transfers page/one transfer changes and moves")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(pageAdded)->Name("transfers page/one transfer added")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(pageSortedAgain)->Name("transfers page/all rows sorted again")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(pageRepainted)->Name("transfers page/painted whole")->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    const bench::OwnHome home;
    KMain app(argc, argv);
    app.init();
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    createTransfers();
    printMemoryPerRow();
    const auto goal = [](const char* label, const char* run, std::optional<double> limit = 1.0) {
        return bench::Goal {label, std::string(run) + "/real_time", "frame budget (16 ms)/real_time", limit, true, false};
    };
    const int result = bench::runWithGoals(
        argc, argv,
        {
            goal("one transfer changes / one frame", "transfers model/one transfer changes"),
            goal("one transfer added / one frame", "transfers model/one transfer added"),
            goal("one transfer changes, on the page / one frame", "transfers page/one transfer changes"),
            goal("one transfer changes and moves, on the page / one frame", "transfers page/one transfer changes and moves"),
            goal("one transfer added, on the page / one frame", "transfers page/one transfer added"),
            goal("all rows sorted again, on the page / one frame", "transfers page/all rows sorted again", std::nullopt),
            goal("the page painted whole / one frame", "transfers page/painted whole"),
        });
    return result;
}
