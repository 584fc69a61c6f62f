// SPDX-License-Identifier: MIT
#include "graphics/glyphs.h"

#include <algorithm>

#include "graphics/canvas.h"

// Draws text and numbers from strips of equally wide cells, the first of which stands for code 32.
// GlyphCodes turns UTF-8 text into the one-byte codes that both DrawString functions take. On an
// 8-bit picture each character goes through DrawGlyph, which draws a glyph whole or not at all and
// returns 0 when it leaves one out; on a canvas the glyphs are blended in a colour and cut pixel
// by pixel at the edges. DrawNumber also uses DrawGlyph, with one picture per digit.
int DrawGlyph(const CPicture& strip, CPicture& target, int x, int y, int cellWidth, int code, bool invert)
{
    if (x + cellWidth >= target.Width() || y + strip.Height() >= target.Height()) return 0;
    const int cell = code - 32;
    // The product is taken in 64 bits so that a large code cannot overflow and pass as a cell
    // inside the strip.
    if (cell < 0 || cellWidth <= 0 || std::int64_t(cell + 1) * cellWidth > strip.Width() || x < 0 || y < 0)
        return 0;
    for (int i = 0; i < strip.Height(); ++i) {
        const std::uint8_t* from = strip.Row(i) + cell * cellWidth;
        std::uint8_t* to = target.Row(y + i) + x;
        for (int j = 0; j < cellWidth; ++j) {
            const std::uint8_t g = invert ? std::uint8_t(255 - from[j]) : from[j];
            // The larger value wins, so a glyph only ever adds to what is there, and the empty
            // parts of its cell erase nothing.
            if (g > to[j]) to[j] = g;
        }
    }
    return 1;
}

void Fade(CPicture& picture, int x, int y, int width, int rows)
{
    const int left = std::max(x, 0);
    const int right = std::min(x + width, picture.Width());
    const int top = std::max(y, 0);
    const int bottom = std::min(y + rows, picture.Height());
    for (int r = top; r < bottom; ++r) {
        std::uint8_t* row = picture.Row(r);
        // Leaves a quarter of each value, rounded down: 255 becomes 63, and anything below 4
        // becomes 0. Fading the same area twice therefore darkens the values twice.
        for (int c = left; c < right; ++c)
            row[c] = std::uint8_t(row[c] >> 2);
    }
}

std::string GlyphCodes(std::string_view text)
{
    std::string codes;
    codes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 32 && c < 127) {
            codes += char(c);
            continue;
        }
        // The middle dot (U+00B7) has the cell of 127, which no text means.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xB7) {
            codes += char(127);
            ++i;
            continue;
        }
        // Control characters end up here too, and so does a stray continuation byte (0x80 to
        // 0xBF), which gets a '?' of its own. A two-byte letter such as C3 A9 gives just one.
        codes += '?';
        // The continuation bytes of a multi-byte character belong to its '?'.
        if (c >= 0xC0)
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
                ++i;
    }
    return codes;
}

void DrawString(const CPicture& smallFont, CPicture& target, int x0, int y, std::string_view codes)
{
    int x = x0;
    for (char ch : codes) {
        DrawGlyph(smallFont, target, x, y, kSmallFontCellWidth, static_cast<unsigned char>(ch), false);
        // Advances even when the glyph was left out, so the characters after it keep their places.
        x += kGlyphAdvance;
    }
}

void DrawString(const CPicture& smallFont, CCanvas& canvas, int x0, int y, std::string_view codes,
                std::uint32_t colour)
{
    // Moves one colour channel from under towards over by ink/255. The channels are signed because
    // the difference may be negative: from 255 towards 0 with ink 128 gives 127. Full ink gives
    // exactly the new colour.
    const auto blend = [](std::uint32_t under, std::uint32_t over, int ink, int shift) {
        const int a = int(under >> shift & 0xff), b = int(over >> shift & 0xff);
        return std::uint32_t(a + (b - a) * ink / 255) << shift;
    };
    const std::uint32_t ink = CanvasPixel(colour);
    for (std::size_t k = 0; k < codes.size(); ++k) {
        const int cell = static_cast<unsigned char>(codes[k]) - 32;
        if (cell < 0 || (cell + 1) * kSmallFontCellWidth > smallFont.Width()) continue;
        const int x = x0 + kGlyphAdvance * int(k);
        for (int i = 0; i < smallFont.Height(); ++i) {
            if (y + i < 0 || y + i >= canvas.Height()) continue;
            std::uint32_t* row = canvas.Row(y + i);
            for (int j = 0; j < kSmallFontCellWidth; ++j) {
                const int v = smallFont.At(cell * kSmallFontCellWidth + j, i);
                // Zero ink leaves the canvas as it is, and the column test lets a glyph across the
                // left or right edge show in part.
                if (v == 0 || x + j < 0 || x + j >= canvas.Width()) continue;
                std::uint32_t& p = row[x + j];
                p = 0xff000000u | blend(p, ink, v, 16) | blend(p, ink, v, 8) | blend(p, ink, v, 0);
            }
        }
    }
}

int DigitCount(std::int32_t number)
{
    // Starts at one because zero still takes a digit.
    int count = 1;
    for (std::int32_t n = number; n >= 10; n /= 10)
        ++count;
    return count;
}

void DrawNumber(const std::array<CPicture, 10>& digits, CPicture& target, int x0, int y, std::int32_t number)
{
    if (number < 0) return;
    const int count = DigitCount(number);
    std::int32_t rest = number;
    // The remainder yields the last digit first, so the places are filled from the right: 407
    // draws 7 at place 2, 0 at place 1 and 4 at place 0. Code 32 picks the first cell of the
    // digit's own picture.
    for (int k = count - 1; k >= 0; --k) {
        DrawGlyph(digits[std::size_t(rest % 10)], target, x0 + kGlyphAdvance * k, y, kDigitCellWidth, 32,
                  true);
        rest /= 10;
    }
}
