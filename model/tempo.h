// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class CProject;

// The tempo as a musician reads it, and setting it.

// Beats per minute of a beat of beatLength frames: 60 * 44 100 / beatLength.
double BpmOf(std::int32_t beatLength);
// The same with two decimals ("90.00"), whatever the locale; empty for a beat
// length below 1 (none set).
std::string BpmText(std::int32_t beatLength);
// The whole number of frames nearest a beat at bpm beats per minute; nothing
// for a tempo whose beat would be shorter than a frame or longer than a
// minute (kMaxBeatLength), or that is no number.
std::optional<std::int32_t> BeatLengthForBpm(double bpm);

// What the cutting window shows while the marks are dragged, before apply:
// the beats between the marks, the frames per beat and the tempo they give
// ("8 beats · 29 400 frames · 90.00 BPM"), and when the grid they give
// reaches one beat fewer over the sample than it nearly holds, so that a late
// mark cannot lose a beat unseen ("15 beats fit, not 16"; empty otherwise).
struct CMarksReadout {
    std::string text;
    std::string warning;
};
CMarksReadout MarksReadout(std::int32_t startMark, std::int32_t endMark, std::int32_t markBeats,
                           std::int32_t frameCount);

// Whether any slot's sample has a beat grid: until one has, a new tempo only
// sets the beat length that the grids to come are re-timed to.
bool HasAnyGrid(const CProject& project);

// What a change of tempo did, for the dialog to say.
struct CTempoChange {
    int slotsRetimed = 0;        // samples re-timed into new side files
    int fragmentsRecut = 0;      // fragments cut again from those side files
    int inlineFragmentsKept = 0; // fragments holding their own sound, kept as it was
};

// Gives the project a beat length of beatLength frames, as one edit step.
// Before any grid this only sets it: every grid applied afterwards, the first
// included, is re-timed to it. After, every sample with a grid is re-timed to
// it into a new side file (by the slots' re-timer, as ApplyGridMarks
// re-times), and the fragments cut from those samples are cut again from
// their new side files, beat for beat. Fragments that hold their own sound
// (inline) keep it as it is, at the speed it was cut at: at a slower tempo
// each then ends in silence, at a faster one its end is cut, so that it
// still fills its beats. All or nothing: a refusal (a beat length out of
// range, a side file that cannot be written, more sound than a project can
// open, a re-timer this build lacks) leaves the project as it was and no new
// side file behind. The engine must not be playing the project.
CTempoChange ChangeTempo(CProject& project, std::int32_t beatLength);
