// SPDX-License-Identifier: MIT
// Recordings in other formats through the commands that take them: retime,
// build, and info, which shows what a side file was converted from.
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iostream>

#include <nlohmann/json.hpp>

#include "cli/cli_services.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/unprivileged.h"

namespace {

namespace fs = std::filesystem;

// Exercises retime, build and info on 48 000 Hz WAV takes written into the test's own folder,
// where the names and sizes of the files left behind show whether a conversion was kept or
// removed. The helpers make such a take and list a folder; most tests then run a command and
// compare its status, output and files with exact values. One test instead works the progress
// object directly, since the interrupt has to land between two of its reports.
class CliRecordingFormatsTest : public CliTest {
protected:
    // A 16-bit stereo WAV file at 48 000 Hz, which is converted on its way in.
    std::string WriteTake(const std::string& path, int frames)
    {
        // The left channel climbs from 0 to 19 990 in steps of 10 and starts over every 2000
        // frames, and the right is its negative, so both stay within 16 bits.
        std::vector<std::int16_t> samples;
        for (int i = 0; i < frames; ++i)
            samples.insert(samples.end(), {std::int16_t(i % 2000 * 10), std::int16_t(-i % 2000 * 10)});
        std::vector<std::uint8_t> bytes = WavBytes(samples);
        // Overwrites two little-endian header fields and leaves the samples alone: the sample rate
        // at byte 24 and the bytes per second at byte 28. They must agree: 48 000 frames of two
        // 2-byte samples make 192 000. The rate goes in as 0x80, 0xBB, 0, 0.
        for (int i = 0; i < 4; ++i) {
            bytes[24 + std::size_t(i)] = std::uint8_t(48000u >> (8 * i));
            bytes[28 + std::size_t(i)] = std::uint8_t(192000u >> (8 * i));
        }
        WriteBytes(path, bytes);
        return path;
    }

    static std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

    // A directory iterator gives no fixed order, so the names are sorted to compare with a literal
    // list. The order is by byte value, which puts "song.Tamborillo" before "song.json".
    std::vector<std::string> Files(const std::string& folder) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(CliRecordingFormatsTest, RetimeConvertsFirstAndKeepsOnlyTheFileItPrints)
{
    const std::string take = WriteTake(dir.File("take.wav"), 48000);
    // A second of it is 44 100 frames: four beats of 11 025, re-timed to 10 000.
    const CResult result =
        Run({"retime", take, "--marks", "0", "44100", "--beats", "4", "--beat-length", "10000"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, dir.File("take.converted0.resampled0.wav") + "\n");
    EXPECT_EQ(result.err, "") << "no progress line where standard error is no terminal";
    // Four beats of 10 000 frames at 4 bytes a frame are 160 000 bytes, so the whole file is 160
    // 046.
    EXPECT_EQ(fs::file_size(dir.File("take.converted0.resampled0.wav")), 46u + 4 * 40000);
    EXPECT_FALSE(fs::exists(dir.File("take.converted0.wav"))) << "the converted file no sample has";

    // On a terminal each long step draws its line, and ends it.
    const CResult shown =
        Run({"retime", take, "--marks", "0", "44100", "--beats", "4", "--beat-length", "10000"}, true);
    EXPECT_EQ(shown.status, 0) << shown.err;
    for (const char* line : {"\rConverting take.wav (100%)\n", "\rRe-timing take.wav (100%)\n"})
        EXPECT_NE(shown.err.find(line), std::string::npos) << shown.err;
}

TEST_F(CliRecordingFormatsTest, AnInterruptCancelsTheLongStepAndIsPutBackAfterIt)
{
    CCliServices services(std::cerr);
    {
        // The inner scope matters: the progress object must be destroyed before the handler is
        // looked at below.
        const std::unique_ptr<CProgress> progress = services.BeginProgress("Converting take.wav");
        EXPECT_TRUE(progress->Report(0.1));
        // raise returns only after the signal has been handled, so the next report is certain to
        // see it. With the default action still in place, the test program itself would end here.
        std::raise(SIGINT); // taken as the user's cancel, not the end of the program
        EXPECT_FALSE(progress->Report(0.2));
    }
    struct sigaction now {};
    // With a null new action, sigaction only reads the current one.
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << "an interrupt between the steps ends the program again";
    const std::unique_ptr<CProgress> next = services.BeginProgress("Re-timing take.wav");
    EXPECT_TRUE(next->Report(0.5)) << "a new step starts uncancelled";
}

// The description names the take by a relative path, while info is expected to give the full path
// of both the original and its converted file. The marks count converted frames: 48 000 frames at
// 48 000 Hz become 44 100.
TEST_F(CliRecordingFormatsTest, InfoShowsWhatASideFileWasConvertedFrom)
{
    const std::string take = WriteTake(dir.File("take.wav"), 48000);
    dir.Write("take.json",
              Bytes(R"({"slots": [{"dataPath": "take.wav", "grid": {"marks": [0, 44100], "beats": 4}}]})"));
    // An assertion, because both info runs below read the project that this build writes.
    ASSERT_EQ(Run({"build", dir.File("take.json"), dir.File("take.Tamborillo")}).status, 0);
    const CResult text = Run({"info", dir.File("take.Tamborillo")});
    EXPECT_NE(text.out.find("    converted side file of " + take + " (WAV, 16-bit, 48 000 Hz, stereo)\n"),
              std::string::npos)
        << text.out;
    const CResult json = Run({"info", dir.File("take.Tamborillo"), "--json"});
    const auto slot = nlohmann::json::parse(json.out)["slots"][0];
    EXPECT_EQ(slot["dataPath"], dir.File("take.converted0.wav"));
    EXPECT_EQ(slot["previousPath"], take);
    EXPECT_EQ(slot["originalFormat"], "WAV, 16-bit, 48 000 Hz, stereo");
    EXPECT_EQ(slot["ownsDataFile"], true);
}

TEST_F(CliRecordingFormatsTest, BuildConvertsSlotsAndFragmentsAndARefusalLeavesNoSideFile)
{
    // A folder of its own lets the whole listing be compared, so that a stray file fails the test
    // as surely as a missing one.
    const std::string folder = dir.File("build");
    fs::create_directory(folder);
    WriteTake(folder + "/take.wav", 48000);
    WriteTake(folder + "/hit.wav", 12000); // 11 025 frames: one beat of the project's
    const std::string description =
        R"({"slots": [{"dataPath": "take.wav", "grid": {"marks": [0, 44100], "beats": 4}}],
        "fragments": [{"id": 1, "slot": 0, "firstBeat": 0, "lengthBeats": 2}, {"id": 2, "wav": "hit.wav"}],
        "patterns": [{"placements": [{"beat": 0, "id": 1}, {"beat": 2, "id": 2}]}]})";
    WriteBytes(folder + "/song.json", Bytes(description));
    const CResult built = Run({"build", folder + "/song.json", folder + "/song.Tamborillo"});
    EXPECT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(Files(folder), (std::vector<std::string>{"hit.wav", "song.Tamborillo", "song.json",
                                                       "take.converted0.wav", "take.wav"}))
        << "the inline fragment's conversion leaves nothing behind";

    // Refused at its last fragment: the slot's converted file goes again.
    fs::remove(folder + "/take.converted0.wav");
    // Both results of the first build have to go, or the last listing could not tell a leftover
    // from a file the refused build wrote.
    fs::remove(folder + "/song.Tamborillo");
    std::string refused = description;
    // The 16 characters replaced are exactly the text searched for. Fragment 1 then asks for nine
    // beats of a slot whose grid has four.
    refused.replace(refused.find("\"lengthBeats\": 2"), 16, "\"lengthBeats\": 9");
    WriteBytes(folder + "/song.json", Bytes(refused));
    EXPECT_EQ(Run({"build", folder + "/song.json", folder + "/song.Tamborillo"}).status, 1);
    EXPECT_EQ(Files(folder), (std::vector<std::string>{"hit.wav", "song.json", "take.wav"}));
}

TEST_F(CliRecordingFormatsTest, RetimeInAFolderThatCannotBeWrittenWritesToTheUsersData)
{
    // Other users may pass through the test's folder to the two inside it, but not list it.
    fs::permissions(dir.path, fs::perms::owner_all | fs::perms::others_exec);
    const std::string library = dir.File("library"), data = dir.File("data");
    fs::create_directory(library);
    fs::create_directory(data);
    std::vector<std::int16_t> samples(2 * 1000, 300);
    WriteBytes(library + "/loop.wav", WavBytes(samples));
    // Set only after the loop is written, since this takes the write permission from the owner
    // too. Others can still list the folder and read the loop.
    fs::permissions(library, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                 fs::perms::others_exec);
    fs::permissions(data, fs::perms::all);
    // The checks inside gather their complaints as text and hand it back, so an empty string means
    // that all of them held. No value at all means that the body could not be run as a restricted
    // user.
    const auto outcome = RunHeldBackByPermissions([&] {
        std::string complaints;
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        const CResult result = Run(
            {"retime", library + "/loop.wav", "--marks", "0", "800", "--beats", "2", "--beat-length", "300"});
        Compare(complaints, "status", result.status, 0);
        Compare(complaints, "out", result.out, data + "/tamborillo/side-files/loop.resampled0.wav\n");
        // Searching backwards from position 0 can match only at the start, so this compares the
        // beginning of the message and leaves the rest of it free.
        Compare(complaints, "note",
                result.err.rfind("tamborillo-cli: Tamborillo can't write in the folder ", 0), std::size_t(0));
        return complaints;
    });
    // Write permission comes back before the skip and the final check, so the folder can be
    // emptied whichever way the test ends.
    fs::permissions(library, fs::perms::owner_all, fs::perm_options::add);
    if (!outcome) GTEST_SKIP() << "cannot run as a user whom permissions hold back";
    EXPECT_EQ(*outcome, "");
}

} // namespace
