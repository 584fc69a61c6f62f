// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

// The re-timing arithmetic: linear interpolation that stretches the beats from
// firstFrame on (framesPerBeat frames each) to n frames each, into out.size() / 2
// frames. Output frame i lies at source position i * framesPerBeat / n, taken
// exactly from integers, so output frame j * n is source beat j however long
// the sample; the weights are double precision and each result is truncated
// toward zero, so that a given sample is always re-timed to the same bytes.
// Neighbours past the last source frame are the last frame.
void RetimeFrames(std::span<const std::int16_t> source, std::int32_t firstFrame, std::int32_t framesPerBeat,
                  std::int32_t n, std::span<std::int16_t> out);
