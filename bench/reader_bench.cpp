// SPDX-License-Identifier: MIT
// Every reader of crafted files against a file of the same size that takes no
// slow path, and against reading the bytes: tamborillo-cli info, render and
// build, and the player library's load. The shapes are those whose look-ups
// once grew with the square of the file:
//   last     - one-beat fragments and a pattern of as many beats, each naming
//              the last fragment (against: each naming the first);
//   loopends - a pattern in which every beat ends a loop and none starts one
//              (against: loop ends of count 1, which never jump back);
//   long     - one fragment as long as the pattern (against: a one-beat
//              fragment on every beat);
//   build    - a description of as many fragments cut from one recording and
//              placed each on its own beat (against: every placement naming
//              fragment 1).
// Each benchmark's argument is the number of beats (and fragments).
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "app/project_commands.h"
#include "cli/cli_app.h"
#include "model/project.h"
#include "platform/file.h"
#include "player/player.h"
#include "sound/wav_writer.h"

namespace {

std::string TempFile(const std::string& name)
{
    return (std::filesystem::temp_directory_path() /
            ("tamborillo-bench-" + std::to_string(getpid()) + "-" + name))
        .string();
}

// One inline fragment of one beat per id, at a beat of one frame: the file is
// all placements and fragment records, no sound to speak of.
void AddOneBeatFragments(CProject& project, std::int32_t count)
{
    project.slots.beatLength = 1;
    for (std::int32_t i = 0; i < count; ++i) {
        auto f = std::make_unique<CFragment>();
        f->id = i + 1;
        f->lengthBeats = 1;
        f->frames.assign(2, std::int16_t(i));
        project.fragments.Append(std::move(f));
    }
    project.fragmentCounter = count;
}

CPattern& OnePattern(CProject& project, std::int32_t beats)
{
    project.patterns.Clear();
    CPattern& p = project.patterns.Current();
    p.Grow(beats);
    return p;
}

enum class Shape { Crafted, Plain };

std::string WriteLastFragmentProject(std::int32_t beats, Shape shape)
{
    CProject p;
    AddOneBeatFragments(p, beats);
    OnePattern(p, beats).beats.assign(std::size_t(beats), shape == Shape::Crafted ? beats : 1);
    const std::string file = TempFile(std::string("last-") + (shape == Shape::Crafted ? "crafted" : "plain") +
                                      std::to_string(beats) + ".Tamborillo");
    SaveProjectFile(p, file);
    return file;
}

std::string WriteLoopEndProject(std::int32_t beats, Shape shape)
{
    CProject p;
    AddOneBeatFragments(p, 1);
    CPattern& pattern = OnePattern(p, beats);
    pattern.beats.assign(std::size_t(beats), 1);
    pattern.loopCounts[0].assign(std::size_t(beats), shape == Shape::Crafted ? 2 : 1);
    const std::string file =
        TempFile(std::string("loopends-") + (shape == Shape::Crafted ? "crafted" : "plain") +
                 std::to_string(beats) + ".Tamborillo");
    SaveProjectFile(p, file);
    return file;
}

// One fragment as long as the pattern, placed at its start (against: a
// one-beat fragment on every beat): playing each beat finds where its fragment
// starts.
std::string WriteLongFragmentProject(std::int32_t beats, Shape shape)
{
    CProject p;
    p.slots.beatLength = 1;
    auto f = std::make_unique<CFragment>();
    f->id = 1;
    f->lengthBeats = shape == Shape::Crafted ? beats : 1;
    f->frames.assign(std::size_t(f->lengthBeats) * 2, 7);
    p.fragments.Append(std::move(f));
    p.fragmentCounter = 1;
    CPattern& pattern = OnePattern(p, beats);
    if (shape == Shape::Crafted)
        pattern.PlaceFragment(0, 1);
    else
        pattern.beats.assign(std::size_t(beats), 1);
    const std::string file = TempFile(std::string("long-") + (shape == Shape::Crafted ? "crafted" : "plain") +
                                      std::to_string(beats) + ".Tamborillo");
    SaveProjectFile(p, file);
    return file;
}

// A recording of one frame per beat, and a description cutting each beat
// into a fragment of its own and placing it.
std::string WriteBuildDescription(std::int32_t beats, Shape shape)
{
    const std::string wav = TempFile("build-" + std::to_string(beats) + ".wav");
    {
        std::vector<std::int16_t> frames(std::size_t(beats) * 2);
        for (std::size_t i = 0; i < frames.size(); ++i)
            frames[i] = std::int16_t(i);
        CWavFileWriter writer(wav, CWavFileTexts{"create", "riff", "write", "close"});
        writer.Append(frames.data(), std::uint64_t(beats));
        writer.Finish();
    }
    std::ostringstream text;
    text << R"({"slots": [{"dataPath": ")" << wav << R"(", "grid": {"marks": [0, )" << beats
         << R"(], "beats": )" << beats << "}}],\n\"fragments\": [";
    for (std::int32_t i = 0; i < beats; ++i)
        text << (i ? ",\n" : "\n") << R"({"id": )" << i + 1 << R"(, "slot": 0, "firstBeat": )" << i
             << R"(, "lengthBeats": 1})";
    text << "],\n\"patterns\": [{\"placements\": [";
    for (std::int32_t i = 0; i < beats; ++i)
        text << (i ? ",\n" : "\n") << R"({"beat": )" << i << R"(, "id": )"
             << (shape == Shape::Crafted ? i + 1 : 1) << "}";
    text << "]}]}\n";
    const std::string file =
        TempFile(std::string("build-") + (shape == Shape::Crafted ? "crafted" : "plain") +
                 std::to_string(beats) + ".json");
    std::ofstream(file) << text.str();
    return file;
}

int RunQuietly(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    return RunCli(args, out, err);
}

// Hands every buffer straight back: the player's load is what is measured.
class CNullDevice : public CSoundDevice {
public:
    DeviceResult Open(const CWaveFormat&, BufferDoneTarget done, DeviceLostTarget) override
    {
        target = std::move(done);
        open = true;
        return DeviceResult::Ok;
    }
    DeviceResult Close() override
    {
        open = false;
        return DeviceResult::Ok;
    }
    bool IsOpen() const override { return open; }
    DeviceResult Write(CWaveHeader& header) override
    {
        target(&header);
        return DeviceResult::Ok;
    }
    DeviceResult Reset() override { return DeviceResult::Ok; }

private:
    BufferDoneTarget target;
    bool open = false;
};

using Writer = std::string (*)(std::int32_t, Shape);

// The file the benchmark reads, written before and removed after, with the
// other files its shape or its command leave.
class CInput {
public:
    CInput(benchmark::State& benchmarkState, Writer write, Shape shape)
        : state(benchmarkState), path(write(std::int32_t(state.range(0)), shape))
    {
    }
    ~CInput()
    {
        state.SetBytesProcessed(std::int64_t(state.iterations()) *
                                std::int64_t(std::filesystem::file_size(path)));
        for (const std::string& file :
             {path, TempFile("out"), TempFile("build-" + std::to_string(state.range(0)) + ".wav")})
            std::filesystem::remove(file);
    }
    CInput(const CInput&) = delete;
    CInput& operator=(const CInput&) = delete;

    benchmark::State& state;
    std::string path;
};

// tamborillo-cli verb PROJECT [OUT].
void Command(benchmark::State& state, Writer write, Shape shape, const char* verb, bool writes)
{
    CInput input(state, write, shape);
    std::vector<std::string> args = {verb, input.path};
    if (writes) args.push_back(TempFile("out"));
    for (auto _ : state)
        if (RunQuietly(args) != 0) state.SkipWithError("the command failed");
}

void Info(benchmark::State& state, Writer write, Shape shape)
{
    Command(state, write, shape, "info", false);
}

void Render(benchmark::State& state, Writer write, Shape shape)
{
    Command(state, write, shape, "render", true);
}

void Build(benchmark::State& state, Writer write, Shape shape)
{
    Command(state, write, shape, "build", true);
}

void QvLoad(benchmark::State& state, Writer write, Shape shape)
{
    CInput input(state, write, shape);
    CPlayer player([] { return std::make_unique<CNullDevice>(); }, [](const char*, const char*) {});
    for (auto _ : state)
        if (player.Load(input.path.data()) != 1) state.SkipWithError("qvLoad failed");
}

// The floor: the crafted file's bytes read, as cat does.
void ReadTheFile(benchmark::State& state, Writer write)
{
    CInput input(state, write, Shape::Crafted);
    for (auto _ : state) {
        CFile in = CFile::OpenRead(input.path);
        auto bytes = in.ReadAll();
        benchmark::DoNotOptimize(bytes.data());
    }
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(ReadTheFile, last, WriteLastFragmentProject)->Apply(Sizes);
BENCHMARK_CAPTURE(Info, last_plain, WriteLastFragmentProject, Shape::Plain)->Apply(Sizes);
BENCHMARK_CAPTURE(Info, last_crafted, WriteLastFragmentProject, Shape::Crafted)->Apply(Sizes);
BENCHMARK_CAPTURE(QvLoad, last_plain, WriteLastFragmentProject, Shape::Plain)->Apply(Sizes);
BENCHMARK_CAPTURE(QvLoad, last_crafted, WriteLastFragmentProject, Shape::Crafted)->Apply(Sizes);
BENCHMARK_CAPTURE(Render, last_plain, WriteLastFragmentProject, Shape::Plain)->Apply(Sizes);
BENCHMARK_CAPTURE(Render, last_crafted, WriteLastFragmentProject, Shape::Crafted)->Apply(Sizes);

BENCHMARK_CAPTURE(ReadTheFile, loopends, WriteLoopEndProject)->Apply(Sizes);
BENCHMARK_CAPTURE(Info, loopends_plain, WriteLoopEndProject, Shape::Plain)->Apply(Sizes);
BENCHMARK_CAPTURE(Info, loopends_crafted, WriteLoopEndProject, Shape::Crafted)->Apply(Sizes);
BENCHMARK_CAPTURE(Render, loopends_plain, WriteLoopEndProject, Shape::Plain)->Apply(Sizes);
BENCHMARK_CAPTURE(Render, loopends_crafted, WriteLoopEndProject, Shape::Crafted)->Apply(Sizes);

BENCHMARK_CAPTURE(ReadTheFile, long, WriteLongFragmentProject)->Apply(Sizes);
BENCHMARK_CAPTURE(Render, long_plain, WriteLongFragmentProject, Shape::Plain)->Apply(Sizes);
BENCHMARK_CAPTURE(Render, long_crafted, WriteLongFragmentProject, Shape::Crafted)->Apply(Sizes);

void BuildSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(ReadTheFile, build, WriteBuildDescription)->Apply(BuildSizes);
BENCHMARK_CAPTURE(Build, build_plain, WriteBuildDescription, Shape::Plain)->Apply(BuildSizes);
BENCHMARK_CAPTURE(Build, build_crafted, WriteBuildDescription, Shape::Crafted)->Apply(BuildSizes);

} // namespace

BENCHMARK_MAIN();
