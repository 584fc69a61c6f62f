// SPDX-License-Identifier: MIT
#include "app/fragment_commands.h"

#include "app/texts.h"
#include "model/history.h"
#include "model/project.h"
#include "platform/app_services.h"

namespace {

bool HasFragment(const CProject& project, int index)
{
    return index >= 0 && index < project.fragments.Count();
}

// Appends the copy that make makes of the fragment at index, as one edit; no
// fragment id left is a warning and no step.
CChanges AddCopy(CProject& project, int index,
                 std::unique_ptr<CFragment> (CFragmentList::*make)(const CFragment&))
{
    if (!HasFragment(project, index)) return {};
    CEditStep step(project);
    if (!RunCommand(kWarningReport, [&] {
            CFragmentList& fragments = project.fragments;
            fragments.Append((fragments.*make)(*fragments.At(index)));
        }))
        return CChanges::Refused();
    return CChanges::Fragments();
}

} // namespace

std::unique_ptr<CFragment> CutNewFragment(CProject& project, int slot, std::int32_t firstBeat,
                                          std::int32_t endBeat, const CCommandReport& report)
{
    std::unique_ptr<CFragment> fragment;
    // Only the fragment object can run out of memory here: no drag, and the
    // user can free memory and try again.
    RunCommand(
        report, [&] { fragment = project.fragments.CutFromSlotOrRefuse(slot, firstBeat, endBeat); },
        kImportOutOfMemoryText);
    return fragment;
}

CChanges AddFragment(CProject& project, std::unique_ptr<CFragment> fragment)
{
    if (!fragment) return {};
    CEditStep step(project);
    project.fragments.Append(std::move(fragment));
    return CChanges::Fragments();
}

CChanges DeleteFragmentAsked(CProject& project, int index)
{
    if (!HasFragment(project, index)) return {};
    if (!AskConfirmation(kDeleteFragmentQuestionText)) return {};
    CEditStep step(project);
    project.fragments.RemoveAt(index);
    return CChanges::Fragments() | CChanges::Patterns();
}

CChanges AddReversedCopy(CProject& project, int index)
{
    return AddCopy(project, index, &CFragmentList::ReversedCopy);
}

CChanges AddInvertedCopy(CProject& project, int index)
{
    return AddCopy(project, index, &CFragmentList::InvertedCopy);
}

void PlayFragment(CProject& project, CSoundOutput& engine, int index)
{
    if (HasFragment(project, index)) project.fragments.At(index)->Play(engine);
}
