// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include "sound/sound_source.h"

// Beats of noise that is never zero, so that the first sound in a recording
// marks where the stream began and any silence inside it is a gap.
class CNoiseSource : public CSoundSource {
public:
    CNoiseSource(int beats, int frames, std::uint32_t seed = 12345)
        : beatCount(beats), beatFrames(frames), sound(std::size_t(beats) * std::size_t(frames) * 2),
          silence(std::size_t(frames) * 2, 0)
    {
        std::uint32_t state = seed;
        for (auto& s : sound) {
            state = state * 1664525u + 1013904223u;
            const int v = int(state >> 17) - 16384; // within +-16384
            s = std::int16_t(v == 0 ? 1 : v);
        }
    }
    int NextBuffer(const std::int16_t*& frames) override
    {
        if (cursor >= beatCount) {
            frames = silence.data();
            return 0;
        }
        frames = sound.data() + std::size_t(cursor++) * std::size_t(beatFrames) * 2;
        return 1;
    }
    int beatCount, beatFrames, cursor = 0;
    std::vector<std::int16_t> sound, silence;
};
