// SPDX-License-Identifier: MIT
#include <filesystem>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "model/history.h"
#include "model/tempo.h"
#include "tests/support/model_fixture.h"

namespace {

// A project of two recordings (the second of another tempo), fragments of
// every kind and two patterns with loops: something for every edit to change.
class HistoryTest : public ModelTest {
protected:
    // Fragments get ids 1 (two beats), 2 (one beat) and 3 (the reversed copy of 1). InsertNew puts
    // the new pattern in front of the current one and selects it, so the tests find the pattern
    // with beats {1, -1, 2}, the flag and the loop at index 1, and the current one, {0, 3, -3}, at
    // index 0.
    void SetUp() override
    {
        ModelTest::SetUp();
        AddSample(0, CountingFrames(1600), "first.wav");
        project.slots.ApplyGridMarks(0, 0, 1600, 4); // 400 frames per beat: the beat length
        AddSample(1, CountingFrames(1200, 9), "second.wav");
        project.fragments.Append(project.fragments.CutFromSlot(0, 0, 2));
        project.fragments.Append(project.fragments.CutFromSlot(0, 2, 3));
        project.fragments.Append(project.fragments.ReversedCopy(*project.fragments.At(0)));
        CPattern& p = project.patterns.Current();
        p.PlaceFragment(0, 1);
        p.PlaceFragment(2, 2);
        p.SetFlag(0, 1);
        p.SetLoop(2, 1, 3);
        project.patterns.InsertNew();
        project.patterns.Current().PlaceFragment(1, 3);
        project.patterns.Current().groupNumber = 4;
    }

    // One edit as the windows report it.
    void Edit(const std::function<void()>& change)
    {
        history.Begin();
        change();
        history.End();
    }

    // A member of the derived class, so it is made after the project it is given and destroyed
    // before it. SetUp changes the project outside Begin and End, so nothing there is a step to
    // undo.
    CEditHistory history{project};
};

// The edit takes the project as a parameter because the table lives outside every fixture and its
// lambdas can capture nothing.
struct EditCase {
    const char* name;
    std::function<void(CProject&)> edit;
};

// Each entry is run from the state SetUp leaves, as the test undoes the one before it; positions
// and ids here rely on that. An entry must change the saved bytes, or the test stops at it.
const EditCase kEditCases[] = {
    {"a WAV loaded into a slot",
     [](CProject& p) { p.slots.ImportWav(2, p.slots.Sample(1)->dataPath + ".copy.wav"); }},
    {"a sample removed", [](CProject& p) { p.slots.RemoveSample(0); }},
    {"a grid applied, re-timing the recording", [](CProject& p) { p.slots.ApplyGridMarks(1, 0, 1200, 4); }},
    {"a fragment made", [](CProject& p) { p.fragments.Append(p.fragments.CutFromSlot(0, 1, 4)); }},
    {"a fragment deleted", [](CProject& p) { p.fragments.RemoveAt(0); }},
    {"an inverted copy",
     [](CProject& p) { p.fragments.Append(p.fragments.InvertedCopy(*p.fragments.At(1))); }},
    {"a fragment dropped on the strip", [](CProject& p) { p.patterns.Current().PlaceFragment(5, 2); }},
    {"a fragment moved on the strip",
     [](CProject& p) {
         CPattern& q = p.patterns.Current();
         // The take runs first, as it is an argument of the place: it returns 3 and empties beats
         // 1 and 2, then fragment 3 lands on beats 4 and 5 and the pattern grows from 3 to 6
         // beats.
         q.PlaceFragment(4, q.TakeFragment(1));
     }},
    {"a flag removed", [](CProject& p) { p.patterns.patterns[1]->ClearFlag(0, 1); }},
    {"a loop end moved",
     [](CProject& p) {
         CPattern& q = *p.patterns.patterns[1];
         // TakeLoop returns the count it removes, 3, so the loop end moves from beat 2 to beat 3
         // with its count and the pattern grows to 4 beats.
         q.SetLoop(3, 1, q.TakeLoop(2, 1));
     }},
    {"a loop count raised", [](CProject& p) { p.patterns.patterns[1]->RaiseLoopCount(2); }},
    {"a pattern inserted", [](CProject& p) { p.patterns.InsertNew(); }},
    {"a pattern deleted", [](CProject& p) { p.patterns.DeleteCurrent(); }},
    {"a group number changed", [](CProject& p) { p.patterns.Current().groupNumber = 9; }},
    {"the bar length changed", [](CProject& p) { p.patterns.CycleBarLength(); }},
    {"the tempo changed, every slot re-timed", [](CProject& p) { ChangeTempo(p, 320); }},
};

TEST_F(HistoryTest, EveryKindOfEditIsUndoneAndRedoneToTheByte)
{
    // A third recording for the load.
    WriteBytes(project.slots.Sample(1)->dataPath + ".copy.wav", WavBytes(CountingFrames(500)));
    for (const auto& c : kEditCases) {
        SCOPED_TRACE(c.name);
        const auto before = project.Save();
        Edit([&] { c.edit(project); });
        const auto after = project.Save();
        // Without a change there is no step, and the undo below would have nothing of this case to
        // take back.
        ASSERT_NE(after, before) << "the edit changed nothing";
        ASSERT_TRUE(history.CanUndo());
        EXPECT_TRUE(history.Undo());
        EXPECT_EQ(project.Save(), before);
        EXPECT_TRUE(history.Redo());
        EXPECT_EQ(project.Save(), after);
        EXPECT_TRUE(history.Undo()); // back for the next case
        EXPECT_EQ(project.Save(), before);
    }
}

// A step keeps a copy only of the patterns its edit changed: the arrays of
// every other pattern are those of the state next to it, also when a pattern
// was inserted or deleted before them.
TEST_F(HistoryTest, StatesShareTheArraysOfEveryPatternTheEditLeftAsItWas)
{
    // Now there are three patterns: {2} in front, then {0, 3, -3}, then {1, -1, 2}.
    project.patterns.InsertNew();
    project.patterns.Current().PlaceFragment(0, 2);
    project.patterns.currentPattern = 2;
    struct Case {
        const char* name;
        std::function<void(CProject&)> edit;
        // For each pattern after the edit: the pattern of the state before whose
        // arrays it shares, or -1 for a copy of its own.
        std::vector<int> shared;
    };
    // The group number is not among the arrays, so changing it leaves all three shared. Inserting
    // in front gives {-1, 0, 1, 2}: pattern 1 of the new state is pattern 0 of the old.
    const Case cases[] = {
        {"a flag set on pattern 1", [](CProject& p) { p.patterns.patterns[1]->SetFlag(4, 3); }, {0, -1, 2}},
        {"a fragment placed on pattern 2",
         [](CProject& p) { p.patterns.patterns[2]->PlaceFragment(3, 1); },
         {0, 1, -1}},
        {"a group number changed", [](CProject& p) { p.patterns.patterns[0]->groupNumber = 7; }, {0, 1, 2}},
        {"a pattern inserted first",
         [](CProject& p) {
             p.patterns.currentPattern = 0;
             p.patterns.InsertNew();
         },
         {-1, 0, 1, 2}},
        {"the first pattern deleted",
         [](CProject& p) {
             p.patterns.currentPattern = 0;
             p.patterns.DeleteCurrent();
         },
         {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CProjectState before = CProjectState::Of(project);
        c.edit(project);
        // The state before is handed in as the place to find arrays to share. Matching by index
        // alone would copy patterns needlessly after an insert or a delete in front.
        const CProjectState after = CProjectState::Of(project, {&before});
        ASSERT_EQ(after.patterns.size(), c.shared.size());
        for (std::size_t i = 0; i < c.shared.size(); ++i) {
            SCOPED_TRACE(i);
            if (c.shared[i] < 0) {
                for (const auto& p : before.patterns)
                    EXPECT_NE(after.patterns[i].arrays, p.arrays) << "a copy of its own";
            } else {
                // The pointers are compared, so equal but separate arrays would fail.
                EXPECT_EQ(after.patterns[i].arrays, before.patterns[std::size_t(c.shared[i])].arrays);
            }
            EXPECT_TRUE(project.patterns.patterns[i]->HasArrays(*after.patterns[i].arrays));
        }
        EXPECT_TRUE(after.SameAs(project));
        EXPECT_FALSE(before.SameAs(project));
        before.RestoreInto(project);
        EXPECT_TRUE(before.SameAs(project)) << "the state before comes back whole";
    }
}

TEST_F(HistoryTest, AnEditThatChangesNothingIsNoStepAndANewEditDropsTheRedoSteps)
{
    Edit([] {});
    EXPECT_FALSE(history.CanUndo());
    Edit([&] { project.patterns.CycleBarLength(); });
    Edit([&] { project.patterns.CycleBarLength(); });
    history.Undo();
    EXPECT_TRUE(history.CanRedo());
    // One step is left after the undo and this edit makes the second; the undone bar length can no
    // longer be redone.
    Edit([&] { project.patterns.Current().groupNumber = 2; });
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.UndoSteps(), 2u);
}

TEST_F(HistoryTest, UnsavedEditsAreThoseThatLeftTheSavedStateAndUndoingBackToItLeavesNone)
{
    int notices = 0;
    history.SetChangeNotice([&] { ++notices; });
    // Bar lengths run 2, 3, 4, 5 and round again, so each call is a real change and makes a step.
    const auto bars = [&] { project.patterns.CycleBarLength(); };
    struct Case {
        const char* name;
        std::function<void()> steps;
        bool unsaved;
    };
    // What counts is the position in the history, not the content. Undoing past the save and
    // cycling the bar length again gives the very length that was saved, yet the project is
    // unsaved: the new edit dropped the saved state with the redo steps. After MarkEdited, an undo
    // and a redo back to the save still leave it unsaved.
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"an edit", [&] { Edit(bars); }, true},
        {"an edit that changed nothing", [&] { Edit([] {}); }, false},
        {"an edit undone", [&] { Edit(bars), history.Undo(); }, false},
        {"two edits, one undone", [&] { Edit(bars), Edit(bars), history.Undo(); }, true},
        {"an edit undone and redone", [&] { Edit(bars), history.Undo(), history.Redo(); }, true},
        {"undone past the save, then redone to it", [&] { history.Undo(), history.Redo(); }, false},
        {"undone past the save, then another edit", [&] { history.Undo(), Edit(bars); }, true},
        {"an edit, undone, another edit, undone",
         [&] { Edit(bars), history.Undo(), Edit(bars), history.Undo(); }, false},
        {"marked edited, then undone and redone",
         [&] { history.MarkEdited(), history.Undo(), history.Redo(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        history.Clear();
        EXPECT_FALSE(history.HasUnsavedEdits()) << "a cleared history is a saved state";
        Edit(bars); // the state before the save is a step away
        history.MarkSaved();
        EXPECT_FALSE(history.HasUnsavedEdits());
        c.steps();
        EXPECT_EQ(history.HasUnsavedEdits(), c.unsaved);
    }
    EXPECT_GT(notices, 0);

    // The saved state fallen out of the history can never be reached again.
    history.Clear();
    history.MarkSaved();
    // One edit more than is kept: 251 edits with 250 steps leave the state after the first edit as
    // the oldest one, so the undos below stop one short of the save.
    for (std::size_t i = 0; i < CEditHistory::kMaxSteps + 1; ++i)
        Edit(bars);
    while (history.Undo()) {
    }
    EXPECT_TRUE(history.HasUnsavedEdits());
}

TEST_F(HistoryTest, TheHistoryKeepsTheLast250StepsAndDropsTheOldest)
{
    const std::int32_t firstGroup = project.patterns.Current().groupNumber;
    std::int32_t edits = 0;
    const auto editUpTo = [&](std::int32_t count) {
        while (edits < count) {
            ++edits;
            // Gives 2, 3 and so on to 9, then 1: never the number before it, since an edit that
            // changes nothing would not count as a step.
            Edit([&] { project.patterns.Current().groupNumber = 1 + edits % 9; });
        }
    };
    struct Case {
        std::int32_t edits;
        std::size_t kept;
    };
    for (const Case& c : {Case{249, 249}, {250, 250}, {251, 250}, {252, 250}}) {
        SCOPED_TRACE(c.edits);
        // The count is a running total: the first case makes 249 edits and each later one adds a
        // single edit.
        editUpTo(c.edits);
        EXPECT_EQ(history.UndoSteps(), c.kept);
    }
    // All the way back: the oldest two edits are gone, so the group is the
    // one the second edit left.
    while (history.Undo()) {
    }
    EXPECT_NE(project.patterns.Current().groupNumber, firstGroup);
    // 252 edits less the 250 undone leave edit 2, which set 1 + 2 % 9 = 3; the group before the
    // first edit was 4.
    EXPECT_EQ(project.patterns.Current().groupNumber, 1 + 2 % 9);
}

TEST_F(HistoryTest, EditsInsideADragAreOneStepAndAGivenUpInnerEditKeepsTheDragGoing)
{
    const auto before = project.Save();
    // CEditStep is given only the project, so it reaches the history through this pointer.
    project.history = &history;
    // Begin and End nest. Only the outermost End makes the step, so the placed fragment and the
    // flag below are undone together.
    history.Begin(); // the drag's press
    {
        CEditStep drop(project); // a command run by the drag
        project.patterns.Current().PlaceFragment(6, 1);
    }
    EXPECT_FALSE(history.CanUndo()) << "the drag has not ended";
    history.Begin();
    history.Abandon(); // a refused command inside the drag
    project.patterns.Current().SetFlag(3, 6);
    history.End(); // the release
    ASSERT_EQ(history.UndoSteps(), 1u);
    history.Undo();
    EXPECT_EQ(project.Save(), before);
    // The project outlives the history member, so it must not keep pointing to it.
    project.history = nullptr;
}

TEST_F(HistoryTest, IdsAreNeverIssuedTwiceYetTheSavedCounterComesBack)
{
    const auto before = project.Save();
    Edit([&] { project.fragments.Append(project.fragments.CutFromSlot(0, 0, 1)); });
    // SetUp used ids 1 to 3, so this is 4. The undo puts the saved counter back to 3, yet the next
    // cut must get more than 4: the highest id issued is kept apart from what an undo restores.
    const std::int32_t made = project.fragments.At(project.fragments.Count() - 1)->id;
    history.Undo();
    EXPECT_EQ(project.Save(), before) << "the counter the file holds is the one before";
    Edit([&] { project.fragments.Append(project.fragments.CutFromSlot(0, 1, 2)); });
    EXPECT_GT(project.fragments.At(project.fragments.Count() - 1)->id, made)
        << "the undone id is not issued again";
}

TEST_F(HistoryTest, FiftyRandomEditsUndoneAndRedoneAllTheWay)
{
    std::mt19937 random(7);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // Entry i is the project after i steps, with the untouched project at 0, so there is one save
    // more than there are steps.
    std::vector<std::vector<std::uint8_t>> saves = {project.Save()};
    for (int i = 0; i < 50; ++i) {
        Edit([&] {
            CPattern& p = project.patterns.Current();
            switch (pick(9)) {
            case 0:
                // The inner pick takes a remainder by the fragment count, so the list must not be
                // empty. It cannot be: it starts with 3 fragments, and case 6 removes one only
                // when there are at least 8.
                p.PlaceFragment(pick(12), project.fragments.At(pick(project.fragments.Count()))->id);
                break;
            case 1:
                p.TakeFragment(pick(12));
                break;
            case 2:
                p.SetFlag(pick(12), pick(4));
                break;
            case 3:
                p.SetLoop(pick(12), pick(4), 1 + pick(9));
                break;
            case 4:
                p.RaiseLoopCount(pick(12));
                break;
            case 5:
                project.patterns.InsertNew();
                break;
            case 6:
                if (project.fragments.Count() < 8)
                    project.fragments.Append(project.fragments.ReversedCopy(*project.fragments.At(0)));
                else
                    project.fragments.RemoveAt(pick(project.fragments.Count()));
                break;
            case 7:
                p.groupNumber = 1 + pick(9);
                break;
            default:
                // Asks for the current pattern again, as p still refers to the one from before
                // SelectNext.
                project.patterns.SelectNext(), project.patterns.Current().PlaceFragment(0, 1);
                break;
            }
        });
        // Some draws change nothing, such as taking a fragment from an empty beat; they make no
        // step and must add no save.
        if (history.UndoSteps() + 1 > saves.size()) saves.push_back(project.Save());
    }
    ASSERT_EQ(saves.size(), history.UndoSteps() + 1);
    for (std::size_t i = saves.size() - 1; i > 0; --i) {
        ASSERT_TRUE(history.Undo());
        ASSERT_EQ(project.Save(), saves[i - 1]) << "after undoing down to step " << i - 1;
    }
    EXPECT_FALSE(history.CanUndo());
    for (std::size_t i = 1; i < saves.size(); ++i) {
        ASSERT_TRUE(history.Redo());
        ASSERT_EQ(project.Save(), saves[i]) << "after redoing up to step " << i;
    }
}

TEST_F(HistoryTest, ASideFileStaysWhileTheHistoryCanBringItsSampleBack)
{
    Edit([&] { project.slots.ApplyGridMarks(1, 0, 1200, 4); }); // re-timed into a side file
    // Copied as a string, since the sample it is read from leaves the slot below. A side file is
    // needed because 1200 frames over 4 beats are 300 per beat, while the project's beat is 400.
    const std::string side = project.slots.Sample(1)->dataPath;
    ASSERT_EQ(project.slots.Sample(1)->ownsDataFile, 1);
    Edit([&] { project.slots.RemoveSample(1); });
    EXPECT_TRUE(std::filesystem::exists(side)) << "an undo can bring it back";
    history.Undo();
    ASSERT_NE(project.slots.Sample(1), nullptr);
    EXPECT_EQ(project.slots.Sample(1)->dataPath, side);

    Edit([&] { project.slots.RemoveSample(1); });
    EXPECT_TRUE(std::filesystem::exists(side));
    history.Clear(); // New, Open, or the editor ending
    EXPECT_FALSE(std::filesystem::exists(side)) << "nothing can bring it back any more";
}

// What the user has at the side file's name (an empty file, a link to
// nothing) is never taken for it: not when a grid is applied, nor when an undo
// and another edit drop the side file again.
TEST_F(HistoryTest, ASideFileNeverTakesNorDeletesTheUsersEntryAtItsName)
{
    const std::string taken = dir.File("second.resampled0.wav");
    const std::string nothing = dir.File("nothing.wav");
    struct Case {
        const char* name;
        std::function<void()> make;
        std::function<bool()> intact;
    };
    const Case cases[] = {
        {"an empty file", [&] { WriteBytes(taken, {}); },
         [&] {
             return std::filesystem::is_regular_file(std::filesystem::symlink_status(taken)) &&
                    std::filesystem::file_size(taken) == 0;
         }},
        {"a link to nothing", [&] { std::filesystem::create_symlink(nothing, taken); },
         [&] {
             // A write through the link would create its target, so the target must still be
             // missing.
             return std::filesystem::is_symlink(std::filesystem::symlink_status(taken)) &&
                    std::filesystem::read_symlink(taken) == nothing && !std::filesystem::exists(nothing);
         }},
    };
    // Moves on with each case: setting a flag that is already set would be no step, and the redo
    // step would stay along with its side file.
    std::int32_t flagBeat = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        Edit([&] { project.slots.ApplyGridMarks(1, 0, 1200, 4); });
        const std::string side = project.slots.Sample(1)->dataPath;
        EXPECT_EQ(side, dir.File("second.resampled1.wav"));
        EXPECT_TRUE(c.intact()) << "apply";
        ASSERT_TRUE(history.Undo());
        // Drops the redo step, and with it the side file.
        Edit([&] { project.patterns.Current().SetFlag(flagBeat++, 2); });
        EXPECT_FALSE(std::filesystem::exists(side));
        EXPECT_TRUE(c.intact()) << "undo and another edit";
        // Removes the entry itself, the link and not its target, and frees the name for the next
        // case.
        std::filesystem::remove(taken);
    }
}

TEST_F(HistoryTest, ASideFileOfASampleStillInItsSlotOrSavedIsNeverDeleted)
{
    Edit([&] { project.slots.ApplyGridMarks(1, 0, 1200, 4); });
    const std::string side = project.slots.Sample(1)->dataPath;
    history.Clear();
    EXPECT_TRUE(std::filesystem::exists(side)) << "the sample in the slot needs it";

    project.namedDataFiles.insert(side); // a project file was saved naming it
    // After the Clear below, neither a slot nor a step names the file; the entry in namedDataFiles
    // alone keeps it.
    Edit([&] { project.slots.RemoveSample(1); });
    history.Clear();
    EXPECT_TRUE(std::filesystem::exists(side)) << "the saved project needs it";
}

} // namespace
