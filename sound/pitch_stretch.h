// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

class CProgress;

// Re-timing that keeps the pitch: the beats from firstFrame on (framesPerBeat
// frames each) stretched in time to n frames each, into out.size() / 2
// frames, with the pitch as it was. Output beat j begins with the start of
// source beat j. The same frames always give the same bytes (one thread, and
// the stretcher's offline engine, which sees the whole sound first).

// Whether this build can (it needs Rubber Band, and its module installed);
// asking loads nothing.
bool KeepPitchAvailable();

// Throws a refusal when this build cannot or the module cannot be loaded, and std::bad_alloc when there is no
// memory for the stretch. Its arguments are those of RetimeFrames, so that
// either can be the re-timer of a project (see CRetimer).
void StretchKeepingPitch(std::span<const std::int16_t> source, std::int32_t firstFrame,
                         std::int32_t framesPerBeat, std::int32_t n, std::span<std::int16_t> out);
// The same, reporting how far it has come (studying the sound is the first
// half, stretching it the second) to progress when given; a cancel there
// throws the cancelled refusal and out is left unfinished.
void StretchKeepingPitchShowingProgress(std::span<const std::int16_t> source, std::int32_t firstFrame,
                                        std::int32_t framesPerBeat, std::int32_t n,
                                        std::span<std::int16_t> out, CProgress* progress);
