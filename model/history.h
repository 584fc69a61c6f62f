// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/fragment.h"
#include "model/pattern.h"
#include "model/sample.h"

class CProject;
class CSoundOutput;

// Everything a project holds that an edit can change, as a step of the undo
// history keeps it: what the project file holds, with the fragments' sound
// shared with the project, never copied (see CFrames), and each pattern's
// arrays shared with the steps next to it for as long as they are the same.
struct CProjectState {
    struct CPatternState {
        std::int32_t groupNumber = 1;
        std::shared_ptr<const CPatternArrays> arrays; // never null
    };

    std::int32_t fragmentCounter = 0;
    std::int32_t beatLength = -1;
    std::array<std::optional<CSample>, kSlotCount> samples; // without their cached frames
    std::vector<CFragment> fragments;
    std::vector<CPatternState> patterns;
    std::int32_t barLength = 4;
    std::int32_t currentPattern = 0;
    // Which state of the history this is, to tell the saved one again after
    // undo and redo (kept by CEditHistory, not part of the contents).
    std::uint64_t stamp = 0;

    // The project's state. A pattern whose arrays are those of a pattern of a
    // neighbouring state (at its index, or one to either side, as after a
    // pattern was inserted or deleted) shares them; only the others are copied.
    static CProjectState Of(const CProject& project,
                            std::initializer_list<const CProjectState*> neighbours = {});
    // Puts the project in this state; the engine must not be playing it.
    // Returns the slots whose sample it replaced (put in, taken out or
    // exchanged).
    CSlotSet RestoreInto(CProject& project) const;
    // The project holds the same contents (fragments the same when their
    // fields are and their sound is the same block).
    bool SameAs(const CProject& project) const;
    // True when a sample of this state has its sound in the file at path.
    bool NamesDataFile(const std::string& path) const;
};

// The undo history of one project: the states before each edit, and those
// undone since the last edit. An edit is reported by its beginning (Begin,
// which takes the state) and its end (End, which keeps the step when the
// project changed); a drag is one edit from press to release, however many
// moves it has.
//
// Side files: a re-timed sample's side file is deleted when its sample leaves
// its slot, but not while a step of the history could bring the sample back.
// Such a file is deleted when the last step that names it goes (it falls out
// of the history, the history is cleared or destroyed), unless the project
// names it again or a saved project file does.
class CEditHistory {
public:
    static constexpr std::size_t kMaxSteps = 250;

    explicit CEditHistory(CProject& project);
    ~CEditHistory();
    CEditHistory(const CEditHistory&) = delete;
    CEditHistory& operator=(const CEditHistory&) = delete;

    // An edit begins: the state it starts from is taken. Edits nest: a
    // command that is one edit on its own is, inside a drag, part of the
    // drag's edit; only the outermost Begin and End count.
    void Begin();
    // The edit has ended: a step is kept when the project changed, and the
    // steps that were undone are dropped.
    void End();
    // The edit was given up (refused, or cancelled) and left the project as
    // it was: the outermost edit ends without a step.
    void Abandon();
    bool InEdit() const { return begun.has_value(); }

    bool CanUndo() const { return !undo.empty(); }
    bool CanRedo() const { return !redo.empty(); }
    // Each returns false when there is nothing to go back or forward to, and
    // tells the slots whose sample it replaced. The caller stops the engine
    // first: the patterns are replaced.
    bool Undo(CSlotSet* replaced = nullptr);
    bool Redo(CSlotSet* replaced = nullptr);

    // New and Open: no step survives a new project.
    void Clear();

    // Whether a step names the data file at path: its sample could come back.
    bool NamesDataFile(const std::string& path) const;
    // Every data file and previous path the samples of the steps name (the
    // edit begun too): files an undo or a redo could need again.
    std::set<std::string> NamedFiles() const;

    std::size_t UndoSteps() const { return undo.size(); }

    // Unsaved edits: the project is not in the state it was last saved or
    // opened in. Edits undone back to that state count as none; once that
    // state has left the history (or after MarkEdited) only a save is.
    bool HasUnsavedEdits() const { return current != saved; }
    // The project is what its file holds now (saved, opened; Clear does it too).
    void MarkSaved();
    // The project differs from any file (opened with recordings found
    // elsewhere, or restored from a recovery copy) until it is saved.
    void MarkEdited();
    // Called after the project's state moved or was marked: a step kept, an
    // undo, a redo, a clear, a save. The editor's title and its recovery copy
    // follow it; the notice must not edit the project.
    void SetChangeNotice(std::function<void()> notice) { changed = std::move(notice); }

    // The engine that plays the project, when there is one: after each edit
    // that changed the project it mixes again what is not yet heard.
    CSoundOutput* engine = nullptr;

private:
    // The oldest count steps go.
    void Drop(std::deque<CProjectState>& steps, std::size_t count);
    void DeleteSideFilesOf(const CProjectState& dropped);

    CProject& project;
    std::optional<CProjectState> begun;
    int depth = 0;                  // of nested Begins
    std::deque<CProjectState> undo; // oldest first
    std::deque<CProjectState> redo; // the next to redo last
    std::uint64_t current = 0;      // the stamp of the project's present state
    std::uint64_t saved = 0;        // the stamp of the state last saved or opened
    std::uint64_t lastStamp = 0;
    std::function<void()> changed;
    void Changed() const
    {
        if (changed) changed();
    }
};

// One edit of the project for as long as it lives: Begin when made, End when
// it goes (or Abandon, once given up), nothing when the project has no
// history (the command-line tool's and the player library's). A drag holds
// one from its press to its release.
class CEditStep {
public:
    explicit CEditStep(CProject& project);
    ~CEditStep();
    CEditStep(const CEditStep&) = delete;
    CEditStep& operator=(const CEditStep&) = delete;

    // The edit came to nothing (a drag cancelled or dropped where it drops
    // nothing): it ends without a step.
    void GiveUp() { givenUp = true; }

private:
    CEditHistory* history;
    bool givenUp = false;
};
