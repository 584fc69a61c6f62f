// SPDX-License-Identifier: MIT
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "model/fragment.h"
#include "platform/refusal.h"
#include "tests/support/model_fixture.h"

namespace {

// Checks how fragments are cut from a slot's sample, copied reversed or inverted, removed and
// played, and how copies of their sound share one block. The fixture tests start from one
// 1200-frame sample in slot 0, marked as three beats, and work through the project, whose counter
// numbers the fragments its list makes. Making a fragment uses up an id even if it is never
// appended, so the order of calls decides the ids a test expects. The last test needs no project.
class FragmentTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        AddSample(0, CountingFrames(1200));
        project.slots.ApplyGridMarks(0, 0, 1200, 3); // 400 frames per beat
    }
};

TEST_F(FragmentTest, IdsAreNeverIssuedTwice)
{
    project.fragments.Append(project.fragments.CutFromSlot(0, 0, 1));
    EXPECT_EQ(project.fragments.At(0)->id, 1);
    // The list is empty again here, so the 2 expected below can only come from the project's
    // counter, not from ids still in the list.
    project.fragments.RemoveAt(0);
    project.fragments.Append(project.fragments.CutFromSlot(0, 0, 1));
    EXPECT_EQ(project.fragments.At(0)->id, 2);
    // The counter holds the last id issued, not the next one, so 7 gives 8.
    project.fragmentCounter = 7; // as a loaded project may say
    EXPECT_EQ(project.fragments.CutFromSlot(0, 0, 1)->id, 8);
}

// A file may hold the largest counter there is: the next fragment has no id
// left, and every maker refuses before it changes anything.
TEST_F(FragmentTest, WhenNoIdIsLeftEveryMakerRefusesAndChangesNothing)
{
    constexpr std::int32_t kLast = std::numeric_limits<std::int32_t>::max();
    // Copied out by value, so the copying cases still have a source after each Clear of the
    // project.
    const CFragment source = *project.fragments.CutFromSlot(0, 0, 1);
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CFragment>(CFragmentList&)> make;
    };
    const Case cases[] = {
        {"a cut", [](CFragmentList& f) { return f.CutFromSlot(0, 0, 2); }},
        {"a cut that may refuse", [](CFragmentList& f) { return f.CutFromSlotOrRefuse(0, 1, 3); }},
        {"a reversed copy", [&](CFragmentList& f) { return f.ReversedCopy(source); }},
        {"an inverted copy", [&](CFragmentList& f) { return f.InvertedCopy(source); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        project.fragmentCounter = kLast - 1;
        EXPECT_EQ(c.make(project.fragments)->id, kLast) << "the last id is still issued";
        // With 5, id 6 looks free, but the refusal shows that issuing the last id is remembered
        // apart from this counter.
        for (const std::int32_t counter : {kLast, std::int32_t(5)}) {
            // 5: an undo lowered the counter again, yet the last id has gone.
            project.fragmentCounter = counter;
            // Caught by hand because both the message and the kind are checked; a maker that
            // returns normally must fail the test.
            try {
                c.make(project.fragments);
                ADD_FAILURE() << "made a fragment without an id";
            } catch (const CRefusal& refusal) {
                EXPECT_STREQ(refusal.what(), "No more fragment numbers are left in this project.");
                EXPECT_EQ(refusal.Kind(), RefusalKind::Plain);
            }
            EXPECT_EQ(project.fragmentCounter, counter);
        }
        // The makers only hand back a fragment; nothing joins the list until Append.
        EXPECT_EQ(project.fragments.Count(), 0);
        project.Clear(); // ids start again in a new project
        AddSample(0, CountingFrames(1200));
        project.slots.ApplyGridMarks(0, 0, 1200, 3);
    }
}

TEST_F(FragmentTest, CutReadsItsBeatsAndRemembersWhereFrom)
{
    // The end beat is exclusive: 1 to 3 takes beats 1 and 2, which are frames 400 to 1199, or 1600
    // values with two per frame.
    auto f = project.fragments.CutFromSlot(0, 1, 3);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->lengthBeats, 2);
    EXPECT_EQ(f->firstBeat, 1);
    EXPECT_EQ(f->sourcePath, project.slots.Sample(0)->dataPath);
    ASSERT_EQ(f->frames.size(), 2u * 800);
    EXPECT_EQ(f->frames[0], 400);
    // Beats count from the fragment's own start here, so its beat 1 is the sample's beat 2.
    EXPECT_EQ(f->FramesOfBeat(1, 400)[0], 800);
    EXPECT_EQ(f->PictureColour(project), kSlotColours[0]);
    EXPECT_FALSE(project.fragments.CutFromSlot(0, 2, 4)) << "past the sample's beats";
    EXPECT_FALSE(project.fragments.CutFromSlot(1, 0, 1)) << "an empty slot";
}

TEST_F(FragmentTest, ReversedCopiesReverseWholeFrames)
{
    auto original = project.fragments.CutFromSlot(0, 0, 1);
    auto reversed = project.fragments.ReversedCopy(*original);
    EXPECT_TRUE(reversed->IsInline());
    // The last of the 400 frames has values 798 and 799; they come first but keep their order, so
    // left and right do not swap.
    EXPECT_EQ(reversed->frames[0], original->frames[2 * 399]);
    EXPECT_EQ(reversed->frames[1], original->frames[2 * 399 + 1]);
    auto twice = project.fragments.ReversedCopy(*reversed);
    EXPECT_EQ(twice->frames, original->frames);
    EXPECT_EQ(twice->id, 3);
    EXPECT_EQ(twice->PictureColour(project), 0) << "inline fragments are black";
}

TEST_F(FragmentTest, InvertedCopiesComplementEveryValue)
{
    CFragment source;
    source.lengthBeats = 1;
    // Both extremes are here because the complement maps 32767 and -32768 onto each other, whereas
    // -32768 negated does not fit in 16 bits.
    source.frames = {0, 32767, -32768, 1};
    auto inverted = project.fragments.InvertedCopy(source);
    EXPECT_EQ(inverted->frames, (std::vector<std::int16_t>{-1, -32768, 32767, -2}));
}

TEST_F(FragmentTest, RemovingAFragmentClearsItFromEveryPattern)
{
    project.fragments.Append(project.fragments.CutFromSlot(0, 0, 2));
    project.fragments.Append(project.fragments.CutFromSlot(0, 2, 3));
    project.patterns.Current().PlaceFragment(0, 1);
    project.patterns.Current().PlaceFragment(2, 2);
    project.patterns.InsertNew();
    project.patterns.Current().PlaceFragment(1, 2);
    // An index, not an id: position 1 holds fragment 2. Its beats turn to 0 and the patterns keep
    // their length.
    project.fragments.RemoveAt(1); // the last of the list
    EXPECT_EQ(project.fragments.Count(), 1);
    EXPECT_EQ(project.patterns.patterns[0]->beats, (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(project.patterns.patterns[1]->beats, (std::vector<std::int32_t>{1, -1, 0}));
    EXPECT_EQ(project.fragments.FindById(2), nullptr);
    project.fragments.Clear();
    EXPECT_EQ(project.fragments.FindById(1), nullptr);
}

TEST_F(FragmentTest, PlayHandsAllItsFramesToTheEngine)
{
    auto f = project.fragments.CutFromSlot(0, 0, 2);
    f->Play(*engine);
    ASSERT_EQ(device.writes.size(), 1u);
    EXPECT_EQ(device.writes[0].frames, f->frames);
    EXPECT_TRUE(device.writes[0].looping);
}

} // namespace

namespace {

// Copies of frames share their block until one of them is changed: the undo
// history keeps fragments without copying their sound, and no change through
// one copy reaches another.
TEST(Frames, CopiesShareTheirBlockUntilOneIsChanged)
{
    CFrames original = std::vector<std::int16_t>{1, 2, 3, 4};
    CFrames copy = original;
    EXPECT_TRUE(copy.SharesBlockWith(original));
    // The const reference selects the reading operator[]; through the non-const one below, the
    // copy gets a block of its own.
    const CFrames& reading = copy;
    EXPECT_EQ(reading[2], 3);
    EXPECT_TRUE(copy.SharesBlockWith(original)) << "reading never copies";

    copy[0] = 100;
    EXPECT_FALSE(copy.SharesBlockWith(original));
    EXPECT_EQ(original, (std::vector<std::int16_t>{1, 2, 3, 4}));
    EXPECT_EQ(copy, (std::vector<std::int16_t>{100, 2, 3, 4}));

    CFrames grown = original;
    grown.resize(6);
    EXPECT_EQ(grown, (std::vector<std::int16_t>{1, 2, 3, 4, 0, 0})) << "as a vector grows: zeros";
    EXPECT_EQ(original.size(), 4u);

    // A fragment copied for the history shares its sound, not its picture.
    CFragment fragment;
    fragment.frames = original;
    const CFragment kept = fragment;
    EXPECT_TRUE(kept.frames.SharesBlockWith(fragment.frames));
    EXPECT_EQ(kept.picture, nullptr);
}

} // namespace
