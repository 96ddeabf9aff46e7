// The transfers model over 10,000 transfers: one transfer's change (its cached columns refreshed
// and announced) and one transfer added, each on the GUI thread, by the model alone and with the
// transfers page's sort proxy (dynamic sorting by name) in front of it. Goal: each within one frame
// (16 ms); each run is compared with a reference run that spins for exactly 16 ms, so a ratio at or
// below 1 meets the goal. The model's own memory per row (its cache, filter value and row entry;
// not the transfers) is printed before the runs.
#include <QLoggingCategory>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator does not report through mallinfo.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#include <memory>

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

std::unique_ptr<KTrafficItemModel> model;
Upload* middle = nullptr;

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
        if (index == TRANSFERS / 2)
            middle = upload;
    }
}

void createModel()
{
    const size_t before = allocatedBytes();
    model = std::make_unique<KTrafficItemModel>(App->network->networkTraffic(), nullptr);
    const size_t after = allocatedBytes();
    std::printf("transfers model: %.0f bytes per row over %d rows\n", double(after - before) / TRANSFERS, TRANSFERS);
}

// The proxy as the transfers page sets it up.
std::unique_ptr<KTrafficItemProxyModel> pageProxy()
{
    auto proxy = std::make_unique<KTrafficItemProxyModel>(nullptr);
    proxy->setSortRole(ITEMROLE_SORTKEY);
    proxy->setSortLocaleAware(true);
    proxy->setFilterRole(ITEMROLE_FILTER);
    proxy->setDynamicSortFilter(true);
    proxy->setSourceModel(model.get());
    proxy->sort(KTrafficItemModel::NAME, Qt::AscendingOrder);
    return proxy;
}

void rowChange(benchmark::State& state, bool withProxy)
{
    const auto proxy = withProxy ? pageProxy() : nullptr;
    for (auto _ : state) {
        middle->done += 1 << 20;
        middle->emit_modified();
    }
}

void insertion(benchmark::State& state, bool withProxy)
{
    const auto proxy = withProxy ? pageProxy() : nullptr;
    KNetworkTraffic* traffic = App->network->networkTraffic();
    static int index = TRANSFERS;
    for (auto _ : state) {
        auto* upload = new Upload(index++, traffic);
        traffic->addTrafficItem(upload);
        state.PauseTiming();
        traffic->deleteTrafficItem(upload);
        state.ResumeTiming();
    }
}

void changes(benchmark::State& state) { rowChange(state, false); }
void changesWithProxy(benchmark::State& state) { rowChange(state, true); }
void added(benchmark::State& state) { insertion(state, false); }
void addedWithProxy(benchmark::State& state) { insertion(state, true); }
} // namespace

BENCHMARK(bench::frame)->Name(bench::FRAME_BUDGET)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(changes)->Name("transfers model/one transfer changes")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(added)->Name("transfers model/one transfer added")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(changesWithProxy)->Name("with the page's proxy/one transfer changes")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(addedWithProxy)->Name("with the page's proxy/one transfer added")->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    const bench::OwnHome home;
    KMain app(argc, argv);
    app.init();
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    createTransfers();
    createModel();
    const auto goal = [](const char* label, const char* run) {
        return bench::Goal {label, std::string(run) + "/real_time", "frame budget (16 ms)/real_time", 1.0, true, false};
    };
    const int result = bench::runWithGoals(
        argc, argv,
        {
            goal("one transfer changes / one frame", "transfers model/one transfer changes"),
            goal("one transfer added / one frame", "transfers model/one transfer added"),
            goal("one transfer changes, with the page's proxy / one frame", "with the page's proxy/one transfer changes"),
            goal("one transfer added, with the page's proxy / one frame", "with the page's proxy/one transfer added"),
        });
    model.reset();
    return result;
}
