// SPDX-License-Identifier: MIT
#include "graphics/canvas.h"

#include <algorithm>
#include <array>

void CCanvas::Resize(int newWidth, int newHeight)
{
    width = std::max(newWidth, 0);
    height = std::max(newHeight, 0);
    pixels.assign(std::size_t(width) * std::size_t(height), kCanvasWhite);
}

CClip CCanvas::Cut(const CClip& area) const
{
    return CClip{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, width),
                 std::min(area.bottom, height)};
}

void CCanvas::Draw(const CPicture& picture, int x, int y)
{
    Draw(picture, x, y, CClip{0, 0, width, height});
}

void CCanvas::Draw(const CPicture& picture, int x, int y, const CClip& clip)
{
    // 64-bit edges: a picture far off the canvas must not wrap around.
    const CClip inside = Cut(clip);
    const int left = int(std::max<std::int64_t>(inside.left, x));
    const int top = int(std::max<std::int64_t>(inside.top, y));
    const int right = int(std::min<std::int64_t>(inside.right, std::int64_t(x) + picture.Width()));
    const int bottom = int(std::min<std::int64_t>(inside.bottom, std::int64_t(y) + picture.Height()));
    if (left >= right || top >= bottom) return;

    std::array<std::uint32_t, 256> colours;
    const CColourTable& table = picture.ColourTable();
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = 0xff000000u | std::uint32_t(table[i].red) << 16 | std::uint32_t(table[i].green) << 8 |
                     table[i].blue;
    for (int row = top; row < bottom; ++row) {
        const std::uint8_t* from = picture.Row(row - y) + (left - x);
        std::uint32_t* to = Row(row) + left;
        for (int column = left; column < right; ++column)
            *to++ = colours[*from++];
    }
}

void CCanvas::Fill(const CClip& area, std::uint32_t pixel)
{
    const CClip inside = Cut(area);
    for (int row = inside.top; row < inside.bottom; ++row)
        std::fill(Row(row) + inside.left, Row(row) + std::max(inside.left, inside.right), pixel);
}
