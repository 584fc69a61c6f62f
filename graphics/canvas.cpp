// SPDX-License-Identifier: MIT
#include "graphics/canvas.h"

#include <algorithm>
#include <array>

// Composes 8-bit pictures and plain rectangles into 32-bit pixels. Drawing and filling both pass
// their area through Cut first, so the row pointers they form stay within the pixel store that
// Resize laid out. A resize starts from white and keeps nothing of what was drawn before.
void CCanvas::Resize(int newWidth, int newHeight)
{
    width = std::max(newWidth, 0);
    height = std::max(newHeight, 0);
    pixels.assign(std::size_t(width) * std::size_t(height), kCanvasWhite);
}

// An area wholly outside comes back with its edges crossed, not as an empty rectangle: 120 to 150
// on a canvas 100 wide gives left 120, right 100. Callers must allow for that.
CRect CCanvas::Cut(const CRect& area) const
{
    return CRect{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, width),
                 std::min(area.bottom, height)};
}

void CCanvas::Draw(const CPicture& picture, int x, int y)
{
    Draw(picture, x, y, CRect{0, 0, width, height});
}

void CCanvas::Draw(const CPicture& picture, int x, int y, const CRect& clip)
{
    // 64-bit edges: a picture far off the canvas must not wrap around.
    const CRect inside = Cut(clip);
    const int left = int(std::max<std::int64_t>(inside.left, x));
    const int top = int(std::max<std::int64_t>(inside.top, y));
    const int right = int(std::min<std::int64_t>(inside.right, std::int64_t(x) + picture.Width()));
    const int bottom = int(std::min<std::int64_t>(inside.bottom, std::int64_t(y) + picture.Height()));
    if (left >= right || top >= bottom) return;

    // Converting the 256 colours once per call leaves a single table lookup for each pixel.
    std::array<std::uint32_t, 256> colours;
    const CColourTable& table = picture.ColourTable();
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = ColourWord(table[i]);
    for (int row = top; row < bottom; ++row) {
        const std::uint8_t* from = picture.Row(row - y) + (left - x);
        std::uint32_t* to = Row(row) + left;
        for (int column = left; column < right; ++column)
            *to++ = colours[*from++];
    }
}

void CCanvas::Fill(const CRect& area, std::uint32_t pixel)
{
    const CRect inside = Cut(area);
    // With crossed edges the end is raised to the start, since std::fill must not get an end
    // before its start.
    for (int row = inside.top; row < inside.bottom; ++row)
        std::fill(Row(row) + inside.left, Row(row) + std::max(inside.left, inside.right), pixel);
}
