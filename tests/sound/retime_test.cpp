// SPDX-License-Identifier: MIT
// Re-timing long recordings: every beat stays on the grid and a tone keeps its
// pitch, from the first minute to the last.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "sound/retime.h"

namespace {

struct TempoCase {
    const char* name;
    std::int32_t framesPerBeat; // the recording's beat
    std::int32_t n;             // the project's beat
};

// Four minutes of a 90 and a 120 beats-per-minute loop, each way round.
const TempoCase kTempoCases[] = {
    {"90 to 120 beats per minute", 29400, 22050},
    {"120 to 90 beats per minute", 22050, 29400},
    {"174 to 90, steps that never come out even", 15207, 29400},
};

constexpr std::int32_t kFirstFrame = 1234; // the grid starts a little way in
constexpr double kMinutes = 4;

std::int32_t BeatsIn(const TempoCase& c)
{
    return std::int32_t(kMinutes * 60 * 44100 / c.framesPerBeat);
}

TEST(Retime, EveryBeatOfALongRecordingLandsOnTheGrid)
{
    for (const auto& c : kTempoCases) {
        SCOPED_TRACE(c.name);
        const std::int32_t beats = BeatsIn(c);
        // Silence but for one marked frame at the start of every beat.
        std::vector<std::int16_t> source(std::size_t(kFirstFrame + beats * c.framesPerBeat + 1) * 2, 0);
        for (std::int32_t j = 0; j < beats; ++j) {
            const std::size_t at = std::size_t(kFirstFrame + j * c.framesPerBeat) * 2;
            source[at] = std::int16_t(1 + j);
            source[at + 1] = std::int16_t(-1 - j);
        }
        std::vector<std::int16_t> out(std::size_t(beats) * std::size_t(c.n) * 2);
        RetimeFrames(source, kFirstFrame, c.framesPerBeat, c.n, out);
        int offGrid = 0;
        for (std::int32_t j = 0; j < beats; ++j) {
            const std::size_t at = std::size_t(j) * std::size_t(c.n) * 2;
            if (out[at] != 1 + j || out[at + 1] != -1 - j) ++offGrid;
        }
        EXPECT_EQ(offGrid, 0) << "beats whose first frame is not the recording's beat start";
    }
}

// The frequency of a tone from its upward zero crossings in frames [from, to).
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

TEST(Retime, AToneKeepsItsPitchToTheEnd)
{
    for (const auto& c : kTempoCases) {
        SCOPED_TRACE(c.name);
        const std::int32_t beats = BeatsIn(c);
        const std::size_t sourceFrames = std::size_t(kFirstFrame + beats * c.framesPerBeat);
        std::vector<std::int16_t> source(sourceFrames * 2);
        for (std::size_t i = 0; i < sourceFrames; ++i)
            source[2 * i] = source[2 * i + 1] =
                std::int16_t(std::lround(20000 * std::sin(2 * std::numbers::pi * 1000 * double(i) / 44100)));
        std::vector<std::int16_t> out(std::size_t(beats) * std::size_t(c.n) * 2);
        RetimeFrames(source, kFirstFrame, c.framesPerBeat, c.n, out);

        // Shorter beats raise the pitch with the tempo, longer ones lower it.
        const double expected = 1000.0 * c.framesPerBeat / c.n;
        const std::size_t outFrames = out.size() / 2, tenSeconds = 441000;
        EXPECT_NEAR(Frequency(out, 0, tenSeconds), expected, expected * 0.001) << "the first ten seconds";
        EXPECT_NEAR(Frequency(out, outFrames - tenSeconds, outFrames), expected, expected * 0.001)
            << "the last ten seconds";
    }
}

} // namespace
