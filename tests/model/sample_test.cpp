// SPDX-License-Identifier: MIT
#include <filesystem>

#include <gtest/gtest.h>

#include "model/sample.h"
#include "platform/refusal.h"
#include "tests/support/model_fixture.h"

namespace {

using SampleTest = ModelTest;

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

TEST_F(SampleTest, MarksTooCloseForTheBeatsAreRefusedAndChangeNothing)
{
    CSample& s = AddSample(0, CountingFrames(100));
    project.slots.ApplyGridMarks(0, 0, 100, 4);
    for (auto [start, end, beats] : {std::array{10, 13, 4}, std::array{10, 10, 1}, std::array{20, 10, 1},
                                     std::array{0, 100, 0}, std::array{-5, 10, 1}, std::array{0, 101, 1}}) {
        SCOPED_TRACE(testing::Message() << start << ".." << end << " / " << beats);
        try {
            project.slots.ApplyGridMarks(0, start, end, beats);
            ADD_FAILURE() << "not refused";
        } catch (const CRefusal& refusal) {
            EXPECT_NE(std::string(refusal.what()).find("Move the marks further apart"), std::string::npos);
        }
        EXPECT_EQ(s.framesPerBeat, 25);
        EXPECT_EQ(s.firstFrame, 0);
        EXPECT_EQ(project.slots.beatLength, 25);
    }
}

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
    project.slots.ApplyGridMarks(0, 0, 300, 1);
    EXPECT_EQ(project.slots.beatLength, 300);
}

TEST_F(SampleTest, ReadBeatsReadsExactlyTheBeatsFromTheDataFile)
{
    CSample& s = AddSample(0, CountingFrames(50));
    s.SetGrid(8, 3); // beats start at frames 3, 11, 19, ...
    std::vector<std::int16_t> out(2 * 8 * 2, 99);
    s.ReadBeats(1, 2, out.data());
    EXPECT_EQ(out.front(), 11);
    EXPECT_EQ(out[1], -11);
    EXPECT_EQ(out[out.size() - 2], 26);
    EXPECT_TRUE(s.cachedFrames.empty()) << "reading beats neither uses nor fills the cache";
    s.LoadFrames();
    ASSERT_EQ(s.cachedFrames.size(), 100u);
    EXPECT_EQ(s.cachedFrames[98], 49);
    s.SetGrid(8, 3);
    EXPECT_TRUE(s.cachedFrames.empty()) << "a new grid releases the cache";
}

TEST_F(SampleTest, UnreadableDataFilesEndTheProgramWithTheirTexts)
{
    struct Case {
        const char* name;
        bool remove;
        bool beats;
        const char* text;
    };
    const Case cases[] = {
        {"missing, beats", true, true, "Couldn't open a required sample data file: \n"},
        {"missing, whole block", true, false, "Couldn't open a required sample data file: \n"},
        {"short, beats", false, true,
         "Problem reading a sample data file  - perhaps the file has become corrupted\\?"},
        {"short, whole block", false, false,
         "Problem reading sample data file  - perhaps the file has become corrupted\\?"},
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
    auto fragment = project.fragments.CutFromSlot(1, 1, 3);
    ASSERT_TRUE(fragment);
    project.fragments.Append(std::move(fragment));
    const std::string path = s.dataPath;
    s.ownsDataFile = 1; // as a crafted project file could claim
    project.slots.RemoveSample(1);
    EXPECT_EQ(project.slots.Sample(1), nullptr);
    EXPECT_TRUE(project.fragments.At(0)->IsInline());
    EXPECT_EQ(project.fragments.At(0)->frames[0], 25);
    EXPECT_TRUE(std::filesystem::exists(path)) << "not one of our side files: never deleted";
}

} // namespace
