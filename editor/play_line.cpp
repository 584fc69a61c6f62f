// SPDX-License-Identifier: MIT
#include "editor/play_line.h"

#include <algorithm>

#include "platform/frame_rate.h"

// Maps clock time to a frame in a looping stretch; FrameAt divides by count, so the stretch must
// be nonempty.
void CPlayLine::Start(std::int32_t firstFrame, std::int32_t frameCount, std::int64_t now)
{
    playing = frameCount > 0;
    first = firstFrame;
    count = frameCount;
    start = now;
}

std::int32_t CPlayLine::FrameAt(std::int64_t now) const
{
    const std::int64_t elapsed = std::max<std::int64_t>(now - start, 0);
    // With first 100 and count 1000, 50 ms is 2205 frames, giving 305.
    return std::int32_t(first + elapsed * kFramesPerSecond / 1000 % count);
}
