// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/settings.h"

class CPattern;
class CProject;
class CSoundOutput;
class CSoundSink;

// The play and render commands of the pattern window. Each does nothing while
// the project has no beat length. A render that cannot be written is reported
// with ShowWarning and leaves no file; the project is untouched.

void PlayCurrentPattern(CProject& project, CSoundOutput& engine);
void PlayCurrentPatternFrom(CProject& project, CSoundOutput& engine, std::int32_t beat);
void PlayCurrentGroup(CProject& project, CSoundOutput& engine);

// Ask for a file with the save dialog, then render.
void RenderCurrentPattern(CProject& project, CSoundOutput& engine);
void RenderCurrentGroup(CProject& project, CSoundOutput& engine);

// Plays the patterns together from their first beat, through the collection:
// what every program's play of a group does.
void PlayPatterns(CSoundOutput& engine, const std::vector<CPattern*>& patterns);

// The most beats a render at this beat length can hold: a WAV file counts its
// bytes in 32 bits.
std::int64_t MaxRenderBeats(std::int32_t beatLength);
// How many beats a render of the patterns writes; throws a refusal when that
// is more than a WAV file can hold.
std::int64_t CheckRenderLength(const std::vector<CPattern*>& patterns, std::int32_t beatLength);

// Renders the patterns together into a WAV file at path, or into any sink, the
// one way every program writes a render, so that all of them write the same
// bytes. Through the engine, a render stops what plays first and then writes
// the whole of the patterns; without it, a mixer of its own needs no device.
// A render longer than a WAV file can hold is refused before anything
// is written; a file that cannot be written throws a refusal of kind
// WriteFailed, for the caller to report, and leaves no file behind.
void RenderPatterns(CSoundOutput& engine, const std::vector<CPattern*>& patterns, const std::string& path);
void RenderPatterns(CSoundOutput& engine, const std::vector<CPattern*>& patterns,
                    std::unique_ptr<CSoundSink> sink);
void RenderPatterns(const std::vector<CPattern*>& patterns, std::int32_t beatLength,
                    const CAmplification& amplification, const std::string& path);
void RenderPatterns(const std::vector<CPattern*>& patterns, std::int32_t beatLength,
                    const CAmplification& amplification, CSoundSink& sink);
