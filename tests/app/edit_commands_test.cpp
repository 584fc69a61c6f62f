// SPDX-License-Identifier: MIT
// The commands that edit a project: each is one edit of the history, a refusal
// is one warning and changes nothing, and each says what it changed.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/fragment_commands.h"
#include "app/pattern_commands.h"
#include "app/sample_commands.h"
#include "app/texts.h"
#include "model/history.h"
#include "model/tempo.h"
#include "model/texts.h"
#include "tests/support/model_fixture.h"

namespace {

// Runs editing commands on a project and compares the CChanges they return, the reports gathered
// in rec and the undo steps counted by history. Set-up done through a command makes steps of its
// own, so several tests note the count or clear the history before the call they measure. Reports
// pile up in rec, and the loops that check warnings empty it between rounds.
class EditCommandsTest : public ModelTest {
protected:
    std::string Wav(const std::string& name, int frames) const
    {
        const std::string file = dir.File(name);
        WriteBytes(file, WavBytes(CountingFrames(frames)));
        return file;
    }
    // The warnings' own texts, without the suffix every warning has.
    std::vector<std::string> Warned()
    {
        std::vector<std::string> texts;
        for (const std::string& w : rec->Warnings())
            texts.push_back(w.substr(0, w.find("\n\nYou can continue")));
        return texts;
    }

    // Bound to the base fixture's project, which is constructed before this member. The commands
    // get only the project, and their steps are counted here.
    CEditHistory history{project};
};

// The first import fills slot 1 and stays there while both refusals aim at slot 2. That is why the
// path of kick.wav counts as a file already in a slot, and why the step count is still 1 after
// each case.
TEST_F(EditCommandsTest, AnImportIsOneStepAndARefusalOneWarningThatLeavesTheSlotEmpty)
{
    const std::string wav = Wav("kick.wav", 400);
    const CChanges imported = ImportSample(project, 1, wav);
    ASSERT_NE(project.slots.Sample(1), nullptr);
    EXPECT_FALSE(imported.refused);
    EXPECT_EQ(imported.replacedSlots, CSlotSet().set(1)) << "its label is made";
    EXPECT_EQ(history.UndoSteps(), 1u);

    struct Case {
        const char* name;
        std::string path;
        std::string warning;
    };
    const Case cases[] = {
        {"the file is in a slot already", wav, std::string(kSameFileText) + "\n" + wav},
        {"there is no such file", dir.File("gone.wav"),
         std::string(kCannotOpenWavText) + "\n" + dir.File("gone.wav") + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec->reports.clear();
        const CChanges refused = ImportSample(project, 2, c.path);
        EXPECT_TRUE(refused.refused);
        EXPECT_TRUE(refused.replacedSlots.none());
        EXPECT_EQ(project.slots.Sample(2), nullptr);
        EXPECT_EQ(Warned(), std::vector<std::string>{c.warning});
        EXPECT_EQ(history.UndoSteps(), 1u) << "a refusal is no step";
        EXPECT_FALSE(history.InEdit());
    }
}

// The refused marks are 800 and 800: equal marks count as out of order, not just reversed ones.
// The accepted grid spans 0 to 1600 in 4 beats, so the beat length becomes 1600 / 4 = 400 frames.
TEST_F(EditCommandsTest, AGridRefusedLeavesTheSampleAsItWasAndAGridAppliedShowsTheSlotAnew)
{
    ImportSample(project, 0, Wav("loop.wav", 1600));
    const std::size_t steps = history.UndoSteps();
    const CChanges refused = ApplyGrid(project, 0, 800, 800, 2);
    EXPECT_TRUE(refused.refused);
    EXPECT_FALSE(refused.shownSlot);
    EXPECT_EQ(Warned(), std::vector<std::string>{kMarksOutOfOrderText});
    EXPECT_FALSE(project.slots.Sample(0)->HasGrid());
    EXPECT_EQ(history.UndoSteps(), steps);

    const CChanges applied = ApplyGrid(project, 0, 0, 1600, 4);
    EXPECT_EQ(applied.shownSlot, 0) << "the cutting window starts over in beat mode";
    EXPECT_TRUE(applied.replacedSlots.none()) << "the sample stays in its slot: its label stays";
    EXPECT_EQ(project.slots.Sample(0)->beatCount, 4);
    EXPECT_EQ(project.BeatLength(), 400);
    EXPECT_EQ(history.UndoSteps(), steps + 1);
}

// No elsewhere.wav is written, so the reload must be refused with the old sample, its grid and the
// tie to its fragment intact. The reset then reads the sample's own file and succeeds, which drops
// the grid and leaves the fragment inline.
TEST_F(EditCommandsTest, AReloadOfAFileThatWouldNotImportKeepsTheSampleAndItsGrid)
{
    const std::string wav = Wav("loop.wav", 1600);
    ImportSample(project, 0, wav);
    ApplyGrid(project, 0, 0, 1600, 4);
    project.fragments.Append(project.fragments.CutFromSlot(0, 1, 2));
    const std::size_t steps = history.UndoSteps();

    const CChanges refused = ReloadSample(project, 0, dir.File("elsewhere.wav"));
    EXPECT_TRUE(refused.refused);
    ASSERT_NE(project.slots.Sample(0), nullptr);
    EXPECT_TRUE(project.slots.Sample(0)->HasGrid());
    EXPECT_FALSE(project.fragments.At(0)->IsInline()) << "its fragments stay tied to it";
    EXPECT_EQ(Warned().size(), 1u);
    EXPECT_EQ(history.UndoSteps(), steps);

    project.slots.selectedSlot = 0;
    const CChanges reset = ResetSample(project, 0);
    EXPECT_FALSE(reset.refused);
    EXPECT_FALSE(project.slots.Sample(0)->HasGrid());
    EXPECT_EQ(project.slots.Sample(0)->dataPath, wav);
    EXPECT_TRUE(project.fragments.At(0)->IsInline());
    EXPECT_EQ(reset.shownSlot, 0);
    EXPECT_TRUE(reset.replacedSlots.test(0));
    EXPECT_TRUE(reset.fragments) << "the fragment is drawn black now";
    EXPECT_EQ(project.slots.selectedSlot, 0) << "the selection stays";
    EXPECT_EQ(history.UndoSteps(), steps + 1) << "the removal and the import are one edit";
}

// Slot 0 has a grid and a fragment cut from it; slot 2 has a sample without a grid. Going from 400
// to 500 frames must therefore re-time one slot and recut one fragment. The refusals and the
// unchanged tempo come first, so they are judged against the same 400.
TEST_F(EditCommandsTest, ATempoIsOneStepThatShowsEveryReTimedSampleAnewAndARefusalOneWarning)
{
    ImportSample(project, 0, Wav("loop.wav", 1600));
    ApplyGrid(project, 0, 0, 1600, 4);              // 400 frames a beat
    ImportSample(project, 2, Wav("kick.wav", 300)); // no grid: nothing to re-time
    project.fragments.Append(project.fragments.CutFromSlot(0, 1, 3));
    project.slots.selectedSlot = 2;
    const std::size_t steps = history.UndoSteps();

    struct Case {
        const char* name;
        std::int32_t beatLength;
        const char* warning;
    };
    const Case refused[] = {
        {"no frames", 0, kTempoRangeText},
        {"longer than a minute", kMaxBeatLength + 1, kTempoRangeText},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        rec->reports.clear();
        // Filled with 7s so that a result left untouched can be told from one that a refusal
        // overwrote with zeros.
        CTempoChange done{7, 7, 7};
        EXPECT_EQ(SetBeatLength(project, nullptr, c.beatLength, &done), CChanges::Refused());
        EXPECT_EQ(Warned(), std::vector<std::string>{c.warning});
        EXPECT_EQ(done.slotsRetimed, 7) << "nothing done to tell of";
        EXPECT_EQ(project.BeatLength(), 400);
        EXPECT_EQ(history.UndoSteps(), steps) << "a refusal is no step";
    }

    rec->reports.clear();
    EXPECT_EQ(SetBeatLength(project, nullptr, 400), CChanges()) << "the tempo it has: nothing changes";
    EXPECT_EQ(history.UndoSteps(), steps);

    PlaySample(project, *engine, 0); // over and over, until stopped
    ASSERT_EQ(device.QueuedCount(), 1u);
    CTempoChange done;
    const CChanges changed = SetBeatLength(project, engine.get(), 500, &done);
    EXPECT_EQ(device.QueuedCount(), 0u) << "the audition stopped before its sound is replaced";
    // The 2 is the selected slot set above, not the slot that was re-timed; the set of replaced
    // slots holds slot 0 alone.
    EXPECT_EQ(changed, CChanges::Everything(2, CSlotSet().set(0)))
        << "the re-timed sample's label is made anew, the slot without a grid keeps its own";
    EXPECT_EQ(done.slotsRetimed, 1);
    EXPECT_EQ(done.fragmentsRecut, 1);
    EXPECT_EQ(project.BeatLength(), 500);
    EXPECT_TRUE(rec->reports.empty());
    EXPECT_EQ(history.UndoSteps(), steps + 1);
}

// The answers in rec stand for the user's replies. A no keeps the sample and returns an empty
// CChanges; a yes removes it in one step and leaves selectedSlot at -1.
TEST_F(EditCommandsTest, RemovingTheSelectedSampleAsksFirstAndSelectsNoSlot)
{
    ImportSample(project, 3, Wav("snare.wav", 100));
    project.slots.selectedSlot = 3;
    const std::size_t steps = history.UndoSteps();

    rec->answers = {false};
    EXPECT_EQ(RemoveSelectedSampleAsked(project), CChanges());
    EXPECT_NE(project.slots.Sample(3), nullptr);

    rec->answers = {true};
    const CChanges removed = RemoveSelectedSampleAsked(project);
    EXPECT_EQ(project.slots.Sample(3), nullptr);
    EXPECT_EQ(project.slots.selectedSlot, -1);
    EXPECT_EQ(removed.shownSlot, -1);
    EXPECT_EQ(removed.replacedSlots, CSlotSet().set(3));
    EXPECT_EQ(history.UndoSteps(), steps + 1);

    EXPECT_EQ(RemoveSelectedSampleAsked(project), CChanges()) << "no selection: nothing asked";
    EXPECT_EQ(rec->reports.size(), 2u);
}

// Slot 1 stays filled through the cases, as the loop empties only slots 0, 2 and 3. Files go first
// to the slot dropped on, then to the other empty slots from 0 up: with a and b dropped on slot 2,
// a lands in 2 and b in 0, not in 3.
TEST_F(EditCommandsTest, DroppedFilesFillTheEmptySlotsInOrderAsOneEdit)
{
    const std::string a = Wav("a.wav", 100), b = Wav("b.wav", 100), c = Wav("c.wav", 100);
    const std::string d = Wav("d.wav", 100);
    ImportSample(project, 1, Wav("taken.wav", 100));
    struct Case {
        const char* name;
        int slot;
        std::vector<std::string> paths;
        std::vector<std::string> loaded; // by slot, "" for empty
        int selected;
        std::vector<std::string> warnings;
    };
    const std::string taken = dir.File("taken.wav");
    const std::string missing = dir.File("missing.wav");
    // A refused file uses up no slot: with missing, a and b on slot 3, a takes 3 and b takes 0. Of
    // four files on slot 0, d is left over with a single warning. A selected value of -1 marks the
    // cases in which nothing loads.
    const Case cases[] = {
        {"no files from this computer", 0, {}, {"", taken, "", ""}, -1, {kDropNoFilesText}},
        {"on a filled slot", 1, {a}, {"", taken, "", ""}, -1, {kDropOnEmptySlotText}},
        {"from the slot dropped on, then the other empty ones", 2, {a, b}, {b, taken, a, ""}, 2, {}},
        {"a refused file leaves its slot to the next",
         3,
         {missing, a, b},
         {b, taken, "", a},
         3,
         {std::string(kCannotOpenWavText) + "\n" + missing + ": No such file or directory"}},
        {"more files than empty slots", 0, {a, b, c, d}, {a, taken, b, c}, 0, {kDropTooManyText}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (int s : {0, 2, 3})
            project.slots.slots[std::size_t(s)].reset();
        project.slots.selectedSlot = -1;
        history.Clear();
        rec->reports.clear();
        const CChanges changes = DropSamples(project, k.slot, k.paths);
        for (int s = 0; s < kSlotCount; ++s) {
            const CSample* sample = project.slots.Sample(s);
            EXPECT_EQ(sample ? sample->dataPath : "", k.loaded[std::size_t(s)]) << "slot " << s;
        }
        EXPECT_EQ(project.slots.selectedSlot, k.selected);
        EXPECT_EQ(changes.shownSlot, k.selected == -1 ? std::nullopt : std::optional<int>(k.selected));
        EXPECT_EQ(Warned(), k.warnings);
        EXPECT_EQ(history.UndoSteps(), k.selected == -1 ? 0u : 1u);
    }
}

// SetLoop(1, 2, 8) puts a count of 8 on beat 1 of track 2, stored as loopCounts[2][1] with the
// track first. The loop count commands are given only the beat, and the count they change here is
// that of track 2.
TEST_F(EditCommandsTest, ThePatternCommandsKeepTheirValuesInRangeAndAreOneStepEach)
{
    project.slots.beatLength = 10;
    AddFragment(2, 100);
    project.patterns.Current().SetLoop(1, 2, 8);
    struct Case {
        const char* name;
        std::function<CChanges(CProject&)> command;
        std::function<std::int32_t&(CProject&)> value;
        std::int32_t before, after;
    };
    const auto group = [](CProject& q) -> std::int32_t& { return q.patterns.Current().groupNumber; };
    const auto count = [](CProject& q) -> std::int32_t& { return q.patterns.Current().loopCounts[2][1]; };
    const auto bar = [](CProject& q) -> std::int32_t& { return q.patterns.barLength; };
    // Group number and loop count stop at 1 and 9, while the bar length wraps from 5 to 2. A
    // command at its limit still reports the patterns as changed.
    const Case cases[] = {
        {"group up to 9", RaiseGroupNumber, group, 8, 9},
        {"group at 9", RaiseGroupNumber, group, 9, 9},
        {"group down to 1", LowerGroupNumber, group, 2, 1},
        {"group at 1", LowerGroupNumber, group, 1, 1},
        {"loop count up to 9", [](CProject& q) { return RaiseLoopCount(q, 1); }, count, 8, 9},
        {"loop count at 9", [](CProject& q) { return RaiseLoopCount(q, 1); }, count, 9, 9},
        {"loop count down to 1", [](CProject& q) { return LowerLoopCount(q, 1); }, count, 2, 1},
        {"loop count at 1", [](CProject& q) { return LowerLoopCount(q, 1); }, count, 1, 1},
        {"bar length 4 to 5", CycleBarLength, bar, 4, 5},
        {"bar length 5 to 2", CycleBarLength, bar, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.value(project) = c.before;
        history.Clear();
        const CChanges changes = c.command(project);
        EXPECT_EQ(c.value(project), c.after);
        EXPECT_TRUE(changes.patterns);
        EXPECT_EQ(history.UndoSteps(), c.before == c.after ? 0u : 1u) << "no step when nothing changed";
    }
}

// Steps are counted once the CEditStep has gone out of scope, which makes pick-up and drop one
// edit. The fragment lies on beats 3 and 4, so beat 4 picks it up too, and the drop on beat 6
// empties beat 3. The loops on beat 3 stay behind for the second drag to lift.
TEST_F(EditCommandsTest, ADragOnTheStripIsOneEditAndACancelledOnePutsBackExactly)
{
    project.slots.beatLength = 10;
    const std::int32_t id = AddFragment(2, 100).id;
    CPattern& p = project.patterns.Current();
    p.PlaceFragment(3, id);
    p.SetLoop(3, 1, 6);
    p.SetLoop(3, 2, 7); // the box shows track 2

    {
        CEditStep drag(project);
        const std::int32_t taken = PickUpFragment(project, 4);
        EXPECT_EQ(taken, id) << "by its second beat";
        DropOnStrip(project, {CStripItem::Kind::Fragment, taken}, 6);
    }
    EXPECT_EQ(p.beats[6], id);
    EXPECT_EQ(p.beats[3], 0);
    EXPECT_EQ(history.UndoSteps(), 1u);

    // Taken before the loop is lifted, because the pick-up changes the shown track as well as the
    // count: with the loop of track 2 gone, the box on beat 3 falls back to track 1. PutBack must
    // restore both.
    const CPattern::CArrangement before = p.Arrangement();
    {
        CEditStep drag(project);
        EXPECT_EQ(PickUpLoop(project, 3, 2), 7);
        EXPECT_EQ(p.shownTrack[3], 1);
        PutBack(project, before);
        drag.GiveUp();
    }
    EXPECT_EQ(p.loopCounts, before.loopCounts);
    EXPECT_EQ(p.shownTrack, before.shownTrack) << "the box shows the track it showed";
    EXPECT_EQ(history.UndoSteps(), 1u) << "a cancelled drag is no step";

    // A fragment deleted while it was carried drops nothing.
    const CPattern::CArrangement held = p.Arrangement();
    // The deletion also clears the fragment's beats, so gone differs from held. The drop then
    // carries an id that no longer exists and must leave the beats as gone has them.
    project.fragments.RemoveAt(0);
    const CPattern::CArrangement gone = p.Arrangement();
    DropOnStrip(project, {CStripItem::Kind::Fragment, id}, 0);
    EXPECT_EQ(p.beats, gone.beats);
    EXPECT_NE(held.beats, gone.beats);
}

// With one fragment, 0 is the only index in use; 1 lies just past the end and -1 before the start.
// Those two calls add no step, so the count of 1 belongs to the inverted copy alone.
TEST_F(EditCommandsTest, CopiesAndDeletesOfFragmentsAreOneStepAndIgnoreAnIndexWithNone)
{
    project.slots.beatLength = 10;
    AddFragment(1, 100);
    project.patterns.Current().PlaceFragment(0, 1);
    EXPECT_EQ(AddReversedCopy(project, 1), CChanges()) << "no fragment there";
    EXPECT_EQ(AddInvertedCopy(project, -1), CChanges());
    EXPECT_EQ(AddInvertedCopy(project, 0), CChanges::Fragments());
    ASSERT_EQ(project.fragments.Count(), 2);
    // Inverting is the bitwise complement, so 100 becomes -101 and not -100. Unlike negation, it
    // has a 16-bit result for -32768 as well: 32767.
    EXPECT_EQ(project.fragments.At(1)->frames[0], std::int16_t(~100));
    EXPECT_EQ(history.UndoSteps(), 1u);

    rec->answers = {true};
    const CChanges deleted = DeleteFragmentAsked(project, 0);
    EXPECT_TRUE(deleted.fragments);
    EXPECT_TRUE(deleted.patterns) << "it leaves every pattern";
    EXPECT_EQ(project.patterns.Current().beats[0], 0);
    EXPECT_EQ(history.UndoSteps(), 2u);
}

} // namespace
