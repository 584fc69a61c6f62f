// SPDX-License-Identifier: MIT
#include "graphics/palette.h"

#include "platform/byte_reader.h"

// Makes the 256-entry palette from a rule, writes it in its stored form and reads that form back.
// The rule puts ten fixed entries at indexes 0 to 9, a cube of reds, greens and blues at 10 to
// 245, and ten more fixed entries at 246 to 255. The encoder and the reading constructor must keep
// the same order: version, count, then red, green, blue and flags of each entry.
CPaletteEntries GlobalPaletteByRule()
{
    using E = CPaletteEntry;
    constexpr std::array<E, 10> kLow = {
        E{0, 0, 0, 0},     E{128, 0, 0, 0},   E{0, 128, 0, 0},     E{128, 128, 0, 0},   E{0, 0, 128, 0},
        E{128, 0, 128, 0}, E{0, 128, 128, 0}, E{128, 128, 128, 0}, E{192, 220, 192, 0}, E{166, 202, 240, 0}};
    constexpr std::array<E, 10> kHigh = {E{255, 251, 240, 0}, E{160, 160, 164, 0}, E{128, 128, 128, 0},
                                         E{255, 0, 0, 0},     E{0, 255, 0, 0},     E{255, 255, 0, 0},
                                         E{0, 0, 255, 0},     E{255, 0, 255, 0},   E{0, 255, 255, 0},
                                         E{255, 255, 255, 0}};
    constexpr std::array<std::uint8_t, 4> kRed = {0, 85, 170, 255};
    constexpr std::array<std::uint8_t, 8> kLevels = {0, 36, 72, 109, 145, 182, 218, 255};

    CPaletteEntries entries{};
    std::size_t n = 0;
    for (const E& e : kLow)
        entries[n++] = e;
    // Blue changes slowest and red fastest. The skip drops 5 greens of 4 reds each at blue 36, so
    // 256 - 20 = 236 cube entries and the 20 fixed ones fill the array exactly; one more level
    // would write past its end.
    for (std::size_t b = 0; b < kLevels.size(); ++b)
        for (std::size_t g = 0; g < kLevels.size(); ++g) {
            // Twenty dim blue-greens give way to the fixed entries.
            if (kLevels[b] == 36 && kLevels[g] <= 145) continue;
            for (std::uint8_t r : kRed)
                entries[n++] = E{r, kLevels[g], kLevels[b], kPaletteNoCollapse};
        }
    for (const E& e : kHigh)
        entries[n++] = e;
    return entries;
}

std::vector<std::uint8_t> EncodeLogPalette(const CPaletteEntries& entries)
{
    CByteWriter out;
    out.WriteUInt16(0x300);
    out.WriteUInt16(256);
    for (const auto& e : entries) {
        out.bytes.push_back(e.red);
        out.bytes.push_back(e.green);
        out.bytes.push_back(e.blue);
        out.bytes.push_back(e.flags);
    }
    // Header and records take 4 + 1024 = 1028 bytes; this adds the last 4 zeros.
    out.bytes.resize(kLogPaletteSize, 0);
    return out.bytes;
}

CGlobalPalette::CGlobalPalette(std::span<const std::uint8_t> stored)
{
    CByteReader in(stored, "The palette is damaged.");
    if (in.ReadUInt16() != 0x300 || in.ReadUInt16() != 256) in.Refuse();
    for (auto& e : entries) {
        e.red = in.ReadUInt8();
        e.green = in.ReadUInt8();
        e.blue = in.ReadUInt8();
        e.flags = in.ReadUInt8();
    }
}
