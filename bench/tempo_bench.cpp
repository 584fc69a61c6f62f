// SPDX-License-Identifier: MIT
// Four minutes at 120 beats per minute (480 beats): finding the beats of a
// drum loop, and stretching to 90 beats per minute keeping the pitch (beats
// of 22 050 frames to 29 400). Counter x_realtime: minutes of sound handled
// per minute.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include <benchmark/benchmark.h>

#include "sound/beat_detection.h"
#include "sound/pitch_stretch.h"
#include "tests/support/drum_loops.h"

namespace {

const drum_loops::CLoop& FourMinutes()
{
    static const drum_loops::CLoop loop = drum_loops::SynthLoop({"four minutes at 120", 120, 120});
    return loop;
}

void SetCounters(benchmark::State& state, std::size_t samples)
{
    state.counters["x_realtime"] =
        benchmark::Counter(double(samples / 2) / 44100.0, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DetectBeats(benchmark::State& state)
{
    if (!BeatDetectionAvailable()) return state.SkipWithError("built without aubio");
    const auto& loop = FourMinutes();
    double bpm = 0;
    for (auto _ : state) {
        bpm = DetectBeats(loop.frames).bpm;
        benchmark::DoNotOptimize(bpm);
    }
    state.counters["bpm"] = bpm;
    SetCounters(state, loop.frames.size());
}
BENCHMARK(BM_DetectBeats)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 440 Hz tone with a click of three frames at every beat start, four
// minutes at 120 beats per minute: the stretch's figures are counters, the
// tone's largest deviation in any beat (per cent) and the largest distance of
// a click from its beat's first frame.
std::vector<std::int16_t> ToneWithClicks(std::int32_t beats, std::int32_t beat)
{
    std::vector<std::int16_t> samples(std::size_t(beats) * std::size_t(beat) * 2);
    for (std::size_t i = 0; i < samples.size() / 2; ++i) {
        double v = 0.3 * std::sin(2 * std::numbers::pi * 440 * double(i) / 44100);
        if (i % std::size_t(beat) < 3) v += 0.6;
        samples[2 * i] = samples[2 * i + 1] = std::int16_t(std::lround(v * 32767));
    }
    return samples;
}

void SetStretchFigures(benchmark::State& state, const std::vector<std::int16_t>& out, std::int32_t beats,
                       std::int32_t n)
{
    double worstTone = 0, worstClick = 0;
    const auto left = [&](std::int64_t i) { return int(out[std::size_t(2 * i)]); };
    for (std::int32_t j = 0; j < beats; ++j) {
        const std::int64_t start = std::int64_t(j) * n;
        std::int64_t first = 0, last = 0, crossings = 0;
        for (std::int64_t i = start + 3000; i < start + n - 300; ++i)
            if (left(i - 1) < 0 && left(i) >= 0) {
                if (crossings++ == 0) first = i;
                last = i;
            }
        const double tone = 44100.0 * double(crossings - 1) / double(last - first);
        worstTone = std::max(worstTone, std::abs(tone - 440) / 440 * 100);
        std::int64_t sharpest = std::max<std::int64_t>(start - 500, 1);
        for (std::int64_t i = sharpest; i < std::min<std::int64_t>(start + 500, std::int64_t(out.size() / 2));
             ++i)
            if (std::abs(left(i) - left(i - 1)) > std::abs(left(sharpest) - left(sharpest - 1))) sharpest = i;
        worstClick = std::max(worstClick, std::abs(double(sharpest - start - 1)));
    }
    state.counters["tone_off_pct"] = worstTone;
    state.counters["click_off_frames"] = worstClick;
}

void BM_StretchKeepingPitch(benchmark::State& state)
{
    if (!KeepPitchAvailable()) return state.SkipWithError("built without Rubber Band");
    constexpr std::int32_t kBeats = 480, kFrom = 22050, kTo = 29400;
    const std::vector<std::int16_t> source = ToneWithClicks(kBeats, kFrom);
    std::vector<std::int16_t> out(std::size_t(kBeats) * kTo * 2);
    for (auto _ : state) {
        StretchKeepingPitch(source, 0, kFrom, kTo, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, source.size());
    SetStretchFigures(state, out, kBeats, kTo);
}
// About a minute a run: once is enough.
BENCHMARK(BM_StretchKeepingPitch)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
