// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/picture.h"
#include "tools/artwork/canvas.h"

struct CRgb8 {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const CRgb8&, const CRgb8&) = default;
};

CRgb8 ToRgb8(CRgb c);
std::vector<CRgb8> ToRgb8(const CCanvas& canvas);

// A colour table of exactly `count` entries for the images together: the forced
// colours first, in their order, then colours found by median cut and refined by
// a few rounds of nearest-colour averaging.
std::vector<CRgb8> BuildColourTable(const std::vector<const std::vector<CRgb8>*>& images, int count,
                                    const std::vector<CRgb8>& forced);
// Each pixel's nearest entry, as top-down rows of RowStride(width) bytes.
std::vector<std::uint8_t> MapToTable(const std::vector<CRgb8>& image, int width, int height,
                                     const std::vector<CRgb8>& table);
CColourTable ToColourTable(const std::vector<CRgb8>& table);

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
// PNG of 8-bit RGB or RGBA rows (channels 3 or 4), stored without compression.
std::vector<std::uint8_t> EncodePng(int width, int height, int channels,
                                    const std::vector<std::uint8_t>& data);
