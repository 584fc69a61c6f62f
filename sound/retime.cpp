// SPDX-License-Identifier: MIT
#include "sound/retime.h"

#include <algorithm>

void RetimeFrames(std::span<const std::int16_t> source, std::int32_t firstFrame, std::int32_t framesPerBeat,
                  std::int32_t n, std::span<std::int16_t> out)
{
    const std::int64_t lastFrame = std::int64_t(source.size() / 2) - 1;
    if (lastFrame < 0) {
        std::fill(out.begin(), out.end(), std::int16_t(0));
        return;
    }
    // The low 16 bits of the value truncated toward zero.
    const auto store = [](double v) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(std::int64_t(v)));
    };
    const float step = float(double(framesPerBeat) / double(n));
    float p = 0.0f;
    const std::size_t outFrames = out.size() / 2;
    for (std::size_t i = 0; i < outFrames; ++i) {
        const std::int64_t k = std::int64_t(p);
        const std::int64_t a = std::min(std::int64_t(firstFrame) + k, lastFrame);
        const std::int64_t b = std::min(std::int64_t(firstFrame) + k + 1, lastFrame);
        const float f = p - float(k);
        const float g = 1.0f - f;
        const double df = f, dg = g;
        out[2 * i] = store(df * source[std::size_t(2 * b)] + dg * source[std::size_t(2 * a)]);
        out[2 * i + 1] = store(df * source[std::size_t(2 * b + 1)] + dg * source[std::size_t(2 * a + 1)]);
        p = float(p + step);
    }
}
