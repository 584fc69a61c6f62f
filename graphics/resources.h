// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// One file embedded into the program at build time, named by its file name
// without the extension ("MainScreen", "GlobalPalette", "Cursor303").
struct CResourceEntry {
    std::string_view name;
    std::span<const std::uint8_t> bytes;
};

// Called once by each linked resource table while the program starts.
bool RegisterResources(std::span<const CResourceEntry> table);

// The bytes of a resource, or empty when the program carries none of that name.
std::span<const std::uint8_t> FindResource(std::string_view name);

// Where the cursors 301 and 303 point, from their top-left corner.
constexpr int kCursorHotSpotX = 5;
constexpr int kCursorHotSpotY = 9;
