// SPDX-License-Identifier: MIT
#include <filesystem>

#include <gtest/gtest.h>

#include "app/pattern_commands.h"
#include "app/texts.h"
#include "platform/refusal.h"
#include "sound/wav_writer.h"
#include "tests/import/wav_bytes.h"
#include "tests/support/model_fixture.h"

namespace {

// A short beat keeps sizes easy to follow: one beat is 10 stereo frames of 16 bits, so 40 bytes.
constexpr std::int32_t kBeat = 10;

// Reads a little-endian number, as WAV headers store them. Each byte is widened before its shift,
// so a high top byte does not run into the sign of an int. The caller must make sure that four
// bytes exist at the offset.
std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// The index counts single samples after the 46-byte header, not frames: frame n has its left
// sample at 2 * n. The first left sample of the eighth beat is index 2 * 7 * 10 = 140, at byte
// 326.
std::int16_t SampleAt(const std::vector<std::uint8_t>& b, std::size_t index)
{
    return std::int16_t(b[46 + 2 * index] | b[47 + 2 * index] << 8);
}

// Fragments 1 to 8 last one beat each and are made with the value 400 times their number, so a
// sample read back tells which fragment sounded, or which ones were added together.
class PatternCommandsTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        project.slots.beatLength = kBeat;
        device.latencyFrames = 5 * kBeat / 2; // pieces of one beat
        for (int i = 1; i <= 8; ++i)
            AddFragment(1, std::int16_t(400 * i));
    }
    // Renders the current pattern into out.wav through the dialog hook.
    std::vector<std::uint8_t> RenderCurrent(bool group = false)
    {
        // The answer to the file dialog has to be in place before the command runs, since the
        // command asks for the path itself.
        rec->filePaths = {dir.File("out.wav")};
        if (group)
            RenderCurrentGroup(project, *engine);
        else
            RenderCurrentPattern(project, *engine);
        return ReadBytes(dir.File("out.wav"));
    }
};

TEST_F(PatternCommandsTest, RendersEveryBeatAsPlaybackWouldWithItsSizes)
{
    for (int b = 0; b < 8; ++b)
        project.patterns.Current().PlaceFragment(b, b + 1);
    const auto bytes = RenderCurrent();
    // Eight beats of 40 bytes are 320, with the header 366. The size at byte 4 leaves out the
    // first eight bytes, giving 358; the one at byte 42 counts the sound alone, 320.
    ASSERT_EQ(bytes.size(), 46u + 32 * kBeat);
    EXPECT_EQ(U32At(bytes, 4), 38u + 32 * kBeat);
    EXPECT_EQ(U32At(bytes, 42), 32u * kBeat);
    EXPECT_EQ(SampleAt(bytes, 0), 400);
    EXPECT_EQ(SampleAt(bytes, 2 * 7 * kBeat), 3200);
    ASSERT_EQ(rec->dialogs.size(), 1u);
    EXPECT_STREQ(rec->dialogs[0].filter, "Sounds (*.wav *.WAV)|*.wav;*.WAV||");
    EXPECT_STREQ(rec->dialogs[0].defaultExtension, "wav");
    EXPECT_TRUE(rec->dialogs[0].overwritePrompt);
}

TEST_F(PatternCommandsTest, AmplificationAndGroupsScaleTheRender)
{
    CPatternList& list = project.patterns;
    list.Current().PlaceFragment(0, 1); // 400
    list.InsertNew();
    list.Current().PlaceFragment(0, 2); // 800
    list.InsertNew();
    list.Current().PlaceFragment(0, 3); // 1200
    list.InsertNew();
    list.Current().groupNumber = 2; // not part of group 1
    list.Current().PlaceFragment(0, 8);
    // Each new pattern goes in ahead of the one before, so the order is now fragment 8, 3, 2, 1,
    // and index 1 is the pattern that starts with 1200.
    list.currentPattern = 1;
    struct Case {
        const char* name;
        int manual, level;
        bool group;
        int first;
    };
    // The level counts only when manual is on, as the first case shows. An automatic group of
    // three is divided by 4, not 3: 2400 becomes 600. Had the pattern of group 2 been mixed in,
    // the plain sum would be 5600.
    const Case cases[] = {
        {"automatic, one pattern unchanged", 0, 2, false, 1200},
        {"manual level 2, a quarter", 1, 2, false, 300},
        {"automatic group of three, divided by 4", 0, 2, true, (1200 + 800 + 400) / 4},
        {"manual level 0 group, the plain sum", 1, 0, true, 2400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        amp = {c.manual, c.level};
        const auto bytes = RenderCurrent(c.group);
        // The patterns of a group are laid over each other, not joined end to end, so the file
        // stays one beat long, 86 bytes.
        ASSERT_EQ(bytes.size(), 46u + 4 * kBeat);
        EXPECT_EQ(SampleAt(bytes, 0), c.first);
    }
}

TEST_F(PatternCommandsTest, LoopsRenderTheirRepeats)
{
    CPattern& p = project.patterns.Current();
    p.PlaceFragment(0, 1);
    p.PlaceFragment(1, 2);
    // Flag 1 marks beat 0 as the place to return to, and beat 1 ends a loop to that flag with
    // three passes in all. Two beats played three times make six.
    p.SetFlag(0, 1);
    p.SetLoop(1, 1, 3);
    const auto bytes = RenderCurrent();
    ASSERT_EQ(bytes.size(), 46u + 6 * 4 * kBeat);
    EXPECT_EQ(SampleAt(bytes, 2 * 4 * kBeat), 400); // the fifth beat is the first again
}

TEST_F(PatternCommandsTest, WithoutBeatLengthOrWithACancelNothingHappens)
{
    project.patterns.Current().PlaceFragment(0, 1);
    // No beat length is set, so neither rendering nor playing can size anything; the commands
    // return before they ask for a path.
    project.slots.beatLength = -1;
    RenderCurrentPattern(project, *engine);
    RenderCurrentGroup(project, *engine);
    PlayCurrentPattern(project, *engine);
    EXPECT_TRUE(rec->dialogs.empty()) << "not even the dialog";
    EXPECT_TRUE(device.writes.empty());

    project.slots.beatLength = kBeat;
    // An empty answer stands for a cancelled dialog.
    rec->filePaths = {std::nullopt};
    RenderCurrentPattern(project, *engine);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path) || !std::filesystem::exists(dir.File("out.wav")));
}

TEST_F(PatternCommandsTest, RenderPressedWhilePlayingStopsAndRendersTheWholePattern)
{
    for (int b = 0; b < 8; ++b)
        project.patterns.Current().PlaceFragment(b, b + 1);
    // Still playing when the render is asked for. A render that carried on from the played
    // position would lose the early beats and come out shorter than 366 bytes.
    PlayCurrentPattern(project, *engine);
    const auto bytes = RenderCurrent();
    EXPECT_FALSE(engine->IsPlaying());
    ASSERT_EQ(bytes.size(), 46u + 32 * kBeat);
    EXPECT_EQ(SampleAt(bytes, 0), 400) << "from the first beat, not where the playing stopped";
    EXPECT_EQ(SampleAt(bytes, 2 * 7 * kBeat), 3200);
}

TEST_F(PatternCommandsTest, PlayFromABeatAndPlayTheGroup)
{
    for (int b = 0; b < 3; ++b)
        project.patterns.Current().PlaceFragment(b, b + 1);
    // Beats count from 0, so starting at 2 leaves only the third, with fragment 3.
    PlayCurrentPatternFrom(project, *engine, 2);
    device.PlayAll();
    EXPECT_EQ(FirstLeftSamples(), (std::vector<int>{1200}));
    // Drops what the first playing wrote, so the second check sees the group alone.
    device.writes.clear();
    project.patterns.InsertNew();
    project.patterns.Current().PlaceFragment(0, 4);
    PlayCurrentGroup(project, *engine);
    device.PlayAll();
    // The new pattern has a single beat, so it adds 1600 to the first one only. All three beats
    // are still halved, as the divisor follows the number of patterns and not how many sound at
    // that moment: 1000, 400, 600.
    EXPECT_EQ(FirstLeftSamples(), (std::vector<int>{(1600 + 400) / 2, 800 / 2, 1200 / 2}));
}

TEST_F(PatternCommandsTest, ARenderThatCannotBeWrittenWarnsAndLeavesNoFile)
{
    for (int b = 0; b < 8; ++b)
        project.patterns.Current().PlaceFragment(b, b + 1);
    struct Case {
        const char* name;
        std::string path;
        rlim_t sizeLimit;
        const char* text;
    };
    // With a limit of 100 bytes the 46-byte header fits but the 320 bytes of sound do not, so the
    // failure comes in the frames. A limit of 0 already stops the header.
    const Case cases[] = {
        {"folder missing", dir.File("missing/out.wav"), RLIM_INFINITY,
         "Couldn't create the rendered data file."},
        {"disk full at the header", dir.File("out.wav"), 0,
         "Problem in creating rendered data file. Check disk space."},
        {"disk full in the frames", dir.File("out.wav"), 100,
         "Problem in writing rendered data file. Check disk space."},
    };
    // The saved form serves as a snapshot: any change a failed render left in the project would
    // show as different bytes.
    const auto before = project.Save();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rec->reports.clear();
        rec->filePaths = {c.path};
        {
            // The limit lasts for this block only, so the checks after it and the last render run
            // without it.
            CFileSizeLimit fullDisk(c.sizeLimit);
            RenderCurrentPattern(project, *engine);
        }
        ASSERT_EQ(rec->Warnings().size(), 1u);
        // The system's own reason follows the path, so the comparison ends before it.
        const std::string expected = std::string(c.text) + "\n" + c.path + ": ";
        EXPECT_EQ(rec->Warnings()[0].substr(0, expected.size()), expected);
        EXPECT_FALSE(std::filesystem::exists(c.path)) << "no half-written file is left";
        EXPECT_EQ(project.Save(), before) << "the project is untouched";
    }
    // The next render, with room, goes through.
    rec->filePaths = {dir.File("out.wav")};
    RenderCurrentPattern(project, *engine);
    EXPECT_EQ(ReadBytes(dir.File("out.wav")).size(), 46u + 32 * kBeat);
}

} // namespace

TEST_F(PatternCommandsTest, ARenderOfTheMostBeatsAWavFileCanHoldIsTakenAndOneMoreRefused)
{
    // At the longest beat a WAV file holds a few hundred beats: the check runs
    // through them without a sound.
    constexpr std::int32_t kLongBeat = kMaxBeatLength;
    const std::int64_t limit = MaxRenderBeats(kLongBeat);
    ASSERT_GT(limit, 100);
    ASSERT_LT(limit, 1000);
    // Together these two pin the limit exactly: that many beats still fit, and one more does not.
    EXPECT_LE(std::uint64_t(limit) * kLongBeat, kOwnWavMaxFrames);
    EXPECT_GT(std::uint64_t(limit + 1) * kLongBeat, kOwnWavMaxFrames);
    struct Case {
        std::int64_t beats;
        bool taken;
    };
    for (const Case& c : {Case{limit - 1, true}, {limit, true}, {limit + 1, false}}) {
        SCOPED_TRACE(c.beats);
        CPattern pattern(project);
        // The pattern is given a length but no fragments, because the check needs only the count
        // of beats.
        pattern.Grow(std::int32_t(c.beats));
        try {
            EXPECT_EQ(CheckRenderLength({&pattern}, kLongBeat), c.beats);
            // Reached when nothing was thrown, which is wrong for limit + 1; the catch below fails
            // the two lengths that should pass.
            EXPECT_TRUE(c.taken) << "more than a WAV file can hold was taken";
        } catch (const CRefusal& refusal) {
            EXPECT_FALSE(c.taken);
            EXPECT_STREQ(refusal.what(), kRenderTooLongText);
        }
    }
}

TEST_F(PatternCommandsTest, ARenderTooLongForAWavFileWhilePlayingStopsTheSoundAndWritesNothing)
{
    // Every beat ends a nine-fold loop back to the start, at 120 beats per
    // minute: far more than a WAV file can count.
    project.slots.beatLength = 22050;
    const std::int32_t id = AddFragment(1, 100).id;
    CPattern& bomb = project.patterns.Current();
    // The loops nest, and the inner ones run again on each pass of an outer one. Playing through
    // the first beat takes 9 beats, through the second 9 * (9 + 1) = 90, through the third 819, so
    // the length grows about ninefold with each of the 24.
    for (int b = 0; b < 24; ++b) {
        bomb.PlaceFragment(b, id);
        bomb.SetLoop(b, 0, 9);
    }
    // All the loops return to flag 0, so it has to mark the first beat before playing starts.
    bomb.SetFlag(0, 0);
    PlayCurrentPattern(project, *engine);
    ASSERT_TRUE(engine->IsPlaying());
    rec->filePaths = {dir.File("out.wav")};
    RenderCurrentPattern(project, *engine);
    ASSERT_EQ(rec->Warnings().size(), 1u);
    // Only the start has to match, as the warning may say more after the text.
    EXPECT_EQ(rec->Warnings()[0].rfind(kRenderTooLongText, 0), 0u) << rec->Warnings()[0];
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.wav")));
    // The dry run through the loops rewinds the patterns: the sound that was
    // playing cannot go on from where it was.
    EXPECT_FALSE(engine->IsPlaying());
}
