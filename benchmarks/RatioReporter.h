#pragma once
// Runs the registered benchmarks and then prints, for each goal, the ratio of two of them
// (medians when the runs are repeated).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {
struct Goal {
    std::string label;
    std::string numerator;   // benchmark names; the ratio is numerator time / denominator time
    std::string denominator;
    std::optional<double> limit; // none: the ratio is printed for information only
    bool atMost;                 // the ratio must stay at or below the limit (else at or above)
    bool cpuTime; // compare CPU time (for pure computation) rather than real time
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // A run that failed has no time worth comparing: its goal reads "not measured".
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                _times[run.benchmark_name()].push_back({ run.GetAdjustedRealTime(), run.GetAdjustedCPUTime() });
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printGoals(const std::vector<Goal>& goals) const
    {
        for (const Goal& goal : goals) {
            const auto numerator = _times.find(goal.numerator);
            const auto denominator = _times.find(goal.denominator);
            if (numerator == _times.end() || denominator == _times.end()) {
                std::printf("%s: not measured\n", goal.label.c_str());
                continue;
            }
            const double ratio = median(numerator->second, goal.cpuTime) / median(denominator->second, goal.cpuTime);
            const char* time = goal.cpuTime ? "CPU" : "real";
            if (!goal.limit) {
                std::printf("%s (%s time): %.3f (no goal)\n", goal.label.c_str(), time, ratio);
                continue;
            }
            const bool ok = goal.atMost ? ratio <= *goal.limit : ratio >= *goal.limit;
            std::printf("%s (%s time): %.3f (goal %s %.2f) %s\n", goal.label.c_str(), time, ratio,
                        goal.atMost ? "<=" : ">=", *goal.limit, ok ? "met" : "MISSED");
        }
    }

private:
    struct Times {
        double real;
        double cpu;
    };

    // The median over the repetitions (--benchmark_repetitions), which shrugs off a busy machine.
    static double median(const std::vector<Times>& runs, bool cpuTime)
    {
        std::vector<double> values;
        for (const Times& times : runs)
            values.push_back(cpuTime ? times.cpu : times.real);
        std::sort(values.begin(), values.end());
        const std::size_t middle = values.size() / 2;
        return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }

    std::map<std::string, std::vector<Times>> _times;
};

// The reference of the frame goals: spins for exactly one frame of 16 ms.
inline void frameBudget(benchmark::State& state)
{
    constexpr long long FRAME_NS = 16000000;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        long long spent = 0;
        while (spent < FRAME_NS)
            spent = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(double(spent) / 1e9);
    }
}

// The reference of the goals stated against one second: exactly one second each time.
inline void oneSecond(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(1.0);
}

inline int runWithGoals(int argc, char** argv, const std::vector<Goal>& goals)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.printGoals(goals);
    return 0;
}
} // namespace bench
