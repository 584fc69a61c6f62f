// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "graphics/picture.h"

// Codes stored bytes (bottom row first, padding included, as one sequence) as a
// compression-99 stream: every stretch of two or more equal bytes is a run, cut
// into runs of 255 and a remainder coded the same way; a single 0xFF is a run of
// one; anything else single is a literal. Runs ignore row ends.
std::vector<std::uint8_t> EncodeRle99(std::span<const std::uint8_t> stored);

// A complete 8-bit BMP file of a top-down picture (RowStride(width) bytes per
// row), its first colourCount table entries stored, raw or with compression 99.
std::vector<std::uint8_t> MakeBmpFile(int width, int height, std::span<const std::uint8_t> topDownPixels,
                                      const CColourTable& table, int colourCount, std::int32_t compression);
