// SPDX-License-Identifier: MIT
// The undo history's cost: 200 pattern edits, each kept as a step, on a
// project of 50 fragments of 8 beats at 120 beats per minute (70 MB of sound);
// and edits of a project of very long patterns. The memory counters are what
// the steps hold beyond the project itself.
#include <algorithm>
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

// The largest project a description may give: 8 patterns of a million beats
// (40 MB of arrays each), edited one beat at a time, pattern after pattern.
// What a step holds beyond the first is what its edit changed.
void EditsOfAMillionBeatPatterns(benchmark::State& state)
{
    constexpr std::int32_t kBeats = 1 << 20;
    constexpr int kEdits = 11;
    auto project = std::make_unique<CProject>();
    project->slots.beatLength = 4;
    auto f = std::make_unique<CFragment>();
    f->id = project->NewFragmentId();
    f->lengthBeats = 1;
    f->frames.assign(8, 1);
    project->fragments.Append(std::move(f));
    project->patterns.patterns.clear();
    for (int p = 0; p < 8; ++p) {
        auto pattern = std::make_unique<CPattern>(*project);
        pattern->Grow(kBeats);
        pattern->beats.assign(std::size_t(kBeats), 1);
        project->patterns.patterns.push_back(std::move(pattern));
    }
    std::size_t first = 0, all = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        CEditHistory history(*project);
        for (int i = 0; i < kEdits; ++i) {
            history.Begin();
            project->patterns.patterns[std::size_t(i % 8)]->SetFlag(i * 1000, i % 4);
            history.End();
            if (i == 0) first = HeapInUse() - before;
        }
        all = HeapInUse() - before;
        state.PauseTiming();
        history.Clear();
        for (auto& p : project->patterns.patterns)
            for (auto& track : p->flags)
                std::fill(track.begin(), track.end(), 0);
        state.ResumeTiming();
    }
    state.counters["project MB"] = double(8) * kBeats * 40 / (1 << 20);
    state.counters["first step MB"] = double(first) / (1 << 20);
    state.counters["per later step MB"] = double(all - first) / (kEdits - 1) / (1 << 20);
}
BENCHMARK(EditsOfAMillionBeatPatterns)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
