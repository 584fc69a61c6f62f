// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

// The re-timing arithmetic. The position and its fractions are single precision
// and are rounded at every step exactly as written, so that a given sample is
// always re-timed to the same bytes. Writes out.size() / 2 frames that
// stretch the beats from firstFrame on (framesPerBeat frames each) to n frames
// each. Neighbours past the last source frame are the last frame.
void RetimeFrames(std::span<const std::int16_t> source, std::int32_t firstFrame, std::int32_t framesPerBeat,
                  std::int32_t n, std::span<std::int16_t> out);
