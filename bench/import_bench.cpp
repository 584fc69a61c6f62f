// SPDX-License-Identifier: MIT
// Re-timing a 4-minute sample (10 584 000 frames, 500 beats of 21 168 frames)
// to beats of 15 876 frames, three quarters of its own. Counters: source frames
// re-timed per second, and that rate as a multiple of real time (44 100 frames
// per second), so "x_realtime 1000" means 4 minutes of sound in 0.24 s.
// Converting a 4-minute 48 kHz 24-bit FLAC into a side file, as its import
// does.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include <sndfile.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "model/project.h"
#include "model/sample.h"
#include "model/side_file.h"
#include "sound/retime.h"
#include "sound/wav_reader.h"
#include "sound/wav_writer.h"

namespace {

constexpr std::int32_t kFrames = 10'584'000;
constexpr std::int32_t kBeats = 500;
constexpr std::int32_t kFramesPerBeat = kFrames / kBeats;
constexpr std::int32_t kNewFramesPerBeat = kFramesPerBeat * 3 / 4;

std::vector<std::int16_t> SourceFrames()
{
    std::vector<std::int16_t> samples(std::size_t(kFrames) * 2);
    std::uint32_t state = 12345;
    for (auto& s : samples) {
        state = state * 1664525u + 1013904223u;
        s = std::int16_t(state >> 16);
    }
    return samples;
}

void SetCounters(benchmark::State& state)
{
    state.counters["frames_per_s"] =
        benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["x_realtime"] =
        benchmark::Counter(double(kFrames) / 44100.0, benchmark::Counter::kIsIterationInvariantRate);
}

// What re-timing is measured against: the plain linear interpolation one would
// write in C, a single-precision position stepping along, without our exact
// positions and rounding.
void PlainInterpolation(const std::vector<std::int16_t>& source, std::vector<std::int16_t>& out, float step)
{
    const std::size_t last = source.size() / 2 - 1;
    const std::size_t frames = out.size() / 2;
    float p = 0;
    for (std::size_t i = 0; i < frames; ++i, p += step) {
        const std::size_t a = std::min(std::size_t(p), last), b = std::min(a + 1, last);
        const float f = p - float(a);
        out[2 * i] = std::int16_t(float(source[2 * a]) + f * float(source[2 * b] - source[2 * a]));
        out[2 * i + 1] =
            std::int16_t(float(source[2 * a + 1]) + f * float(source[2 * b + 1] - source[2 * a + 1]));
    }
}

void BM_PlainCInterpolation(benchmark::State& state)
{
    const std::vector<std::int16_t> source = SourceFrames();
    std::vector<std::int16_t> out(std::size_t(kBeats) * kNewFramesPerBeat * 2);
    for (auto _ : state) {
        PlainInterpolation(source, out, float(kFramesPerBeat) / float(kNewFramesPerBeat));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state);
}
BENCHMARK(BM_PlainCInterpolation)->Unit(benchmark::kMillisecond);

void BM_RetimeFrames(benchmark::State& state)
{
    const std::vector<std::int16_t> source = SourceFrames();
    std::vector<std::int16_t> out(std::size_t(kBeats) * kNewFramesPerBeat * 2);
    for (auto _ : state) {
        RetimeFrames(source, 0, kFramesPerBeat, kNewFramesPerBeat, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state);
}
BENCHMARK(BM_RetimeFrames)->Unit(benchmark::kMillisecond);

// The whole operation: reading the 42 MB block, re-timing it and writing the
// side file (the file system's cache holds the source after the first run).
void BM_ResampleTo(benchmark::State& state)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tamborillo-import-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string wavPath = (dir / "four-minutes.wav").string();
    {
        const std::vector<std::int16_t> source = SourceFrames();
        const auto header = OwnWavHeader(std::uint32_t(kFrames));
        std::ofstream out(wavPath, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
        out.write(reinterpret_cast<const char*>(source.data()), std::streamsize(source.size() * 2));
    }
    for (auto _ : state) {
        state.PauseTiming();
        CSample sample(CSampleDescriptor{wavPath, std::int32_t(kOwnWavHeaderSize), kFrames, 0});
        sample.SetGrid(kFramesPerBeat, 0);
        state.ResumeTiming();

        sample.ResampleTo(kNewFramesPerBeat);

        state.PauseTiming();
        std::filesystem::remove(sample.dataPath);
        state.ResumeTiming();
    }
    SetCounters(state);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ResampleTo)->Unit(benchmark::kMillisecond)->UseRealTime();

// Import of a recording in another format: libsndfile decodes the FLAC, soxr
// brings it to 44 100 Hz, dither to 16 bits, and the side file is written and
// waited for on the disk (the file system's cache holds the FLAC).
void BM_ConvertFlac(benchmark::State& state)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tamborillo-convert-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string flacPath = (dir / "four-minutes.flac").string();
    constexpr int kRate = 48000, kSeconds = 240;
    {
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 2;
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
        SNDFILE* file = sf_open(flacPath.c_str(), SFM_WRITE, &info);
        std::vector<float> block(2 * kRate);
        std::uint32_t noise = 12345;
        for (int second = 0; second < kSeconds; ++second) {
            for (std::size_t i = 0; i < block.size(); ++i) {
                noise = noise * 1664525u + 1013904223u;
                block[i] = 0.3f * float(std::int32_t(noise) >> 8) / float(1 << 23);
            }
            sf_writef_float(file, block.data(), kRate);
        }
        sf_close(file);
    }
    for (auto _ : state) {
        CProject project;
        project.slots.ImportWav(0, flacPath);

        state.PauseTiming();
        project.slots.RemoveSample(0);
        state.ResumeTiming();
    }
    state.counters["x_realtime"] =
        benchmark::Counter(double(kSeconds), benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ConvertFlac)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
