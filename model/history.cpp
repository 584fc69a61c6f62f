// SPDX-License-Identifier: MIT
#include "model/history.h"

#include <algorithm>

#include "model/project.h"

namespace {

bool SameSample(const std::optional<CSample>& a, const std::optional<CSample>& b)
{
    if (!a || !b) return !a && !b;
    return a->dataPath == b->dataPath && a->previousPath == b->previousPath &&
           a->dataOffset == b->dataOffset && a->firstFrame == b->firstFrame &&
           a->framesPerBeat == b->framesPerBeat && a->beatCount == b->beatCount &&
           a->frameCount == b->frameCount && a->colour == b->colour && a->ownsDataFile == b->ownsDataFile;
}

bool SameFragment(const CFragment& a, const CFragment& b)
{
    return a.id == b.id && a.lengthBeats == b.lengthBeats && a.sourcePath == b.sourcePath &&
           a.firstBeat == b.firstBeat && (a.frames.SharesBlockWith(b.frames) || a.frames == b.frames);
}

} // namespace

CProjectState CProjectState::Of(const CProject& project)
{
    CProjectState state;
    state.fragmentCounter = project.fragmentCounter;
    state.beatLength = project.slots.beatLength;
    for (int i = 0; i < kSlotCount; ++i) {
        const CSample* sample = project.slots.Sample(i);
        if (!sample) continue;
        // The copy takes the sample's fields, not the frames it may have cached.
        CSample copy;
        copy.dataPath = sample->dataPath;
        copy.previousPath = sample->previousPath;
        copy.dataOffset = sample->dataOffset;
        copy.firstFrame = sample->firstFrame;
        copy.framesPerBeat = sample->framesPerBeat;
        copy.beatCount = sample->beatCount;
        copy.frameCount = sample->frameCount;
        copy.colour = sample->colour;
        copy.ownsDataFile = sample->ownsDataFile;
        copy.namedByProjectFile = sample->namedByProjectFile;
        state.samples[std::size_t(i)] = std::move(copy);
    }
    state.fragments.reserve(std::size_t(project.fragments.Count()));
    for (int i = 0; i < project.fragments.Count(); ++i)
        state.fragments.push_back(*project.fragments.At(i)); // shares the sound
    for (const auto& p : project.patterns.patterns)
        state.patterns.push_back(
            {p->groupNumber, p->length, p->beats, p->shownTrack, p->flags, p->loopCounts});
    state.barLength = project.patterns.barLength;
    state.currentPattern = project.patterns.currentPattern;
    return state;
}

void CProjectState::RestoreInto(CProject& project) const
{
    project.fragmentCounter = fragmentCounter;
    project.slots.beatLength = beatLength;
    const CProjectState now = Of(project);
    for (int i = 0; i < kSlotCount; ++i) {
        const auto& kept = samples[std::size_t(i)];
        if (SameSample(now.samples[std::size_t(i)], kept)) continue; // its label picture can stay
        project.slots.slots[std::size_t(i)] = kept ? std::make_unique<CSample>(*kept) : nullptr;
        project.view->SlotChanged(i);
    }
    if (!project.slots.Sample(project.slots.selectedSlot)) project.slots.selectedSlot = -1;
    project.view->ShowSlot(project.slots.selectedSlot);
    project.view->RedrawSampleSlots();

    auto& items = project.fragments.Items();
    items.clear();
    for (const CFragment& f : fragments)
        items.push_back(std::make_unique<CFragment>(f));
    project.view->RedrawFragments();

    project.patterns.patterns.clear();
    for (const CPatternState& p : patterns) {
        auto pattern = std::make_unique<CPattern>(project);
        pattern->groupNumber = p.groupNumber;
        pattern->Grow(p.length);
        pattern->beats = p.beats;
        pattern->shownTrack = p.shownTrack;
        pattern->flags = p.flags;
        pattern->loopCounts = p.loopCounts;
        project.patterns.patterns.push_back(std::move(pattern));
    }
    project.patterns.barLength = barLength;
    project.patterns.currentPattern = currentPattern;
    project.view->RedrawPatterns();
}

bool CProjectState::SameAs(const CProjectState& other) const
{
    if (fragmentCounter != other.fragmentCounter || beatLength != other.beatLength ||
        barLength != other.barLength || currentPattern != other.currentPattern ||
        patterns != other.patterns || fragments.size() != other.fragments.size())
        return false;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (!SameSample(samples[i], other.samples[i])) return false;
    for (std::size_t i = 0; i < fragments.size(); ++i)
        if (!SameFragment(fragments[i], other.fragments[i])) return false;
    return true;
}

bool CProjectState::NamesDataFile(const std::string& path) const
{
    return std::any_of(samples.begin(), samples.end(),
                       [&](const auto& s) { return s && s->dataPath == path; });
}

CEditHistory::CEditHistory(CProject& owner) : project(owner)
{
    project.history = this;
}

CEditHistory::~CEditHistory()
{
    Clear();
    project.history = nullptr;
}

void CEditHistory::Begin()
{
    if (depth++ == 0) begun = CProjectState::Of(project);
}

void CEditHistory::End()
{
    if (depth == 0 || --depth > 0 || !begun) return;
    CProjectState before = std::move(*begun);
    begun.reset();
    depth = 0;
    if (before.SameAs(CProjectState::Of(project))) {
        DeleteSideFilesOf(before);
        return;
    }
    undo.push_back(std::move(before));
    Drop(redo, redo.size(), true);
    if (undo.size() > kMaxSteps) Drop(undo, undo.size() - kMaxSteps, true);
    if (project.view) project.view->ProjectEdited();
}

void CEditHistory::Abandon()
{
    // An inner edit that was given up leaves the outer one going.
    if (depth == 0 || --depth > 0 || !begun) return;
    CProjectState before = std::move(*begun);
    begun.reset();
    depth = 0;
    DeleteSideFilesOf(before);
}

bool CEditHistory::Undo()
{
    if (undo.empty()) return false;
    begun.reset();
    depth = 0;
    redo.push_back(CProjectState::Of(project));
    undo.back().RestoreInto(project);
    undo.pop_back();
    return true;
}

bool CEditHistory::Redo()
{
    if (redo.empty()) return false;
    begun.reset();
    depth = 0;
    undo.push_back(CProjectState::Of(project));
    redo.back().RestoreInto(project);
    redo.pop_back();
    return true;
}

void CEditHistory::Clear()
{
    std::optional<CProjectState> unfinished = std::move(begun);
    begun.reset();
    depth = 0;
    Drop(undo, undo.size(), true);
    Drop(redo, redo.size(), true);
    if (unfinished) DeleteSideFilesOf(*unfinished);
}

bool CEditHistory::NamesDataFile(const std::string& path) const
{
    const auto names = [&](const CProjectState& s) { return s.NamesDataFile(path); };
    return (begun && begun->NamesDataFile(path)) || std::any_of(undo.begin(), undo.end(), names) ||
           std::any_of(redo.begin(), redo.end(), names);
}

void CEditHistory::Drop(std::deque<CProjectState>& steps, std::size_t count, bool fromFront)
{
    for (std::size_t i = 0; i < count && !steps.empty(); ++i) {
        CProjectState dropped = std::move(fromFront ? steps.front() : steps.back());
        if (fromFront)
            steps.pop_front();
        else
            steps.pop_back();
        DeleteSideFilesOf(dropped);
    }
}

void CEditHistory::DeleteSideFilesOf(const CProjectState& dropped)
{
    // A side file whose sample is no longer in the project, in any step, nor
    // in a saved project file, can come back no more: it goes.
    for (const auto& sample : dropped.samples) {
        if (!sample || sample->ownsDataFile != 1) continue;
        const std::string& path = sample->dataPath;
        if (project.slots.FindSlotByPath(path) != -1 || !project.MayDeleteDataFile(path)) continue;
        CSample copy = *sample;
        copy.DeleteOwnedDataFile();
    }
}

CEditStep::CEditStep(CProject& project) : history(project.history)
{
    if (history) history->Begin();
}

CEditStep::~CEditStep()
{
    if (history) history->End();
}
