// SPDX-License-Identifier: MIT
#include <vector>

#include <QPainter>
#include <gtest/gtest.h>

#include "editor/picture_image.h"

namespace {

// Checks that the two image functions wrap pixel memory they do not own. Each test builds a source
// object, takes a QImage from it, compares the data pointers to show that nothing was copied, then
// reads colours back. The source must therefore outlive the image and keep its buffer while the
// image is in use.
TEST(PictureImage, BorrowsThePixelsAndDrawsThroughTheColourTable)
{
    // 13 wide, so rows are padded to 16 bytes; ink ramp of a red.
    const int width = 13, height = 3;
    std::vector<std::uint8_t> pixels(std::size_t(RowStride(width) * height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[std::size_t(y * 16 + x)] = std::uint8_t(x * 20 + y);
    // The largest index written is 12 * 20 + 2 = 242, so the ramp fits a byte without wrapping.
    CPicture picture;
    picture.FromPixels(width, height, std::move(pixels), MakeColour(200, 40, 10));

    const QImage image = PictureImage(picture);
    EXPECT_EQ(image.constBits(), picture.Bits());
    EXPECT_EQ(image.bytesPerLine(), 16);

    // Drawn onto a true-colour surface, as the windows are.
    QImage screen(20, 10, QImage::Format_RGB32);
    screen.fill(Qt::black);
    {
        QPainter painter(&screen);
        painter.drawImage(QPoint(4, 5), image);
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The expected colour is looked up by stored index, so this checks both the row stride
            // and the colour table.
            const CRgbQuad e = picture.ColourTable()[picture.At(x, y)];
            EXPECT_EQ(screen.pixel(4 + x, 5 + y), qRgb(e.red, e.green, e.blue)) << x << "," << y;
        }
    // The pixels just left and right of the picture stay black, so the 3 padding bytes of a row
    // are not drawn.
    EXPECT_EQ(screen.pixel(3, 5), qRgb(0, 0, 0));
    EXPECT_EQ(screen.pixel(4 + width, 5), qRgb(0, 0, 0));
    EXPECT_EQ(screen.pixel(4, 5), qRgb(255, 255, 255)); // ink 0 is white
}

TEST(CanvasImage, BorrowsTheCanvasAndShowsItsColours)
{
    CCanvas canvas;
    canvas.Resize(3, 2);
    canvas.Fill({1, 1, 2, 2}, CanvasPixel(MakeColour(200, 40, 10)));
    const QImage image = CanvasImage(canvas);
    EXPECT_EQ(image.constBits(), reinterpret_cast<const uchar*>(canvas.Bits()));
    EXPECT_EQ(image.pixel(1, 1), qRgb(200, 40, 10));
    // Outside the filled rectangle the canvas still has the white that Resize left.
    EXPECT_EQ(image.pixel(0, 1), qRgb(255, 255, 255));
}

} // namespace
