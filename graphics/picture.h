// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// One colour-table entry in file order.
struct CRgbQuad {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t reserved = 0;
    bool operator==(const CRgbQuad&) const = default;
};

using CColourTable = std::array<CRgbQuad, 256>;

// A table entry as a 0xffRRGGBB word: a true-colour pixel, as a screen (and
// Qt's QRgb) takes it.
constexpr std::uint32_t ColourWord(const CRgbQuad& e)
{
    return 0xff000000u | std::uint32_t(e.red) << 16 | std::uint32_t(e.green) << 8 | e.blue;
}

// The 40-byte header that, with the colour table after it, describes a picture
// to a device: top-down 8-bit rows (negative height), no compression.
struct CBitmapInfoHeader {
    std::uint32_t size = 40;
    std::int32_t width = 0;
    std::int32_t height = 0; // minus the row count: top-down
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 8;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t clrUsed = 0;
    std::uint32_t clrImportant = 0;
};

// The compression code of the stored run-length stream.
constexpr std::int32_t kCompressionRle99 = 99;

// Every pixel buffer of the graphics code pads its rows to a multiple of 4.
constexpr int RowStride(int width)
{
    return width % 4 == 0 ? width : width / 4 * 4 + 4;
}

// Colour values are red in the low byte, then green, then blue.
constexpr std::uint8_t RedOf(std::uint32_t colour)
{
    return std::uint8_t(colour);
}
constexpr std::uint8_t GreenOf(std::uint32_t colour)
{
    return std::uint8_t(colour >> 8);
}
constexpr std::uint8_t BlueOf(std::uint32_t colour)
{
    return std::uint8_t(colour >> 16);
}
constexpr std::uint32_t MakeColour(int red, int green, int blue)
{
    return std::uint32_t(red) | std::uint32_t(green) << 8 | std::uint32_t(blue) << 16;
}

// The colour table of pictures of sound: entry 0 white, entry 255 the colour,
// so that pixel values are ink intensities.
CColourTable InkRamp(std::uint32_t colour);

// Writes rows firstRow .. firstRow + rowCount - 1 (counted from the top) of a
// stored picture of pictureHeight rows into destination, rowStride bytes each.
// Raw rows for any compression but 99. Rows outside the picture are neither read
// nor written. Throws CRefusal when source ends too soon.
void DecodeRows(std::span<std::uint8_t> destination, std::span<const std::uint8_t> source, int rowStride,
                int rowCount, std::int32_t compression, int firstRow, int pictureHeight);

// An 8-bit picture: rows top-down, each RowStride(width) bytes, padding
// included, with a 256-entry colour table.
class CPicture {
public:
    // A stored picture (a whole BMP file) from the program's resources. A missing
    // or damaged resource is a fault of the program file: a fatal report.
    void LoadWhole(std::string_view name);
    void LoadBand(std::string_view name, int firstRow, int rowCount);

    // The same from the bytes of a BMP file; throws CRefusal for a damaged file.
    void LoadWhole(std::span<const std::uint8_t> file);
    // Rows of the band that lie below the picture stay 0.
    void LoadBand(std::span<const std::uint8_t> file, int firstRow, int rowCount);

    // Takes the caller's RowStride(width) x height bytes, top-down, with the ink
    // ramp of colour as its table.
    void FromPixels(int width, int height, std::vector<std::uint8_t> pixels, std::uint32_t colour);

    int Width() const { return width; }
    int Height() const { return height; }
    int Stride() const { return RowStride(width); }
    std::uint8_t* Bits() { return pixels.data(); }
    const std::uint8_t* Bits() const { return pixels.data(); }
    std::uint8_t* Row(int y) { return pixels.data() + std::size_t(y) * std::size_t(Stride()); }
    const std::uint8_t* Row(int y) const { return pixels.data() + std::size_t(y) * std::size_t(Stride()); }
    std::uint8_t& At(int x, int y) { return Row(y)[x]; }
    std::uint8_t At(int x, int y) const { return Row(y)[x]; }

    const CBitmapInfoHeader& Header() const { return header; }
    const CColourTable& ColourTable() const { return colourTable; }
    // For a frame composed from pictures with tables of their own.
    void SetColourTable(const CColourTable& table) { colourTable = table; }

private:
    void Resize(int newWidth, int newHeight);
    void Load(std::span<const std::uint8_t> file, int firstRow, int rowCount, bool whole);

    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    CBitmapInfoHeader header;
    CColourTable colourTable{};
};
