// SPDX-License-Identifier: MIT
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <benchmark/benchmark.h>

#include "graphics/picture.h"
#include "graphics/wave_pixels.h"

#if TAMBORILLO_BENCH_MODEL
#include "graphics/wave_pictures.h"
#include "model/sample.h"
#include "sound/wav_writer.h"
#endif

namespace {

// Times the drawing of waveform pictures, 481 by 49 pixels, from synthetic stereo sound, and sets
// a plain memory copy of the same frames beside it. Each benchmark prepares its frames and buffers
// before its loop, so that only the drawing or copying is timed, and reports frames per second so
// that runs of different lengths compare. With TAMBORILLO_BENCH_MODEL set, the pictures are also
// made through CSample, once from frames held in memory and once from a WAV file.
constexpr std::int64_t kFourMinutes = 44100LL * 240;
constexpr std::int32_t kFramesPerBeat = 22050; // 120 beats per minute

// Interleaves left and right, so count frames give 2 * count samples. The modulo restarts the
// decay at each beat: frame 22049 is down to about 0.4 % of full level, frame 22050 is back at
// full. The peaks of 30000 and 28000 stay within 16 bits.
std::vector<std::int16_t> MakeFrames(std::int64_t count)
{
    std::vector<std::int16_t> frames(std::size_t(count) * 2);
    for (std::int64_t i = 0; i < count; ++i) {
        const double v = std::sin(double(i) * 0.01) * std::exp(-double(i % kFramesPerBeat) / 4000.0);
        frames[std::size_t(2 * i)] = std::int16_t(v * 30000);
        frames[std::size_t(2 * i + 1)] = std::int16_t(-v * 28000);
    }
    return frames;
}

void WavePixels(benchmark::State& state, std::int64_t frameCount)
{
    const auto frames = MakeFrames(frameCount);
    std::vector<std::uint8_t> out(std::size_t(RowStride(481) * 49));
    for (auto _ : state) {
        MakeWavePixels(frames, out, 481, 49, 481);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(frameCount), benchmark::Counter::kIsIterationInvariantRate);
}

// What the waveform pass is measured against: one copy of the same frames.
void CopyOfTheFrames(benchmark::State& state)
{
    const auto frames = MakeFrames(kFourMinutes);
    std::vector<std::int16_t> copy(frames.size());
    for (auto _ : state) {
        // The size is in bytes, two per sample: 10 584 000 frames are 21 168 000 samples, or 42
        // 336 000 bytes.
        std::memcpy(copy.data(), frames.data(), frames.size() * 2);
        benchmark::DoNotOptimize(copy.data());
        // Makes the compiler treat the copied bytes as read, so that it cannot drop the copy.
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(kFourMinutes), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(CopyOfTheFrames)->Unit(benchmark::kMillisecond);

// The whole-sample and beat views of the cutting window without the model.
BENCHMARK_CAPTURE(WavePixels, four_minutes_481x49, kFourMinutes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WavePixels, fifteen_beats_481x49, 15LL * kFramesPerBeat)->Unit(benchmark::kMillisecond);

#if TAMBORILLO_BENCH_MODEL
void WholePictureOfFourMinutes(benchmark::State& state)
{
    CSample sample;
    sample.frameCount = std::int32_t(kFourMinutes);
    sample.cachedFrames = MakeFrames(kFourMinutes);
    for (auto _ : state)
        benchmark::DoNotOptimize(WholePicture(sample, 481, 49));
    state.counters["frames/s"] =
        benchmark::Counter(double(kFourMinutes), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(WholePictureOfFourMinutes)->Unit(benchmark::kMillisecond);

// Reads its beats from the data file each time, as the cutting window does.
void BeatPictureOfFifteenBeats(benchmark::State& state)
{
    const auto path = std::filesystem::temp_directory_path() / "tamborillo_bench_beats.wav";
    const auto frames = MakeFrames(20LL * kFramesPerBeat);
    {
        // The inner block closes the stream, so the whole file is written out before the first
        // picture reads it.
        std::ofstream file(path, std::ios::binary);
        const auto header = OwnWavHeader(std::uint32_t(frames.size() / 2));
        file.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
        file.write(reinterpret_cast<const char*>(frames.data()), std::streamsize(frames.size() * 2));
    }
    CSample sample;
    sample.dataPath = path.string();
    sample.dataOffset = std::int32_t(kOwnWavHeaderSize);
    sample.frameCount = 20 * kFramesPerBeat;
    sample.SetGrid(kFramesPerBeat, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(BeatPicture(sample, 2, 481, 49));
    // Counts 15 beats, 330 750 frames, not the 20 beats in the file.
    state.counters["frames/s"] =
        benchmark::Counter(15.0 * kFramesPerBeat, benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove(path);
}
BENCHMARK(BeatPictureOfFifteenBeats)->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK_MAIN();
