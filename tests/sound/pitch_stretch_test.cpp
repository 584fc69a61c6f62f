// SPDX-License-Identifier: MIT
// Re-timing that keeps the pitch: a tone keeps its frequency, every beat
// starts where the grid says, and the same sound always gives the same bytes.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/refusal.h"
#include "sound/pitch_stretch.h"

namespace {

struct StretchCase {
    const char* name;
    std::int32_t framesPerBeat; // the recording's beat
    std::int32_t n;             // the project's beat
};

const StretchCase kCases[] = {
    {"120 to 90 beats per minute", 22050, 29400},
    {"90 to 120 beats per minute", 29400, 22050},
    {"174 to 90, nearly twice as long", 15207, 29400},
};

constexpr std::int32_t kBeats = 6;
// The grid starts well into the recording: the recording's own first frame
// is a sound of its own, which would stand too near the first beat's click.
constexpr std::int32_t kFirstFrame = 12000;
constexpr double kTone = 440;

// A tone all along, and a click of three frames at the start of every beat.
std::vector<std::int16_t> ToneWithClicks(const StretchCase& c)
{
    const std::int32_t frames = kFirstFrame + kBeats * c.framesPerBeat + 5000;
    std::vector<std::int16_t> samples(std::size_t(frames) * 2);
    for (std::int32_t i = 0; i < frames; ++i) {
        double v = 0.3 * std::sin(2 * std::numbers::pi * kTone * i / 44100);
        if (i >= kFirstFrame && (i - kFirstFrame) % c.framesPerBeat < 3) v += 0.6;
        samples[std::size_t(2 * i)] = std::int16_t(std::lround(v * 32767));
        samples[std::size_t(2 * i + 1)] = std::int16_t(std::lround(-v * 32767));
    }
    return samples;
}

std::vector<std::int16_t> Stretched(const StretchCase& c, const std::vector<std::int16_t>& source)
{
    std::vector<std::int16_t> out(std::size_t(kBeats) * std::size_t(c.n) * 2, 1234);
    StretchKeepingPitch(source, kFirstFrame, c.framesPerBeat, c.n, out);
    return out;
}

// The frequency of the left channel from its upward zero crossings in frames
// [from, to).
double Frequency(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to)
{
    std::size_t first = 0, last = 0, crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        if (samples[2 * (i - 1)] < 0 && samples[2 * i] >= 0) {
            if (crossings++ == 0) first = i;
            last = i;
        }
    return crossings < 2 ? 0 : 44100.0 * double(crossings - 1) / double(last - first);
}

class KeepPitch : public testing::Test {
protected:
    void SetUp() override
    {
        if (!KeepPitchAvailable())
            GTEST_SKIP() << "this build cannot keep the pitch (TAMBORILLO_RUBBERBAND off)";
    }
};

TEST_F(KeepPitch, AToneKeepsItsFrequencyInEveryBeat)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto out = Stretched(c, ToneWithClicks(c));
        for (std::int32_t j = 0; j < kBeats; ++j) {
            // Between the clicks, clear of their ringing.
            const std::size_t from = std::size_t(j) * std::size_t(c.n) + 3000,
                              to = std::size_t(j + 1) * std::size_t(c.n) - 300;
            EXPECT_NEAR(Frequency(out, from, to), kTone, kTone * 0.005) << "beat " << j;
        }
    }
}

TEST_F(KeepPitch, EveryBeatStartsOnItsFrame)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto out = Stretched(c, ToneWithClicks(c));
        for (std::int32_t j = 0; j < kBeats; ++j) {
            // The sharpest change near the beat's start is its click, which
            // the source has on frames 0 to 2 of the beat (the tone changes
            // by no more than 620 from frame to frame).
            const std::int64_t start = std::int64_t(j) * c.n;
            const auto change = [&](std::int64_t i) {
                return std::abs(int(out[std::size_t(2 * i)]) - int(out[std::size_t(2 * i - 2)]));
            };
            std::int64_t sharpest = std::max<std::int64_t>(start, 1);
            const std::int64_t frames = std::int64_t(out.size() / 2);
            for (std::int64_t i = std::max<std::int64_t>(start - 500, 1); i < std::min(start + 500, frames);
                 ++i)
                if (change(i) > change(sharpest)) sharpest = i;
            EXPECT_GT(change(sharpest), 2000) << "beat " << j << " has no click";
            EXPECT_NEAR(double(sharpest - start), 1, 3) << "beat " << j;
        }
    }
}

TEST_F(KeepPitch, TheSameSoundGivesTheSameBytes)
{
    const StretchCase& c = kCases[0];
    const auto source = ToneWithClicks(c);
    EXPECT_EQ(Stretched(c, source), Stretched(c, source));
}

TEST_F(KeepPitch, FillsTheBlockWhereTheRecordingEndsEarly)
{
    // Two beats of sound for four beats of output: the rest is silence, and
    // nothing is read past the recording.
    std::vector<std::int16_t> source(2 * 2 * 4410);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = std::int16_t(std::lround(8000 * std::sin(double(i / 2) * 0.06)));
    std::vector<std::int16_t> out(2 * 4 * 5000, 1234);
    StretchKeepingPitch(source, 0, 4410, 5000, out);
    double early = 0, late = 0;
    for (std::size_t i = 0; i < 2 * 5000; ++i)
        early = std::max(early, std::abs(double(out[2 * (1000 + i)])));
    for (std::size_t i = 2 * 5000 + 2000; i < 4 * 5000; ++i)
        late = std::max(late, std::abs(double(out[2 * i])));
    EXPECT_GT(early, 4000);
    EXPECT_LT(late, 400);
}

TEST(KeepPitchMissing, SaysItIsNotInThisBuild)
{
    if (KeepPitchAvailable()) GTEST_SKIP() << "this build can keep the pitch";
    std::vector<std::int16_t> source(800), out(1000);
    try {
        StretchKeepingPitch(source, 0, 100, 125, out);
        ADD_FAILURE() << "not refused";
    } catch (const CRefusal& refusal) {
        EXPECT_NE(std::string(refusal.what()).find("made without Rubber Band"), std::string::npos)
            << refusal.what();
    }
}

} // namespace
