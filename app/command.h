// SPDX-License-Identifier: MIT
#pragma once

#include <new>
#include <optional>
#include <string>
#include <utility>

#include "model/sample.h"
#include "platform/refusal.h"

// The user's commands are functions of app/, one each, used alike by the
// editor's windows, tamborillo-cli and the player library. A command that
// edits the project opens its own edit step (CEditStep: inside a drag it is
// part of the drag's one edit), does the work through the model, turns a
// refusal into the user's report in one place (RunCommand below) and returns
// what it changed. The editor's main window redraws the windows that show
// what changed; nothing else tells them.
//
// A new command: declare it in the header of its part (sample_, fragment_,
// pattern_ or project_commands.h); open a CEditStep when it edits the
// project; run the model's work through RunCommand with the caller's report
// (a CCommandReport, the warning box by default; the command-line tool brings
// its own); ask questions and files through the platform hooks
// (AskConfirmation, AskFilePath), never a window; and return the CChanges of
// what it touched.

// What a command changed, for the views of the project.
struct CChanges {
    bool slots = false; // the samples in the slots, or which one is selected
    // The slots whose sample was put in or taken out (their label pictures
    // are made anew); a sample changed in its slot (a grid) keeps its label.
    CSlotSet replacedSlots;
    std::optional<int> shownSlot; // the cutting window starts over on this slot (-1: none)
    bool fragments = false;       // the fragment list
    bool patterns = false;        // the patterns, or which one is current, or the bar length
    bool tempo = false;           // the project's beat length (its tempo readout)
    // A new project: the views start over (selection, scroll position).
    bool cleared = false;
    // The command was refused and the user told: nothing changed.
    bool refused = false;

    static CChanges Slots(std::optional<int> shown = std::nullopt)
    {
        CChanges c;
        c.slots = true;
        c.shownSlot = shown;
        return c;
    }
    static CChanges Replaced(int slot)
    {
        CChanges c = Slots();
        c.replacedSlots.set(std::size_t(slot));
        return c;
    }
    static CChanges Fragments()
    {
        CChanges c;
        c.fragments = true;
        return c;
    }
    static CChanges Patterns()
    {
        CChanges c;
        c.patterns = true;
        return c;
    }
    static CChanges Refused()
    {
        CChanges c;
        c.refused = true;
        return c;
    }
    // Everything a project holds, with the cutting window on the selected
    // slot; the samples of the given slots were replaced.
    static CChanges Everything(int selectedSlot, CSlotSet replaced)
    {
        CChanges c = Slots(selectedSlot);
        c.replacedSlots = replaced;
        c.fragments = c.patterns = c.tempo = true;
        return c;
    }

    CChanges& operator|=(const CChanges& other);
    friend CChanges operator|(CChanges a, const CChanges& b) { return a |= b; }
    bool operator==(const CChanges&) const = default;
};

// How a command tells of a refusal. The editor and the player library show it
// as a warning; tamborillo-cli writes it its own way (build names the place in
// its description first, and stops there).
class CCommandReport {
public:
    virtual ~CCommandReport() = default;
    // The refusal's text, its detail on a line of its own; nothing for an
    // operation the user cancelled.
    virtual void Refused(const CRefusal& refusal) const;
    // No memory for the command's work, with the command's own text.
    virtual void NoMemory(const char* text) const;
};

// The editor's report: ShowWarning.
extern const CCommandReport kWarningReport;
// Tells nothing: for a step whose failure the caller has told of already.
extern const CCommandReport& kSilentReport;

// The text of a command that ran out of memory, unless it has its own.
extern const char* const kCommandOutOfMemoryText;

// The one place where a command's refusal becomes a report: runs work and
// returns true when it ran to its end. A refusal, or no memory (with the
// command's text), is reported and gives false; what the model left changed
// before it refused is the model's to undo (its operations refuse before
// they change anything).
template <typename Work>
bool RunCommand(const CCommandReport& report, Work&& work, const char* noMemoryText = kCommandOutOfMemoryText)
{
    try {
        std::forward<Work>(work)();
        return true;
    } catch (const CRefusal& refusal) {
        report.Refused(refusal);
    } catch (const std::bad_alloc&) {
        report.NoMemory(noMemoryText);
    }
    return false;
}
