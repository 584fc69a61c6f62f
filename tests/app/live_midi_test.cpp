// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

#include <gtest/gtest.h>

#include "app/live_midi.h"
#include "app/pattern_commands.h"
#include "tests/app/export_fixture.h"
#include "tests/support/scripted_midi_input.h"

namespace {

// Notes through the scripted input, handed to the owner thread (a queue the
// test runs), played on the scripted device's live voices and mixed there as
// the audio side mixes them.
class LiveMidiTest : public ExportTest {
protected:
    // Ten one-beat fragments take positions 0 to 9, which keys 36 to 45 reach: the position is the
    // key minus 36. Seeds 1 to 10 give each its own sound, so a wrong fragment shows up in the
    // mix.
    void SetUp() override
    {
        ExportTest::SetUp();
        for (int i = 0; i < 10; ++i)
            AddSound(1, i + 1);
        // The input goes to midi, but the test keeps the line behind it, so messages can still be
        // sent after Open and even after Close.
        std::vector<std::unique_ptr<CMidiInput>> inputs;
        inputs.push_back(std::make_unique<CScriptedMidiInput>(line));
        ASSERT_TRUE(midi.Open(std::move(inputs)));
    }

    // The default status 0x99 is a note-on on the tenth MIDI channel. A note sounds only once
    // RunOwner has run the task it queued.
    void Send(int key, int velocity, std::uint8_t status = 0x99)
    {
        line->Send(status, std::uint8_t(key), std::uint8_t(velocity));
    }
    void RunOwner()
    {
        // A task leaves the queue before it runs, so it may append further tasks without
        // disturbing the one in hand; the loop runs those as well.
        while (!owner.empty()) {
            auto task = std::move(owner.front());
            owner.pop_front();
            task();
        }
    }

    // What a fragment at a gain adds, as the voices add it.
    std::vector<std::int32_t> Scaled(int position, float gain) const
    {
        const CFrames& f = project.fragments.At(position)->frames;
        // The gain becomes a whole number of 32768ths: 1.0 is 32768 and gives the samples back
        // exactly, 0.25 is 8192. The shift rounds negative products downwards, so a division in
        // its place could be off by one. Nothing is clamped here, because callers add several of
        // these first.
        const auto g = std::int32_t(std::lround(gain * 32768.0f));
        std::vector<std::int32_t> out(f.size());
        for (std::size_t i = 0; i < f.size(); ++i)
            out[i] = (std::int32_t(f[i]) * g) >> 15;
        return out;
    }

    std::shared_ptr<CScriptedMidiInput::CLine> line = std::make_shared<CScriptedMidiInput::CLine>();
    std::deque<std::function<void()>> owner;
    CDeviceVoices voices{device, amp};
    // Declared last and so destroyed first, while the voices and the queue its callback appends to
    // still exist.
    CLiveMidi midi{project, voices, [this](std::function<void()> task) { owner.push_back(std::move(task)); }};
};

TEST_F(LiveMidiTest, ANoteOnPlaysTheFragmentOfItsKeyOnceOnAVoiceOfItsOwn)
{
    struct Case {
        const char* name;
        std::vector<std::array<int, 3>> messages; // status, key, velocity
        std::vector<std::pair<int, float>> heard; // position, gain
    };
    // Taken from VelocityLevel itself, so the case checks that the velocity reaches the gain and
    // does not fix the curve.
    const float half = float(VelocityLevel(90));
    const Case cases[] = {
        {"C1 plays the first fragment at full level", {{0x90, 36, 127}}, {{0, 1.0f}}},
        {"on any channel, the velocity sets the level", {{0x9f, 38, 90}}, {{2, half}}},
        {"a key below C1 plays a fragment past the 92nd: none here", {{0x90, 35, 127}}, {}},
        {"a key past the last fragment plays nothing", {{0x90, 46, 127}}, {}},
        {"a note-off, and a note-on of velocity 0, play nothing", {{0x80, 36, 127}, {0x90, 36, 0}}, {}},
        {"two keys sound together", {{0x90, 36, 127}, {0x90, 37, 127}}, {{0, 1.0f}, {1, 1.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The device is shared by the cases, so the starts of the previous one have to go.
        device.voiceStarts.clear();
        for (const auto& m : c.messages)
            Send(m[1], m[2], std::uint8_t(m[0]));
        EXPECT_TRUE(device.voiceStarts.empty()) << "nothing plays on the input's thread";
        RunOwner();
        ASSERT_EQ(device.voiceStarts.size(), c.heard.size());
        std::vector<std::int32_t> expected(std::size_t(kBeat) * 2, 0);
        for (std::size_t i = 0; i < c.heard.size(); ++i) {
            EXPECT_EQ(device.voiceStarts[i].frames,
                      std::as_const(project.fragments.At(c.heard[i].first)->frames).data())
                << "the fragment's own sound, not a copy";
            EXPECT_FLOAT_EQ(device.voiceStarts[i].gain, c.heard[i].second);
            const auto add = Scaled(c.heard[i].first, c.heard[i].second);
            for (std::size_t s = 0; s < expected.size(); ++s)
                expected[s] += add[s];
        }
        const std::vector<std::int16_t> mixed = device.MixVoices(kBeat);
        // The sum is clamped once, after all voices are added. With two keys, sample 0 is 32767
        // from seed 1 plus -32768 from seed 2, which is -1. A case that hears nothing expects
        // plain silence.
        for (std::size_t s = 0; s < expected.size(); ++s)
            ASSERT_EQ(mixed[s], std::clamp(expected[s], -32768, 32767)) << "sample " << s;
        EXPECT_EQ(device.MixVoices(kBeat), std::vector<std::int16_t>(std::size_t(kBeat) * 2, 0))
            << "once: the voice has ended";
    }
}

TEST_F(LiveMidiTest, NineNotesAtOnceLeaveTheEightLatestAndTheDeletedFragmentStillSounds)
{
    // Keys 36 to 44 are positions 0 to 8, one more than the eight voices that can sound together.
    for (int key = 36; key < 45; ++key)
        Send(key, 127);
    RunOwner();
    ASSERT_EQ(device.voiceStarts.size(), 9u);
    // The fragment of the last note goes before the audio side takes it: its
    // sound stays until the voice has played it.
    const std::vector<std::int32_t> last = Scaled(8, 1.0f);
    // From here on Scaled can no longer read position 8, which is why its samples were copied
    // first. Positions 1 to 7 keep their numbers.
    project.fragments.RemoveAt(8);
    std::vector<std::int32_t> expected(std::size_t(kBeat) * 2, 0);
    for (int position = 1; position < 8; ++position) {
        const auto add = Scaled(position, 1.0f);
        for (std::size_t s = 0; s < expected.size(); ++s)
            expected[s] += add[s];
    }
    // Sample 0 is now four times -32768 and four times 32767, so -4; clamping after each addition
    // would end at -1 instead.
    for (std::size_t s = 0; s < expected.size(); ++s)
        expected[s] += last[s];
    const std::vector<std::int16_t> mixed = device.MixVoices(kBeat);
    for (std::size_t s = 0; s < expected.size(); ++s)
        ASSERT_EQ(mixed[s], std::clamp(expected[s], -32768, 32767))
            << "the first note gave way; sample " << s;
    EXPECT_EQ(midi.NotesPlayed(), 9);
}

TEST_F(LiveMidiTest, ANoteWhileThePatternPlaysLeavesThePatternAsItIs)
{
    AddPattern({1, 2, 3, 4});
    PlayCurrentPattern(project, *engine);
    ASSERT_TRUE(engine->IsPlaying());
    // Counted after the pattern has started, so only writes caused by the note could change it.
    const std::size_t writes = device.writes.size();
    Send(36, 127);
    RunOwner();
    EXPECT_TRUE(engine->IsPlaying()) << "the pattern plays on";
    EXPECT_EQ(device.writes.size(), writes) << "nothing of the stream is taken back or mixed again";
    EXPECT_EQ(device.voiceStarts.size(), 1u);
    // The queue's frames and the voice over them, as the audio side mixes a
    // period: the device queue's own test holds Pull to that.
    EXPECT_FALSE(device.MixVoices(kBeat) == std::vector<std::int16_t>(std::size_t(kBeat) * 2, 0));
}

TEST_F(LiveMidiTest, ManualAmplificationLowersTheVoiceAndClosingEndsTheNotes)
{
    // Set after the voices were built, so the level has to be looked up when a note starts. Level
    // 2 makes a quarter of the full gain that velocity 127 gives.
    amp.manual = 1;
    amp.level = 2;
    Send(36, 127);
    RunOwner();
    ASSERT_EQ(device.voiceStarts.size(), 1u);
    EXPECT_FLOAT_EQ(device.voiceStarts[0].gain, 0.25f);
    midi.Close();
    Send(37, 127);
    RunOwner();
    EXPECT_EQ(device.voiceStarts.size(), 1u) << "a closed port takes no notes";
    // Notes handed over just before the end find nothing.
    auto later = std::make_unique<CLiveMidi>(
        project, voices, [this](std::function<void()> t) { owner.push_back(std::move(t)); });
    std::vector<std::unique_ptr<CMidiInput>> inputs;
    inputs.push_back(std::make_unique<CScriptedMidiInput>(line));
    ASSERT_TRUE(later->Open(std::move(inputs)));
    Send(36, 127);
    // The note's task is still queued when its CLiveMidi goes. Running it afterwards must start no
    // voice, so the count stays at the one start from before.
    later.reset();
    RunOwner();
    EXPECT_EQ(device.voiceStarts.size(), 1u);
}

} // namespace
