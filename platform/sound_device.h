// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>

// The sound device as the engine sees it: a queue of buffers that play in the
// order they were queued and come back in that order. Each returned buffer is
// announced through the notice target, which only posts the notice to the owner
// thread: the engine handles it later, never inside the call that caused it.

// Result codes of the device calls. The open failures are told apart because each
// has its own text for the user.
enum class DeviceResult {
    Ok,
    Error,      // anything the other codes do not cover
    NoDevice,   // no output device, or no driver for one
    DeviceBusy, // in use by another program
    NoMemory,
    BadFormat,   // 44.1 kHz 16-bit stereo not supported
    NotOpen,     // a call on a device that is closed
    StillQueued, // written again before it came back
    NotPrepared, // written without being prepared
};

// Whose process a device runs in. A program of our own owns its process and
// may quiet it (the sound libraries' probes print on standard error with no
// hook). A library loaded by another program must not touch the host's
// descriptors, environment or the libraries' process-wide settings.
enum class CProcessKind { Own, Host };

// The only format the system ever opens.
struct CWaveFormat {
    std::uint16_t formatTag = 1; // PCM
    std::uint16_t channels = 2;
    std::uint32_t samplesPerSec = 44100;
    std::uint32_t avgBytesPerSec = 176400;
    std::uint16_t blockAlign = 4;
    std::uint16_t bitsPerSample = 16;
    std::uint16_t extraSize = 0;
};

// One buffer of PCM frames (interleaved left, right) and its state. The first
// fields belong to the owner thread; while the buffer is queued the owner
// leaves its frames alone.
struct CWaveHeader {
    std::int16_t* data = nullptr;
    std::uint32_t bufferLength = 0; // bytes, 4 per frame
    std::uint32_t loops = 0;        // times to play when looping
    bool prepared = false;          // with the device from Prepare until Unprepare
    bool looping = false;           // play loops times (or until a reset)
    bool queued = false;            // written and not yet unprepared
    // Came back unplayed because a recall took it back (set by the device
    // before the notice; the owner reads it in the notice).
    bool recalled = false;

    // Device bookkeeping, written only while the buffer is queued.
    std::uint32_t position = 0;         // frames played in the current pass
    std::uint32_t loopsLeft = 0;        // passes still to play, this one included
    std::uint64_t generation = 0;       // the reset period the buffer was queued in
    std::uint64_t recallGeneration = 0; // the recall period the buffer was queued in
    bool started = false;               // its first frame has gone to the device

    bool IsPrepared() const { return prepared; }
    std::uint32_t FrameCount() const { return bufferLength / 4; }
};

// Posts the notice of a returned buffer to the owner thread. It may be called on
// any thread, but never on the audio thread, and it must not run the engine
// itself.
using BufferDoneTarget = std::function<void(CWaveHeader*)>;

// Posts the notice that the device stopped working while it was open (its
// sound server went away, say): the buffers in flight will never come back
// by themselves. Called at most once per open, on any thread but the audio one.
using DeviceLostTarget = std::function<void()>;

class CSoundDevice {
public:
    virtual ~CSoundDevice() = default;

    [[nodiscard]] virtual DeviceResult Open(const CWaveFormat& format, BufferDoneTarget target,
                                            DeviceLostTarget lost = {}) = 0;
    [[nodiscard]] virtual DeviceResult Close() = 0;
    virtual bool IsOpen() const = 0;

    [[nodiscard]] virtual DeviceResult Prepare(CWaveHeader& header);
    // Only for a buffer whose notice has arrived (the flags belong to the owner
    // thread). Also succeeds after the device was closed: the buffer is no longer
    // with any device, so there is nothing to complain about.
    [[nodiscard]] virtual DeviceResult Unprepare(CWaveHeader& header);
    // Queues a prepared buffer behind those already queued.
    [[nodiscard]] virtual DeviceResult Write(CWaveHeader& header) = 0;
    // Stops at once and hands every queued buffer back, each with its notice.
    [[nodiscard]] virtual DeviceResult Reset() = 0;
    // Hands back, marked recalled, every queued buffer that has not begun to
    // play, while the one playing plays on: the owner then queues them (or
    // new ones) again. Buffers still come back in the order they were
    // queued. A device that cannot tell does nothing, which is also correct:
    // the buffers then simply play.
    [[nodiscard]] virtual DeviceResult Recall()
    {
        return IsOpen() ? DeviceResult::Ok : DeviceResult::NotOpen;
    }
    // Frames (at 44 100 a second) between a buffer's return and its sound at
    // the speaker: what the device holds beyond its queue. The owner keeps at
    // least twice this much queued.
    virtual std::uint32_t LatencyFrames() const { return 882; }
    // How much the owner keeps queued ahead (frames at 44 100 a second): at
    // least twice the latency. A real device asks for more, so that a busy
    // owner thread does not starve it; a recall takes it back, so an edit is
    // heard no later for it.
    virtual std::uint32_t QueueAheadFrames() const { return 2 * LatencyFrames(); }
    // A sound played once over the queue at gain (0 to 1), on a live voice
    // of its own mixed by the audio side itself (live_voices.h: up to eight,
    // the oldest giving way): heard within the device's latency, whatever is
    // queued ahead. Its frames must stay valid while it may sound. False when
    // the device has no live voices or is not open.
    virtual bool StartVoice(const std::int16_t* /*frames*/, std::uint32_t /*frameCount*/, float /*gain*/)
    {
        return false;
    }
    virtual void StopVoices() {}
};
