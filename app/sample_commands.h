// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/command.h"

class CProject;
class CSoundOutput;
struct CTempoChange;

// The commands of the sample slots and of the cutting window.

// Imports a recording into an empty slot (a format other than the project's
// own converted into a side file). A refusal of the import (its texts
// name the file) or no memory is reported, and the slot stays empty.
CChanges ImportSample(CProject& project, int slot, const std::string& path,
                      const CCommandReport& report = kWarningReport);
// The left click on an empty slot: asks for a recording with the open dialog,
// imports it and selects the slot. Cancelling changes nothing.
CChanges LoadSampleAsked(CProject& project, int slot);
// Selects a slot (also the one selected already): the cutting window starts
// over on it.
CChanges SelectSlot(CProject& project, int slot);
// Asks whether to remove the selected sample, and on Yes removes it (its
// fragments become inline) and selects no slot.
CChanges RemoveSelectedSampleAsked(CProject& project);
// Replaces the sample of a filled slot by a fresh import of the file at path,
// as one edit. The new sample is made first: when the file would not import,
// the slot stays as it was and the user is told why.
CChanges ReloadSample(CProject& project, int slot, const std::string& path);
// The cutting window's reset: the slot's sample reloaded from the file it was
// imported from, without its grid.
CChanges ResetSample(CProject& project, int slot);
// Files dropped from a file manager, loaded as clicks with the dialog would:
// the first into the slot, which must be empty, the next ones into the other
// empty slots in slot order; one edit. The first slot filled is selected.
CChanges DropSamples(CProject& project, int slot, const std::vector<std::string>& paths);
// The refusals of the recordings of the given slots that cannot be read
// (deleted, moved, cut short while the editor ran), each once and by name,
// one paragraph each; empty when all can be.
std::string UnreadableRecordingsText(const CProject& project, const CSlotSet& slots);

// Gives the slot's sample the grid of the marks (see CSampleSlots::
// ApplyGridMarks); a refusal is reported and leaves the sample as it was.
CChanges ApplyGrid(CProject& project, int slot, std::int32_t startMark, std::int32_t endMark,
                   std::int32_t beats, const CCommandReport& report = kWarningReport);

// Sets the project's tempo to a beat of beatLength frames (see ChangeTempo:
// every sample with a grid re-timed, the fragments cut from them cut again),
// as one edit, with the engine stopped first. A refusal is reported and
// changes nothing; what the change did goes to *done when given, for the
// dialog to say. Nothing changes for the beat length the project has.
CChanges SetBeatLength(CProject& project, CSoundOutput* engine, std::int32_t beatLength,
                       CTempoChange* done = nullptr, const CCommandReport& report = kWarningReport);

// Auditions of the slot's sample, played over and over until the engine
// stops: the whole sample, a stretch of frames, or whole beats of its grid.
// Nothing for an empty slot; a data file that cannot be read is a warning
// that names it.
void PlaySample(CProject& project, CSoundOutput& engine, int slot);
void PlaySampleFrames(CProject& project, CSoundOutput& engine, int slot, std::int32_t startFrame,
                      std::int32_t count);
void PlaySampleBeats(CProject& project, CSoundOutput& engine, int slot, std::int32_t firstBeat,
                     std::int32_t count);
