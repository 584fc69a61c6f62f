// SPDX-License-Identifier: MIT
#include <filesystem>
#include <functional>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "model/sample.h"
#include "platform/refusal.h"
#include "tests/support/model_fixture.h"

namespace {

using SampleTest = ModelTest;

// The beat is the distance between the marks divided by the beats, and the grid then steps back
// from the start mark in whole beats. With marks 500..900 and 1 beat, the beat is 400 frames, the
// first one moves from 500 back to 100, and (950 - 100) / 400 leaves 2 whole beats.
TEST_F(SampleTest, GridMarksGiveBeatsThatReachBackBeforeTheStartMark)
{
    struct Case {
        std::int32_t frames, start, end, beats;
        std::int32_t framesPerBeat, firstFrame, beatCount;
    };
    const Case cases[] = {
        {950, 100, 900, 2, 400, 100, 2}, // the last 50 frames belong to no beat
        {950, 500, 900, 1, 400, 100, 2}, // the grid reaches back before the start
        {1000, 0, 1000, 4, 250, 0, 4},
        {10, 3, 10, 7, 1, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " / " << c.beats);
        // Clear also puts the project's beat length back to -1. Without it the 250-frame case
        // would be re-timed to the 400 frames left by the case before it, instead of setting its
        // own length.
        project.slots.Clear();
        AddSample(0, CountingFrames(c.frames));
        project.slots.ApplyGridMarks(0, c.start, c.end, c.beats);
        const CSample& s = *project.slots.Sample(0);
        EXPECT_EQ(s.framesPerBeat, c.framesPerBeat);
        EXPECT_EQ(s.firstFrame, c.firstFrame);
        EXPECT_EQ(s.beatCount, c.beatCount);
        EXPECT_EQ(project.slots.beatLength, c.framesPerBeat) << "the first grid sets the project beat length";
    }
}

TEST_F(SampleTest, MarksThatCannotMakeAGridAreRefusedWithWhatIsWrongAndChangeNothing)
{
    CSample& s = AddSample(0, CountingFrames(100));
    // This grid of 100 / 4 = 25 frames a beat is the state that each refusal below has to leave in
    // place, in the sample and in the project.
    project.slots.ApplyGridMarks(0, 0, 100, 4);
    struct Case {
        std::int32_t start, end, beats;
        std::string text;
    };
    const std::string tooClose =
        "The marks are too close together for that many beats. Move the marks further "
        "apart, or set fewer beats.";
    const std::string outside = "The marks must lie inside the recording, which is 100 frames long.";
    const std::string order = "The end mark must come after the start mark.";
    // Marks 10..13 with 4 beats come to 3 / 4, less than one frame a beat. An end equal to the
    // start counts as the wrong order. The grid set up above ends at 100 in a recording of 100
    // frames, so an end mark may stand just past the last frame, and 101 is the first one refused.
    const Case cases[] = {
        {10, 13, 4, tooClose}, {10, 10, 1, order},
        {20, 10, 1, order},    {0, 100, 0, "There must be at least one beat between the marks."},
        {-5, 10, 1, outside},  {0, 101, 1, outside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " / " << c.beats);
        try {
            project.slots.ApplyGridMarks(0, c.start, c.end, c.beats);
            ADD_FAILURE() << "not refused";
        } catch (const CRefusal& refusal) {
            EXPECT_EQ(refusal.what(), c.text);
        }
        EXPECT_EQ(s.framesPerBeat, 25);
        EXPECT_EQ(s.firstFrame, 0);
        EXPECT_EQ(project.slots.beatLength, 25);
    }
}

TEST_F(SampleTest, GridsWhoseBeatsTheProgramCannotHoldAreRefusedBeforeAnythingIsWritten)
{
    // A beat longer than a minute, in a recording of two minutes.
    CSample& first = AddSample(0, std::vector<std::int16_t>(2 * 44100 * 120, 1));
    struct Case {
        std::int32_t framesPerBeat;
        bool taken;
    };
    // The limit is inclusive: kMaxBeatLength itself is taken and one frame more is refused. The
    // last entry makes the whole recording, 5,292,000 frames, a single beat.
    const Case lengths[] = {{kMaxBeatLength - 1, true},
                            {kMaxBeatLength, true},
                            {kMaxBeatLength + 1, false},
                            {44100 * 120, false}};
    for (const Case& c : lengths) {
        SCOPED_TRACE(c.framesPerBeat);
        // A first frame of -1 makes HasGrid false, and a beat length of -1 means that no grid has
        // set one yet. Resetting both gives each case a first grid, and keeps values from an
        // earlier accepted case from being mistaken for a write by a refused one.
        first.firstFrame = -1;
        project.slots.beatLength = -1;
        try {
            // One beat between 0 and framesPerBeat is exactly framesPerBeat long, so the limit is
            // tested without any rounding.
            project.slots.ApplyGridMarks(0, 0, c.framesPerBeat, 1);
            EXPECT_TRUE(c.taken) << "a beat of more than a minute was taken";
        } catch (const CRefusal& refusal) {
            EXPECT_FALSE(c.taken) << refusal.what();
            EXPECT_STREQ(refusal.what(), "A beat between these marks would be longer than a minute. Set more "
                                         "beats between the marks.");
        }
        EXPECT_EQ(first.HasGrid(), c.taken);
        EXPECT_EQ(project.slots.beatLength, c.taken ? c.framesPerBeat : -1);
    }
    first.firstFrame = -1;
    project.slots.beatLength = -1;

    // A typo of tens of thousands of beats: at the project's beat length the side file
    // would pass 4 GB.
    project.slots.beatLength = 22050;
    try {
        // 5,292,000 / 60,000 gives 88 frames a beat, and so 60,136 beats in the recording. Brought
        // to 22050 frames of 4 bytes each, they would take about 5.3 billion bytes, more than the
        // 32-bit sizes in a WAV header can express.
        project.slots.ApplyGridMarks(0, 0, 44100 * 120, 60000);
        ADD_FAILURE() << "a side file of over 4 GB was begun";
    } catch (const CRefusal& refusal) {
        EXPECT_NE(std::string(refusal.what()).find("longer than a WAV file can hold"), std::string::npos);
    }
    EXPECT_FALSE(first.HasGrid());
    // The one entry expected is the recording's own data file; a second would mean that writing
    // began before the size was checked.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir.path), std::filesystem::directory_iterator()),
        1)
        << "no side file";
}

// Both grids come to 200 frames a beat, 400 / 2 and (550 - 150) / 2, so the second sample keeps
// its own file. Its first frame stays at 150, as there is no whole beat before it, and (700 - 150)
// / 200 gives 2 beats.
TEST_F(SampleTest, MatchingBeatLengthIsNeverResampledWhateverItsFirstFrame)
{
    AddSample(0, CountingFrames(1000));
    project.slots.ApplyGridMarks(0, 0, 400, 2);
    CSample& second = AddSample(1, CountingFrames(700));
    project.slots.ApplyGridMarks(1, 150, 550, 2);
    EXPECT_EQ(second.ownsDataFile, 0);
    EXPECT_EQ(second.firstFrame, 150);
    EXPECT_EQ(second.beatCount, 2);
}

TEST_F(SampleTest, AfterClearTheNextGridDefinesTheBeatLengthAnew)
{
    AddSample(0, CountingFrames(1000));
    project.slots.ApplyGridMarks(0, 0, 400, 2);
    project.slots.Clear();
    EXPECT_EQ(project.slots.beatLength, -1);
    EXPECT_EQ(project.slots.Sample(0), nullptr);
    AddSample(0, CountingFrames(1000));
    // 300 differs from the 200 frames of the grid before Clear, so a leftover beat length would
    // show here.
    project.slots.ApplyGridMarks(0, 0, 300, 1);
    EXPECT_EQ(project.slots.beatLength, 300);
}

TEST_F(SampleTest, ReadBeatsReadsExactlyTheBeatsFromTheDataFile)
{
    CSample& s = AddSample(0, CountingFrames(50));
    s.SetGrid(8, 3); // beats start at frames 3, 11, 19, ...
    // Two beats of 8 frames with 2 samples each need 32 samples. ReadBeats gets only a bare
    // pointer, so the room must exist before the call.
    std::vector<std::int16_t> out(2 * 8 * 2, 99);
    s.ReadBeats(1, 2, out.data());
    // Each frame holds its own number on the left and the negative on the right, so the values
    // tell which frames were read: beats 1 and 2 are frames 11 to 26.
    EXPECT_EQ(out.front(), 11);
    EXPECT_EQ(out[1], -11);
    EXPECT_EQ(out[out.size() - 2], 26);
    EXPECT_TRUE(s.cachedFrames.empty()) << "reading beats neither uses nor fills the cache";
    s.LoadFrames();
    ASSERT_EQ(s.cachedFrames.size(), 100u);
    EXPECT_EQ(s.cachedFrames[98], 49);
    // The grid is the same as before, which shows that setting one drops the cache even when no
    // value changes.
    s.SetGrid(8, 3);
    EXPECT_TRUE(s.cachedFrames.empty()) << "a new grid releases the cache";
}

TEST_F(SampleTest, OnlyAWavFileHoldingTheFramesIsReadAsSampleData)
{
    const std::string readText =
        "Problem reading a sample data file  - perhaps the file has become corrupted?";
    struct Case {
        const char* name;
        std::function<void(CSample&)> spoil;
        std::string text;   // the refusal's text; "{path}" stands for the data path
        std::string detail; // its detail line
    };
    const Case cases[] = {
        {"missing", [](CSample& s) { std::filesystem::remove(s.dataPath); },
         "Couldn't open a required sample data file: {path}", "No such file or directory"},
        {"cut short", [](CSample& s) { std::filesystem::resize_file(s.dataPath, 46 + 4 * 30); }, readText,
         "{path}: its sound ends before the frames the project needs"},
        {"any other file of the user's",
         [](CSample& s) { WriteBytes(s.dataPath, std::vector<std::uint8_t>(400, 'x')); }, readText,
         "{path}: not a WAV file"},
        {"its frames elsewhere in the file", [](CSample& s) { s.dataOffset = 50; }, readText,
         "{path}: its sound ends before the frames the project needs"},
        {"a pipe",
         [](CSample& s) {
             // mkfifo fails when the name is already taken, so the data file has to go first.
             std::filesystem::remove(s.dataPath);
             // Opening a pipe for reading normally waits for a writer. None comes here, so a
             // reader that opened it like a plain file would hang instead of refusing.
             mkfifo(s.dataPath.c_str(), 0600);
         },
         readText, "{path}: not a file"},
    };
    const auto expand = [](std::string text, const std::string& path) {
        // Only the first marker is replaced, 6 being its length; a text without one comes back
        // unchanged.
        if (const auto at = text.find("{path}"); at != std::string::npos) text.replace(at, 6, path);
        return text;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSample& s = AddSample(0, CountingFrames(40));
        s.SetGrid(10, 0);
        c.spoil(s);
        std::vector<std::int16_t> out(2 * 40);
        try {
            // Where ReadBeats ends the program, this call throws, so the caller can carry on.
            // Beats 2 and 3 need frames 20 to 39, so the file cut short fails although the frames
            // of beat 2 are still there.
            s.ReadBeatsOrRefuse(2, 2, out.data());
            ADD_FAILURE() << "read";
        } catch (const CRefusal& refusal) {
            EXPECT_EQ(refusal.Kind(), RefusalKind::SampleData);
            EXPECT_EQ(refusal.what(), expand(c.text, s.dataPath));
            EXPECT_EQ(refusal.Detail(), expand(c.detail, s.dataPath));
        }
    }
}

TEST_F(SampleTest, UnreadableDataFilesEndTheProgramWithTheirTextsAndTheFile)
{
    struct Case {
        const char* name;
        bool remove;
        bool beats;
        const char* text;
    };
    // The texts are regular expressions, so the dots and question marks of the messages are
    // escaped. ReadBeats and LoadFrames word the short-file message differently ("a sample data
    // file" and "sample data file"), so each has its own entry.
    const Case cases[] = {
        {"missing, beats", true, true,
         "Couldn't open a required sample data file: .*slot0\\.wav\nNo such file"},
        {"missing, whole block", true, false, "Couldn't open a required sample data file: .*slot0\\.wav\n"},
        {"short, beats", false, true,
         "Problem reading a sample data file  - perhaps the file has become corrupted\\?\n.*slot0\\.wav: "},
        {"short, whole block", false, false,
         "Problem reading sample data file  - perhaps the file has become corrupted\\?\n.*slot0\\.wav: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSample& s = AddSample(0, CountingFrames(40));
        s.SetGrid(10, 0);
        if (c.remove)
            std::filesystem::remove(s.dataPath);
        else
            std::filesystem::resize_file(s.dataPath, 46 + 4 * 30);
        std::vector<std::int16_t> out(2 * 40);
        // EXPECT_EXIT runs the block in a child process and matches the text against its error
        // output, so the exit with code 1 does not end the test run.
        EXPECT_EXIT(
            {
                if (c.beats)
                    s.ReadBeats(2, 2, out.data());
                else
                    s.LoadFrames();
            },
            testing::ExitedWithCode(1), c.text);
    }
}

TEST_F(SampleTest, FindSlotByPathIsExactAndSkipsEmptySlots)
{
    AddSample(2, CountingFrames(10), "Loop.wav");
    EXPECT_EQ(project.slots.FindSlotByPath(dir.File("Loop.wav")), 2);
    EXPECT_EQ(project.slots.FindSlotByPath(dir.File("loop.wav")), -1);
    EXPECT_EQ(project.slots.FindSlotByPath(""), -1);
}

TEST_F(SampleTest, AuditionsHandTheEngineLoopedFrames)
{
    CSample& s = AddSample(0, CountingFrames(30));
    s.SetGrid(10, 0);
    s.PlayBeats(*engine, 1, 2);
    s.PlayFrames(*engine, 25, 10); // cut at the end of the block
    s.PlayAll(*engine);
    // The sizes count samples, two a frame: 2 beats of 10 frames give 40, and all 30 frames give
    // 60. The middle call asks for 10 frames from 25, but only 5 are left, which gives 10.
    ASSERT_EQ(device.writes.size(), 3u);
    EXPECT_EQ(device.writes[0].frames.size(), 40u);
    EXPECT_EQ(device.writes[0].frames[0], 10);
    EXPECT_EQ(device.writes[1].frames.size(), 10u);
    EXPECT_EQ(device.writes[1].frames[0], 25);
    EXPECT_EQ(device.writes[2].frames.size(), 60u);
    for (const auto& w : device.writes)
        EXPECT_TRUE(w.looping);
}

TEST_F(SampleTest, RemovingASampleMakesItsFragmentsInlineAndLeavesUserFilesAlone)
{
    CSample& s = AddSample(1, CountingFrames(100));
    project.slots.ApplyGridMarks(1, 0, 100, 4);
    // The last beat is exclusive: this cuts beats 1 and 2 of 25 frames each, so the fragment
    // begins on frame 25.
    auto fragment = project.fragments.CutFromSlot(1, 1, 3);
    ASSERT_TRUE(fragment);
    project.fragments.Append(std::move(fragment));
    // The path is copied because RemoveSample takes away the sample that s refers to.
    const std::string path = s.dataPath;
    s.ownsDataFile = 1; // as a crafted project file could claim
    project.slots.RemoveSample(1);
    EXPECT_EQ(project.slots.Sample(1), nullptr);
    EXPECT_TRUE(project.fragments.At(0)->IsInline());
    EXPECT_EQ(project.fragments.At(0)->frames[0], 25);
    EXPECT_TRUE(std::filesystem::exists(path)) << "not one of our side files: never deleted";
}

} // namespace
