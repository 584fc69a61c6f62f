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
// looped until stopped) or a stream: beats mixed from one or more sources by its
// mixer, one at a time as the device needs them, and queued in short pieces so
// that twice the device's latency is always queued ahead (a beat shorter than
// a piece shares it with the next beats). A beat is mixed only when its time
// comes, so that an edit is heard from the next beat on; Remix takes back what
// is queued and not yet playing and mixes it again. A render goes through the
// same mixer into a sink.
//
// Everything runs on the owner thread. Returned buffers reach OnBufferDone
// through the owner's post function, later, never inside the call that caused
// them.
class CSoundOutput {
public:
    // Runs a task later on the owner thread (the editor's event loop, the player
    // library's dispatch thread, a test's queue).
    using OwnerPost = std::function<void(std::function<void()>)>;

    // Pieces of the stream that can be queued at once: more than twice the
    // latency ever needs, and fewer than the device takes.
    static constexpr int kRingSize = 48;
    static constexpr std::uint32_t kAuditionLoops = 99999;

    // When the device is opened: at once, or at OpenDevice (a program whose
    // first frame should not wait for the sound system), or, before that, by
    // the first audition or stream that needs it.
    enum class OpenWhen { Now, Later };

    // Opens the device (or leaves that to OpenDevice); a failure goes to
    // ShowFatalError with the text of its code.
    CSoundOutput(CSoundDevice& device, OwnerPost post, const CAmplification& amplification,
                 OpenWhen when = OpenWhen::Now);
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
    // Mixes the next beat (for a benchmark of the refill).
    void MixNext();
    // The sources changed (an edit, the loudness): what is queued and not yet
    // playing is taken back and mixed again from them, so that the change is
    // heard from the next beat that begins after the device's latency.
    void Remix();

    void OnBufferDone(CWaveHeader* header);
    // The device stopped working: the sound stops, the user is told once, and
    // the next audition or stream opens the device again.
    void OnDeviceLost();

    // Opens the device if the engine was made to open it later and nothing
    // has opened it yet; a failure goes to ShowFatalError as at construction.
    void OpenDevice();

    // Minimise and restore: give the card to other programs and take it back.
    void ReleaseDevice();
    bool RegainDevice();

    // What is heard: the number of the stream's beat that the device plays now
    // (the first beat mixed after a start is 0), taken from the order in which
    // pieces come back; -1 when no stream is heard. IsStreamSource
    // tells whether a source is one of those the stream mixes.
    std::int64_t HeardBuffer() const
    {
        return queuedCount > 0 ? pieces[std::size_t(queuedOrder[std::size_t(queuedHead)])].serial : -1;
    }
    bool IsStreamSource(const CSoundSource* source) const { return mixer.HasSource(source); }
    // Called on the owner thread, never on the audio thread, whenever the
    // buffer heard may have changed: a stream starts or stops, a buffer comes
    // back. Empty: nobody is told.
    void SetHeardNotice(std::function<void()> notice) { heardNotice = std::move(notice); }
    // Called on the owner thread when the device stops working, instead of
    // the engine's warning (which promises that the next play reaches the
    // device again): for an owner that ends then. Empty: the warning.
    void SetLostNotice(std::function<void()> notice) { lostNotice = std::move(notice); }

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

    DeviceResult TryOpenDevice();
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
    bool deviceLost = false;  // closed because it stopped working, not given up
    bool openPending = false; // made to open later, and not yet opened
    // Lets notices that arrive after destruction find no engine.
    std::shared_ptr<CSoundOutput*> self;

    CAudition* audition = nullptr;                     // most recently queued; null when none
    std::vector<std::unique_ptr<CAudition>> auditions; // every audition not yet back

    CMixer mixer;
    bool collecting = false;
    CSoundSource* singleSource = nullptr;

    // One queued piece of the stream: a part of one beat, or whole beats.
    struct CPiece {
        CWaveHeader header;
        std::unique_ptr<std::int16_t[]> data;
        std::int64_t serial = 0; // the beat its first frame belongs to
        bool startsBeat = false; // its first frame is a beat's first
    };
    void FillQueue();
    bool QueueNextPiece();
    bool QueuePiece(int index);
    void OnPieceDone(int index, bool recalled);
    void FinishRecall();

    std::array<CPiece, kRingSize> pieces;
    std::array<int, kRingSize> freePieces{};
    int freeCount = 0;
    // The pieces on the device, oldest (the one heard) first.
    std::array<int, kRingSize> queuedOrder{};
    int queuedHead = 0;
    int queuedCount = 0;
    std::int64_t queuedFrames = 0; // of the pieces on the device
    std::int64_t targetFrames = 0; // twice the device's latency
    std::uint32_t pieceFrames = 0; // of a piece: part of a beat, or whole beats
    // The beat being cut into pieces, and how much of it is queued.
    std::vector<std::int16_t> beat;
    std::int64_t beatSerial = -1;
    std::uint32_t beatQueued = 0;
    bool beatValid = false;
    std::int64_t mixedCount = 0; // beats mixed since the start
    // A recall in progress: the pieces still to come back from it, and the
    // first beat that is to be mixed again (-1: none).
    int recallLeft = 0;
    std::int64_t remixFrom = -1;
    std::function<void()> heardNotice;
    std::function<void()> lostNotice;
};
