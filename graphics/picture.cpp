// SPDX-License-Identifier: MIT
#include "graphics/picture.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_reader.h"
#include "platform/refusal.h"

namespace {

// Reads 8-bit BMP files into top-down pixel rows and builds the ink colour table for pictures made
// in memory. Both public loaders go through Load, which checks the header against the file's size,
// has DecodeRows unpack the wanted rows into a new buffer, and changes the picture only once
// nothing more can be refused. Files store the bottom row first, so each decoder turns the row
// order round. Damaged input is refused with this text.
constexpr const char* kDamagedPictureText = "The picture is damaged.";

// Larger pictures are not ours; refusing them keeps a damaged size from asking
// for gigabytes.
constexpr std::int32_t kMaxSide = 16384;

// Each three bytes of a stream stand for at most 255 pixels.
constexpr std::size_t kMaxPixelsPerStreamByte = 85;

// Raw rows can be reached directly: row firstRow + k from the top is stored row pictureHeight - 1
// - firstRow - k. With 10 rows and firstRow 2, the first row wanted is stored row 7. A row outside
// the picture is skipped, so its destination bytes keep what the caller put there.
void DecodeRaw(std::span<std::uint8_t> destination, std::span<const std::uint8_t> source, std::size_t stride,
               int rowCount, int firstRow, int pictureHeight)
{
    for (int k = 0; k < rowCount; ++k) {
        const int stored = pictureHeight - 1 - firstRow - k;
        if (stored < 0 || stored >= pictureHeight) continue;
        const std::size_t from = std::size_t(stored) * stride;
        if (from + stride > source.size()) throw CRefusal(kDamagedPictureText);
        std::memcpy(destination.data() + std::size_t(k) * stride, source.data() + from, stride);
    }
}

// The stream has no index of rows, so it is walked from its start, and rows outside the band are
// decoded with a null row pointer, which counts their pixels without writing them. The walk goes
// on to the top row, so a stream that ends early is refused even when the band was already
// complete.
void DecodeRle99(std::span<std::uint8_t> destination, std::span<const std::uint8_t> source,
                 std::size_t stride, int rowCount, int firstRow, int pictureHeight)
{
    CByteReader in(source, kDamagedPictureText);
    std::size_t runLeft = 0;
    std::uint8_t runValue = 0;
    // Bottom row first, as stored; a run may go on into the row above.
    for (int r = pictureHeight - 1; r >= 0; --r) {
        std::uint8_t* row = r >= firstRow && r - firstRow < rowCount
                                ? destination.data() + std::size_t(r - firstRow) * stride
                                : nullptr;
        std::size_t column = 0;
        while (column < stride) {
            if (runLeft == 0) {
                const std::uint8_t b = in.ReadUInt8();
                if (b != 0xFF) {
                    runLeft = 1;
                    runValue = b;
                } else {
                    runLeft = std::max<std::size_t>(in.ReadUInt8(), 1); // a count of 0 is one pixel
                    runValue = in.ReadUInt8();
                }
            }
            // A run is cut at the row's end and the rest waits in runLeft: with a stride of 4, a
            // run of 6 fills one row and 2 pixels of the row above.
            const std::size_t n = std::min(runLeft, stride - column);
            if (row) std::memset(row + column, runValue, n);
            column += n;
            runLeft -= n;
        }
    }
}

} // namespace

CColourTable InkRamp(std::uint32_t colour)
{
    CColourTable table{};
    // Falls from 255 at k = 0 to v at k = 255. For v = 55 and k = 51 it gives (65025 - 51 * 200) /
    // 255 = 215.
    const auto channel = [](int k, int v) { return std::uint8_t((255 * 255 - k * (255 - v)) / 255); };
    for (int k = 0; k < 256; ++k) {
        auto& e = table[std::size_t(k)];
        e.red = channel(k, RedOf(colour));
        e.green = channel(k, GreenOf(colour));
        e.blue = channel(k, BlueOf(colour));
        e.reserved = 0;
    }
    return table;
}

void DecodeRows(std::span<std::uint8_t> destination, std::span<const std::uint8_t> source, int rowStride,
                int rowCount, std::int32_t compression, int firstRow, int pictureHeight)
{
    // Leaves before the sizes are turned into unsigned values, where a negative one would become
    // huge.
    if (rowStride <= 0 || rowCount <= 0 || pictureHeight <= 0) return;
    const auto stride = std::size_t(rowStride);
    // The destination holds the band; a shorter one is the caller's fault, not
    // the file's, but it must not be written past either.
    if (destination.size() < stride * std::size_t(rowCount)) throw CRefusal(kDamagedPictureText);
    if (compression == kCompressionRle99)
        DecodeRle99(destination, source, stride, rowCount, firstRow, pictureHeight);
    else
        DecodeRaw(destination, source, stride, rowCount, firstRow, pictureHeight);
}

// Sets the sizes and the header only; the caller must replace pixels to match, or Row and At would
// reach outside the buffer.
void CPicture::Resize(int newWidth, int newHeight)
{
    width = newWidth;
    height = newHeight;
    header = CBitmapInfoHeader{};
    header.width = width;
    header.height = -height;
}

void CPicture::Load(std::span<const std::uint8_t> file, int firstRow, int rowCount, bool whole)
{
    CByteReader in(file, kDamagedPictureText);
    in.Seek(10);
    const std::uint32_t offBits = in.ReadUInt32();
    in.Seek(14);
    if (in.ReadUInt32() != 40) in.Refuse();
    const std::int32_t fileWidth = in.ReadInt32();
    const std::int32_t fileHeight = in.ReadInt32();
    in.Skip(2);
    const std::uint16_t bitCount = in.ReadUInt16();
    const auto compression = static_cast<std::int32_t>(in.ReadUInt32());
    in.Seek(46);
    const std::uint32_t clrUsed = in.ReadUInt32();
    if (bitCount != 8 || fileWidth <= 0 || fileHeight <= 0 || fileWidth > kMaxSide || fileHeight > kMaxSide ||
        clrUsed > 256 || offBits > file.size())
        in.Refuse();
    const std::size_t colours = clrUsed == 0 ? 256 : clrUsed;
    in.Seek(54);
    in.Need(colours * 4);
    // Pixels may not overlap the table: with 256 colours they start at byte 1078 or later.
    if (offBits < 54 + colours * 4) in.Refuse();

    const std::size_t stride = std::size_t(RowStride(fileWidth));
    const std::span<const std::uint8_t> data = file.subspan(offBits);
    if (compression == kCompressionRle99 &&
        stride * std::size_t(fileHeight) > kMaxPixelsPerStreamByte * data.size())
        in.Refuse();
    if (compression != kCompressionRle99 && stride * std::size_t(fileHeight) > data.size()) in.Refuse();

    if (whole) {
        firstRow = 0;
        rowCount = fileHeight;
    }
    rowCount = std::max(rowCount, 0);
    std::vector<std::uint8_t> decoded(stride * std::size_t(rowCount), 0);
    DecodeRows(decoded, data, int(stride), rowCount, compression, firstRow, fileHeight);

    // Entries past the stored colours stay 0, so every pixel value has an entry.
    CColourTable table{};
    for (std::size_t i = 0; i < colours; ++i) {
        table[i].blue = in.ReadUInt8();
        table[i].green = in.ReadUInt8();
        table[i].red = in.ReadUInt8();
        table[i].reserved = in.ReadUInt8();
    }

    // Everything above worked on locals, so a refusal leaves the old picture whole. The height
    // becomes the number of rows asked for, not the file's.
    Resize(fileWidth, rowCount);
    pixels = std::move(decoded);
    colourTable = table;
}

void CPicture::LoadWhole(std::span<const std::uint8_t> file)
{
    Load(file, 0, 0, true);
}

void CPicture::LoadBand(std::span<const std::uint8_t> file, int firstRow, int rowCount)
{
    Load(file, firstRow, rowCount, false);
}

void CPicture::FromPixels(int newWidth, int newHeight, std::vector<std::uint8_t> newPixels,
                          std::uint32_t colour)
{
    newWidth = std::max(newWidth, 0);
    newHeight = std::max(newHeight, 0);
    // The buffer is the caller's to fill; one of the wrong size would be read
    // past when drawn, so it is made to fit.
    newPixels.resize(std::size_t(RowStride(newWidth)) * std::size_t(newHeight), 0);
    Resize(newWidth, newHeight);
    pixels = std::move(newPixels);
    colourTable = InkRamp(colour);
}
