// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/command.h"
#include "model/pattern.h"
#include "platform/settings.h"

class CProject;
class CSoundOutput;
class CSoundSink;

// The pattern window's edits, each on the current pattern or the list.

CChanges InsertPattern(CProject& project);
// Stops the engine first: it may be mixing the pattern that goes.
CChanges DeleteCurrentPattern(CProject& project, CSoundOutput& engine);
CChanges CycleBarLength(CProject& project);
// The group number of the current pattern, one up (to 9 at most) or down
// (to 1 at least).
CChanges RaiseGroupNumber(CProject& project);
CChanges LowerGroupNumber(CProject& project);
// The count in the loop-count box at the beat, one up or down within 1..9.
CChanges RaiseLoopCount(CProject& project, std::int32_t beat);
CChanges LowerLoopCount(CProject& project, std::int32_t beat);
// Paging: the previous or next pattern becomes the current one, where there
// is one.
CChanges SelectPreviousPattern(CProject& project);
CChanges SelectNextPattern(CProject& project);

// The current pattern of the project.
CPattern& CurrentPattern(CProject& project);

// What a drag on the pattern strip carries.
struct CStripItem {
    enum class Kind { None, Fragment, Flag, Loop };
    Kind kind = Kind::None;
    std::int32_t fragmentId = 0;
    int track = 0;
    std::int32_t loopCount = 2; // a new loop end plays its stretch twice
};

// A drag of an item from the strip takes it out of the current pattern at
// the press, and a drop puts it (or one from the legend or the fragment
// window) where it lands. The window holds the drag's one edit from the press
// to the release; these are part of it.
std::int32_t PickUpFragment(CProject& project, std::int32_t beat); // its id
void PickUpFlag(CProject& project, std::int32_t beat, int track);
std::int32_t PickUpLoop(CProject& project, std::int32_t beat, int track); // its count
// Puts the item on the current pattern at the beat: a fragment so that its
// first beat is there. A fragment that no longer exists (deleted, or the
// project replaced, while it was carried) drops nothing.
CChanges DropOnStrip(CProject& project, const CStripItem& item, std::int32_t beat);
// A cancelled drag: the current pattern's arrays as they were at the press.
CChanges PutBack(CProject& project, CPattern::CArrangement arrangement);

// Draws the current pattern as a drop of the item at the beat would leave it,
// or as it was arranged, and leaves it as it is: what a drag shows at every
// move.
void DrawWithDrop(CProject& project, const CStripItem& item, std::int32_t beat,
                  const std::function<void()>& draw);
void DrawArranged(CProject& project, const CPattern::CArrangement& arrangement,
                  const std::function<void()>& draw);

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
// is written; so is a file the project is made of (CheckRenderTarget, before
// anything stops); a file that cannot be written throws a refusal of kind
// WriteFailed, for the caller to report, and leaves no file behind.
void RenderPatterns(CSoundOutput& engine, const std::vector<CPattern*>& patterns, const std::string& path);
void RenderPatterns(CSoundOutput& engine, const std::vector<CPattern*>& patterns,
                    std::unique_ptr<CSoundSink> sink);
void RenderPatterns(const std::vector<CPattern*>& patterns, std::int32_t beatLength,
                    const CAmplification& amplification, const std::string& path);
void RenderPatterns(const std::vector<CPattern*>& patterns, std::int32_t beatLength,
                    const CAmplification& amplification, CSoundSink& sink);
