// SPDX-License-Identifier: MIT
#include <vector>

#include <gtest/gtest.h>

#include "graphics/canvas.h"

namespace {

// A 5 x 3 picture whose pixel (x, y) is ink 10 * y + x, in the ink ramp of a
// blue: every pixel tells where it came from, through the table.
CPicture Numbered()
{
    // Five pixels round up to a stride of 8, so the buffer has 24 bytes and columns 5 to 7 are
    // padding.
    std::vector<std::uint8_t> pixels(std::size_t(RowStride(5)) * 3, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            pixels[std::size_t(y * RowStride(5) + x)] = std::uint8_t(10 * y + x);
    CPicture picture;
    picture.FromPixels(5, 3, std::move(pixels), MakeColour(20, 40, 200));
    return picture;
}

// Builds the canvas value expected for a picture pixel: full alpha in the top byte, then red,
// green and blue from the picture's table.
std::uint32_t Through(const CPicture& picture, int x, int y)
{
    const CRgbQuad e = picture.ColourTable()[picture.At(x, y)];
    return 0xff000000u | std::uint32_t(e.red) << 16 | std::uint32_t(e.green) << 8 | e.blue;
}

TEST(Canvas, DrawsThroughThePicturesOwnColoursOnlyInsideTheCanvasAndTheClip)
{
    const CPicture picture = Numbered();
    struct Case {
        const char* name;
        int x, y;
        CRect clip;
    };
    // Clips are half open. With the picture at (1, 1), the clip {3, 2, 5, 3} leaves canvas columns
    // 3 and 4 of row 2, which are picture pixels (2, 1) and (3, 1).
    const Case cases[] = {
        {"whole, inside", 2, 1, {0, 0, 8, 6}},
        {"cut by the left and top edges", -2, -1, {0, 0, 8, 6}},
        {"cut by the right and bottom edges", 6, 4, {0, 0, 8, 6}},
        {"cut by the clip", 1, 1, {3, 2, 5, 3}},
        {"clip reaching outside the canvas", 4, 3, {-10, -10, 100, 100}},
        {"entirely outside", 9, 0, {0, 0, 8, 6}},
        {"far outside", -2000000000, 2000000000, {0, 0, 8, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCanvas canvas;
        canvas.Resize(8, 6);
        canvas.Draw(picture, c.x, c.y, c.clip);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                // Subtracting in 64 bits keeps the difference from overflowing, whatever int
                // position a case gives.
                const std::int64_t px = std::int64_t(x) - c.x, py = std::int64_t(y) - c.y;
                const bool drawn = px >= 0 && px < 5 && py >= 0 && py < 3 && x >= c.clip.left &&
                                   x < c.clip.right && y >= c.clip.top && y < c.clip.bottom;
                // The narrowing casts run only when drawn is true, where px is 0 to 4 and py is 0
                // to 2. Elsewhere the canvas must still have the white that Resize gave it.
                EXPECT_EQ(canvas.At(x, y), drawn ? Through(picture, int(px), int(py)) : kCanvasWhite)
                    << x << "," << y;
            }
    }
}

TEST(Canvas, FillsARectangleCutToTheCanvas)
{
    CCanvas canvas;
    canvas.Resize(4, 3);
    // Cut to the 4 x 3 canvas, this covers columns 2 and 3 of rows 0 and 1.
    canvas.Fill({2, -5, 9, 2}, CanvasPixel(MakeColour(1, 2, 3)));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(canvas.At(x, y), x >= 2 && y < 2 ? 0xff010203u : kCanvasWhite) << x << "," << y;
    canvas.Fill({3, 1, 1, 2}, 0xff000000u); // right of left: nothing
    // Had Fill swapped the reversed edges, columns 1 and 2 of row 1 would be black, so this pixel
    // tells the two behaviours apart.
    EXPECT_EQ(canvas.At(2, 1), 0xff010203u);
}

} // namespace
