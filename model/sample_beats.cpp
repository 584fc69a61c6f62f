// SPDX-License-Identifier: MIT
#include "model/sample_beats.h"

#include <algorithm>

#include "model/sample.h"
#include "platform/app_services.h"

namespace {

std::span<const std::int16_t> FramesOf(CSample& sample)
{
    sample.LoadFramesOrRefuse(); // a recording that has gone is the caller's refusal to show
    const std::size_t samples =
        std::min(sample.cachedFrames.size(), std::size_t(std::max(sample.frameCount, 0)) * 2);
    return std::span<const std::int16_t>(sample.cachedFrames).first(samples);
}

} // namespace

CSampleBeats DetectSampleBeats(CSample& sample, std::int32_t maxBeats, std::int64_t lastFrame)
{
    CBusyCursor busy; // a third of a second for four minutes of sound
    CSampleBeats beats;
    beats.estimate = DetectBeats(FramesOf(sample));
    beats.marks =
        PlaceBeatMarks(beats.estimate, std::min<std::int64_t>(lastFrame, sample.frameCount), maxBeats);
    return beats;
}

std::int32_t SnapMark(CSample& sample, std::span<const std::int64_t> onsets, std::int32_t frame,
                      std::int32_t reach)
{
    if (sample.frameCount < 1) return frame;
    const std::int64_t snapped = SnapToOnsetOrZeroCrossing(FramesOf(sample), onsets, frame, reach);
    return std::int32_t(std::clamp<std::int64_t>(snapped, 0, sample.frameCount - 1));
}
