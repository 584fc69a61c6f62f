// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CPattern;
class CSoundSink;
class CProject;
class CSoundOutput;

// The play and render commands of the pattern window. Each does nothing while
// the project has no beat length.

void PlayCurrentPattern(CProject& project, CSoundOutput& engine);
void PlayCurrentPatternFrom(CProject& project, CSoundOutput& engine, std::int32_t beat);
void PlayCurrentGroup(CProject& project, CSoundOutput& engine);

// Ask for a file with the save dialog, then render.
void RenderCurrentPattern(CProject& project, CSoundOutput& engine);
void RenderCurrentGroup(CProject& project, CSoundOutput& engine);

// Plays the patterns together from their first beat, through the collection.
void PlayPatterns(CSoundOutput& engine, const std::vector<CPattern*>& patterns);
// Renders the patterns together into a WAV file at path: the one way every
// program writes a render, so that all of them write the same bytes.
void RenderPatterns(CSoundOutput& engine, const std::vector<CPattern*>& patterns, const std::string& path);
// The same into any sink (a file wrapped to count its progress, say).
void RenderPatterns(CSoundOutput& engine, const std::vector<CPattern*>& patterns, std::unique_ptr<CSoundSink> sink);
