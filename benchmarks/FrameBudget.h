#pragma once
// The reference run of the GUI-thread goals: it spins for exactly one frame (16 ms), so that a
// run compared with it meets the goal at a ratio at or below 1.
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace bench {
constexpr int FRAME_MS = 16;
constexpr const char* FRAME_BUDGET = "frame budget (16 ms)";

inline void frame(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer spin;
        spin.start();
        while (spin.nsecsElapsed() < FRAME_MS * 1000000LL) {
        }
    }
}
} // namespace bench
