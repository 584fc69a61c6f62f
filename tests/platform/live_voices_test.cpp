// SPDX-License-Identifier: MIT
#include <vector>

#include <gtest/gtest.h>

#include "platform/device_queue.h"
#include "platform/midi_input.h"

namespace {

// The audio side's period: the queue's frames, silence beyond them, and the
// live voices over both, saturated; the device keeps running while a voice
// sounds.
TEST(LiveVoices, APeriodIsTheQueueWithTheVoicesOverIt)
{
    std::vector<CWaveHeader*> back;
    int kicks = 0;
    // The callbacks hold references to back and kicks, which are declared first so that they
    // outlive the queue. Adding the bool counts only the urgent kicks.
    CDeviceQueue queue([&](CWaveHeader* h) { back.push_back(h); }, {}, [&](bool urgent) { kicks += urgent; });
    std::vector<std::int16_t> stream(2 * 4, 1000);
    CWaveHeader header;
    header.data = stream.data();
    // In bytes: 4 frames of 2 channels at 2 bytes a sample, 16 in all.
    header.bufferLength = 4 * 4;
    header.prepared = true;
    ASSERT_EQ(queue.Write(header), DeviceResult::Ok);

    const std::vector<std::int16_t> loud(2 * 6, 32000);
    const std::vector<std::int16_t> quiet(2 * 2, -500);
    ASSERT_TRUE(queue.StartVoice(loud.data(), 6, 1.0f));
    ASSERT_TRUE(queue.StartVoice(quiet.data(), 2, 0.5f));
    EXPECT_EQ(kicks, 2) << "an idle device wakes for a note";
    EXPECT_TRUE(queue.Pending());

    // Filled with 7 so that the silent tail has to be written, not just left alone.
    std::vector<std::int16_t> out(2 * 8, 7);
    EXPECT_EQ(queue.Pull(out.data(), 8), 8u) << "the whole period, not only the queue's 4 frames";
    // By frame: two of 1000 + 32000 - 250 = 32750, two of 33000 held at 32767 once the quiet voice
    // has ended, two of the loud voice alone after the stream's end, two of silence.
    const std::vector<std::int16_t> expected = {32750, 32750, 32750, 32750, 32767, 32767, 32767, 32767,
                                                32000, 32000, 32000, 32000, 0,     0,     0,     0};
    EXPECT_EQ(out, expected) << "saturated over the stream, the quieter voice at half, silence after";
    EXPECT_FALSE(queue.Pending()) << "every voice has ended";
    EXPECT_EQ(queue.Pull(out.data(), 8), 0u);

    // The oldest of nine gives way; a stop silences every voice.
    std::vector<std::vector<std::int16_t>> sounds;
    // Each sound is a single bit, 1 to 256, so a mixed sample tells exactly which voices are in
    // it. All nine would give 511; without the first it is 510.
    for (int i = 0; i < 9; ++i)
        sounds.push_back(std::vector<std::int16_t>(2 * 4, std::int16_t(1 << i)));
    for (const auto& s : sounds)
        ASSERT_TRUE(queue.StartVoice(s.data(), 4, 1.0f));
    // One frame of four, so the voices still have sound left for StopVoices to cut.
    ASSERT_EQ(queue.Pull(out.data(), 1), 1u);
    EXPECT_EQ(out[0], 511 - 1) << "voices 2 to 9";
    queue.StopVoices();
    EXPECT_EQ(queue.Pull(out.data(), 1), 0u);
    queue.Finish();
}

TEST(LiveVoices, OnlyNoteOnsWithAVelocityAreNotes)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::optional<CMidiNoteOn> note;
    };
    // The upper half of the first byte is the message and the lower half the channel, so 0x90 and
    // 0x9a are both note-ons. A data byte stays below 128, which rules out key 200.
    const Case cases[] = {
        {{0x90, 36, 100}, CMidiNoteOn{36, 100}},
        {{0x9a, 127, 1}, CMidiNoteOn{127, 1}},
        {{0x90, 36, 0}, std::nullopt},   // a note-off in a note-on's clothes
        {{0x80, 36, 100}, std::nullopt}, // note-off
        {{0xb0, 7, 100}, std::nullopt},  // a controller
        {{0x90, 36}, std::nullopt},      // cut short
        {{0x90, 200, 100}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoteOnOf(c.bytes.data(), c.bytes.size()), c.note);
}

} // namespace
