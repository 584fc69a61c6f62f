// SPDX-License-Identifier: MIT
#include <functional>
#include <string>

#include <link.h>

#include "app/pattern_commands.h"
#include "sound/sound_output.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/recording_services.h"
#include "tests/support/scripted_device.h"

namespace {

class CliRenderTest : public CliTest {};

struct CRenderCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<int> patterns; // heard together, in list order
    int shift;
};

TEST_F(CliRenderTest, WritesTheMixOfTheChosenPatterns)
{
    const std::vector<CBeatRef>* heard[] = {&kHeard0, &kHeard1, &kHeard2, &kHeard3};
    const CRenderCase cases[] = {
        {"current pattern by default", {}, {0}, 0},
        {"pattern by index", {"--pattern", "1"}, {1}, 0},
        {"single pattern, automatic, unchanged", {"--pattern", "2", "--amp", "auto"}, {2}, 0},
        {"single pattern, manual level 2", {"--pattern", "0", "--amp", "2"}, {0}, 2},
        {"group of three, automatic: a quarter", {"--group", "1"}, {0, 2, 3}, 2},
        {"group, manual 0", {"--group", "1", "--amp", "0"}, {0, 2, 3}, 0},
        {"group, manual 1", {"--group", "1", "--amp", "1"}, {0, 2, 3}, 1},
        {"group, manual 3", {"--group", "1", "--amp", "3"}, {0, 2, 3}, 3},
        {"group, manual 4", {"--group", "1", "--amp", "4"}, {0, 2, 3}, 4},
        {"group of one", {"--group", "2"}, {1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.File("out.wav");
        std::vector<std::string> args = {"render", Project(), out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CResult result = Run(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        std::vector<std::vector<CBeatRef>> together;
        for (int p : c.patterns)
            together.push_back(*heard[p]);
        // None of these mixes overflows, so holding sums at full scale leaves
        // each byte for byte what 16-bit sums that wrap give.
        int overflows = 0;
        EXPECT_TRUE(SameBytes(ReadBytes(out), WavBytes(Mix(together, c.shift, &overflows))));
        EXPECT_EQ(overflows, 0);
    }
}

TEST_F(CliRenderTest, WritesWhatTheEditorsRenderWrites)
{
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "progress line on a terminal" : "quiet");
        const std::string cliFile = dir.File("cli.wav");
        const CResult result = Run({"render", Project(), cliFile, "--group", "1"}, terminal);
        ASSERT_EQ(result.status, 0) << result.err;
        if (terminal)
            EXPECT_NE(result.err.find("Rendering beat 4 of 4 (100%)\n"), std::string::npos) << result.err;
        else
            EXPECT_EQ(result.err, "");

        CScopedRecorder recorder;
        CScriptedDevice device;
        CAmplification amplification;
        CSoundOutput engine(
            device, [](std::function<void()> task) { task(); }, amplification);
        CProject project;
        ASSERT_TRUE(OpenProjectFile(project, Project()));
        const std::string editorFile = dir.File("editor.wav");
        RenderPatterns(engine, project.patterns.Group(1), editorFile);
        EXPECT_TRUE(SameBytes(ReadBytes(cliFile), ReadBytes(editorFile)));
    }
}

} // namespace

namespace {

// The sound systems' libraries and our backend modules; the signal libraries
// (libsndfile, soxr) belong to the sound layer itself, which imports
// recordings.
constexpr const char* kSoundSystemLibraries[] = {"libpulse", "libjack", "libportaudio", "libasound",
                                                 "libtamborillo-"};

bool SoundLibraryLoaded(std::string* which)
{
    struct CFound {
        std::string name;
    } found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            for (const char* library : kSoundSystemLibraries)
                if (name.find(library) != std::string::npos) {
                    static_cast<CFound*>(data)->name = name;
                    return 1;
                }
            return 0;
        },
        &found);
    *which = found.name;
    return !found.name.empty();
}

// A command that plays nothing loads no sound library: neither the programs
// nor these tests link one, and only playing loads a backend's module.
TEST_F(CliRenderTest, RenderAndInfoLoadNoSoundLibrary)
{
    std::string which;
    ASSERT_FALSE(SoundLibraryLoaded(&which)) << which;
    EXPECT_EQ(Run({"render", Project(), dir.File("out.wav")}).status, 0);
    EXPECT_EQ(Run({"info", Project()}).status, 0);
    EXPECT_FALSE(SoundLibraryLoaded(&which)) << which;
}

// The same of the program itself: the dynamic loader names every library it
// maps, at start and through dlopen, and none is a sound system's.
TEST_F(CliRenderTest, TheProgramsRenderAndInfoMapNoSoundLibrary)
{
    const char* before = std::getenv("LD_DEBUG");
    const std::string saved = before ? before : "";
    setenv("LD_DEBUG", "files", 1);
    const CResult render = RunBuiltProgram({"render", Project(), dir.File("out.wav")});
    const CResult info = RunBuiltProgram({"info", Project()});
    if (before)
        setenv("LD_DEBUG", saved.c_str(), 1);
    else
        unsetenv("LD_DEBUG");
    for (const CResult* result : {&render, &info}) {
        EXPECT_EQ(result->status, 0) << result->err;
        // The loader's own lines say which file it maps; it maps libc.
        EXPECT_NE(result->err.find("file=libc.so"), std::string::npos) << result->err;
        for (const char* library : kSoundSystemLibraries)
            EXPECT_EQ(result->err.find(std::string("file=") + library), std::string::npos)
                << library << " in\n"
                << result->err;
    }
}

} // namespace
