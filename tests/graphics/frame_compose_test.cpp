// SPDX-License-Identifier: MIT
#include <vector>

#include <gtest/gtest.h>

#include "graphics/frame_compose.h"

namespace {

// Checks how several inks share one 256-entry colour table with a background, and how pixels are
// clipped when they are drawn or filled into an indexed picture. The colour test follows an ink
// value through its lookup into the shared table and compares the result with the full ramp of
// that ink. The drawing tests start from uniform pictures made by Filled, padding included, so
// that a changed byte shows wherever it lies.
CPicture Filled(int width, int height, std::uint8_t value)
{
    CPicture p;
    p.FromPixels(width, height, std::vector<std::uint8_t>(std::size_t(RowStride(width)) * height, value), 0);
    return p;
}

TEST(FrameColours, KeepTheBackgroundAndGiveEachInkAnExactWhiteAndFullEnd)
{
    CColourTable background{};
    for (int i = 0; i < 105; ++i)
        background[std::size_t(i)] = CRgbQuad{std::uint8_t(i), std::uint8_t(2 * i), 7, 0};
    const std::uint32_t inks[] = {MakeColour(0, 112, 156), MakeColour(156, 44, 0), MakeColour(0, 0, 0)};
    const CFrameColours colours(background, 105, inks);
    // The background takes 105 of 256 entries. The remaining 151 shared by three inks give 50
    // levels each, and 255 entries are in use.
    EXPECT_EQ(colours.Levels(), 50);
    for (int i = 0; i < 105; ++i)
        EXPECT_EQ(colours.Table()[std::size_t(i)].green, std::uint8_t(2 * i)) << i;

    for (std::size_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        const CColourTable ramp = InkRamp(inks[r]);
        const CFrameLookup& lookup = colours.Ink(r);
        // Follows a pixel's path: ink value, then the ink's lookup, then the shared table.
        const auto colourOf = [&](int v) { return colours.Table()[lookup[std::size_t(v)]]; };
        // No ink and full ink must match the ramp exactly; values between them may be off by the
        // rounding to a level.
        for (const int v : {0, 255}) {
            EXPECT_EQ(colourOf(v).red, ramp[std::size_t(v)].red);
            EXPECT_EQ(colourOf(v).green, ramp[std::size_t(v)].green);
            EXPECT_EQ(colourOf(v).blue, ramp[std::size_t(v)].blue);
        }
        for (int v = 0; v < 256; ++v) {
            // Each ink stays in its own block of the table: 105 to 154, 155 to 204 and 205 to 254.
            EXPECT_GE(lookup[std::size_t(v)], 105 + 50 * r);
            EXPECT_LT(lookup[std::size_t(v)], 105 + 50 * (r + 1));
            // Every level lies within half a level's step of the ink it stands for.
            EXPECT_NEAR(colourOf(v).red, ramp[std::size_t(v)].red, 4) << v;
            // Fifty levels spread evenly over 0 to 255 lie about 5.2 apart, so half a step is
            // about 2.6 and a tolerance of 4 leaves room for rounding.
            EXPECT_NEAR(colourOf(v).blue, ramp[std::size_t(v)].blue, 4) << v;
        }
    }
}

TEST(DrawThrough, CopiesOnlyWhatLiesInsideTheClipAndTheTarget)
{
    struct Case {
        const char* name;
        int x, y;
        CRect clip;
        CRect drawn; // where the target changes
    };
    const Case cases[] = {
        {"inside", 2, 1, {0, 0, 10, 6}, {2, 1, 5, 3}},
        {"clipped", 2, 1, {3, 0, 4, 2}, {3, 1, 4, 2}},
        {"off the left and top", -2, -1, {0, 0, 10, 6}, {0, 0, 1, 1}},
        {"off the right and bottom", 8, 5, {0, 0, 10, 6}, {8, 5, 9, 6}},
        {"clip outside the target", 2, 1, {-5, -5, 0, 0}, {0, 0, 0, 0}},
        {"empty clip", 2, 1, {4, 1, 4, 3}, {0, 0, 0, 0}},
    };
    const CPicture source = Filled(3, 2, 7);
    CFrameLookup lookup{};
    // Source pixels are 7 and the target is 1, so 200 can only come from the lookup; a source
    // value copied unmapped would show as 7.
    lookup[7] = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPicture target = Filled(9, 6, 1); // width 9: rows padded to 12
        DrawThrough(target, source, c.x, c.y, c.clip, lookup);
        // The loop runs over the stride, so padding columns 9 to 11 are checked too. In the case
        // drawn at (8, 5), the source would reach columns 9 and 10, yet only column 8 may change.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < target.Stride(); ++x) {
                const bool in =
                    x >= c.drawn.left && x < c.drawn.right && y >= c.drawn.top && y < c.drawn.bottom;
                EXPECT_EQ(target.At(x, y), in ? 200 : 1) << x << "," << y;
            }
    }
}

TEST(FillRect, FillsTheRectangleInsideThePictureOnly)
{
    CPicture target = Filled(5, 4, 0);
    // Cut to the picture, this leaves columns 0 and 1 of rows 1 to 3.
    FillRect(target, {-3, 1, 2, 9}, 9);
    FillRect(target, {4, 0, 2, 3}, 8); // backwards: nothing
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < target.Stride(); ++x)
            EXPECT_EQ(target.At(x, y), x < 2 && y >= 1 ? 9 : 0) << x << "," << y;
}

} // namespace
