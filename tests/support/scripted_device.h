// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/live_voices.h"
#include "platform/sound_device.h"

// A sound device whose every step the test decides: which calls fail and with
// what code, when the buffer at the head of the queue has finished playing, and
// when the notices of returned buffers are delivered. It records the frames of
// every buffer at the moment it was queued.
class CScriptedDevice : public CSoundDevice {
public:
    struct CWrite {
        CWaveHeader* header;
        std::vector<std::int16_t> frames; // interleaved, as queued
        bool looping;
    };

    [[nodiscard]] DeviceResult Open(const CWaveFormat& format, BufferDoneTarget target,
                                    DeviceLostTarget lost = {}) override;
    [[nodiscard]] DeviceResult Close() override;
    bool IsOpen() const override { return open; }
    [[nodiscard]] DeviceResult Prepare(CWaveHeader& header) override;
    [[nodiscard]] DeviceResult Unprepare(CWaveHeader& header) override;
    [[nodiscard]] DeviceResult Write(CWaveHeader& header) override;
    [[nodiscard]] DeviceResult Reset() override;
    // The head of the queue is taken to be playing: every buffer behind it
    // comes back marked recalled, after the head (when it finishes).
    [[nodiscard]] DeviceResult Recall() override;
    std::uint32_t LatencyFrames() const override { return latencyFrames; }
    // The live voices as a real device has them: the test mixes the next
    // period itself (MixVoices), as the audio thread would.
    bool StartVoice(const std::int16_t* frames, std::uint32_t frameCount, float gain) override
    {
        if (!open) return false;
        voiceStarts.push_back({frames, frameCount, gain});
        return voices->Start(frames, frameCount, gain);
    }
    void StopVoices() override { voices->StopAll(); }
    // A period of frames of the voices alone (over silence).
    std::vector<std::int16_t> MixVoices(std::uint32_t frames)
    {
        std::vector<std::int16_t> out(std::size_t(frames) * 2, 0);
        if (voices->Take()) voices->MixInto(out.data(), frames);
        return out;
    }
    struct CVoiceStart {
        const std::int16_t* frames;
        std::uint32_t frameCount;
        float gain;
    };
    std::vector<CVoiceStart> voiceStarts;
    std::unique_ptr<CLiveVoices> voices = std::make_unique<CLiveVoices>(); // movable with the device
    // Five pieces of one beat at the engine tests' beat of 6 frames.
    std::uint32_t latencyFrames = 15;
    int recallCount = 0;

    // The buffer at the head of the queue has played (once, or all its loops):
    // it leaves the queue and its notice waits for delivery. False if none.
    bool FinishHead();
    // Delivers the waiting notices, oldest first. Returns how many.
    int DeliverNotices();
    // Plays and delivers until nothing is queued or limit buffers have played.
    int PlayAll(int limit = 1000);
    // The device stops working, as when its sound server goes away: nothing
    // queued comes back by itself, and the lost notice is given.
    void Lose();

    // Removes the oldest waiting notice and returns its buffer (null if none),
    // for a test that hands it to the engine itself.
    CWaveHeader* TakeNotice();

    std::size_t QueuedCount() const { return queue.size(); }
    std::size_t PendingNotices() const { return notices.size(); }

    // Failure script: the next call of that kind returns the code (once).
    std::optional<DeviceResult> failOpen, failClose, failPrepare, failUnprepare, failWrite, failReset;

    // Off: nothing is allocated per queued buffer (for tests that count allocations).
    bool recordFrames = true;

    CScriptedDevice();

    CWaveFormat openedFormat;
    int openCount = 0;
    int closeCount = 0;
    int resetCount = 0;
    std::vector<CWrite> writes;
    // The frames of every buffer that has played (FinishHead), in order: what
    // a listener hears, without the buffers recalled unplayed.
    std::vector<std::int16_t> played;

private:
    static std::optional<DeviceResult> Take(std::optional<DeviceResult>& failure);

    bool open = false;
    BufferDoneTarget target;
    DeviceLostTarget lostTarget;
    // Vectors with room reserved, so that queueing never allocates.
    std::vector<CWaveHeader*> queue;
    std::vector<CWaveHeader*> notices;
    std::vector<CWaveHeader*> held; // recalled, back once the head has played
};
