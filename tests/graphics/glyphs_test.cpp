// SPDX-License-Identifier: MIT
#include <vector>

#include <gtest/gtest.h>

#include "graphics/glyphs.h"

namespace {

// Checks how glyphs from a strip are placed, refused and blended, and how text and numbers are
// built from them. DrawGlyph is tested first, on uniform strips and targets from Filled, for its
// bounds, its cell range and its blending. GlyphCodes turns text into cell codes, and DrawString
// and DrawNumber are then tested for spacing and for stopping at the right edge. Pixels count as
// amounts of ink, 0 being none and 255 full.
CPicture Filled(int width, int height, std::uint8_t value)
{
    CPicture p;
    p.FromPixels(width, height, std::vector<std::uint8_t>(std::size_t(RowStride(width) * height), value), 0);
    return p;
}

// A small-font strip whose cells are full ink.
CPicture InkedStrip()
{
    // 576 columns are 96 cells of six, for the codes 32 to 127.
    return Filled(576, 8, 255);
}

TEST(DrawGlyph, RefusesTheLastColumnAndRow)
{
    struct Case {
        int width, height, x, y;
        // The expected return value: 1 when the glyph was drawn, 0 when it was refused.
        int drawn;
    };
    const Case cases[] = {
        {20, 22, 13, 1, 1}, // 13 + 6 < 20
        {20, 22, 14, 1, 0}, // would end on the last column
        {20, 22, 0, 13, 1}, // 13 + 8 < 22
        {20, 22, 0, 14, 0}, // would end on the last row
        {6, 9, 0, 0, 0},    // fits exactly, still refused
        {7, 9, 0, 0, 1},
    };
    const CPicture strip = InkedStrip();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.x << "," << c.y);
        CPicture target = Filled(c.width, c.height, 0);
        EXPECT_EQ(DrawGlyph(strip, target, c.x, c.y, kSmallFontCellWidth, 'A', false), c.drawn);
        int inked = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                inked += target.At(x, y) != 0;
        // A refused glyph leaves no ink at all; it is not cut to the part that would fit.
        EXPECT_EQ(inked, c.drawn ? 6 * 8 : 0);
    }
}

TEST(DrawGlyph, RefusesCellsOutsideTheStrip)
{
    const CPicture strip = InkedStrip();
    CPicture target = Filled(40, 20, 0);
    // Codes below 32 lie left of the strip and 128 would start at column (128 - 32) * 6 = 576,
    // just past its end. 127 is the last code with a cell.
    for (int code : {-5, 0, 31, 128, 200, 1000})
        EXPECT_EQ(DrawGlyph(strip, target, 1, 1, 6, code, false), 0) << code;
    EXPECT_EQ(DrawGlyph(strip, target, 1, 1, 6, 127, false), 1);
    CPicture digit = Filled(5, 8, 0);
    EXPECT_EQ(DrawGlyph(digit, target, 1, 1, kDigitCellWidth, 33, true), 0); // a digit has one cell
}

// The glyph's ink, taken from 255 first when inverted, replaces the target only where it is
// larger: an inverted 200 gives 55, which beats a target of 40, while an inverted 255 gives 0 and
// leaves 17.
TEST(DrawGlyph, KeepsTheLargerInk)
{
    struct Case {
        std::uint8_t glyph, target;
        bool invert;
        std::uint8_t result;
    };
    const Case cases[] = {
        {255, 200, false, 255}, {100, 200, false, 200}, {0, 0, false, 0},
        {0, 17, true, 255},     {255, 17, true, 17},    {200, 40, true, 55},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.glyph) << " on " << int(c.target) << (c.invert ? " inverted" : ""));
        const CPicture strip = Filled(5, 8, c.glyph);
        CPicture target = Filled(10, 10, c.target);
        // Code 32 selects the first cell, the one cell that a strip five columns wide has.
        ASSERT_EQ(DrawGlyph(strip, target, 1, 1, 5, 32, c.invert), 1);
        EXPECT_EQ(target.At(1, 1), c.result);
        EXPECT_EQ(target.At(0, 0), c.target);
    }
}

// Fading is a division by four that drops the remainder: 255 becomes 63 and 3 becomes 0. The first
// rectangle covers columns 2 to 4 of rows 1 and 2, and the pixels beside it must keep 255.
TEST(Fade, QuartersThePixelsOfItsRectangle)
{
    CPicture p = Filled(10, 4, 255);
    p.At(3, 1) = 3;
    Fade(p, 2, 1, 3, 2);
    EXPECT_EQ(p.At(2, 1), 63);
    EXPECT_EQ(p.At(3, 1), 0);
    EXPECT_EQ(p.At(4, 2), 63);
    EXPECT_EQ(p.At(5, 1), 255);
    EXPECT_EQ(p.At(2, 0), 255);
    EXPECT_EQ(p.At(2, 3), 255);
    Fade(p, 8, 2, 50, 50); // cut at the picture's edges
    EXPECT_EQ(p.At(9, 3), 63);
}

TEST(GlyphCodes, CharactersWithoutACellShowAsQuestionMarks)
{
    // The literal with 0xFF is split in two because a hex escape would otherwise take the
    // following b as another digit. A 127 in the text becomes a question mark even though the
    // middle dot is given that code, so the two cannot be confused.
    const std::pair<std::string, std::string> cases[] = {
        {"Break 01.wav", "Break 01.wav"},
        {"tab\there", "tab?here"},
        {"caf\xC3\xA9.wav", "caf?.wav"}, // one sequence, one mark
        {"\xE2\x82\xAC", "?"},           // three bytes
        {"a\xFF"
         "b",
         "a?b"},                                        // not UTF-8 at all
        {"\x7F", "?"},                                  // a control code
        {"8 beats \u00b7 90.00", "8 beats \x7F 90.00"}, // the middle dot has the cell of 127
        {"\xC2", "?"},                                  // its first byte alone
    };
    for (const auto& [text, codes] : cases)
        EXPECT_EQ(GlyphCodes(text), codes) << text;
}

TEST(DrawString, SixColumnsPerCharacterUntilTheLastColumn)
{
    const CPicture strip = InkedStrip();
    CPicture target = Filled(238, 22, 0);
    // Character k, counted from 0, covers columns 1 + 6k to 6 + 6k, so 45 characters are more than
    // the target holds.
    DrawString(strip, target, 1, 1, std::string(45, 'x'));
    // 39 characters fit: the last ends at column 234; the 40th would reach 240.
    for (int x = 0; x < 238; ++x)
        EXPECT_EQ(target.At(x, 1), x >= 1 && x <= 234 ? 255 : 0) << x;

    CPicture spaced = Filled(30, 10, 0);
    CPicture font = Filled(576, 8, 0);
    // Only the first two cells matter: the space is left blank and the exclamation mark is made
    // solid, which shows where the second character begins.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 6; ++x)
            font.At((' ' - 32) * 6 + x, y) = 0, font.At(('!' - 32) * 6 + x, y) = 255;
    // The space leaves no ink but still takes six columns, so ink starts at column 6.
    DrawString(font, spaced, 0, 0, " !");
    EXPECT_EQ(spaced.At(5, 0), 0);
    EXPECT_EQ(spaced.At(6, 0), 255);
}

TEST(DrawNumber, DigitsSixColumnsApart)
{
    // Digit n leaves ink 10 * (n + 1) at its top-left pixel once inverted.
    std::array<CPicture, 10> digits;
    for (int n = 0; n < 10; ++n) {
        digits[std::size_t(n)] = Filled(5, 8, 255);
        // Inverting takes the value from 255: digit 4 stores 205 and shows as 50. The other pixels
        // store 255 and show as 0.
        digits[std::size_t(n)].At(0, 0) = std::uint8_t(255 - 10 * (n + 1));
    }
    struct Case {
        std::int32_t number;
        std::vector<int> shown; // digits at columns 2, 8, 14, ...
    };
    // For 1234 the digits at columns 2, 8 and 14 fit, the last ending at column 18. A fourth at
    // column 20 would pass the edge of the 21 columns, so the leading three remain.
    const Case cases[] = {{0, {0}},     {7, {7}},         {42, {4, 2}},
                          {99, {9, 9}}, {100, {1, 0, 0}}, {1234, {1, 2, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        CPicture target = Filled(21, 24, 0); // room for three digits
        DrawNumber(digits, target, 2, 1, c.number);
        for (std::size_t k = 0; k < 4; ++k) {
            const int x = 2 + 6 * int(k);
            if (x >= 21) break;
            EXPECT_EQ(target.At(x, 1), k < c.shown.size() ? 10 * (c.shown[k] + 1) : 0) << k;
        }
    }
}

} // namespace
