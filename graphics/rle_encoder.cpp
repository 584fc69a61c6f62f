// SPDX-License-Identifier: MIT
#include "graphics/rle_encoder.h"

#include <algorithm>
#include <stdexcept>

#include "platform/byte_reader.h"

// Writes pictures as 8-bit BMP files, raw or in the run-length code that DecodeRows reads.
// MakeBmpFile puts the bottom row first, has EncodeRle99 code the rows as one sequence when asked,
// and only then writes the headers, because the sizes in them depend on the length of the coded
// data. EncodeRle99 measures each stretch of equal bytes and cuts it into pieces of at most 255,
// the largest count one byte holds.
std::vector<std::uint8_t> EncodeRle99(std::span<const std::uint8_t> stored)
{
    std::vector<std::uint8_t> out;
    out.reserve(stored.size() / 4);
    std::size_t i = 0;
    while (i < stored.size()) {
        const std::uint8_t v = stored[i];
        std::size_t stretch = 1;
        while (i + stretch < stored.size() && stored[i + stretch] == v)
            ++stretch;
        i += stretch;
        while (stretch > 0) {
            const std::size_t n = std::min<std::size_t>(stretch, 255);
            // A lone 0xFF has to be written as FF 01 FF, since the decoder takes 0xFF as the start
            // of a run. 300 bytes of 7 become FF FF 07 FF 2D 07; 256 of them become FF FF 07 and a
            // literal 07.
            if (n == 1 && v != 0xFF) {
                out.push_back(v);
            } else {
                out.push_back(0xFF);
                out.push_back(std::uint8_t(n));
                out.push_back(v);
            }
            stretch -= n;
        }
    }
    return out;
}

std::vector<std::uint8_t> MakeBmpFile(int width, int height, std::span<const std::uint8_t> topDownPixels,
                                      const CColourTable& table, int colourCount, std::int32_t compression)
{
    const std::size_t stride = std::size_t(RowStride(width));
    if (width <= 0 || height <= 0 || colourCount < 1 || colourCount > 256 ||
        topDownPixels.size() < stride * std::size_t(height))
        throw std::invalid_argument("MakeBmpFile: bad picture");

    std::vector<std::uint8_t> stored;
    stored.reserve(stride * std::size_t(height));
    for (int r = height - 1; r >= 0; --r) {
        const auto row = topDownPixels.subspan(std::size_t(r) * stride, stride);
        stored.insert(stored.end(), row.begin(), row.end());
    }
    const std::vector<std::uint8_t> data = compression == kCompressionRle99 ? EncodeRle99(stored) : stored;

    // Both headers and the table come before the pixels: 16 colours give 54 + 64 = 118.
    const std::uint32_t offBits = 14 + 40 + 4 * std::uint32_t(colourCount);
    CByteWriter out;
    out.WriteBytes("BM", 2);
    out.WriteUInt32(offBits + std::uint32_t(data.size()));
    out.WriteUInt32(0);
    out.WriteUInt32(offBits);
    out.WriteUInt32(40);
    out.WriteInt32(width);
    out.WriteInt32(height);
    out.WriteUInt16(1);
    out.WriteUInt16(8);
    out.WriteUInt32(std::uint32_t(compression));
    out.WriteUInt32(std::uint32_t(data.size()));
    out.WriteInt32(2835); // 72 dots per inch
    out.WriteInt32(2835);
    // 0 stands for a full table of 256, which is how CPicture::Load reads it too.
    out.WriteUInt32(colourCount == 256 ? 0 : std::uint32_t(colourCount));
    out.WriteUInt32(0);
    for (int i = 0; i < colourCount; ++i) {
        const auto& e = table[std::size_t(i)];
        out.bytes.insert(out.bytes.end(), {e.blue, e.green, e.red, e.reserved});
    }
    out.WriteBytes(data.data(), data.size());
    return out.bytes;
}
