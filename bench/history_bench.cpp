// SPDX-License-Identifier: MIT
// The undo history's cost: 200 pattern edits, each kept as a step, on a
// project of 50 fragments of 8 beats at 120 beats per minute (70 MB of sound).
// The memory counter is what the steps hold beyond the project itself.
#include <cstdint>
#include <memory>

#include <malloc.h>

#include <benchmark/benchmark.h>

#include "model/history.h"
#include "model/project.h"

namespace {

constexpr std::int32_t kBeat = 22050;

void MakeProject(CProject& project)
{
    project.slots.beatLength = kBeat;
    for (int i = 0; i < 50; ++i) {
        auto f = std::make_unique<CFragment>();
        f->id = project.NewFragmentId();
        f->lengthBeats = 8;
        f->frames.assign(std::size_t(8) * kBeat * 2, std::int16_t(i));
        project.fragments.Append(std::move(f));
    }
    for (int p = 0; p < 4; ++p) {
        if (p > 0) project.patterns.InsertNew();
        for (int b = 0; b < 64; b += 8)
            project.patterns.Current().PlaceFragment(b, 1 + (b / 8 + p) % 50);
    }
}

std::size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

void TwoHundredPatternEdits(benchmark::State& state)
{
    std::size_t held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto project = std::make_unique<CProject>();
        MakeProject(*project);
        const std::size_t before = HeapInUse();
        state.ResumeTiming();
        {
            CEditHistory history(*project);
            for (int i = 0; i < 200; ++i) {
                history.Begin();
                CPattern& p = project->patterns.Current();
                p.PlaceFragment(i % 64, 1 + i % 50);
                p.SetFlag(i % 60, i % 4);
                history.End();
            }
            state.PauseTiming();
            held = HeapInUse() - before;
            state.ResumeTiming();
        }
    }
    state.counters["history MB"] = double(held) / (1 << 20);
    state.counters["per step kB"] = double(held) / 200 / 1024;
}
BENCHMARK(TwoHundredPatternEdits)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
