// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>

#include "app/command.h"

class CFragment;
class CProject;
class CSoundOutput;

// The commands of the fragment window.

// Cuts the beats firstBeat .. endBeat - 1 of the slot's sample into a new
// fragment, not yet in the list. A sample data file that can no longer be read,
// or no fragment id left, is reported (a warning: nothing is in doubt yet, and
// the user can put the recording back and cut again) and gives no fragment
// (and uses no id); the project is untouched. No memory for the fragment
// object is reported too;
// none for its frames is fatal. Null also for beats the sample does not have.
std::unique_ptr<CFragment> CutNewFragment(CProject& project, int slot, std::int32_t firstBeat,
                                          std::int32_t endBeat,
                                          const CCommandReport& report = kWarningReport);

// A fragment cut from a selection dropped on the fragment window: it becomes
// the last fragment.
CChanges AddFragment(CProject& project, std::unique_ptr<CFragment> fragment);

// Asks whether to delete the fragment at index, and on Yes removes it from the
// list and from every pattern. Nothing for an index that holds none.
CChanges DeleteFragmentAsked(CProject& project, int index);

// Appends an inline copy of the fragment at index, played backwards or with
// every sample inverted. Nothing for an index that holds none; no fragment id
// left is reported and changes nothing.
CChanges AddReversedCopy(CProject& project, int index);
CChanges AddInvertedCopy(CProject& project, int index);

// The fragment at index, played over and over until the engine stops.
void PlayFragment(CProject& project, CSoundOutput& engine, int index);
