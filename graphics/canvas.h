// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/picture.h"
#include "graphics/rect.h"

// White as a canvas pixel.
constexpr std::uint32_t kCanvasWhite = 0xffffffffu;

// A canvas pixel of a colour value (red in the low byte).
constexpr std::uint32_t CanvasPixel(std::uint32_t colour)
{
    return 0xff000000u | std::uint32_t(RedOf(colour)) << 16 | std::uint32_t(GreenOf(colour)) << 8 |
           BlueOf(colour);
}

// A true-colour picture that a window composes at 1x. Every 8-bit picture is
// drawn into it through its own colour table, so pictures of sound keep their
// ink ramps beside the artwork, as they do on a true-colour display. Pixels are
// 0xffRRGGBB words, rows top-down without padding: the layout of Qt's RGB32.
class CCanvas {
public:
    // The pixels are white afterwards.
    void Resize(int width, int height);

    int Width() const { return width; }
    int Height() const { return height; }
    const std::uint32_t* Bits() const { return pixels.data(); }
    std::uint32_t* Row(int y) { return pixels.data() + std::size_t(y) * std::size_t(width); }
    const std::uint32_t* Row(int y) const { return pixels.data() + std::size_t(y) * std::size_t(width); }
    std::uint32_t At(int x, int y) const { return Row(y)[x]; }

    // Copies the whole picture, opaque, with its top-left corner at (x, y); only
    // what falls inside the canvas, and inside clip when one is given, is drawn.
    void Draw(const CPicture& picture, int x, int y);
    void Draw(const CPicture& picture, int x, int y, const CRect& clip);

    // Sets every pixel of the rectangle (cut to the canvas) to pixel.
    void Fill(const CRect& area, std::uint32_t pixel);

private:
    CRect Cut(const CRect& area) const;

    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};
