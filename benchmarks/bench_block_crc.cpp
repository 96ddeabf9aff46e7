// Throughput of the block CRC-32 over a large file, against zlib's crc32 over the same bytes in
// memory: the read path must not be what limits it.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <zlib.h>

#include "IconCache.h"

namespace {
constexpr qint64 FILE_SIZE = 256LL * 1024 * 1024;
// Share of zlib's in-memory speed that the CRC of a file read from the page cache must reach.
constexpr double SPEED_GOAL = 0.9;

struct Data {
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;
};

Data& data()
{
    static Data d = [] {
        Data made;
        made.path = made.dir.filePath(QStringLiteral("large.bin"));
        made.bytes.resize(FILE_SIZE);
        quint64 state = 0x9E3779B97F4A7C15ull;
        for (qint64 i = 0; i < FILE_SIZE; i += 8) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            memcpy(made.bytes.data() + i, &state, 8);
        }
        QFile file(made.path);
        if (!file.open(QIODevice::WriteOnly) || file.write(made.bytes) != FILE_SIZE)
            qFatal("cannot write the benchmark file");
        return made;
    }();
    return d;
}

double g_fileSeconds = 0;
double g_memorySeconds = 0;

void BM_computeBlockCrc(benchmark::State& state)
{
    QFile file(data().path);
    if (!file.open(QIODevice::ReadOnly))
        state.SkipWithError("cannot open the benchmark file");
    unsigned int crc = 0;
    for (auto _ : state) {
        crc = IconCache::computeBlockCrc(&file, 0, FILE_SIZE, 0xFFFFFFFFu);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(state.iterations() * FILE_SIZE);
    if (~crc != crc32_z(0, reinterpret_cast<const Bytef*>(data().bytes.constData()), size_t(FILE_SIZE)))
        state.SkipWithError("block CRC differs from zlib");
}

void BM_zlibCrc32InMemory(benchmark::State& state)
{
    const QByteArray& bytes = data().bytes;
    for (auto _ : state) {
        uLong crc = crc32_z(0, reinterpret_cast<const Bytef*>(bytes.constData()), size_t(bytes.size()));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(state.iterations() * FILE_SIZE);
}

// Records each benchmark's time per iteration so that the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // With repetitions, the mean stands for the benchmark; the other aggregates do not.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean")
                continue;
            const double seconds = run.real_accumulated_time / double(run.iterations);
            if (run.benchmark_name().rfind("BM_computeBlockCrc", 0) == 0)
                g_fileSeconds = seconds;
            else if (run.benchmark_name().rfind("BM_zlibCrc32InMemory", 0) == 0)
                g_memorySeconds = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};
} // namespace

BENCHMARK(BM_computeBlockCrc)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_zlibCrc32InMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    data();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (g_fileSeconds > 0 && g_memorySeconds > 0) {
        const double speed = g_memorySeconds / g_fileSeconds;
        std::printf("computeBlockCrc over a %lld MiB file takes %.2f x the time of zlib crc32 in memory "
                    "(%.0f MiB/s against %.0f MiB/s): speed %.2f of zlib's (goal >= %.2f) %s\n",
                    FILE_SIZE >> 20, g_fileSeconds / g_memorySeconds, (FILE_SIZE >> 20) / g_fileSeconds,
                    (FILE_SIZE >> 20) / g_memorySeconds, speed, SPEED_GOAL, speed >= SPEED_GOAL ? "met" : "MISSED");
    }
    return 0;
}
