// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// One palette record in stored order: red, green, blue, flags.
struct CPaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;

    friend bool operator==(const CPaletteEntry&, const CPaletteEntry&) = default;
};

using CPaletteEntries = std::array<CPaletteEntry, 256>;

constexpr std::uint8_t kPaletteNoCollapse = 4;
constexpr std::string_view kGlobalPaletteName = "GlobalPalette";
// Version, entry count, 256 records, and room for one record more that stays
// zero (the block is sized as the header with its first record plus 256).
constexpr std::size_t kLogPaletteSize = 8 + 256 * 4;

// The global palette as its rule makes it: twenty fixed entries around a colour
// cube.
CPaletteEntries GlobalPaletteByRule();

// The stored form, kLogPaletteSize bytes: version 0x300, 256 entries, the
// records.
std::vector<std::uint8_t> EncodeLogPalette(const CPaletteEntries& entries);

// The program's one palette. Pictures reach the screen through their own colour
// tables on today's true-colour displays, so realising it changes nothing there;
// it is kept for the places that ask for the palette's colours.
class CGlobalPalette {
public:
    // Reads a stored palette; throws CRefusal when it is not one.
    explicit CGlobalPalette(std::span<const std::uint8_t> stored);

    const CPaletteEntries& Entries() const { return entries; }

private:
    CPaletteEntries entries{};
};

// Reads "GlobalPalette" from the program's resources (a fatal report when the
// program file lacks it).
CGlobalPalette CreateGlobalPalette();
