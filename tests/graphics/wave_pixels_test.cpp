// SPDX-License-Identifier: MIT
#include <vector>

#include <gtest/gtest.h>

#include "graphics/picture.h"
#include "graphics/wave_pixels.h"

namespace {

using Frames = std::vector<std::int16_t>;

std::vector<std::uint8_t> Column(const Frames& frames, int rows)
{
    std::vector<std::uint8_t> out(std::size_t(4 * rows), 0xAA);
    MakeWavePixels(frames, out, 1, rows, 1);
    std::vector<std::uint8_t> column;
    for (int r = 0; r < rows; ++r)
        column.push_back(out[std::size_t(4 * r)]);
    return column;
}

std::vector<std::uint8_t> Expect(int rows, std::initializer_list<std::pair<int, std::uint8_t>> set,
                                 int fullFrom, int fullTo)
{
    std::vector<std::uint8_t> c(std::size_t(rows), 0);
    for (int r = fullFrom; r < fullTo; ++r)
        c[std::size_t(r)] = 255;
    for (auto [row, v] : set)
        c[std::size_t(row)] = v;
    return c;
}

TEST(MakeWavePixels, ColumnsOfKnownPeaks)
{
    struct Case {
        const char* name;
        Frames frames;
        int rows;
        std::vector<std::uint8_t> column;
    };
    const Case cases[] = {
        {"silent", {0, 0, 0, 0}, 22, std::vector<std::uint8_t>(22, 0)},
        {"no frames", {}, 22, std::vector<std::uint8_t>(22, 0)},
        // half 11: a = 2805 = 10 * 256 + 245 on both sides.
        {"full scale", {-32768, -32768}, 22, Expect(22, {{0, 245}, {21, 245}}, 1, 21)},
        {"just below full scale", {32767, -32768}, 22, Expect(22, {{0, 244}, {21, 245}}, 1, 21)},
        // A peak of 8192 with half 11: a = 701 = 2 * 256 + 189.
        {"a quarter up, nothing down", {8192, 0}, 22, Expect(22, {{8, 189}}, 9, 11)},
        {"the larger frame counts", {100, 0, -8192, 0, 3000, 0}, 22, Expect(22, {{8, 189}}, 9, 11)},
        // Odd rows: half 24, the largest bar ends on row 47 and row 48 stays 0.
        {"odd rows", {-32768, -32768}, 49, Expect(49, {{0, 232}, {47, 232}, {48, 0}}, 1, 47)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Column(c.frames, c.rows), c.column);
    }
}

TEST(MakeWavePixels, EqualChannelsAreSymmetric)
{
    for (std::int16_t v :
         {std::int16_t(300), std::int16_t(5000), std::int16_t(-20000), std::int16_t(32767)}) {
        const auto column = Column({v, v}, 24);
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(column[std::size_t(11 - k)], column[std::size_t(12 + k)]) << v << " " << k;
    }
}

TEST(MakeWavePixels, PaddingAndColumnsBeyondTheWaveformAreBlank)
{
    // 3 waveform columns in a 238-wide buffer: everything from column 3 on is 0.
    const Frames loud(2 * 30, -32768);
    std::vector<std::uint8_t> out(std::size_t(RowStride(238) * 10), 0xAA);
    MakeWavePixels(loud, out, 3, 10, 238);
    for (int r = 0; r < 10; ++r)
        for (int x = 0; x < 240; ++x)
            if (x >= 3) {
                ASSERT_EQ(out[std::size_t(r * 240 + x)], 0) << r << "," << x;
            }
    EXPECT_EQ(out[std::size_t(5 * 240)], 255);
}

TEST(MakeWavePixels, MoreColumnsThanFrames)
{
    // Two frames over five columns: columns 0, 1 and 3 cover none.
    const Frames frames = {-32768, -32768, -32768, -32768};
    std::vector<std::uint8_t> out(std::size_t(8 * 4), 0xAA);
    MakeWavePixels(frames, out, 5, 4, 5);
    const int inked[5] = {0, 0, 1, 0, 1};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(out[std::size_t(8 * 2 + x)], inked[x] ? 255 : 0) << x;
}

TEST(MakeWavePixels, ColumnsOfALongSampleWithoutOverflow)
{
    // Four minutes: the column of a frame is found with 64-bit products.
    const std::int64_t frameCount = 44100LL * 240;
    Frames frames(std::size_t(frameCount) * 2, 0);
    const std::int64_t loudFrame = frameCount - 1000; // in the last of 481 columns
    frames[std::size_t(loudFrame) * 2] = -32768;
    std::vector<std::uint8_t> out(std::size_t(RowStride(481) * 49), 0xAA);
    MakeWavePixels(frames, out, 481, 49, 481);
    for (int x = 0; x < 481; ++x)
        EXPECT_EQ(out[std::size_t(RowStride(481) * 23 + x)], x == 480 ? 255 : 0) << x;
}

} // namespace

namespace {

// The peak of each channel counts wherever it lies in a column's frames,
// whatever the column's length: every position gives the same column, and one
// unlike the quiet column's.
TEST(MakeWavePixels, APeakCountsWhereverItLiesInItsColumn)
{
    const int rows = 49;
    for (int frames : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 100, 1001}) {
        for (int channel : {0, 1}) {
            SCOPED_TRACE(testing::Message() << frames << " frames, channel " << channel);
            const Frames quiet(std::size_t(frames) * 2, 100);
            std::vector<std::uint8_t> first;
            for (int at = 0; at < frames; ++at) {
                Frames loud = quiet;
                loud[std::size_t(2 * at + channel)] = std::int16_t(at % 2 ? 30000 : -30000);
                const auto column = Column(loud, rows);
                if (at == 0) {
                    first = column;
                    EXPECT_NE(column, Column(quiet, rows));
                } else {
                    ASSERT_EQ(column, first) << "peak at frame " << at;
                }
            }
        }
    }
}

} // namespace
