// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "sound/beat_detection.h"

class CSample;

// The most beats the cutting window's digit can say between the marks.
inline constexpr std::int32_t kMaxMarkBeats = 9;

// What detection makes of a sample, and the marks it would place.
struct CSampleBeats {
    CBeatEstimate estimate;
    std::optional<CBeatMarks> marks; // none when not one beat fits
};

// Detects the beats of the whole sample (its frames are loaded, as for its
// picture) and places the marks around the most whole beats, up to maxBeats,
// from the first beat on, the end mark at lastFrame at the most: the cutting
// window's DETECT takes kMaxMarkBeats and the sample's last frame (its marks
// stay inside the frames); a grid of N beats takes N and frameCount.
// Shows the busy cursor; throws what DetectBeats throws.
CSampleBeats DetectSampleBeats(CSample& sample, std::int32_t maxBeats, std::int64_t lastFrame);

// Where a mark dragged to frame snaps (Shift held): the nearest detected
// onset within reach frames, else the nearest zero crossing within reach,
// else frame; always a frame of the sample.
std::int32_t SnapMark(CSample& sample, std::span<const std::int64_t> onsets, std::int32_t frame,
                      std::int32_t reach);
