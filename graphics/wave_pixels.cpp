// SPDX-License-Identifier: MIT
#include "graphics/wave_pixels.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "graphics/picture.h"

namespace {

struct CColumnBar {
    int top = 0;            // first row of the left bar
    int end = 0;            // one past the last row of the right bar
    std::uint8_t above = 0; // the partial pixel at top - 1
    std::uint8_t below = 0; // the partial pixel at end
};

// Eight 16-bit samples: four frames, left in the even lanes, right in the odd.
// GCC and Clang make this one SSE2 register on x86-64 and one NEON register on
// ARM64, the baseline of both, so no run-time choice is needed.
using CSampleLanes = std::int16_t __attribute__((vector_size(16)));

// The largest magnitude of each channel over count interleaved frames, 0 to
// 32768: running minima and maxima of eight lanes at a time, then of the lanes.
void ColumnPeaks(const std::int16_t* f, std::int64_t count, std::int32_t& left, std::int32_t& right)
{
    constexpr std::int64_t kLanes = 8;
    CSampleLanes low = {}, high = {};
    const std::int64_t samples = count * 2;
    std::int64_t k = 0;
    for (; k + kLanes <= samples; k += kLanes) {
        CSampleLanes v;
        std::memcpy(&v, f + k, sizeof v); // frames need not be aligned to the register
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
    int lowL = 0, highL = 0, lowR = 0, highR = 0;
    for (int j = 0; j < kLanes; j += 2) {
        lowL = std::min<int>(lowL, low[j]), highL = std::max<int>(highL, high[j]);
        lowR = std::min<int>(lowR, low[j + 1]), highR = std::max<int>(highR, high[j + 1]);
    }
    for (; k < samples; k += 2) {
        lowL = std::min<int>(lowL, f[k]), highL = std::max<int>(highL, f[k]);
        lowR = std::min<int>(lowR, f[k + 1]), highR = std::max<int>(highR, f[k + 1]);
    }
    left = std::max(-lowL, highL);
    right = std::max(-lowR, highR);
}

} // namespace

void MakeWavePixels(std::span<const std::int16_t> frames, std::span<std::uint8_t> out, int columns, int rows,
                    int bufferWidth)
{
    const int stride = RowStride(std::max(bufferWidth, 0));
    rows = std::max(rows, 0);
    columns = std::clamp(columns, 0, stride);
    if (out.size() < std::size_t(stride) * std::size_t(rows))
        throw std::invalid_argument("MakeWavePixels: buffer");

    // Peaks, one pass over the frames: 0 .. 32768 per channel.
    const std::int64_t frameCount = std::int64_t(frames.size() / 2);
    std::vector<std::int32_t> peakLeft(std::size_t(columns), 0), peakRight(std::size_t(columns), 0);
    const std::int16_t* f = frames.data();
    for (int i = 0; i < columns; ++i) {
        const std::int64_t from = std::int64_t(i) * frameCount / columns;
        const std::int64_t to = std::int64_t(i + 1) * frameCount / columns;
        ColumnPeaks(f + 2 * from, to - from, peakLeft[std::size_t(i)], peakRight[std::size_t(i)]);
    }

    const std::int64_t half = rows / 2;
    std::vector<CColumnBar> bars(static_cast<std::size_t>(columns));
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const std::int64_t a = std::int64_t(peakLeft[i]) * half * 255 / 32768;
        const std::int64_t b = std::int64_t(peakRight[i]) * half * 255 / 32768;
        bars[i] = {int(half - a / 256), int(half + b / 256), std::uint8_t(a % 256), std::uint8_t(b % 256)};
    }
    std::vector<std::int32_t>().swap(peakLeft);
    std::vector<std::int32_t>().swap(peakRight);

    for (int j = 0; j < rows; ++j) {
        std::uint8_t* row = out.data() + std::size_t(j) * std::size_t(stride);
        for (int i = 0; i < columns; ++i) {
            const CColumnBar& bar = bars[std::size_t(i)];
            std::uint8_t v = 0;
            if (j < bar.top - 1)
                v = 0;
            else if (j == bar.top - 1)
                v = bar.above;
            else if (j < bar.end)
                v = 255;
            else if (j == bar.end)
                v = bar.below;
            row[i] = v;
        }
        std::memset(row + columns, 0, std::size_t(stride - columns));
    }
}
