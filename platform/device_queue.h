// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "platform/live_voices.h"
#include "platform/sound_device.h"
#include "platform/spsc_ring.h"

// What every real backend shares: the queue of submitted buffers that the
// audio thread plays from, the buffers it hands back, and the notice thread
// that announces each returned buffer to the owner's target (the audio thread
// itself never calls anything that could block or allocate).
//
// Owner thread: Write, Reset, Recall. Audio thread: Pull, Tick, Release.
// Notice thread: the targets. A backend stops its audio thread before Finish.
class CDeviceQueue {
public:
    // More than the engine ever has in flight (its ring and the auditions that
    // a quick series of presses leaves on their way back).
    static constexpr std::size_t kMaxInFlight = 64;
    // What the real backends ask the owner to keep queued: 150 ms, or twice
    // their latency when that is more.
    static std::uint32_t QueueAheadFrames(std::uint32_t latencyFrames)
    {
        return std::max<std::uint32_t>(2 * latencyFrames, 6615);
    }

    // Wakes the backend's audio side when new work arrives on the owner thread
    // (a corked stream, a main loop waiting on its sockets); may be empty. It
    // must not block. urgent: a reset or a recall, which the audio side must
    // see at once; otherwise a new buffer, which a running stream finds by
    // itself.
    using Kick = std::function<void(bool urgent)>;

    // Whether a stream that stops asking for frames for a while (buffers in
    // flight, no period run) is taken for a lost device. A backend whose
    // server says itself when it fails, and may take its time to ask (a
    // PulseAudio sink that runs long blocks asks seconds apart after a pause),
    // does without.
    enum class StallWatch { On, Off };

    CDeviceQueue(BufferDoneTarget target, DeviceLostTarget lost, Kick kick = {},
                 StallWatch stallWatch = StallWatch::On);
    ~CDeviceQueue();
    CDeviceQueue(const CDeviceQueue&) = delete;
    CDeviceQueue& operator=(const CDeviceQueue&) = delete;

    // Owner thread.
    [[nodiscard]] DeviceResult Write(CWaveHeader& header);
    void Reset();
    void Recall();
    // Owner thread: a sound played once over the queue, on a live voice of
    // its own (live_voices.h), and every such voice stopped.
    bool StartVoice(const std::int16_t* frames, std::uint32_t frameCount, float gain) noexcept;
    void StopVoices() noexcept;
    // The last reset stopped sound that was still queued: nothing written
    // since is worth waiting for when the device closes.
    bool Abandoned() const { return abandoned.load(std::memory_order_relaxed); }
    int InFlight() const { return inFlight.load(std::memory_order_acquire); }
    // Whether the device was reported lost (by Lost or by the stall watch).
    bool LostReported() const { return lostReported.load(); }

    // Audio thread: copies up to frames queued frames into out and returns how
    // many; buffers that a reset or a recall has taken back are handed back
    // unplayed. The caller fills the rest (with silence) itself. While a live
    // voice sounds, all frames are filled: the queue's, silence beyond them,
    // and the voices over both.
    std::uint32_t Pull(std::int16_t* out, std::uint32_t frames) noexcept;
    // Audio thread: after a period has been filled, hands back every buffer
    // that a recall took back and that has not begun to play, so that the
    // owner can queue again at once.
    void Release() noexcept;
    // Audio thread: whether anything is queued or being played.
    bool Pending() const noexcept;
    // Audio thread: whether a reset since the last call stopped sound that was
    // still queued, so that what the device itself holds of it should go too.
    bool TakeCut() noexcept { return cut.exchange(false, std::memory_order_acq_rel); }
    // Audio thread: one more period has run (the stall watch counts them).
    void Tick() noexcept { periods.fetch_add(1, std::memory_order_relaxed); }

    // Any thread but the audio one, or the audio one through a flag only: the
    // device stopped working. Told to the lost target once.
    void Lost() noexcept;

    // Owner thread, once the audio thread is stopped for good: hands every
    // buffer still queued back and ends the notice thread after the last
    // notice.
    void Finish();

private:
    void HandBack(CWaveHeader* header) noexcept;
    std::uint32_t PullQueued(std::int16_t* out, std::uint32_t frames) noexcept;
    bool TakenBack(const CWaveHeader& header) const noexcept;
    bool Recalled(const CWaveHeader& header) const noexcept;
    void NoticeLoop();

    struct CSignal;

    BufferDoneTarget target;
    DeviceLostTarget lostTarget;
    Kick kick;
    StallWatch watch;
    CLiveVoices voices;
    CSpscRing<CWaveHeader*, kMaxInFlight> submitted; // owner -> audio thread
    CSpscRing<CWaveHeader*, kMaxInFlight> returned;  // audio (or finishing owner) -> notice thread
    std::atomic<std::uint64_t> generation{0};        // bumped by each reset
    std::atomic<std::uint64_t> recallGeneration{0};  // bumped by each recall
    std::atomic<int> inFlight{0};                    // written, not yet announced
    std::atomic<bool> abandoned{false};
    std::atomic<bool> cut{false};
    std::atomic<bool> quit{false};
    std::atomic<bool> lostFlag{false};
    std::atomic<bool> lostReported{false};
    std::atomic<std::uint64_t> periods{0};
    std::unique_ptr<CSignal> signal;
    // Audio thread only: the buffer being played, and the recalled buffers
    // held back until it is done, so that buffers still come back in order.
    CWaveHeader* current = nullptr;
    std::array<CWaveHeader*, kMaxInFlight> held{};
    std::size_t heldCount = 0;
    std::thread noticeThread;
};
