// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "sound/beat_detection.h"

class CSample;

// The marks of a grid of `beats` beats as detection finds them in the sample:
// from its first beat on, the end mark on its last frame at the most. Throws
// detection's refusal, or one that says how many whole beats follow the first
// beat when fewer than asked for do.
CBeatMarks DetectedGrid(CSample& sample, std::int32_t beats);
