// SPDX-License-Identifier: MIT
// Finding the beats of drum loops whose beats are known: the tempo within
// 0.1 beats per minute and the first beat within 5 ms, for loops of
// synthesised hits and of real drum recordings; the marks placed from it; and
// snapping a mark.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/refusal.h"
#include "sound/beat_detection.h"
#include "tests/support/drum_loops.h"

namespace {

using namespace drum_loops;

constexpr double kTempoBound = 0.1;               // beats per minute
constexpr double kFirstBeatBound = 0.005 * 44100; // 5 ms in frames

void ExpectFound(const CLoop& loop)
{
    const CBeatEstimate estimate = DetectBeats(loop.frames);
    EXPECT_NEAR(estimate.bpm, loop.bpm, kTempoBound);
    EXPECT_NEAR(estimate.beatLength, 60 * 44100 / loop.bpm, 60 * 44100 / loop.bpm * kTempoBound / loop.bpm);
    EXPECT_NEAR(double(estimate.firstBeat), loop.firstBeat, kFirstBeatBound);
    EXPECT_GT(estimate.confidence, 0.8) << "every hit of these loops lies on the grid";
    EXPECT_TRUE(std::is_sorted(estimate.onsets.begin(), estimate.onsets.end()));
}

class BeatDetection : public testing::Test {
protected:
    void SetUp() override
    {
        if (!BeatDetectionAvailable())
            GTEST_SKIP() << "this build has no beat detection (TAMBORILLO_AUBIO off)";
    }
};

const CSynthSpec kSynthLoops[] = {
    {"60, the slowest", 60, 2},
    {"75 with sixteenths", 75, 2, 0.5, 0, false, true},
    {"90", 90, 4},
    {"120", 120, 4},
    {"123.45, between whole frames", 123.45, 4},
    {"150", 150, 4},
    {"174", 174, 4},
    {"180, the fastest", 180, 4},
    {"170 with sixteenths", 170, 4, 0.5, 0, false, true},
    {"100 swung in triplets", 100, 4, 2.0 / 3},
    {"140 swung a little", 140, 4, 0.62},
    {"96 after 0.3 s of silence", 96, 4, 0.5, 0.3},
    {"120 after 0.8 s of silence, more than a beat", 120, 4, 0.5, 0.8},
    {"110 with the first beat missing", 110, 4, 0.5, 0, true},
    {"65 with the first beat missing after silence", 65, 2, 0.5, 0.4, true},
};

TEST_F(BeatDetection, FindsTempoAndFirstBeatOfSynthesisedLoops)
{
    for (const auto& spec : kSynthLoops) {
        SCOPED_TRACE(spec.name);
        ExpectFound(SynthLoop(spec));
    }
}

TEST_F(BeatDetection, FindsTempoAndFirstBeatOfLoopsOfRealDrums)
{
    const std::vector<CRealLoop> loops = RealLoops();
    if (loops.empty())
        GTEST_SKIP() << "the drum kits of hydrogen-drumkits are not installed in " << kDrumKits;
    for (const auto& real : loops) {
        SCOPED_TRACE(real.name);
        ExpectFound(real.loop);
    }
}

TEST_F(BeatDetection, ListsEveryHitToTheMillisecond)
{
    const CLoop loop = SynthLoop({"straight eighths", 120, 2});
    const CBeatEstimate estimate = DetectBeats(loop.frames);
    // A hit on every eighth, and the pick-up kicks on them too.
    const double eighth = 44100 * 60 / 120.0 / 2;
    ASSERT_EQ(estimate.onsets.size(), 16u);
    for (std::size_t i = 0; i < estimate.onsets.size(); ++i)
        EXPECT_NEAR(double(estimate.onsets[i]), double(i) * eighth, 44.1) << "hit " << i;
}

TEST_F(BeatDetection, RefusesWhatHasNoBeat)
{
    const struct {
        const char* name;
        std::vector<std::int16_t> frames;
    } cases[] = {
        {"nothing", {}},
        {"silence", std::vector<std::int16_t>(2 * 44100 * 4, 0)},
        {"one hit",
         [] {
             CMix mix(120, 8, 0);
             mix.Add(Synth(Drum::Kick, 1), mix.Beat(1), 0.8);
             return mix.Loop(120).frames;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            DetectBeats(c.frames);
            ADD_FAILURE() << "a beat was found";
        } catch (const CRefusal& refusal) {
            EXPECT_STREQ(refusal.what(), "No steady beat can be heard in this recording.");
        }
    }
}

TEST(BeatDetectionMissing, SaysItIsNotInThisBuild)
{
    if (BeatDetectionAvailable()) GTEST_SKIP() << "this build has beat detection";
    try {
        DetectBeats(SynthLoop({"120", 120, 1}).frames);
        ADD_FAILURE() << "not refused";
    } catch (const CRefusal& refusal) {
        EXPECT_NE(std::string(refusal.what()).find("made without aubio"), std::string::npos)
            << refusal.what();
    }
}

TEST(BeatMarks, AroundTheMostWholeBeatsThatFitSnappedToHits)
{
    CBeatEstimate estimate;
    estimate.beatLength = 22050.4;
    estimate.firstBeat = 1000;
    estimate.onsets = {1000, 89205, 177403, 199455, 199457};
    struct Case {
        const char* name;
        std::int64_t lastFrame;
        std::int32_t maxBeats;
        std::int64_t start, end;
        std::int32_t beats;
    };
    const Case cases[] = {
        // 9 beats of 22 050 frames end at 199 450; hits within 8 frames after
        // that keep (end - start) / 9 at 22 050: the first such is taken.
        {"nine beats fit, the end on the hit", 1'000'000, 9, 1000, 199455, 9},
        {"four asked for: a hit 5 frames on would make longer beats", 1'000'000, 4, 1000, 89200, 4},
        {"the end mark may lie on the last frame", 1000 + 3 * 22050, 9, 1000, 67150, 3},
        {"a hit past the last frame is not taken", 199454, 9, 1000, 199450, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto marks = PlaceBeatMarks(estimate, c.lastFrame, c.maxBeats);
        ASSERT_TRUE(marks.has_value());
        EXPECT_EQ(marks->start, c.start);
        EXPECT_EQ(marks->end, c.end);
        EXPECT_EQ(marks->beats, c.beats);
        EXPECT_EQ((marks->end - marks->start) / marks->beats, 22050) << "the beat length the grid gets";
    }
    EXPECT_FALSE(PlaceBeatMarks(estimate, 1000 + 22049, 9)) << "not one beat fits";
    EXPECT_FALSE(PlaceBeatMarks(estimate, 1'000'000, 0));
}

TEST(BeatMarks, SnapToTheNearestHitElseTheNearestZeroCrossing)
{
    // A slow wave that crosses zero between frames 99 and 100 and again
    // between 299 and 300; left and right are summed.
    std::vector<std::int16_t> frames;
    for (int i = 0; i < 400; ++i) {
        const auto v = std::int16_t(std::lround(1000 * std::sin(std::numbers::pi * (i - 99.6) / 200)));
        frames.insert(frames.end(), {v, std::int16_t(v / 2)});
    }
    const std::vector<std::int64_t> onsets = {40, 180};
    const struct {
        std::int64_t frame, reach, expected;
    } cases[] = {
        {45, 10, 40},                   // a hit near
        {170, 10, 180},                 // the nearest hit, after the frame
        {110, 20, 100},                 // no hit near: the crossing, on its frame nearer zero
        {290, 20, 300}, {240, 20, 240}, // neither near: where it was dragged
    };
    for (const auto& c : cases)
        EXPECT_EQ(SnapToOnsetOrZeroCrossing(frames, onsets, c.frame, c.reach), c.expected) << c.frame;
}

} // namespace
