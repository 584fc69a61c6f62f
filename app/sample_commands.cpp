// SPDX-License-Identifier: MIT
#include "app/sample_commands.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "app/texts.h"
#include "model/history.h"
#include "model/project.h"
#include "model/tempo.h"
#include "model/texts.h"
#include "platform/app_services.h"
#include "platform/file.h"
#include "sound/sound_output.h"

CChanges ImportSample(CProject& project, int slot, const std::string& path, const CCommandReport& report)
{
    CEditStep step(project);
    if (!RunCommand(
            report, [&] { project.slots.ImportWav(slot, path); }, kImportOutOfMemoryText))
        return CChanges::Refused();
    return CChanges::Replaced(slot);
}

CChanges LoadSampleAsked(CProject& project, int slot)
{
    if (slot < 0 || slot >= kSlotCount || project.slots.Sample(slot)) return {};
    CFileDialogRequest request;
    request.defaultExtension = kSoundFilesExtension;
    request.filter = kSoundFilesFilter;
    request.mustExist = true;
    const std::optional<std::string> path = AskFilePath(request);
    if (!path) return {};
    const CChanges imported = ImportSample(project, slot, *path);
    if (imported.refused) return imported;
    return imported | SelectSlot(project, slot);
}

CChanges SelectSlot(CProject& project, int slot)
{
    project.slots.selectedSlot = slot;
    return CChanges::Slots(slot);
}

CChanges RemoveSelectedSampleAsked(CProject& project)
{
    const int slot = project.slots.selectedSlot;
    if (slot == -1 || !project.slots.Sample(slot)) return {};
    if (!AskConfirmation(kRemoveSampleQuestionText)) return {};
    CEditStep step(project);
    project.slots.RemoveSample(slot);
    project.slots.selectedSlot = -1;
    // Its fragments are inline now: drawn black, wherever they are shown.
    return CChanges::Replaced(slot) | CChanges::Slots(-1) | CChanges::Fragments() | CChanges::Patterns();
}

CChanges ReloadSample(CProject& project, int slot, const std::string& path)
{
    if (!project.slots.Sample(slot)) return {};
    CEditStep step(project); // the removal and the import are one edit
    // The new sample is made first: a refusal leaves the slot, its grid and
    // the tie of its fragments as they were.
    if (!RunCommand(
            kWarningReport, [&] { project.slots.ReloadSample(slot, path); }, kImportOutOfMemoryText))
        return CChanges::Refused();
    // Its fragments are inline now: drawn black, wherever they are shown.
    return CChanges::Replaced(slot) | CChanges::Fragments() | CChanges::Patterns() | CChanges::Slots(slot);
}

CChanges ResetSample(CProject& project, int slot)
{
    const CSample* sample = project.slots.Sample(slot);
    if (!sample) return {};
    // A copy: the reload destroys the sample that holds the path.
    const std::string path = sample->DisplayPath();
    return ReloadSample(project, slot, path);
}

CChanges DropSamples(CProject& project, int slot, const std::vector<std::string>& paths)
{
    if (paths.empty()) {
        ShowWarning(kDropNoFilesText);
        return {};
    }
    if (slot < 0 || slot >= kSlotCount || project.slots.Sample(slot)) {
        ShowWarning(kDropOnEmptySlotText);
        return {};
    }
    CEditStep step(project); // every file of one drop is one edit
    std::vector<int> targets{slot};
    for (int i = 0; i < kSlotCount; ++i)
        if (i != slot && !project.slots.Sample(i)) targets.push_back(i);
    std::size_t next = 0;
    int first = -1;
    CChanges changes;
    for (const std::string& path : paths) {
        if (next == targets.size()) {
            ShowWarning(kDropTooManyText);
            break;
        }
        // A file that is refused leaves its slot empty for the next one.
        const CChanges imported = ImportSample(project, targets[next], path);
        if (imported.refused) continue;
        changes |= imported;
        if (first == -1) first = targets[next];
        ++next;
    }
    if (first != -1) changes |= SelectSlot(project, first);
    return changes;
}

std::string UnreadableRecordingsText(const CProject& project, const CSlotSet& slots)
{
    std::string unreadable;
    std::set<std::string> told;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const CSample* sample = project.slots.Sample(slot);
        if (!sample || !slots.test(std::size_t(slot)) || told.contains(sample->dataPath)) continue;
        try {
            OpenSampleData(*sample,
                           std::uint64_t(std::max(sample->dataOffset, 0)) +
                               4 * std::uint64_t(std::max(sample->frameCount, 0)),
                           kReadFramesFailedText);
        } catch (const CRefusal& refusal) {
            told.insert(sample->dataPath);
            unreadable += (unreadable.empty() ? "" : "\n\n") + refusal.FullText();
        }
    }
    return unreadable;
}

CChanges ApplyGrid(CProject& project, int slot, std::int32_t startMark, std::int32_t endMark,
                   std::int32_t beats, const CCommandReport& report)
{
    CEditStep step(project);
    const std::int32_t beatLength = project.slots.beatLength;
    if (!RunCommand(report, [&] { project.slots.ApplyGridMarks(slot, startMark, endMark, beats); }))
        return CChanges::Refused();
    CChanges changes = CChanges::Slots(slot);
    changes.tempo = project.slots.beatLength != beatLength; // the first grid sets it
    return changes;
}

CChanges SetBeatLength(CProject& project, CSoundOutput* engine, std::int32_t beatLength, CTempoChange* done,
                       const CCommandReport& report)
{
    if (beatLength == project.slots.beatLength) return {};
    if (engine) engine->Stop(); // the fragments and samples it may be playing are replaced
    CEditStep step(project);
    CTempoChange change;
    if (!RunCommand(report, [&] { change = ChangeTempo(project, beatLength); })) return CChanges::Refused();
    if (done) *done = change;
    // Every re-timed sample has new frames for its label; every fragment and
    // pattern beat has a new length.
    CSlotSet retimed;
    for (int i = 0; i < kSlotCount; ++i)
        if (const CSample* sample = project.slots.Sample(i); sample && sample->HasGrid())
            retimed.set(std::size_t(i));
    return CChanges::Everything(project.slots.selectedSlot, retimed);
}

// A recording that has gone costs nothing in memory: the audition is refused
// with a warning that names it, and the editor goes on.
void PlaySample(CProject& project, CSoundOutput& engine, int slot)
{
    if (CSample* sample = project.slots.Sample(slot))
        RunCommand(kWarningReport, [&] { sample->PlayAll(engine); });
}

void PlaySampleFrames(CProject& project, CSoundOutput& engine, int slot, std::int32_t startFrame,
                      std::int32_t count)
{
    if (CSample* sample = project.slots.Sample(slot))
        RunCommand(kWarningReport, [&] { sample->PlayFrames(engine, startFrame, count); });
}

void PlaySampleBeats(CProject& project, CSoundOutput& engine, int slot, std::int32_t firstBeat,
                     std::int32_t count)
{
    if (CSample* sample = project.slots.Sample(slot))
        RunCommand(kWarningReport, [&] { sample->PlayBeats(engine, firstBeat, count); });
}
