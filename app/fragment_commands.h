// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>

class CFragment;
class CProject;

// The fragment window's commands that can fail or ask.

// Cuts the beats firstBeat .. endBeat - 1 of the slot's sample into a new
// fragment, not yet in the list. A sample data file that can no longer be read,
// or no fragment id left, is reported with ShowWarning and gives no fragment
// (and uses no id); the project is untouched. No memory for the fragment object is a warning too;
// none for its frames is fatal. Null also for beats the sample does not have.
std::unique_ptr<CFragment> CutNewFragment(CProject& project, int slot, std::int32_t firstBeat,
                                          std::int32_t endBeat);

// Asks whether to delete the fragment at index, and on Yes removes it from the
// list and from every pattern. Returns whether it was deleted.
bool DeleteFragmentAsked(CProject& project, int index);
