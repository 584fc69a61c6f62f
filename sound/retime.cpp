// SPDX-License-Identifier: MIT
#include "sound/retime.h"

#include <algorithm>

void RetimeFrames(std::span<const std::int16_t> source, std::int32_t firstFrame, std::int32_t framesPerBeat,
                  std::int32_t n, std::span<std::int16_t> out)
{
    const std::int64_t lastFrame = std::int64_t(source.size() / 2) - 1;
    if (lastFrame < 0 || n < 1) {
        std::fill(out.begin(), out.end(), std::int16_t(0));
        return;
    }
    // The low 16 bits of the value truncated toward zero.
    const auto store = [](double v) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(std::int64_t(v)));
    };
    const std::int64_t outFrames = std::int64_t(out.size() / 2);
    const double beat = double(n);
    // The source position i * framesPerBeat / n exactly, from integers: no error
    // builds up along the block, so output frame j * n is source beat j to the
    // frame however long the sample is. Its whole part k and remainder r move
    // on by the quotient and remainder of framesPerBeat / n, with a carry.
    const std::int64_t stepWhole = framesPerBeat / n, stepRest = framesPerBeat % n;
    std::int64_t k = 0, r = 0;
    for (std::int64_t i = 0; i < outFrames; ++i) {
        const double f = double(r) / beat;
        const double g = 1.0 - f;
        const std::int64_t a = std::min(std::int64_t(firstFrame) + k, lastFrame);
        const std::int64_t b = std::min(std::int64_t(firstFrame) + k + 1, lastFrame);
        out[std::size_t(2 * i)] = store(f * source[std::size_t(2 * b)] + g * source[std::size_t(2 * a)]);
        out[std::size_t(2 * i + 1)] =
            store(f * source[std::size_t(2 * b + 1)] + g * source[std::size_t(2 * a + 1)]);
        k += stepWhole;
        r += stepRest;
        if (r >= n) r -= n, ++k;
    }
}
