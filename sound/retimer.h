// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

#include "sound/pitch_stretch.h"
#include "sound/retime.h"

// A way of re-timing beats to another length: RetimeFrames (the classic one,
// pitch going with the tempo) or StretchKeepingPitch. Chosen by the programs
// that offer the choice, so that only they link the stretcher.
using CRetimer = void (*)(std::span<const std::int16_t> source, std::int32_t firstFrame,
                          std::int32_t framesPerBeat, std::int32_t n, std::span<std::int16_t> out);
