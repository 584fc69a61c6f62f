// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/picture.h"

class CCanvas;

// Cell widths of the two glyph strips.
constexpr int kSmallFontCellWidth = 6;
constexpr int kDigitCellWidth = 5;
// Columns from one drawn digit or character to the next.
constexpr int kGlyphAdvance = 6;

// Combines cell code - 32 of the strip into target with its top-left corner at
// (x, y), keeping the larger ink of glyph and target; invert turns the strip's
// dark-on-white into ink. Returns 1 when drawn, 0 when refused: a glyph never
// touches the target's last column or row, and a cell outside the strip is
// never read.
int DrawGlyph(const CPicture& strip, CPicture& target, int x, int y, int cellWidth, int code, bool invert);

// Divides every pixel of the rectangle by 4, lightening it for text. The part
// outside the picture is left alone.
void Fade(CPicture& picture, int x, int y, int width, int rows);

// The glyph codes a text is drawn with. Bytes without a cell of the small
// font (control codes, anything beyond ASCII but the middle dot '·', which
// has the cell of 127) show as '?', one per UTF-8 sequence, so a name keeps
// its length on screen as it is read.
std::string GlyphCodes(std::string_view text);

// Draws codes (from GlyphCodes) with the small font, the first at column x0 and
// each next one 6 columns on, all on row y.
void DrawString(const CPicture& smallFont, CPicture& target, int x0, int y, std::string_view codes);

// The same onto a true-colour canvas: each pixel blended towards colour (red
// in the low byte) by the glyph's ink, the rest left as it is; cells that
// leave the canvas are cut.
void DrawString(const CPicture& smallFont, CCanvas& canvas, int x0, int y, std::string_view codes,
                std::uint32_t colour);

// The number of digits DrawNumber writes for number.
int DigitCount(std::int32_t number);

// Draws a number with the inverted digit pictures, its first digit at (x0, y)
// and each next one 6 columns on. Numbers of 100 and more show all their digits
// (those that would touch the last column are refused); negatives draw nothing.
void DrawNumber(const std::array<CPicture, 10>& digits, CPicture& target, int x0, int y, std::int32_t number);

// The glyph pictures that text in pictures of sound is drawn with; the
// application loads them once at start.
struct CGlyphSet {
    CPicture smallFont;
    std::array<CPicture, 10> digits;

    void Load(); // from the program's resources: Digit0 .. Digit9, SmallFont
};
