// SPDX-License-Identifier: MIT
#include <filesystem>

#include "tests/cli/cli_fixture.h"

namespace {

// Runs the retime command on a generated WAV file and checks the path it prints and the file it
// leaves there. WriteLoop puts a stereo ramp into the test's directory, so that a sample's value
// tells which source frame it came from, and SampleAt reads samples back out of the result. The
// refusal cases expect exit status 1, a message on the error stream and nothing on the output.
class CliRetimeTest : public CliTest {
protected:
    // 1000 frames whose left sample is the frame index and right its negative.
    std::string WriteLoop()
    {
        std::vector<std::int16_t> samples;
        for (int i = 0; i < 1000; ++i)
            samples.insert(samples.end(), {std::int16_t(i), std::int16_t(-i)});
        const std::string path = dir.File("loop.wav");
        WriteBytes(path, WavBytes(samples));
        return path;
    }

    // Counts samples, not frames: frame f has its left sample at 2f and its right at 2f + 1. The
    // data starts at byte 46, low byte first, and the cast brings the sign back: bytes 9C FF make
    // 65436, which becomes -100.
    static std::int16_t SampleAt(const std::vector<std::uint8_t>& file, std::size_t index)
    {
        return std::int16_t(file[46 + 2 * index] | file[46 + 2 * index + 1] << 8);
    }
};

TEST_F(CliRetimeTest, PrintsTheDataPathToUse)
{
    const std::string loop = WriteLoop();
    // Marks 100 and 900 over 2 beats: 400 frames per beat from frame 100.
    const std::vector<std::string> grid = {"retime", loop,      "--marks", "100",
                                           "900",    "--beats", "2",       "--beat-length"};
    // A directory iterator can be walked only once, so each call makes a new one.
    const auto files = [&] {
        return std::distance(std::filesystem::directory_iterator(dir.path),
                             std::filesystem::directory_iterator());
    };
    const auto before = files();

    auto same = grid;
    same.push_back("400");
    const CResult unchanged = Run(same);
    EXPECT_EQ(unchanged.status, 0) << unchanged.err;
    EXPECT_EQ(unchanged.out, loop + "\n");
    // The beats already have the length asked for, so the input's own path is printed and no file
    // is added.
    EXPECT_EQ(files(), before);

    auto shorter = grid;
    shorter.push_back("300");
    const CResult first = Run(shorter);
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, dir.File("loop.resampled0.wav") + "\n");
    const auto side = ReadBytes(dir.File("loop.resampled0.wav"));
    // Two beats of 300 frames at 4 bytes a frame follow the header; the exact size also keeps the
    // reads below within the file.
    ASSERT_EQ(side.size(), 46u + 4 * 600);
    // Frame 0 is source frame 100; frame 1 lies a third of the way from 101 to
    // 102, truncated toward zero on both sides.
    EXPECT_EQ(SampleAt(side, 0), 100);
    EXPECT_EQ(SampleAt(side, 1), -100);
    EXPECT_EQ(SampleAt(side, 2), 101);
    EXPECT_EQ(SampleAt(side, 3), -101);

    // The first side file is taken now: the next one gets the next index.
    EXPECT_EQ(Run(shorter).out, dir.File("loop.resampled1.wav") + "\n");
}

TEST_F(CliRetimeTest, RefusesWhatImportOrTheMarksRefuse)
{
    const std::string loop = WriteLoop();
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {"no such file",
         {"retime", dir.File("none.wav"), "--marks", "0", "8", "--beats", "2", "--beat-length", "4"},
         "Couldn't open the requested file."},
        {"not a WAV file",
         {"retime", Project(), "--marks", "0", "8", "--beats", "2", "--beat-length", "4"},
         "File is corrupted or not a valid .WAV."},
        {"end mark past the frames",
         {"retime", loop, "--marks", "0", "5000", "--beats", "2", "--beat-length", "4"},
         "tamborillo-cli: "},
        {"fewer frames than beats",
         {"retime", loop, "--marks", "10", "12", "--beats", "4", "--beat-length", "4"},
         "Move the marks further apart"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CResult result = Run(c.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.text), std::string::npos) << result.err;
    }
}

} // namespace
