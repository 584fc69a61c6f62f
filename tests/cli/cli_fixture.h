// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "app/project_commands.h"
#include "cli/cli_app.h"
#include "model/project.h"
#include "tests/support/temp_dir.h"

extern char** environ;

// The sound of beat `beat`, frame `frame` of fragment `id` (left positive, right
// negative, so shifts of both signs are checked). The sample file in slot 0
// holds the beats of "id 9".
constexpr std::int32_t kBeat = 4; // frames per beat of the fixture project

inline std::int16_t Sound(int id, int beat, int frame, int channel)
{
    const int v = id * 1000 + beat * 100 + frame * 10;
    return std::int16_t(channel == 0 ? v + 1 : -v - 1);
}

inline std::vector<std::int16_t> BeatsOf(int id, int beats)
{
    std::vector<std::int16_t> samples;
    for (int b = 0; b < beats; ++b)
        for (int f = 0; f < kBeat; ++f)
            for (int c = 0; c < 2; ++c)
                samples.push_back(Sound(id, b, f, c));
    return samples;
}

// One beat a pattern hands out: beat `beat` of fragment `id`; id 0 is silence.
struct CBeatRef {
    int id;
    int beat;
};

// What the engine should write for patterns heard together: per beat the sum
// of their frames, shifted right. Patterns that have ended add silence.
// The mix as 16-bit sums that wrap; overflows counts the samples whose
// shifted sum does not fit, where a render holds the sum at full scale instead.
inline std::vector<std::int16_t> Mix(const std::vector<std::vector<CBeatRef>>& patterns, int shift,
                                     int* overflows = nullptr)
{
    std::size_t beats = 0;
    for (const auto& p : patterns)
        beats = std::max(beats, p.size());
    std::vector<std::int16_t> samples;
    for (std::size_t b = 0; b < beats; ++b)
        for (int f = 0; f < kBeat; ++f)
            for (int c = 0; c < 2; ++c) {
                int sum = 0;
                for (const auto& p : patterns)
                    if (b < p.size() && p[b].id != 0) sum += Sound(p[b].id, p[b].beat, f, c);
                if (overflows && (sum >> shift > 32767 || sum >> shift < -32768)) ++*overflows;
                samples.push_back(std::int16_t(sum >> shift));
            }
    return samples;
}

inline testing::AssertionResult SameBytes(const std::vector<std::uint8_t>& actual,
                                          const std::vector<std::uint8_t>& expected)
{
    const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (diff.first == actual.end() && diff.second == expected.end()) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "first difference at byte " << (diff.first - actual.begin()) << " of " << actual.size()
           << " (expected " << expected.size() << " bytes)";
}

// What a started program gets besides its words: descriptors of the test's
// for its standard input and output (-1: empty input; output to a file), and
// the folder it starts in (empty: the test's).
struct CSpawnStreams {
    int in = -1;
    int out = -1;
    std::string folder;
};

// A project file in a temporary folder:
//   slot 0: break.wav, 3 beats of 4 frames (the beats of id 9); slot 2: gone.wav,
//   never written and used by no fragment;
//   fragments 1 (1 beat), 2 (2 beats), 3 (1 beat) inline, 4 = beats 1-2 of slot 0;
//   pattern 0 (current, group 1): 1 2 -2, a flag and a loop end x2 on track 0 at beat 0;
//   pattern 1 (group 2): 0 4 -4; pattern 2 (group 1): 3; pattern 3 (group 1): 1 0 1.
class CliTest : public testing::Test {
protected:
    // What each pattern plays, worked out by hand from its beats and loops.
    const std::vector<CBeatRef> kHeard0 = {{1, 0}, {1, 0}, {2, 0}, {2, 1}};
    const std::vector<CBeatRef> kHeard1 = {{0, 0}, {9, 1}, {9, 2}};
    const std::vector<CBeatRef> kHeard2 = {{3, 0}};
    const std::vector<CBeatRef> kHeard3 = {{1, 0}, {0, 0}, {1, 0}};

    CliTest()
    {
        WriteBytes(SamplePath(), WavBytes(BeatsOf(9, 3)));
        WriteProject(Project(), SamplePath());
    }

    // The fixture project, naming samplePath as the data file of slot 0, and
    // originalPath, when given, as the recording it was re-timed from.
    void WriteProject(const std::string& path, const std::string& samplePath,
                      const std::string& originalPath = "") const
    {
        CProject p;
        p.slots.beatLength = kBeat;
        p.slots.slots[0] =
            std::make_unique<CSample>(CSampleDescriptor{samplePath, 46, 3 * kBeat, kSlotColours[0]});
        p.slots.slots[0]->SetGrid(kBeat, 0);
        if (!originalPath.empty()) {
            p.slots.slots[0]->previousPath = originalPath;
            p.slots.slots[0]->ownsDataFile = 1;
        }
        p.slots.slots[2] = std::make_unique<CSample>(CSampleDescriptor{GonePath(), 46, 8, kSlotColours[2]});
        for (int id = 1; id <= 3; ++id) {
            auto f = std::make_unique<CFragment>();
            f->id = id;
            f->lengthBeats = id == 2 ? 2 : 1;
            f->frames = BeatsOf(id, f->lengthBeats);
            p.fragments.Append(std::move(f));
        }
        auto cut = std::make_unique<CFragment>();
        cut->id = 4, cut->lengthBeats = 2, cut->firstBeat = 1, cut->sourcePath = samplePath;
        cut->frames.resize(2 * kBeat * 2);
        p.fragments.Append(std::move(cut));
        p.fragmentCounter = 4;

        p.patterns.patterns.clear();
        const auto add = [&](std::int32_t group, std::vector<std::int32_t> beats) -> CPattern& {
            auto pattern = std::make_unique<CPattern>(p);
            pattern->groupNumber = group;
            pattern->Grow(std::int32_t(beats.size()));
            pattern->beats = std::move(beats);
            p.patterns.patterns.push_back(std::move(pattern));
            return *p.patterns.patterns.back();
        };
        CPattern& first = add(1, {1, 2, -2});
        first.flags[0][0] = 1;
        first.loopCounts[0][0] = 2;
        add(2, {0, 4, -4});
        add(1, {3});
        add(1, {1, 0, 1});
        p.patterns.barLength = 3;
        p.patterns.currentPattern = 0;
        EXPECT_TRUE(SaveProjectFile(p, path));
    }

    // A project of one inline fragment of one beat (frames, beatLength of
    // them) played beats times: a render as long as a test needs.
    std::string WriteRepeatedBeat(const std::string& name, std::int32_t beatLength,
                                  const std::vector<std::int16_t>& frames, std::int32_t beats) const
    {
        CProject p;
        p.slots.beatLength = beatLength;
        auto f = std::make_unique<CFragment>();
        f->id = p.NewFragmentId();
        f->lengthBeats = 1;
        f->frames = frames;
        p.fragments.Append(std::move(f));
        p.patterns.Current().Grow(beats);
        p.patterns.Current().beats.assign(std::size_t(beats), 1);
        const std::string path = dir.File(name);
        EXPECT_TRUE(SaveProjectFile(p, path));
        return path;
    }

    std::string Project() const { return dir.File("song.Tamborillo"); }
    std::string SamplePath() const { return dir.File("break.wav"); }
    std::string GonePath() const { return dir.File("gone.wav"); }

    struct CResult {
        int status;
        std::string out, err;
    };

    static CResult Run(const std::vector<std::string>& args, bool errIsTerminal = false)
    {
        std::ostringstream out, err;
        const int status = RunCli(args, out, err, errIsTerminal);
        return {status, out.str(), err.str()};
    }

    // Starts the built program with standard output and error going to files
    // of the temporary folder (standard output to outPath when one is given);
    // standard input is empty unless streams give it.
    pid_t StartProgram(const std::vector<std::string>& args, const std::string& outPath = "",
                       const CSpawnStreams& streams = {}) const
    {
        std::vector<std::string> words = {TAMBORILLO_CLI_PATH};
        words.insert(words.end(), args.begin(), args.end());
        return Spawn(words, outPath, streams);
    }

    // The same for any program: words[0] is its path. It starts with SIGPIPE
    // at its default, as from a shell, whatever the test does with it.
    pid_t Spawn(std::vector<std::string> words, const std::string& outPath = "",
                const CSpawnStreams& streams = {}) const
    {
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (streams.in >= 0)
            posix_spawn_file_actions_adddup2(&actions, streams.in, 0);
        else
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        const std::string out = outPath.empty() ? OutFile() : outPath;
        if (streams.out >= 0)
            posix_spawn_file_actions_adddup2(&actions, streams.out, 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, ErrFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (!streams.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, streams.folder.c_str());
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // Waits for the program to end and collects what it wrote. A program ended
    // by a signal reports 128 + the signal, as a shell would.
    CResult FinishProgram(pid_t pid) const
    {
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid) return {-1, "", "the program did not run"};
        const auto text = [](const std::string& file) {
            const auto bytes = ReadBytes(file);
            return std::string(bytes.begin(), bytes.end());
        };
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text(OutFile()),
                text(ErrFile())};
    }

    // Waits at most limit for the program to end by itself; kills it after
    // that. Its wait status, or nothing when it had to be killed.
    static std::optional<int> AwaitExit(pid_t pid, std::chrono::milliseconds limit)
    {
        int status = 0;
        for (auto waited = std::chrono::milliseconds(0); waited < limit;
             waited += std::chrono::milliseconds(100)) {
            if (waitpid(pid, &status, WNOHANG) == pid) return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return std::nullopt;
    }

    CResult RunBuiltProgram(const std::vector<std::string>& args) const
    {
        return FinishProgram(StartProgram(args));
    }

    std::string OutFile() const { return dir.File("stdout.txt"); }
    std::string ErrFile() const { return dir.File("stderr.txt"); }

    CTempDir dir;
};
