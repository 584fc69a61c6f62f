// SPDX-License-Identifier: MIT
// A minute of a 3-pattern group rendered in each kind of sound file, against
// our own 16-bit WAV file, and an export of 50 fragments with the instrument
// and the MIDI files, at a beat of 22 050 frames (120 beats per minute).
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "app/export_commands.h"
#include "model/project.h"

namespace {

// Each benchmark fills a project in memory through MakeGroup, which has AddFragment make the
// sound, and only then enters its timed loop, so the loop times nothing but the call that writes
// the files. Output goes to a path from TempPath and is removed after the last pass. RenderAs runs
// once for each row of kFormats, ExportFiftyFragments once with more fragments than its patterns
// use.
constexpr std::int32_t kBeat = 22050;
// 120 beats of 22050 frames are 2646000 frames, 60 seconds at 44100 a second.
constexpr std::int32_t kMinute = 120; // beats

void AddFragment(CProject& project, std::int32_t lengthBeats, std::uint32_t seed)
{
    auto f = std::make_unique<CFragment>();
    f->id = project.NewFragmentId();
    f->lengthBeats = lengthBeats;
    f->frames.resize(std::size_t(lengthBeats) * kBeat * 2);
    // The noise depends on the seed alone, so every run encodes the same sound; unsigned
    // arithmetic wraps round by definition. The top 16 bits divided by 4 give values from 0 to
    // 16383, which fit 16 bits.
    std::uint32_t state = seed * 7919u + 1;
    for (auto& s : f->frames) {
        state = state * 1664525u + 1013904223u;
        s = std::int16_t(std::int32_t(state >> 16) / 4);
    }
    project.fragments.Append(std::move(f));
}

// Three tracks in group 1: every beat, every other beat, every fourth.
void MakeGroup(CProject& project, int fragments)
{
    project.slots.beatLength = kBeat;
    for (int i = 0; i < fragments; ++i)
        AddFragment(project, 1, std::uint32_t(i));
    project.patterns.patterns.clear();
    for (std::int32_t track = 0; track < 3; ++track) {
        auto p = std::make_unique<CPattern>(project);
        p->Grow(kMinute);
        // The step is 1, 2, then 4 beats, which places 120, 60 and 30 fragments. Track n places
        // the fragment with id n + 1, so the project needs at least three.
        for (std::int32_t b = 0; b < kMinute; b += 1 << track)
            p->beats[std::size_t(b)] = track + 1;
        project.patterns.patterns.push_back(std::move(p));
    }
}

std::filesystem::path TempPath(const std::string& name)
{
    return std::filesystem::temp_directory_path() /
           ("tamborillo-bench-" + std::to_string(getpid()) + "-" + name);
}

// RenderAs takes its argument as an index here, so a row added or removed must change its
// DenseRange too.
const CAudioFormat kFormats[] = {
    {CSampleEncoding::Wav16, 44100},  {CSampleEncoding::Wav24, 44100},  {CSampleEncoding::WavFloat, 44100},
    {CSampleEncoding::Flac16, 44100}, {CSampleEncoding::Flac24, 44100}, {CSampleEncoding::OggVorbis, 44100},
    {CSampleEncoding::Wav16, 48000},  {CSampleEncoding::Wav24, 96000},  {CSampleEncoding::Wav16, 48000, true},
};

void RenderAs(benchmark::State& state)
{
    const CAudioFormat& format = kFormats[state.range(0)];
    state.SetLabel(std::string(EncodingName(format.encoding)) + " " + std::to_string(format.rate) +
                   (format.loopChunk ? " loop" : ""));
    CProject project;
    MakeGroup(project, 3);
    const std::string file = TempPath(std::string("render.") + FileExtension(format.encoding)).string();
    const std::vector<CPattern*> group = project.patterns.Group(1);
    for (auto _ : state)
        RenderPatternsAs(group, kBeat, CAmplification{}, file, format);
    // Seconds of music per second: the multiple of real time.
    state.counters["music s"] =
        benchmark::Counter(double(kMinute) * kBeat / 44100, benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove(file);
}
// The rate is taken over wall time: a render of half a second shows as 120.
BENCHMARK(RenderAs)->DenseRange(0, 8)->Unit(benchmark::kMillisecond)->UseRealTime();

void ExportFiftyFragments(benchmark::State& state)
{
    CProject project;
    MakeGroup(project, 50);
    const std::filesystem::path folder = TempPath("export");
    std::filesystem::create_directory(folder);
    CExportRequest request;
    request.folder = folder.string();
    request.projectName = "bench";
    // From the second pass on, the folder already holds the files of the pass before.
    request.replace = true;
    for (auto _ : state)
        ExportProject(project, request);
    std::filesystem::remove_all(folder);
}
BENCHMARK(ExportFiftyFragments)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
