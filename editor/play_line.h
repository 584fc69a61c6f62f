// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Where an audition that plays a stretch of a sample over and over is now:
// from the moment it started, at 44 100 frames a second, round and round.
class CPlayLine {
public:
    // The stretch of count frames from first began playing at the moment
    // (milliseconds); nothing for an empty stretch.
    void Start(std::int32_t first, std::int32_t count, std::int64_t now);
    void Stop() { playing = false; }
    bool Playing() const { return playing; }
    // The frame heard at the moment; a moment before the start counts as the
    // start.
    std::int32_t FrameAt(std::int64_t now) const;

private:
    bool playing = false;
    std::int32_t first = 0;
    std::int32_t count = 0;
    std::int64_t start = 0;
};
