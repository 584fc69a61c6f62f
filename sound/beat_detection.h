// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Finding the beats of a drum loop by listening for its hits: the tempo, the
// first downbeat and the hits themselves, for placing grid marks and snapping
// them. All positions are frames of 44 100 a second.

// What the detector makes of a recording.
struct CBeatEstimate {
    double bpm = 0;        // beats per minute
    double beatLength = 0; // frames per beat, not rounded: 60 * 44 100 / bpm
    // From 0 to 1: how much of what is heard lies on the grid found (on its
    // beats or their halves, thirds and quarters), loudness weighted.
    double confidence = 0;
    std::int64_t firstBeat = 0;       // frame of the first downbeat
    std::vector<std::int64_t> onsets; // frames where hits begin, ascending
};

// Whether this build has a detector (it needs aubio).
bool BeatDetectionAvailable();

// The estimate for interleaved stereo frames. Throws a refusal when this
// build has no detector, and when no beat can be heard (silence, a single
// hit, or too few hits to tell a tempo).
CBeatEstimate DetectBeats(std::span<const std::int16_t> frames);

// Two grid marks around a whole number of beats.
struct CBeatMarks {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int32_t beats = 0;
};

// The marks around the most whole beats, up to maxBeats, that fit between
// the first beat and lastFrame (the end mark may lie on it). The start mark
// is the first beat, or the hit that begins it; the end mark lies the
// estimate's whole frames per beat times the beats further on, or on a hit
// there as long as that keeps the frames per beat the marks give. Nothing
// when not even one beat fits.
std::optional<CBeatMarks> PlaceBeatMarks(const CBeatEstimate& estimate, std::int64_t lastFrame,
                                         std::int32_t maxBeats);

// Where a mark dragged to frame should go: the nearest onset within reach
// frames, else the nearest zero crossing of the frames (interleaved stereo,
// left and right summed) within reach, else frame itself.
std::int64_t SnapToOnsetOrZeroCrossing(std::span<const std::int16_t> frames,
                                       std::span<const std::int64_t> onsets, std::int64_t frame,
                                       std::int64_t reach);
