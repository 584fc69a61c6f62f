// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The signal library's part of beat detection, behind our own names: where
// hits begin, roughly (a hop of the analysis), and a first guess at the tempo.
// beat_detection.cpp refines both.
struct CHeardHits {
    std::vector<std::int64_t> onsets; // frames, ascending
    double bpm = 0;                   // 0: the library heard no steady beat
};

// Whether this build has the library (aubio) and its module is installed;
// asking loads nothing.
bool HitAnalysisAvailable();

// For mono samples at 44 100 a second, from -1 to 1. Throws std::bad_alloc
// when the library cannot set itself up, and a refusal when this build has
// no library or its module cannot be loaded.
CHeardHits HearHits(std::span<const float> mono);
