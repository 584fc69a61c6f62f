// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/settings.h"
#include "platform/sound_device.h"
#include "sound/mixer.h"
#include "sound/sound_source.h"

// The one owner of the sound card. It plays either an audition (one copied block,
// looped until stopped) or a stream: a ring of five one-beat buffers mixed from
// one or more sources by its mixer and refilled each time the device hands one
// back. A render goes through the same mixer into a sink.
//
// Everything runs on the owner thread. Returned buffers reach OnBufferDone
// through the owner's post function, later, never inside the call that caused
// them.
class CSoundOutput {
public:
    // Runs a task later on the owner thread (the editor's event loop, the player
    // library's dispatch thread, a test's queue).
    using OwnerPost = std::function<void(std::function<void()>)>;

    static constexpr int kRingSize = 5;
    static constexpr std::uint32_t kAuditionLoops = 99999;

    // Opens the device; a failure goes to ShowFatalError with the text of its code.
    CSoundOutput(CSoundDevice& device, OwnerPost post, const CAmplification& amplification);
    ~CSoundOutput();
    CSoundOutput(const CSoundOutput&) = delete;
    CSoundOutput& operator=(const CSoundOutput&) = delete;

    // Auditions: frames are copied (and scaled in manual mode), so the caller's
    // block may go at once. An audition loops until it is stopped.
    void PlayBuffer(int frameCount, const std::int16_t* frames);
    void Stop();

    // Streams. Sources are not owned and must outlive the stream (Stop first).
    void AddSource(int bufferFrames, CSoundSource* source);
    void BeginCollection();
    void PlayCollection();
    // The render runs to its end inside the call, also right after a stream was
    // stopped; the engine finishes the sink and then destroys it.
    void RenderCollection(std::unique_ptr<CSoundSink> sink);
    void StartStream(int bufferFrames, int count, CSoundSource** streamSources,
                     std::unique_ptr<CSoundSink> sink);
    void MixNext();
    void WriteNext();

    void OnBufferDone(CWaveHeader* header);
    // The device stopped working: the sound stops, the user is told once, and
    // the next audition or stream opens the device again.
    void OnDeviceLost();

    // Minimise and restore: give the card to other programs and take it back.
    void ReleaseDevice();
    bool RegainDevice();

    // What is heard: the number of the stream's buffer that the device plays
    // now (the first buffer mixed after a start is 0), taken from the order in
    // which buffers come back; -1 when no stream is heard. IsStreamSource
    // tells whether a source is one of those the stream mixes.
    std::int64_t HeardBuffer() const { return queuedCount > 0 ? queuedSerials[std::size_t(queuedHead)] : -1; }
    bool IsStreamSource(const CSoundSource* source) const { return mixer.HasSource(source); }
    // Called on the owner thread, never on the audio thread, whenever the
    // buffer heard may have changed: a stream starts or stops, a buffer comes
    // back. Empty: nobody is told.
    void SetHeardNotice(std::function<void()> notice) { heardNotice = std::move(notice); }

    // Read-only views for the owner and for tests.
    bool IsPlaying() const { return mixer.IsPlaying(); }
    bool HasDevice() const { return deviceOpen; }
    bool DeviceLost() const { return deviceLost; }
    int BufferFrames() const { return mixer.BufferFrames(); }
    int CollectedCount() const { return mixer.CollectedCount(); }
    bool RingPrepared() const;

private:
    struct CAudition {
        CWaveHeader header;
        std::unique_ptr<std::int16_t[]> data;
    };

    DeviceResult OpenDevice();
    bool ReopenLostDevice();
    void ReleaseAudition(CWaveHeader* header);
    // Nothing of the stream is heard any more (it was stopped): the buffers
    // still out come back unplayed.
    void ForgetQueued();
    void TellHeard() const;

    CSoundDevice& device;
    OwnerPost post;
    const CAmplification& amplification;
    bool deviceOpen = false;
    bool deviceLost = false; // closed because it stopped working, not given up
    // Lets notices that arrive after destruction find no engine.
    std::shared_ptr<CSoundOutput*> self;

    CAudition* audition = nullptr;                     // most recently queued; null when none
    std::vector<std::unique_ptr<CAudition>> auditions; // every audition not yet back

    CMixer mixer;
    bool collecting = false;
    CSoundSource* singleSource = nullptr;
    std::array<CWaveHeader, kRingSize> ringHeaders{};
    std::array<std::unique_ptr<std::int16_t[]>, kRingSize> ringData;
    int ringIndex = 0;

    // The number of each ring slot's buffer in its stream, and the numbers of
    // the buffers on the device, oldest (the one heard) first.
    std::int64_t mixedCount = 0;
    std::array<std::int64_t, kRingSize> ringSerials{};
    std::array<std::int64_t, kRingSize> queuedSerials{};
    int queuedHead = 0;
    int queuedCount = 0;
    std::function<void()> heardNotice;
};
