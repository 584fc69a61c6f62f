// SPDX-License-Identifier: MIT
#include "app/fragment_commands.h"

#include <new>

#include "model/history.h"
#include "model/project.h"
#include "platform/app_services.h"
#include "platform/refusal.h"
#include "platform/texts.h"

std::unique_ptr<CFragment> CutNewFragment(CProject& project, int slot, std::int32_t firstBeat,
                                          std::int32_t endBeat)
{
    try {
        return project.fragments.CutFromSlotOrRefuse(slot, firstBeat, endBeat);
    } catch (const CRefusal& refusal) {
        // The recording has moved or changed since it was loaded: nothing is in
        // doubt yet, and the user can put it back and cut again.
        ShowWarning(refusal.FullText().c_str());
        return nullptr;
    } catch (const std::bad_alloc&) {
        // Only the fragment object can fail here: no drag, and the user can
        // free memory and try again.
        ShowWarning(kImportOutOfMemoryText);
        return nullptr;
    }
}

bool DeleteFragmentAsked(CProject& project, int index)
{
    if (index < 0 || index >= project.fragments.Count()) return false;
    if (!AskConfirmation(kDeleteFragmentQuestionText)) return false;
    CEditStep step(project);
    project.fragments.RemoveAt(index);
    return true;
}
