// SPDX-License-Identifier: MIT
// The tempo as the windows show it, setting it, re-timing a whole project to
// a new one, and the beats that detection finds in a slot's sample.
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>

#include <gtest/gtest.h>

#include "model/history.h"
#include "model/retime_mode.h"
#include "model/sample_beats.h"
#include "model/tempo.h"
#include "platform/refusal.h"
#include "tests/support/drum_loops.h"
#include "tests/support/model_fixture.h"

namespace {

// The tempo is 60 * 44100 = 2,646,000 divided by the frames of a beat: 2,646,000 / 29405 = 89.985,
// shown as 89.98. Lengths of 0 and -1 are looked at because they have no tempo and must not reach
// the division.
TEST(TempoText, BeatsPerMinuteWithTwoDecimals)
{
    const struct {
        std::int32_t beatLength;
        const char* text;
    } cases[] = {
        {29400, "90.00"},  {29405, "89.98"}, {22050, "120.00"}, {15207, "174.00"},
        {1, "2646000.00"}, {0, ""},          {-1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BpmText(c.beatLength), c.text) << c.beatLength;
}

// The same division backwards, rounded to the nearest frame: 2,646,000 / 174 = 15206.9 gives
// 15207. Text and typed value need not come back to the same beat, as 29405 frames read 89.98 but
// 89.98 gives 29406.5, rounded to 29407. At 6e6 the result is 0.44 of a frame, which rounds to
// none.
TEST(TempoText, ATypedTempoGivesTheNearestWholeBeat)
{
    const struct {
        double bpm;
        std::optional<std::int32_t> beatLength;
    } cases[] = {
        {90, 29400},
        {120, 22050},
        {174, 15207},
        {89.98, 29407},
        {1, 2646000},
        {2646000, 1},
        {0.99, std::nullopt}, // a beat longer than a minute
        {6e6, std::nullopt},  // shorter than a frame
        {0, std::nullopt},
        {-90, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BeatLengthForBpm(c.bpm), c.beatLength) << c.bpm;
}

// The warning compares the whole beats that fit with the nearest whole number. An end mark 41
// frames late makes the beat 29 405 frames, and 470400 / 29405 = 15.997, so 15 fit where 16 were
// nearly there. In the short tail, 850 / 400 = 2.1 is nearest to the 2 that fit. Marks closer than
// the beats give a text here rather than a refusal.
TEST(TempoText, TheMarksReadoutShowsALostBeat)
{
    const struct {
        const char* name;
        std::int32_t start, end, beats, frameCount;
        const char* text;
        const char* warning;
    } cases[] = {
        {"16 beats at 90, marked around 8", 0, 235200, 8, 470400, "8 beats · 29 400 frames · 90.00 BPM", ""},
        {"the end mark 41 frames late", 0, 235241, 8, 470400, "8 beats · 29 405 frames · 89.98 BPM",
         "15 beats fit, not 16"},
        {"a short tail is no lost beat", 100, 900, 2, 950, "2 beats · 400 frames · 6615.00 BPM", ""},
        {"one beat", 0, 1000, 1, 1999, "1 beat · 1 000 frames · 2646.00 BPM", "1 beat fits, not 2"},
        {"marks closer than the beats", 10, 13, 4, 100, "4 beats · less than a frame each", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CMarksReadout readout = MarksReadout(c.start, c.end, c.beats, c.frameCount);
        EXPECT_EQ(readout.text, c.text);
        EXPECT_EQ(readout.warning, c.warning);
    }
}

// White space around the stored 1 is ignored, while a missing entry or another word falls back to
// Classic.
TEST(RetimeModeSetting, OnlyAOneKeepsThePitch)
{
    const struct {
        std::optional<std::string> stored;
        RetimeMode mode;
    } cases[] = {
        {std::nullopt, RetimeMode::Classic}, {"0", RetimeMode::Classic},   {"1", RetimeMode::KeepPitch},
        {" 1\r\n", RetimeMode::KeepPitch},   {"yes", RetimeMode::Classic}, {"", RetimeMode::Classic},
    };
    for (const auto& c : cases) {
        CMemorySettings store;
        // With no stored value the entry is not written at all, so the missing-entry case stays
        // apart from one that holds a text.
        if (c.stored) store.Write("Retiming", "KeepPitch", *c.stored);
        EXPECT_EQ(ReadRetimeMode(store), c.mode) << c.stored.value_or("(none)");
    }
    CMemorySettings store;
    WriteRetimeMode(store, RetimeMode::KeepPitch);
    EXPECT_EQ(ReadRetimeMode(store), RetimeMode::KeepPitch);
    WriteRetimeMode(store, RetimeMode::Classic);
    // Going back to Classic overwrites the entry with 0, so the earlier 1 cannot be read again.
    EXPECT_EQ(store.Read("Retiming", "KeepPitch"), "0");
    EXPECT_EQ(RetimerFor(RetimeMode::Classic), &RetimeFrames);
    EXPECT_EQ(RetimerFor(RetimeMode::KeepPitch), &StretchKeepingPitch);
}

// Two recordings (the second re-timed to the first's 400 frames a beat),
// fragments cut from each, an inline one, and a pattern playing them.
class TempoTest : public ModelTest {
protected:
    // The order matters: the first grid sets the project to 1600 / 4 = 400 frames a beat, and only
    // then does the second, 1200 / 4 = 300, get re-timed into a side file. The fragments are cut
    // last, so they hold beats of 400 frames.
    void SetUp() override
    {
        ModelTest::SetUp();
        AddSample(0, CountingFrames(1600), "first.wav");
        project.slots.ApplyGridMarks(0, 0, 1600, 4);
        AddSample(1, CountingFrames(1200, 5000), "second.wav");
        project.slots.ApplyGridMarks(1, 0, 1200, 4);
        project.fragments.Append(project.fragments.CutFromSlot(0, 0, 2));
        project.fragments.Append(project.fragments.CutFromSlot(1, 1, 3));
        project.fragments.Append(project.fragments.ReversedCopy(*project.fragments.At(0)));
        project.patterns.Current().PlaceFragment(0, 1);
        project.patterns.Current().PlaceFragment(2, 3);
    }

    std::set<std::string> Files() const
    {
        // A directory is listed in no fixed order; a set makes two listings comparable.
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path))
            names.insert(entry.path().filename().string());
        return names;
    }

    // The frames of beats first..first+count of the sample's data file.
    static std::vector<std::int16_t> BeatsOf(const CSample& sample, std::int32_t first, std::int32_t count)
    {
        // Two samples a frame. The factors are widened before they are multiplied, so a long
        // sample cannot overflow 32 bits.
        std::vector<std::int16_t> beats(std::size_t(count) * std::size_t(sample.framesPerBeat) * 2);
        sample.ReadBeats(first, count, beats.data());
        return beats;
    }
};

// A slower tempo (500 frames a beat) and a faster one (300).
class TempoChangeTest : public TempoTest, public testing::WithParamInterface<std::int32_t> {};

INSTANTIATE_TEST_SUITE_P(SlowerAndFaster, TempoChangeTest, testing::Values(500, 300));

TEST_P(TempoChangeTest, ReTimesEverySlotAndCutsItsFragmentsAgain)
{
    const std::int32_t beatLength = GetParam();
    // A copy, because the change trims or pads the fragment's frames.
    const CFrames inlineBefore = project.fragments.At(2)->frames;
    const CTempoChange change = ChangeTempo(project, beatLength);
    EXPECT_EQ(change.slotsRetimed, 2);
    EXPECT_EQ(change.fragmentsRecut, 2);
    EXPECT_EQ(change.inlineFragmentsKept, 1);
    EXPECT_EQ(project.BeatLength(), beatLength);

    const CSample& first = *project.slots.Sample(0);
    const CSample& second = *project.slots.Sample(1);
    EXPECT_EQ(first.dataPath, dir / "first.resampled0.wav");
    EXPECT_EQ(first.previousPath, dir / "first.wav");
    // The name carries the suffix twice because the set-up already re-timed this recording once,
    // and the new side file is named after the one it replaces.
    EXPECT_EQ(second.dataPath, dir / "second.resampled0.resampled0.wav");
    for (const CSample* s : {&first, &second}) {
        EXPECT_EQ(s->framesPerBeat, beatLength);
        EXPECT_EQ(s->beatCount, 4);
        EXPECT_EQ(s->frameCount, 4 * beatLength);
    }
    // The classic re-timing, as a grid brought to this beat length gets.
    std::vector<std::int16_t> expected(std::size_t(4 * beatLength) * 2);
    // The set-up gave the first recording a grid from frame 0 at 400 frames a beat, so these
    // arguments repeat the re-timing that ChangeTempo should have done from the original file.
    RetimeFrames(CountingFrames(1600), 0, 400, beatLength, expected);
    EXPECT_EQ(BeatsOf(first, 0, 4), expected);

    const CFragment& cut = *project.fragments.At(0);
    EXPECT_EQ(cut.sourcePath, first.dataPath);
    EXPECT_EQ(cut.frames, BeatsOf(first, 0, 2));
    const CFragment& cutOfSecond = *project.fragments.At(1);
    EXPECT_EQ(cutOfSecond.sourcePath, second.dataPath);
    EXPECT_EQ(cutOfSecond.frames, BeatsOf(second, 1, 2));

    // The inline fragment keeps its sound, in two beats of the new length.
    const CFragment& kept = *project.fragments.At(2);
    // An inline fragment has no file to be cut from again, so it is fitted by length. At 500
    // frames a beat its 800 frames are followed by 200 of silence; at 300 only the first 600
    // remain.
    ASSERT_EQ(kept.frames.size(), std::size_t(2 * beatLength) * 2);
    const std::size_t common = std::min(kept.frames.size(), inlineBefore.size());
    EXPECT_TRUE(std::equal(kept.frames.begin(), kept.frames.begin() + common, inlineBefore.begin()));
    // At the faster tempo nothing is padded, so this range is empty and the check holds by itself.
    EXPECT_TRUE(std::all_of(kept.frames.begin() + common, kept.frames.end(), [](auto v) { return v == 0; }));

    // The pattern plays the new beats.
    EXPECT_EQ(Play(project.patterns.Current()),
              (std::vector<int>{cut.frames[0], cut.frames[2 * beatLength], kept.frames[0],
                                kept.frames[2 * beatLength]}));
}

TEST_F(TempoTest, IsOneStepThatUndoesToTheByte)
{
    // The history starts after the set-up, so the one step counted below can only come from
    // ChangeTempo.
    CEditHistory history(project);
    const CProjectState before = CProjectState::Of(project);
    ChangeTempo(project, 500);
    EXPECT_EQ(history.UndoSteps(), 1u);
    ASSERT_TRUE(history.Undo());
    EXPECT_TRUE(before.SameAs(project));
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(project.BeatLength(), 500);
    // Redo has to bring back slots and fragments together, or the fragment would name a data file
    // that its slot no longer uses.
    EXPECT_EQ(project.fragments.At(0)->sourcePath, project.slots.Sample(0)->dataPath);
}

// Re-times as the classic re-timer does, but refuses the second recording.
int gRetimings = 0;
// The signature has to match RetimeFrames to serve as a retimer and leaves no room for state, so
// the calls are counted in a global.
void FailingSecondTime(std::span<const std::int16_t> source, std::int32_t firstFrame,
                       std::int32_t framesPerBeat, std::int32_t n, std::span<std::int16_t> out)
{
    if (++gRetimings == 2) throw CRefusal("refused for the test");
    RetimeFrames(source, firstFrame, framesPerBeat, n, out);
}

TEST_F(TempoTest, ARefusalLeavesTheProjectAndTheFolderAsTheyWere)
{
    const CProjectState before = CProjectState::Of(project);
    const std::set<std::string> files = Files();
    project.slots.retimer = FailingSecondTime;
    // The counter outlives a test, so it is reset before it decides which call fails.
    gRetimings = 0;
    EXPECT_THROW(ChangeTempo(project, 500), CRefusal);
    // A count of 2 proves that the first recording had already been re-timed when the refusal
    // came, so there was something to take back.
    EXPECT_EQ(gRetimings, 2);
    EXPECT_TRUE(before.SameAs(project));
    EXPECT_EQ(Files(), files) << "the first recording's new side file is gone again";

    const struct {
        const char* name;
        std::int32_t beatLength;
    } outOfRange[] = {{"no frames", 0}, {"below", -400}, {"longer than a minute", kMaxBeatLength + 1}};
    // With the real retimer back in place, a refusal below comes from ChangeTempo's own checks.
    project.slots.retimer = RetimeFrames;
    for (const auto& c : outOfRange) {
        EXPECT_THROW(ChangeTempo(project, c.beatLength), CRefusal) << c.name;
        EXPECT_TRUE(before.SameAs(project)) << c.name;
    }
    // More sound than a project can open, refused before anything is written.
    project.fragments.At(2)->lengthBeats = 3'000'000;
    // The state is taken again because the edited length no longer matches the earlier one.
    const CProjectState big = CProjectState::Of(project);
    EXPECT_THROW(ChangeTempo(project, 400 + 1), CRefusal);
    EXPECT_TRUE(big.SameAs(project));
    EXPECT_EQ(Files(), files);
}

// Uses the plain fixture, as TempoTest would already have set grids. Without a grid ChangeTempo
// re-times nothing and only stores the beat length. The marks then give 1600 / 4 = 400 frames a
// beat, and the 4 beats are brought to 300 each, 1200 in all.
TEST_F(ModelTest, BeforeAnyGridATempoIsTheBeatLengthTheFirstGridIsReTimedTo)
{
    AddSample(0, CountingFrames(1600), "loop.wav");
    EXPECT_FALSE(HasAnyGrid(project));
    const CTempoChange change = ChangeTempo(project, 300);
    EXPECT_EQ(change.slotsRetimed, 0);
    EXPECT_EQ(project.BeatLength(), 300);
    project.slots.ApplyGridMarks(0, 0, 1600, 4);
    EXPECT_TRUE(HasAnyGrid(project));
    const CSample& s = *project.slots.Sample(0);
    EXPECT_EQ(s.framesPerBeat, 300);
    EXPECT_EQ(s.dataPath, dir / "loop.resampled0.wav");
    EXPECT_EQ(s.frameCount, 1200);
}

TEST_F(ModelTest, KeepingThePitchWritesTheStretchIntoTheSideFile)
{
    if (!KeepPitchAvailable()) GTEST_SKIP() << "this build cannot keep the pitch";
    std::vector<std::int16_t> loop(2 * 8 * 4410);
    // i / 2 is the frame number, so both channels carry the same sine. Its peak of 9000 stays well
    // inside 16 bits.
    for (std::size_t i = 0; i < loop.size(); ++i)
        loop[i] = std::int16_t(std::lround(9000 * std::sin(double(i / 2) * 0.0627)));
    AddSample(0, loop, "tone.wav");
    // The beat length and the retimer must both be in place before the marks are applied, because
    // that call writes the side file. With no beat length set, the grid would simply define it as
    // 4410 and nothing would be stretched.
    project.slots.beatLength = 5880; // 4410 frames a beat to three quarters the tempo
    project.slots.retimer = RetimerFor(RetimeMode::KeepPitch);
    project.slots.ApplyGridMarks(0, 0, 8 * 4410, 8);
    const CSample& s = *project.slots.Sample(0);
    EXPECT_EQ(s.framesPerBeat, 5880);
    EXPECT_EQ(s.frameCount, 8 * 5880);
    std::vector<std::int16_t> expected(std::size_t(s.frameCount) * 2);
    StretchKeepingPitch(loop, 0, 4410, 5880, expected);
    EXPECT_TRUE(ReadBytes(s.dataPath) == WavBytes(expected))
        << "the side file holds the stretch, byte for byte";
}

TEST_F(ModelTest, DetectionPlacesTheMarksOfAGridOfTheWholeLoop)
{
    if (!BeatDetectionAvailable()) GTEST_SKIP() << "this build has no beat detection";
    const drum_loops::CLoop loop = drum_loops::SynthLoop({"16 beats at 120 after 0.1 s", 120, 4, 0.5, 0.1});
    CSample& sample = AddSample(0, loop.frames, "loop.wav");
    const CSampleBeats beats = DetectSampleBeats(sample, kMaxMarkBeats, sample.frameCount - 1);
    EXPECT_NEAR(beats.estimate.bpm, 120, 0.1);
    ASSERT_TRUE(beats.marks);
    // 0.1 s is 4410 frames at 44100 a second, and the 44 allowed are about a millisecond.
    EXPECT_NEAR(double(beats.marks->start), 4410, 44);
    EXPECT_EQ(beats.marks->beats, 9);
    // The marks span nine beats, but the grid made from them runs on to the end of the loop, so
    // the sample has 16. The start lies less than one beat into the recording, so the first frame
    // stays on it.
    project.slots.ApplyGridMarks(0, std::int32_t(beats.marks->start), std::int32_t(beats.marks->end), 9);
    EXPECT_EQ(sample.framesPerBeat, 22050);
    EXPECT_EQ(sample.beatCount, 16);
    EXPECT_EQ(sample.firstFrame, std::int32_t(beats.marks->start));

    // Sixteen beats asked for, with the end on the last frame or past it.
    const auto all = DetectSampleBeats(sample, 16, sample.frameCount);
    ASSERT_TRUE(all.marks);
    EXPECT_EQ(all.marks->beats, 16);

    // A mark dragged near a hit snaps onto it.
    const std::int64_t hit = beats.estimate.onsets.at(3);
    // The mark is 200 frames from the hit and the reach is 300, so it moves back onto the hit
    // exactly.
    EXPECT_EQ(SnapMark(sample, beats.estimate.onsets, std::int32_t(hit + 200), 300), hit);
}

} // namespace
