// SPDX-License-Identifier: MIT
#include <random>

#include <gtest/gtest.h>

#include "model/pattern.h"
#include "tests/support/model_fixture.h"

namespace {

using Beats = std::vector<std::int32_t>;

// Beats before an edit at a beat with an id, and after it.
struct BeatsCase {
    const char* name;
    // An entry above 0 is the id of a fragment that starts on that beat, a negative one continues
    // the fragment before it, and 0 is empty: {5, -5} is fragment 5 over two beats.
    Beats before;
    // When placing, id is what is placed; when taking, it is what TakeFragment must return, with
    // -1 for nothing taken.
    std::int32_t beat, id;
    Beats after;
};

// A fragment sounds as 100 times its id on its first beat and one more on its second, so 500, 501
// is fragment 5 heard whole. The lists of heard values below are read that way.
class PatternTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        project.slots.beatLength = 4;
        // Fragments 1..8 are one beat each except 5 and 7, which are two.
        for (int id = 1; id <= 8; ++id)
            AddFragment(id == 5 || id == 7 ? 2 : 1, std::int16_t(100 * id));
    }
    CPattern& P() { return project.patterns.Current(); }
    void SetBeats(const Beats& beats)
    {
        // Grows first so that flags, loop counts and the other per-beat arrays have the length
        // too; the entries are then written directly, past the overlap rules of PlaceFragment.
        P().Grow(std::int32_t(beats.size()));
        P().beats = beats;
    }
};

// An overlapped fragment goes as a whole, also the beats that would have been free: placing 7 on
// beats 1 and 2 of {5, -5, 6, -6} clears beat 0 of fragment 5 and beat 3 of fragment 6 as well and
// leaves {0, 7, -7, 0}. Neighbours that only meet at an edge stay.
TEST_F(PatternTest, PlacingRemovesEveryFragmentItOverlaps)
{
    const BeatsCase cases[] = {
        {"two beats on an empty pattern", {}, 0, 5, {5, -5}},
        {"one beat into the tail of a fragment", {5, -5, 6, -6}, 1, 3, {0, 3, 6, -6}},
        {"two beats across two fragments", {5, -5, 6, -6}, 1, 7, {0, 7, -7, 0}},
        {"touching fragments stay", {1, 0, 2}, 1, 3, {1, 3, 2}},
        {"past the end grows the pattern", {1}, 3, 5, {1, 0, 0, 5, -5}},
        {"onto the start of a fragment", {5, -5, 1}, 0, 2, {2, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        project.patterns.Clear();
        SetBeats(c.before);
        P().PlaceFragment(c.beat, c.id);
        EXPECT_EQ(P().beats, c.after);
        EXPECT_EQ(P().length, std::int32_t(c.after.size()));
        EXPECT_EQ(P().flags[3].size(), c.after.size()); // every array grows together
    }
}

// A fragment can be taken by its continuation beat too, and it ends where the next entry is no
// continuation. That keeps twins apart: in {5, -5, 5, -5} the second 5 begins a new fragment
// although the id is the same.
TEST_F(PatternTest, TakingRemovesOneWholeFragment)
{
    const BeatsCase cases[] = {
        {"continuation beat", {5, -5, 6}, 1, 5, {0, 0, 6}},
        {"empty beat", {5, -5, 0}, 2, -1, {5, -5, 0}},
        {"past the end", {5, -5}, 2, -1, {5, -5}},
        {"adjacent twins: only the first", {5, -5, 5, -5}, 1, 5, {0, 0, 5, -5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetBeats(c.before);
        EXPECT_EQ(P().TakeFragment(c.beat), c.id);
        EXPECT_EQ(P().beats, c.after);
    }
}

// The count is how often the stretch is heard, not how often playing jumps: count 3 at beat 2
// jumps twice. With ends of two tracks on beat 2, the lower track jumps first; once spent it is
// re-armed and the other track jumps, after which the lower one repeats its stretch again before
// 400 is heard.
TEST_F(PatternTest, LoopsRepeatTheStretchFromTheNearestFlag)
{
    // Beats of fragments 1, 2, 3, 4 are heard as 100, 200, 300, 400.
    struct Mark {
        int track, beat, count; // count 0: a flag
    };
    struct Case {
        const char* name;
        std::vector<Mark> marks;
        std::vector<int> heard;
    };
    const std::vector<Case> cases = {
        {"no marks", {}, {100, 200, 300, 400}},
        {"flag at A, end of 3 at C",
         {{0, 0, 0}, {0, 2, 3}},
         {100, 200, 300, 100, 200, 300, 100, 200, 300, 400}},
        {"count 1 never repeats", {{0, 0, 0}, {0, 2, 1}}, {100, 200, 300, 400}},
        {"end without a flag plays through", {{0, 2, 3}}, {100, 200, 300, 400}},
        {"flag and end on one beat", {{1, 1, 0}, {1, 1, 2}}, {100, 200, 200, 300, 400}},
        {"other track's flag is not ours", {{1, 0, 0}, {0, 2, 2}}, {100, 200, 300, 400}},
        {"first track to jump wins, then the next",
         {{0, 1, 0}, {1, 0, 0}, {0, 2, 2}, {1, 2, 2}},
         {100, 200, 300, 200, 300, 100, 200, 300, 200, 300, 400}},
        {"an outer loop finds the inner one re-armed",
         {{0, 1, 0}, {0, 1, 2}, {1, 0, 0}, {1, 2, 2}},
         {100, 200, 200, 300, 100, 200, 200, 300, 400}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        project.patterns.Clear();
        SetBeats({1, 2, 3, 4});
        for (const auto& m : c.marks) {
            if (m.count == 0)
                P().SetFlag(m.beat, m.track);
            else
                P().SetLoop(m.beat, m.track, m.count);
        }
        EXPECT_EQ(Play(P()), c.heard);
        EXPECT_EQ(Play(P()), c.heard) << "started again, it plays the same";
    }
}

TEST_F(PatternTest, PlaysEveryBeatOfLongFragmentsAndSilenceForHolesAndUnknownIds)
{
    // No fragment has id 99; its beat is silent but still takes its time, like the hole before it.
    SetBeats({5, -5, 0, 99, 7, -7});
    const std::vector<int> heard = Play(P());
    EXPECT_EQ(heard, (std::vector<int>{500, 501, 0, 0, 700, 701}));
    EXPECT_EQ(Play(P(), 4), (std::vector<int>{700, 701})) << "from a beat";
    EXPECT_TRUE(Play(P(), 6).empty()) << "from past the end it ends at once";
}

// The play order walked the plain way, from the arrays as they stand at each
// beat: the nearest flag searched back beat by beat, a fragment's start found
// by walking back over its continuation entries. Playing looks both up in an
// index of its own and must hand out the same beats.
class CPlainPlayer {
public:
    explicit CPlainPlayer(const CPattern& pattern) : p(pattern) {}

    void Rewind(std::int32_t from)
    {
        // A copy: the counts in the pattern stay as edited while these run down.
        counters = p.loopCounts;
        beat = from;
    }
    // The beat handed out next and the beat its fragment starts at; false
    // once the pattern has ended.
    bool Next(std::int32_t& handed, std::int32_t& start)
    {
        if (beat < 0 || beat >= p.length) return false;
        handed = start = beat;
        // Stops at beat 0 even if that entry is negative, as it can be in the rounds with raw
        // entries.
        while (start > 0 && p.beats[std::size_t(start)] < 0)
            --start;
        // Beats added since the last call get counters that start at their loop count; counters
        // already there keep what they have left.
        for (int t = 0; t < kTrackCount; ++t)
            for (std::size_t b = counters[std::size_t(t)].size(); b < p.loopCounts[std::size_t(t)].size();
                 ++b)
                counters[std::size_t(t)].push_back(p.loopCounts[std::size_t(t)][b]);
        for (int t = 0; t < kTrackCount; ++t) {
            const std::int32_t k = p.loopCounts[std::size_t(t)][std::size_t(beat)];
            if (k == 0) continue;
            std::int32_t& c = counters[std::size_t(t)][std::size_t(beat)];
            // Count 3 goes from 3 to 2 with a jump, from 2 to 1 with a jump, then here back to 3
            // without one. A loop end set during play on a beat that had none finds 0 here, so its
            // first pass only arms it.
            if (c <= 1) {
                c = k;
                continue;
            }
            // Counted down before a flag is looked for, so an end without a flag runs down too,
            // and the next track then has its turn.
            --c;
            for (std::int32_t f = beat; f >= 0; --f)
                if (p.flags[std::size_t(t)][std::size_t(f)]) {
                    beat = f;
                    // Leaves at once so that one beat makes one jump; the ends on later tracks
                    // keep their counts for the next pass.
                    return true;
                }
        }
        ++beat;
        return true;
    }

private:
    const CPattern& p;
    std::array<CPattern::Track, kTrackCount> counters;
    std::int32_t beat = 0;
};

TEST_F(PatternTest, PlaysRandomPatternsInThePlainOrderAlsoWhenEditedWhilePlaying)
{
    std::mt19937 random(20240521);
    const auto below = [&](int n) { return int(random() % unsigned(n)); };
    const std::int16_t* silence = project.SilentBeat();
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        project.patterns.Clear();
        const std::int32_t length = 1 + below(40);
        P().Grow(length);
        if (round % 3 == 0) {
            // Beats such as only a damaged file holds, written directly.
            for (auto& e : P().beats)
                e = below(3) == 0 ? 0 : below(17) - 8;
        } else {
            for (int i = 0; i < length; ++i)
                P().PlaceFragment(below(length), 1 + below(8));
        }
        for (int t = 0; t < kTrackCount; ++t)
            for (std::int32_t b = 0; b < length; ++b) {
                if (below(6) == 0) P().SetFlag(b, t);
                if (below(8) == 0) P().SetLoop(b, t, 1 + below(4));
            }
        const auto edit = [&] {
            CPattern& q = P();
            const std::int32_t b = below(q.length + 3);
            const int t = below(kTrackCount);
            switch (below(9)) {
            case 0:
                q.SetFlag(b, t);
                break;
            case 1:
                q.ClearFlag(b, t);
                break;
            case 2:
                q.SetLoop(b, t, 1 + below(4));
                break;
            case 3:
                q.TakeLoop(b, t);
                break;
            case 4:
                q.PlaceFragment(b, 1 + below(8));
                break;
            case 5:
                q.TakeFragment(b);
                break;
            case 6:
                q.RemoveFragment(1 + below(8));
                break;
            case 7:
                q.Grow(q.length + 1 + below(3));
                break;
            default: // a drag's preview: an edit drawn and taken back
                q.SaveSnapshot();
                q.SetFlag(b, t);
                q.PlaceFragment(b, 1 + below(8));
                q.RestoreSnapshot();
            }
        };

        CPlainPlayer plain(P());
        const std::int32_t from = below(length);
        plain.Rewind(from);
        P().Rewind(from);
        const std::int16_t* frames = nullptr;
        std::int32_t handed = 0, start = 0;
        // Nested and chained loops can make a pattern play very long, so a round stops after 2000
        // beats even if it has not ended.
        for (std::int64_t serial = 0; serial < 2000; ++serial) {
            // Edits fall between two beats and reach both players alike, about one beat in 20 in
            // odd rounds; even rounds play unedited.
            if (round % 2 == 1 && below(20) == 0) edit();
            const bool more = plain.Next(handed, start);
            ASSERT_EQ(P().NextBuffer(frames), more ? 1 : 0) << "beat " << serial;
            if (!more) break;
            ASSERT_EQ(P().HandedOutBeat(serial), handed) << "beat " << serial;
            const std::int32_t e = P().beats[std::size_t(handed)];
            // The sound goes by the beat's own entry, the place within it by the distance to the
            // start; with raw entries the start may carry another id.
            const CFragment* f = e == 0 ? nullptr : project.fragments.FindById(e > 0 ? e : -e);
            // A continuation past the fragment's own length is silent: in {3, -3} fragment 3 has
            // one beat, so the second entry has no frames to give.
            const bool sounds = f && handed - start < f->lengthBeats;
            // Compares addresses, not samples: the pattern must hand out the fragment's own frames
            // or the project's silent beat.
            ASSERT_EQ(frames, sounds ? f->FramesOfBeat(handed - start, 4) : silence) << "beat " << serial;
        }
    }
}

TEST_F(PatternTest, LoopMarksAddedWhilePlayingCountFromTheirLoopCount)
{
    SetBeats({1, 2});
    P().SetFlag(0, 0);
    P().loopCounters = P().loopCounts; // as StartPlayback leaves them
    P().playBeat = 0;
    const std::int16_t* frames = nullptr;
    // Hands out beat 0, so the list below starts at 200. The loop end at beat 2 gets its counter
    // from its count of 2 and therefore repeats the stretch once: 100, 200, 300.
    ASSERT_TRUE(P().NextBuffer(frames));
    P().PlaceFragment(2, 3);
    P().SetLoop(2, 0, 2); // beyond the counters made at the start
    std::vector<int> heard;
    while (P().NextBuffer(frames))
        heard.push_back(frames[0]);
    EXPECT_EQ(heard, (std::vector<int>{200, 300, 100, 200, 300}));
}

TEST_F(PatternTest, LoopEditsKeepTheirBounds)
{
    P().SetLoop(3, 2, 9);
    EXPECT_EQ(P().length, 4);
    EXPECT_EQ(P().shownTrack[3], 2);
    // Works on the shown track, here 2, where 9 is already the highest count.
    P().RaiseLoopCount(3);
    EXPECT_EQ(P().loopCounts[2][3], 9);
    P().SetLoop(3, 1, 1);
    // Setting the end on track 1 has made it the shown one; its count cannot go below 1.
    P().LowerLoopCount(3);
    EXPECT_EQ(P().loopCounts[1][3], 1);
    P().SetLoop(3, 3, 4);
    EXPECT_EQ(P().TakeLoop(3, 3), 4);
    EXPECT_EQ(P().shownTrack[3], 1) << "the lowest track that still has an end";
    EXPECT_EQ(P().TakeLoop(3, 1), 1);
    EXPECT_EQ(P().TakeLoop(3, 2), 9);
    EXPECT_EQ(P().shownTrack[3], 2) << "left unchanged when no end is left";
}

TEST_F(PatternTest, RestoringASnapshotUndoesEditsAndGrowth)
{
    SetBeats({1, 0});
    P().SetFlag(1, 0);
    P().SaveSnapshot();
    // Fragment 7 takes beats 5 and 6, so the pattern grows from 2 to 7 beats and the restore has
    // to shrink it again.
    P().PlaceFragment(5, 7);
    P().SetLoop(2, 3, 4);
    P().RestoreSnapshot();
    EXPECT_EQ(P().length, 2);
    EXPECT_EQ(P().beats, (Beats{1, 0}));
    EXPECT_EQ(P().flags[0], (Beats{0, 1}));
    EXPECT_EQ(P().loopCounts[3], (Beats{0, 0}));
    EXPECT_FALSE(P().HasSnapshot());
}

TEST_F(PatternTest, AnArrangementPutsThePatternBackExactlyAsItWas)
{
    // Loop ends on tracks 1 and 3 with track 1 shown: taking track 1's and
    // setting it again would show track 1, but not restore the original.
    SetBeats({5, -5, 1});
    P().SetLoop(2, 3, 4);
    P().SetLoop(2, 1, 6);
    P().SetFlag(0, 1);
    const CPattern::CArrangement before = P().Arrangement();
    EXPECT_EQ(P().TakeLoop(2, 3), 4);
    P().TakeFragment(0);
    P().PlaceFragment(6, 5); // grows
    P().SetArrangement(before);
    EXPECT_EQ(P().length, 3);
    EXPECT_EQ(P().beats, (Beats{5, -5, 1}));
    EXPECT_EQ(P().loopCounts[3], (Beats{0, 0, 4}));
    EXPECT_EQ(P().loopCounts[1], (Beats{0, 0, 6}));
    EXPECT_EQ(P().shownTrack[2], 1);
    EXPECT_EQ(P().flags[1], (Beats{1, 0, 0}));
}

TEST_F(PatternTest, RemembersWhichBeatEachRecentCallHandedOutLoopsIncluded)
{
    SetBeats({1, 2, 3});
    P().SetFlag(1, 0);
    P().SetLoop(2, 0, 3);
    P().Rewind(0);
    const std::int16_t* frames = nullptr;
    std::vector<std::int32_t> handed;
    for (int call = 0; call < 10; ++call) {
        P().NextBuffer(frames);
        handed.push_back(P().HandedOutBeat(call));
    }
    EXPECT_EQ(handed, (std::vector<std::int32_t>{0, 1, 2, 1, 2, 1, 2, -1, -1, -1}))
        << "-1 for the silence after the end";
    EXPECT_EQ(P().HandedOutBeat(10), -1) << "not yet handed out";
    // A pattern longer than what is kept: the oldest calls are forgotten.
    Beats many(std::size_t(CPattern::kHandedOutKept) + 3);
    for (std::size_t b = 0; b < many.size(); ++b)
        many[b] = std::int32_t(b % 3) + 1;
    SetBeats(many);
    // With the loop gone, call n hands out beat n. Of kHandedOutKept + 3 calls the first three, 0
    // to 2, have been pushed out, which makes 3 the oldest one known.
    P().TakeLoop(2, 0);
    P().ClearFlag(1, 0);
    P().Rewind(0);
    for (std::size_t call = 0; call < many.size(); ++call)
        P().NextBuffer(frames);
    EXPECT_EQ(P().HandedOutBeat(2), -1) << "forgotten";
    EXPECT_EQ(P().HandedOutBeat(3), 3) << "still kept";
    P().Rewind(1);
    EXPECT_EQ(P().HandedOutBeat(0), -1) << "a rewind starts counting anew";
    P().NextBuffer(frames);
    EXPECT_EQ(P().HandedOutBeat(0), 1);
}

TEST_F(PatternTest, StripQueriesFindWhatIsDrawnThere)
{
    SetBeats({1, 5, -5});
    P().SetFlag(1, 3);
    P().SetLoop(2, 0, 3);
    struct Case {
        const char* name;
        int x, y;
        std::int32_t scroll;
        bool fragment;
        std::int32_t flag, loop;
        bool box;
    };
    // A beat is 32 pixels wide, so x = 58 is column 1, and with a scroll of 1 that is beat 2,
    // where the loop end is. A flag's hit area ends 6 pixels into its column: 38 still hits, 39
    // does not. HitLoop gives the loop's count rather than yes or no.
    const Case cases[] = {
        {"fragment row", 40, 30, 0, true, 0, 0, false},
        {"below the fragment rows", 40, 45, 0, false, 0, 0, false},
        {"flag of track 3 at the column's left edge", 32 + 6, 5, 0, false, 1, 0, false},
        {"one pixel too far right for the flag", 32 + 7, 5, 0, false, 0, 0, false},
        {"loop end of track 0", 64 + 26, 20, 0, false, 0, 3, false},
        {"box of beat 2", 64 + 10, 10, 0, false, 0, 0, true},
        {"scrolled by one beat", 32 + 26, 18, 1, false, 0, 3, false},
        {"past the end", 96 + 10, 30, 0, false, 0, 0, false},
        {"above the tracks", 32, 4, 0, false, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(P().HitFragment(c.x, c.y, c.scroll), c.fragment);
        EXPECT_EQ(P().HitFlag(c.x, c.y, c.scroll), c.flag);
        EXPECT_EQ(P().HitLoop(c.x, c.y, c.scroll), c.loop);
        EXPECT_EQ(P().HitBox(c.x, c.y, c.scroll), c.box);
    }
    // Tracks are stacked upwards: 3 is the top row and 0 the bottom one, from y = 5 to y = 20.
    EXPECT_EQ(CPattern::TrackAt(5), 3);
    EXPECT_EQ(CPattern::TrackAt(20), 0);
    EXPECT_EQ(CPattern::TrackAt(21), -1);
}

TEST_F(PatternTest, ListKeepsAtLeastOnePatternAndCyclesBarLengths)
{
    CPatternList& list = project.patterns;
    list.DeleteCurrent();
    EXPECT_EQ(list.Count(), 1);
    list.Current().groupNumber = 3;
    list.InsertNew();
    list.InsertNew();
    ASSERT_EQ(list.Count(), 3);
    list.Current().groupNumber = 1;
    list.patterns[1]->groupNumber = 2;
    // The index stays 0 and the pattern behind moves up to it. Selecting, tested next, stops at
    // either end instead of wrapping round.
    list.DeleteCurrent(); // the first of three
    EXPECT_EQ(list.currentPattern, 0);
    EXPECT_EQ(list.Current().groupNumber, 2);
    list.SelectPrevious();
    EXPECT_EQ(list.currentPattern, 0);
    list.SelectNext();
    list.SelectNext();
    EXPECT_EQ(list.currentPattern, 1);

    std::vector<int> bars;
    list.barLength = 4;
    for (int i = 0; i < 5; ++i) {
        list.CycleBarLength();
        bars.push_back(list.barLength);
    }
    EXPECT_EQ(bars, (std::vector<int>{5, 2, 3, 4, 5}));
}

TEST_F(PatternTest, StartPlaybackNeedsABeatLengthAndFeedsTheEngine)
{
    SetBeats({1, 2, 3});
    // Without a valid beat length the start does nothing: not one buffer may reach the device.
    project.slots.beatLength = -1;
    P().StartPlayback(*engine, 0);
    EXPECT_TRUE(device.writes.empty());

    project.slots.beatLength = 4;
    P().StartPlayback(*engine, 1);
    EXPECT_EQ(device.PlayAll(), 2);
    EXPECT_EQ(FirstLeftSamples(), (std::vector<int>{200, 300}));
}

TEST_F(PatternTest, GroupsAreTheirPatternsInListOrder)
{
    CPatternList& list = project.patterns;
    SetBeats({1, 2, 3, 4});
    list.InsertNew();
    SetBeats({8, 8});
    list.InsertNew();
    SetBeats({6});
    P().groupNumber = 2;
    // The list is now {6}, {8, 8}, {1, 2, 3, 4}, as each insert goes in front. Group 2 was given
    // only to the first, so with index 1 current its group is the last two.
    list.currentPattern = 1;
    // Playing and rendering them together is the commands' test; here only
    // which patterns, in which order.
    const auto& all = list.patterns;
    EXPECT_EQ(list.CurrentGroup(), (std::vector<CPattern*>{all[1].get(), all[2].get()}));
    EXPECT_EQ(list.Group(2), (std::vector<CPattern*>{all[0].get()}));
    EXPECT_TRUE(list.Group(3).empty());
}

} // namespace
