// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>

// Changes the rate of the system's 44 100 Hz frames to a sound server's own,
// on the audio thread. Made (and warmed up) before a stream starts: Convert
// neither allocates nor blocks. The sound layer provides it (platform knows no
// signal library); a backend that needs one is given the factory.
class CRateConverter {
public:
    // Hands out up to count 44.1 kHz frames (interleaved), returns how many.
    using Source = std::uint32_t (*)(void* context, std::int16_t* frames, std::uint32_t count) noexcept;

    virtual ~CRateConverter() = default;
    // Fills frames frames of each channel at the output rate, asking source for
    // input as it needs it (silence where it gives none).
    virtual void Convert(Source source, void* context, float* left, float* right,
                         std::uint32_t frames) noexcept = 0;
};

// A converter from inRate to outRate for periods of at most maxFrames output
// frames; null when none can be made.
using RateConverterFactory = std::unique_ptr<CRateConverter> (*)(double inRate, double outRate,
                                                                 std::uint32_t maxFrames);
