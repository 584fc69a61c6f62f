// SPDX-License-Identifier: MIT
// Edits made while a pattern plays are heard from the next beat that begins
// after the device's latency: the engine takes back what it had queued ahead
// and mixes it again from the pattern as it stands.
#include <functional>

#include "model/history.h"
#include "tests/support/model_fixture.h"

namespace {

constexpr int kBeatFrames = 24; // four pieces a beat at the scripted latency

class LiveEditTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        project.slots.beatLength = kBeatFrames;
        a = AddFragment(1, 1000).id;
        b = AddFragment(1, 2000).id;
        c = AddFragment(1, 3000).id;
        // Beats 0..5: a b a b a b, with a loop back over beats 2..3 once more.
        CPattern& p = project.patterns.Current();
        for (int beat = 0; beat < 6; ++beat)
            p.PlaceFragment(beat, beat % 2 == 0 ? a : b);
        p.SetFlag(2, 0);
        p.SetLoop(3, 0, 2);
    }

    // The frames a listener should hear: the pattern played up to the beat
    // at which the edit is promised, then edited, then played to its end.
    std::vector<std::int16_t> Promised(int heardUnchanged, const std::function<void()>& edit)
    {
        CPattern& p = project.patterns.Current();
        const CPattern::CArrangement before = p.Arrangement();
        const CAmplification ampBefore = amp;
        std::vector<std::int16_t> frames;
        p.Rewind(0);
        const std::int16_t* beat = nullptr;
        for (int n = 0;; ++n) {
            if (n == heardUnchanged) edit();
            if (!p.NextBuffer(beat)) break;
            const int shift = CMixer::AmplificationShift(amp, 1);
            for (int i = 0; i < 2 * kBeatFrames; ++i)
                frames.push_back(std::int16_t(beat[i] >> shift));
        }
        p.SetArrangement(before);
        amp = ampBefore;
        return frames;
    }

    std::int32_t a = 0, b = 0, c = 0;
};

TEST_F(LiveEditTest, EachEditIsHeardFromTheNextBeatAfterTheOnePlaying)
{
    struct Case {
        const char* name;
        int returnsBefore; // pieces played before the edit
        std::function<void(CPattern&)> edit;
    };
    const std::vector<Case> cases = {
        {"a drop", 5, [&](CPattern& p) { p.PlaceFragment(2, c); }},
        {"a removal", 6, [&](CPattern& p) { p.TakeFragment(3); }},
        {"a removal at the start of a beat", 4, [&](CPattern& p) { p.TakeFragment(1); }},
        {"a loop count", 9, [&](CPattern& p) { p.SetLoop(3, 0, 3); }},
        {"the loudness", 7,
         [&](CPattern&) {
             amp = {1, 2};
         }},
        {"a drop after the loop's first pass", 17, [&](CPattern& p) { p.PlaceFragment(4, c); }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        engine->Stop();
        device.DeliverNotices();
        device.played.clear();
        amp = {0, 2};
        CPattern& p = project.patterns.Current();
        const CPattern::CArrangement original = p.Arrangement();
        p.StartPlayback(*engine, 0);
        for (int i = 0; i < test.returnsBefore; ++i) {
            ASSERT_TRUE(device.FinishHead());
            device.DeliverNotices();
        }
        // The piece at the head of the queue plays now: its beat is heard as
        // it was, the next one is the first to change.
        const std::int64_t heard = engine->HeardBuffer();
        ASSERT_GE(heard, 0);
        test.edit(p);
        engine->Remix();
        EXPECT_EQ(device.recallCount, 1);
        device.PlayAll();
        const CPattern::CArrangement edited = p.Arrangement();
        const CAmplification ampEdited = amp;
        p.SetArrangement(original);
        amp = {0, 2};
        const auto expected = Promised(int(heard) + 1, [&] {
            p.SetArrangement(edited);
            amp = ampEdited;
        });
        EXPECT_EQ(device.played, expected);
        p.SetArrangement(original);
        device.recallCount = 0;
    }
    EXPECT_TRUE(rec->reports.empty());
}

TEST_F(LiveEditTest, AnEditOfTheHistoryRemixesWhatPlays)
{
    CEditHistory history(project);
    project.history = &history;
    history.engine = engine.get();
    project.patterns.Current().StartPlayback(*engine, 0);
    device.FinishHead();
    device.DeliverNotices();
    {
        CEditStep step(project); // no change: nothing is mixed again
    }
    EXPECT_EQ(device.recallCount, 0);
    {
        CEditStep step(project);
        project.patterns.Current().PlaceFragment(4, c);
    }
    EXPECT_EQ(device.recallCount, 1);
    project.history = nullptr;
}

} // namespace
