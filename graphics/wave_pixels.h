// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

// Draws interleaved stereo frames (left, right) as peak bars into out, rows
// rows of RowStride(bufferWidth) bytes of ink: per column the left peak rises
// from the middle row, the right peak falls from it, each with one partial pixel
// at its end. Columns from `columns` to the end of each row are set to 0.
void MakeWavePixels(std::span<const std::int16_t> frames, std::span<std::uint8_t> out, int columns, int rows,
                    int bufferWidth);
