// SPDX-License-Identifier: MIT
#include "model/history.h"

#include <algorithm>

#include "model/project.h"
#include "sound/sound_output.h"

namespace {

// Keeps states of the whole project around edits and moves the project between them for undo and
// redo. A CEditStep calls Begin, which takes a CProjectState, and its destructor calls End, which
// keeps that state as an undo step when the project has changed since. Undo and Redo first put the
// present state on the opposite deque, then bring a kept one back with RestoreInto. Sound blocks
// and unchanged pattern arrays are shared between states, so many steps can be held. Stamps tell
// whether the project is in the state last saved, and steps that are dropped may take side files
// with them.
bool SameSample(const std::optional<CSample>& kept, const CSample* a)
{
    // With either one missing, the two match only when both are missing; below this line both can
    // be read.
    if (!kept || !a) return !kept && !a;
    return kept->Record() == a->Record();
}

// The shared block is tested first, so samples are compared one by one only when two fragments
// hold separate blocks. The picture takes no part.
bool SameFragment(const CFragment& a, const CFragment& b)
{
    return a.id == b.id && a.lengthBeats == b.lengthBeats && a.sourcePath == b.sourcePath &&
           a.firstBeat == b.firstBeat && (a.frames.SharesBlockWith(b.frames) || a.frames == b.frames);
}

// The pattern's arrays: those of a neighbour's pattern near its index when
// they are the same, else a copy.
std::shared_ptr<const CPatternArrays> ArraysOf(const CPattern& pattern, std::size_t index,
                                               std::initializer_list<const CProjectState*> neighbours)
{
    // Looks at the same index, then one before and one after, so a single inserted or deleted
    // pattern does not cause the patterns behind it to be copied again.
    for (const CProjectState* neighbour : neighbours) {
        if (!neighbour) continue;
        for (const std::size_t at : {index, index - 1, index + 1}) {
            if (at >= neighbour->patterns.size()) continue; // index - 1 of 0 wraps round
            const auto& arrays = neighbour->patterns[at].arrays;
            if (pattern.HasArrays(*arrays)) return arrays;
        }
    }
    return std::make_shared<const CPatternArrays>(pattern.Arrangement());
}

} // namespace

// Samples are copied without cached frames, fragments share their sound, and pattern arrays are
// shared with a neighbour where they match. The stamp stays 0; the history sets it when it keeps
// the state.
CProjectState CProjectState::Of(const CProject& project,
                                std::initializer_list<const CProjectState*> neighbours)
{
    CProjectState state;
    state.fragmentCounter = project.fragmentCounter;
    state.beatLength = project.slots.beatLength;
    for (int i = 0; i < kSlotCount; ++i) {
        const CSample* sample = project.slots.Sample(i);
        if (!sample) continue;
        // The copy takes the sample's fields, not the frames it may have cached.
        CSample copy(sample->Record());
        // Set by hand, beside the record the copy was made from.
        copy.namedByProjectFile = sample->namedByProjectFile;
        state.samples[std::size_t(i)] = std::move(copy);
    }
    state.fragments.reserve(std::size_t(project.fragments.Count()));
    for (int i = 0; i < project.fragments.Count(); ++i)
        state.fragments.push_back(*project.fragments.At(i)); // shares the sound
    state.patterns.reserve(project.patterns.patterns.size());
    for (std::size_t i = 0; i < project.patterns.patterns.size(); ++i) {
        const CPattern& p = *project.patterns.patterns[i];
        state.patterns.push_back({p.groupNumber, ArraysOf(p, i, neighbours)});
    }
    state.barLength = project.patterns.barLength;
    state.currentPattern = project.patterns.currentPattern;
    return state;
}

// Works on a const state and copies out of it, so the step itself is left whole. Patterns and
// fragments are made as new objects, so pointers to the old ones are invalid afterwards.
CSlotSet CProjectState::RestoreInto(CProject& project) const
{
    CSlotSet replaced;
    project.fragmentCounter = fragmentCounter;
    project.slots.beatLength = beatLength;
    for (int i = 0; i < kSlotCount; ++i) {
        const auto& kept = samples[std::size_t(i)];
        if (SameSample(kept, project.slots.Sample(i))) continue; // its label picture can stay
        project.slots.slots[std::size_t(i)] = kept ? std::make_unique<CSample>(*kept) : nullptr;
        replaced.set(std::size_t(i));
    }
    // The selected slot is not part of a state, so a selection whose sample has just gone is reset
    // to -1.
    if (!project.slots.Sample(project.slots.selectedSlot)) project.slots.selectedSlot = -1;

    // Items() also marks the id index as out of date, so it no longer leads to the fragments
    // destroyed here.
    auto& items = project.fragments.Items();
    items.clear();
    for (const CFragment& f : fragments)
        items.push_back(std::make_unique<CFragment>(f));

    project.patterns.patterns.clear();
    for (const CPatternState& p : patterns) {
        auto pattern = std::make_unique<CPattern>(project);
        pattern->groupNumber = p.groupNumber;
        pattern->SetArrangement(*p.arrays);
        project.patterns.patterns.push_back(std::move(pattern));
    }
    project.patterns.barLength = barLength;
    project.patterns.currentPattern = currentPattern;
    return replaced;
}

// The cheap numbers and the list sizes come first. Equal sizes also make the indexing in the loops
// below valid.
bool CProjectState::SameAs(const CProject& project) const
{
    const CPatternList& list = project.patterns;
    if (fragmentCounter != project.fragmentCounter || beatLength != project.slots.beatLength ||
        barLength != list.barLength || currentPattern != list.currentPattern ||
        patterns.size() != list.patterns.size() || fragments.size() != std::size_t(project.fragments.Count()))
        return false;
    for (std::size_t i = 0; i < patterns.size(); ++i)
        if (patterns[i].groupNumber != list.patterns[i]->groupNumber ||
            !list.patterns[i]->HasArrays(*patterns[i].arrays))
            return false;
    for (int i = 0; i < kSlotCount; ++i)
        if (!SameSample(samples[std::size_t(i)], project.slots.Sample(i))) return false;
    for (std::size_t i = 0; i < fragments.size(); ++i)
        if (!SameFragment(fragments[i], *project.fragments.At(int(i)))) return false;
    return true;
}

bool CProjectState::NamesDataFile(const std::string& path) const
{
    return std::any_of(samples.begin(), samples.end(),
                       [&](const auto& s) { return s && s->dataPath == path; });
}

// Registers itself with the project, which is where CEditStep finds the history.
CEditHistory::CEditHistory(CProject& owner) : project(owner)
{
    project.history = this;
}

// The notice is taken off before Clear, which would otherwise call it.
CEditHistory::~CEditHistory()
{
    changed = nullptr; // whoever listened may be gone
    Clear();
    project.history = nullptr;
}

void CEditHistory::Begin()
{
    // The project is most like the steps on either side of it.
    if (depth++ == 0)
        begun = CProjectState::Of(
            project, {undo.empty() ? nullptr : &undo.back(), redo.empty() ? nullptr : &redo.back()});
}

// Only the outermost End goes on: after Begin, Begin the depth is 2, the first End lowers it to 1
// and returns, the second reaches 0 and keeps the step. An End without a Begin does nothing.
void CEditHistory::End()
{
    if (depth == 0 || --depth > 0 || !begun) return;
    CProjectState before = std::move(*begun);
    begun.reset();
    depth = 0;
    if (before.SameAs(project)) {
        DeleteSideFilesOf(before);
        return;
    }
    // The old state keeps the stamp it had and the project gets a fresh one. With current 5 and
    // lastStamp 7, the step is stamped 5 and current becomes 8, so a stamp is not given to two
    // different states.
    before.stamp = current;
    current = ++lastStamp;
    undo.push_back(std::move(before));
    Drop(redo, redo.size());
    // The step just added can be one too many; the oldest then goes.
    if (undo.size() > kMaxSteps) Drop(undo, undo.size() - kMaxSteps);
    // What plays follows the edit from the next beat on.
    if (engine) engine->Remix();
    Changed();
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

bool CEditHistory::Undo(CSlotSet* replaced)
{
    if (undo.empty()) return false;
    // An edit still open is forgotten. With depth at 0, its later End or Abandon returns at once.
    begun.reset();
    depth = 0;
    // The present state must be taken before RestoreInto overwrites it. The step about to be
    // restored serves as its neighbour, so unchanged pattern arrays are shared.
    redo.push_back(CProjectState::Of(project, {&undo.back()}));
    redo.back().stamp = current;
    const CSlotSet restored = undo.back().RestoreInto(project);
    if (replaced) *replaced = restored;
    // The stamp comes back with the state: undoing to the state that was saved makes current equal
    // saved again, and no edits count as unsaved.
    current = undo.back().stamp;
    undo.pop_back();
    Changed();
    return true;
}

// The mirror of Undo, with the two deques exchanged.
bool CEditHistory::Redo(CSlotSet* replaced)
{
    if (redo.empty()) return false;
    begun.reset();
    depth = 0;
    // No limit is checked here, as Undo and Redo only move steps across and the two deques
    // together hold no more than End left.
    undo.push_back(CProjectState::Of(project, {&redo.back()}));
    undo.back().stamp = current;
    const CSlotSet restored = redo.back().RestoreInto(project);
    if (replaced) *replaced = restored;
    current = redo.back().stamp;
    redo.pop_back();
    Changed();
    return true;
}

void CEditHistory::Clear()
{
    // Moving out of an optional leaves it holding a value, so the reset that follows is what makes
    // InEdit false.
    std::optional<CProjectState> unfinished = std::move(begun);
    begun.reset();
    depth = 0;
    Drop(undo, undo.size());
    Drop(redo, redo.size());
    if (unfinished) DeleteSideFilesOf(*unfinished);
    // A new project, or one just read: nothing of it is unsaved.
    current = saved = ++lastStamp;
    Changed();
}

void CEditHistory::MarkSaved()
{
    saved = current;
    Changed();
}

void CEditHistory::MarkEdited()
{
    // A stamp no state has: only the next save matches the project again.
    saved = ++lastStamp;
    Changed();
}

// Looks at the current data paths only; NamedFiles gives the previous paths as well.
bool CEditHistory::NamesDataFile(const std::string& path) const
{
    const auto names = [&](const CProjectState& s) { return s.NamesDataFile(path); };
    return (begun && begun->NamesDataFile(path)) || std::any_of(undo.begin(), undo.end(), names) ||
           std::any_of(redo.begin(), redo.end(), names);
}

std::set<std::string> CEditHistory::NamedFiles() const
{
    std::set<std::string> named;
    const auto add = [&](const CProjectState& state) {
        for (const auto& s : state.samples) {
            if (!s) continue;
            named.insert(s->dataPath);
            if (!s->previousPath.empty()) named.insert(s->previousPath);
        }
    };
    if (begun) add(*begun);
    for (const CProjectState& state : undo)
        add(state);
    for (const CProjectState& state : redo)
        add(state);
    return named;
}

// A step leaves the deque before its files are looked at, so NamesDataFile no longer finds them
// through it.
void CEditHistory::Drop(std::deque<CProjectState>& steps, std::size_t count)
{
    for (std::size_t i = 0; i < count && !steps.empty(); ++i) {
        CProjectState dropped = std::move(steps.front());
        steps.pop_front();
        DeleteSideFilesOf(dropped);
    }
}

// Considers only samples marked as owning their file, and leaves a file alone while a slot still
// uses it or the project does not allow its deletion.
void CEditHistory::DeleteSideFilesOf(const CProjectState& dropped)
{
    // A side file whose sample is no longer in the project, in any step, nor
    // in a saved project file, can come back no more: it goes.
    for (const auto& sample : dropped.samples) {
        if (!sample || sample->ownsDataFile != 1) continue;
        const std::string& path = sample->dataPath;
        if (project.slots.FindSlotByPath(path) != -1 || !project.MayDeleteDataFile(path)) continue;
        // The dropped state is const, so the deletion is done through a copy of the sample.
        CSample copy = *sample;
        copy.DeleteOwnedDataFile();
    }
}

// The pointer is taken once and used again in the destructor, so the history must outlive the
// step.
CEditStep::CEditStep(CProject& project) : history(project.history)
{
    if (history) history->Begin();
}

CEditStep::~CEditStep()
{
    if (!history) return;
    if (givenUp)
        history->Abandon();
    else
        history->End();
}
