// SPDX-License-Identifier: MIT
// A render of a 3-pattern group of 4 and 10 minutes into a WAV file, and
// reading projects of 200 and 1000 inline fragments, at a beat of 22 050
// frames (120 beats per minute).
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "app/pattern_commands.h"
#include "app/project_commands.h"
#include "model/project.h"
#include "platform/file.h"
#include "sound/wav_writer.h"

namespace {

constexpr std::int32_t kBeat = 22050;
constexpr std::int32_t kTenMinutes = 1200; // beats at 120 per minute

// One inline fragment of lengthBeats beats of varied sound.
void AddFragment(CProject& project, std::int32_t lengthBeats, std::uint32_t seed)
{
    auto f = std::make_unique<CFragment>();
    f->id = project.NewFragmentId();
    f->lengthBeats = lengthBeats;
    f->frames.resize(std::size_t(lengthBeats) * kBeat * 2);
    std::uint32_t state = seed * 7919u + 1;
    for (auto& s : f->frames) {
        state = state * 1664525u + 1013904223u;
        s = std::int16_t(state >> 16);
    }
    project.fragments.Append(std::move(f));
}

// A pattern of the given beats (fragment ids, 0 for an empty beat).
void AddPattern(CProject& project, std::int32_t group, std::vector<std::int32_t> beats)
{
    auto p = std::make_unique<CPattern>(project);
    p->groupNumber = group;
    p->Grow(std::int32_t(beats.size()));
    p->beats = std::move(beats);
    project.patterns.patterns.push_back(std::move(p));
}

std::string TempFile(const char* name)
{
    return (std::filesystem::temp_directory_path() /
            ("tamborillo-bench-" + std::to_string(getpid()) + "-" + name))
        .string();
}

// Three tracks of a rhythm in one group: every beat, every other beat, every
// fourth, for the given number of beats.
void MakeGroup(CProject& project, std::int32_t beatCount)
{
    project.slots.beatLength = kBeat;
    for (std::uint32_t i = 0; i < 3; ++i)
        AddFragment(project, 1, i);
    project.patterns.patterns.clear();
    for (std::int32_t track = 0; track < 3; ++track) {
        std::vector<std::int32_t> beats(std::size_t(beatCount), 0);
        for (std::int32_t b = 0; b < beatCount; b += 1 << track)
            beats[std::size_t(b)] = track + 1;
        AddPattern(project, 1, std::move(beats));
    }
}

void RenderGroup(benchmark::State& state)
{
    const auto beatCount = std::int32_t(state.range(0) * 120); // minutes at 120 beats per minute
    CProject project;
    MakeGroup(project, beatCount);
    const CAmplification amplification;
    const std::string file = TempFile("render.wav");
    const std::vector<CPattern*> group = project.patterns.Group(1);
    for (auto _ : state)
        RenderPatterns(group, kBeat, amplification, file);

    const double frames = double(beatCount) * kBeat;
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate);
    // Seconds of music per second: the multiple of real time.
    state.counters["music s"] =
        benchmark::Counter(frames / 44100, benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove(file);
}
BENCHMARK(RenderGroup)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a render is measured against: copying its output file, as cp does.
void CopyOfARender(benchmark::State& state)
{
    const auto beatCount = std::int32_t(state.range(0) * 120);
    CProject project;
    MakeGroup(project, beatCount);
    const std::string file = TempFile("render.wav"), copy = TempFile("copy.wav");
    RenderPatterns(project.patterns.Group(1), kBeat, CAmplification{}, file);
    for (auto _ : state)
        std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(file);
    std::filesystem::remove(copy);
}
BENCHMARK(CopyOfARender)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// A project of count inline fragments of beats beats each, written once: 200
// of one beat (17.6 MB) and 1000 of two (176 MB), the second larger than any
// processor cache, as most projects of that size are.
std::string WriteFragmentProject(const benchmark::State& state)
{
    const auto count = std::int32_t(state.range(0));
    CProject source;
    source.slots.beatLength = kBeat;
    for (std::int32_t i = 0; i < count; ++i)
        AddFragment(source, std::int32_t(state.range(1)), std::uint32_t(i));
    std::vector<std::int32_t> beats;
    for (std::int32_t id = 1; id <= 200; ++id)
        for (std::int64_t b = 0; b < state.range(1); ++b)
            beats.push_back(b == 0 ? id : -id);
    source.patterns.patterns.clear();
    AddPattern(source, 1, beats);
    const std::string file = TempFile("fragments.Tamborillo");
    SaveProjectFile(source, file);
    return file;
}

void CountBytes(benchmark::State& state, const std::string& file)
{
    state.SetBytesProcessed(std::int64_t(state.iterations()) *
                            std::int64_t(std::filesystem::file_size(file)));
    std::filesystem::remove(file);
}

// Opening the file as the programs do, into a project of its own each time
// (which goes again at the end of the turn), with the file in the page cache.
void LoadProject(benchmark::State& state)
{
    const std::string file = WriteFragmentProject(state);
    for (auto _ : state) {
        auto project = std::make_unique<CProject>();
        ReadProjectFile(*project, file);
        benchmark::DoNotOptimize(project->fragments.Count());
    }
    CountBytes(state, file);
}
// The turns begin after a warm-up: the first use of memory that making the
// project had just let go of can cost many times more on a virtual machine
// that hands freed memory back to its host (seen here: 340-625 ms instead of
// 18-21 ms), which would also decide how many turns are taken. Whole programs
// meet fresh memory; tools/bench-compare times them.
BENCHMARK(LoadProject)
    ->Args({200, 1})
    ->Args({1000, 2})
    ->MinWarmUpTime(0.5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What loading is measured against: reading the same file, as cat does, into
// a fresh buffer of its size (which the allocator may hand out again).
void ReadOfTheSameFile(benchmark::State& state)
{
    const std::string file = WriteFragmentProject(state);
    for (auto _ : state) {
        CFile in = CFile::OpenRead(file);
        auto bytes = in.ReadAll();
        benchmark::DoNotOptimize(bytes.data());
    }
    CountBytes(state, file);
}
BENCHMARK(ReadOfTheSameFile)
    ->Args({200, 1})
    ->Args({1000, 2})
    ->MinWarmUpTime(0.5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The machine's limit for that read: straight into memory set up before, so
// that nothing but the copy from the page cache is timed. Loading cannot
// reach it, as the frames it reads need memory of their own.
void ReadIntoMemorySetUpBefore(benchmark::State& state)
{
    const std::string file = WriteFragmentProject(state);
    CFile in = CFile::OpenRead(file);
    std::vector<std::uint8_t> bytes(std::size_t(in.Size()), 1);
    for (auto _ : state) {
        in.ReadExactlyAt(0, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(bytes.data());
    }
    CountBytes(state, file);
}
BENCHMARK(ReadIntoMemorySetUpBefore)
    ->Args({200, 1})
    ->Args({1000, 2})
    ->MinWarmUpTime(0.5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A project whose 200 fragments of a beat are tied to the recording in slot 0
// (as the editor cuts them), read from its data file when the project opens,
// against a read of that recording's 17.6 MB.
struct CTiedProject {
    std::string project = TempFile("tied.Tamborillo"), recording = TempFile("tied.wav");
    CTiedProject()
    {
        constexpr std::int32_t kBeats = 200;
        const auto header = OwnWavHeader(std::uint32_t(kBeats * kBeat));
        std::vector<std::uint8_t> bytes(header.begin(), header.end());
        bytes.resize(header.size() + std::size_t(kBeats) * kBeat * 4);
        std::uint32_t state = 1;
        for (std::size_t i = header.size(); i < bytes.size(); ++i)
            bytes[i] = std::uint8_t((state = state * 1664525u + 1013904223u) >> 24);
        CReplacingFile file(recording);
        file.File().WriteAll(bytes.data(), bytes.size());
        file.Commit();
        CProject source;
        source.slots.beatLength = kBeat;
        source.slots.slots[0] =
            std::make_unique<CSample>(CSampleDescriptor{recording, 46, kBeats * kBeat, 0});
        source.slots.slots[0]->SetGrid(kBeat, 0);
        for (std::int32_t b = 0; b < kBeats; ++b) {
            auto f = std::make_unique<CFragment>();
            f->id = source.NewFragmentId();
            f->lengthBeats = 1;
            f->firstBeat = b;
            f->sourcePath = recording;
            source.fragments.Append(std::move(f));
        }
        SaveProjectFile(source, project);
    }
    ~CTiedProject()
    {
        std::filesystem::remove(project);
        std::filesystem::remove(recording);
    }
};

void LoadProjectOfTiedFragments(benchmark::State& state)
{
    const CTiedProject files;
    for (auto _ : state) {
        auto project = std::make_unique<CProject>();
        ReadProjectFile(*project, files.project);
        benchmark::DoNotOptimize(project->fragments.Count());
    }
}
BENCHMARK(LoadProjectOfTiedFragments)->MinWarmUpTime(0.5)->Unit(benchmark::kMillisecond)->UseRealTime();

void ReadOfTheirRecording(benchmark::State& state)
{
    const CTiedProject files;
    for (auto _ : state) {
        CFile in = CFile::OpenRead(files.recording);
        auto bytes = in.ReadAll();
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(ReadOfTheirRecording)->MinWarmUpTime(0.5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
