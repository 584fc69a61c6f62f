// SPDX-License-Identifier: MIT
#include "app/command.h"

#include "app/texts.h"
#include "platform/app_services.h"

// Supplies the shared ends of every command: how the changes of several steps merge into one
// record, and the two reports a failure can go to, one that shows a warning and one that stays
// silent.
const char* const kCommandOutOfMemoryText = kImportOutOfMemoryText;

namespace {

class CSilentReport final : public CCommandReport {
public:
    void Refused(const CRefusal&) const override {}
    void NoMemory(const char*) const override {}
};

const CSilentReport kSilentReportObject{};

} // namespace

const CCommandReport kWarningReport{};
const CCommandReport& kSilentReport = kSilentReportObject;

CChanges& CChanges::operator|=(const CChanges& other)
{
    // Flags are only ever switched on here. In shownSlot the right side wins when it holds a
    // value, even -1: Slots(2) | Slots(5) gives 5, Slots(2) | Fragments() keeps 2.
    slots = slots || other.slots;
    replacedSlots |= other.replacedSlots;
    if (other.shownSlot) shownSlot = other.shownSlot;
    fragments = fragments || other.fragments;
    patterns = patterns || other.patterns;
    tempo = tempo || other.tempo;
    cleared = cleared || other.cleared;
    refused = refused || other.refused;
    return *this;
}

void CCommandReport::Refused(const CRefusal& refusal) const
{
    // The user who stopped a long operation needs no box to say so.
    if (refusal.Kind() == RefusalKind::Cancelled) return;
    ShowWarning(refusal.FullText().c_str());
}

void CCommandReport::NoMemory(const char* text) const
{
    ShowWarning(text);
}
