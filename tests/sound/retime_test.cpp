// SPDX-License-Identifier: MIT
// Re-timing long recordings: every beat stays on the grid and a tone keeps its
// pitch, from the first minute to the last.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/progress.h"
#include "platform/refusal.h"
#include "sound/retime.h"
#include "sound/wav_writer.h"
#include "tests/support/temp_dir.h"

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

// Streamed through a file and a writer, block by block, re-timing makes the
// bytes of the whole block held in memory, where the beats cross the file
// window's edges, where one step is longer than the window, and up to the
// last frame.
struct StreamCase {
    const char* name;
    std::int32_t sourceFrames, firstFrame, framesPerBeat, n, beats;
};

const StreamCase kStreamCases[] = {
    {"many windows, shorter beats", 300000, 77, 29400, 22050, 10},
    {"many windows, longer beats", 300000, 5, 22050, 29400, 13},
    {"a step longer than the window", 400000, 0, 200000, 3, 2},
    {"the last frame for both neighbours", 1000, 100, 400, 500, 2},
};

const CWavFileTexts kTexts = {"create", "riff", "write", "close"};

class CCountedProgress : public CProgress {
public:
    bool Report(double done) override
    {
        reports.push_back(done);
        return done < cancelAt;
    }
    std::vector<double> reports;
    double cancelAt = 2;
};

TEST(Retime, StreamedThroughAFileItMakesTheBytesOfTheWholeBlock)
{
    for (const auto& c : kStreamCases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        std::vector<std::int16_t> source(std::size_t(c.sourceFrames) * 2);
        std::uint32_t state = 7;
        for (auto& v : source) {
            state = state * 1664525u + 1013904223u;
            v = std::int16_t(state >> 16);
        }
        const std::string in = dir.Write("in.wav", WavBytes(source)), out = dir / "out.wav";
        const std::int64_t outFrames = std::int64_t(c.beats) * c.n;
        std::vector<std::int16_t> whole(std::size_t(outFrames) * 2);
        RetimeFrames(source, c.firstFrame, c.framesPerBeat, c.n, whole);

        CFile file = CFile::OpenRead(in);
        CFileFrames frames(file, 46, c.sourceFrames);
        CCountedProgress progress;
        CWavFileWriter writer(out, kTexts);
        RetimeInto(frames, c.sourceFrames, c.firstFrame, c.framesPerBeat, c.n, outFrames, writer, &progress);
        writer.Finish();
        EXPECT_TRUE(ReadBytes(out) == WavBytes(whole));
        ASSERT_FALSE(progress.reports.empty());
        EXPECT_EQ(progress.reports.back(), 1.0);
    }
}

TEST(Retime, ACancelStopsTheStreamBeforeTheFileIsFinished)
{
    CTempDir dir;
    const std::vector<std::int16_t> source(2 * 100000, 1);
    const std::string in = dir.Write("in.wav", WavBytes(source)), out = dir / "out.wav";
    CFile file = CFile::OpenRead(in);
    CFileFrames frames(file, 46, 100000);
    CCountedProgress progress;
    progress.cancelAt = 0.3;
    {
        CWavFileWriter writer(out, kTexts);
        try {
            RetimeInto(frames, 100000, 0, 1000, 1500, 150000, writer, &progress);
            ADD_FAILURE() << "not cancelled";
        } catch (const CRefusal& refusal) {
            EXPECT_EQ(refusal.Kind(), RefusalKind::Cancelled);
        }
        EXPECT_LT(progress.reports.back(), 0.5) << "it stopped at the first report past the cancel";
    }
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir.path), std::filesystem::directory_iterator()),
        1);
}

} // namespace
