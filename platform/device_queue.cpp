// SPDX-License-Identifier: MIT
#include "platform/device_queue.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include <semaphore.h>
#include <time.h>

namespace {

// A stream whose periods stop for this long while buffers are in flight has
// lost its device (the sound server went away, or hangs): a running stream
// asks for frames every few milliseconds, silence or not.
constexpr auto kSilenceBeforeLost = std::chrono::milliseconds(500);
// Before its first period a stream may take longer: a sound server that ran
// long blocks while nothing played first asks seconds after a start (seen:
// 1.9 s through ALSA's PulseAudio plugin).
constexpr auto kSilenceBeforeFirstPeriod = std::chrono::milliseconds(4000);

} // namespace

// The notice thread's wake-up: a semaphore, whose post never blocks and is
// safe on the audio thread.
struct CDeviceQueue::CSignal {
    sem_t semaphore;
    CSignal() { sem_init(&semaphore, 0, 0); }
    ~CSignal() { sem_destroy(&semaphore); }
    void Post() noexcept { sem_post(&semaphore); }
    void Wait() { sem_wait(&semaphore); }
    void WaitAtMost(long nanoseconds)
    {
        timespec until{};
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_nsec += nanoseconds;
        while (until.tv_nsec >= 1'000'000'000) {
            until.tv_nsec -= 1'000'000'000;
            ++until.tv_sec;
        }
        sem_timedwait(&semaphore, &until);
    }
};

CDeviceQueue::CDeviceQueue(BufferDoneTarget doneTarget, DeviceLostTarget lost, Kick wake,
                           StallWatch stallWatch)
    : target(std::move(doneTarget)), lostTarget(std::move(lost)), kick(std::move(wake)), watch(stallWatch),
      signal(std::make_unique<CSignal>())
{
    noticeThread = std::thread([this] { NoticeLoop(); });
}

CDeviceQueue::~CDeviceQueue()
{
    if (noticeThread.joinable()) Finish();
}

DeviceResult CDeviceQueue::Write(CWaveHeader& header)
{
    if (!header.prepared) return DeviceResult::NotPrepared;
    if (header.queued) return DeviceResult::StillQueued;
    if (inFlight.load(std::memory_order_acquire) >= int(kMaxInFlight)) return DeviceResult::NoMemory;
    header.position = 0;
    header.loopsLeft = header.looping ? std::max<std::uint32_t>(header.loops, 1) : 1;
    header.generation = generation.load(std::memory_order_relaxed);
    header.recallGeneration = recallGeneration.load(std::memory_order_relaxed);
    header.started = false;
    header.recalled = false;
    abandoned.store(false, std::memory_order_relaxed);
    header.queued = true;
    // The first buffer in flight wakes the notice thread from its untimed
    // wait, so that it watches the stream from now on.
    const bool first = inFlight.fetch_add(1, std::memory_order_acq_rel) == 0;
    submitted.TryPush(&header); // cannot fail: at most kMaxInFlight are in flight
    if (first) signal->Post();
    if (kick) kick(false);
    return DeviceResult::Ok;
}

void CDeviceQueue::Reset()
{
    // The audio thread hands back every buffer of an older generation at its
    // next period, unplayed.
    if (inFlight.load(std::memory_order_acquire) > 0) {
        abandoned.store(true);
        cut.store(true, std::memory_order_release);
    }
    generation.fetch_add(1, std::memory_order_acq_rel);
    if (kick) kick(true);
}

void CDeviceQueue::Recall()
{
    recallGeneration.fetch_add(1, std::memory_order_acq_rel);
    if (kick) kick(true);
}

bool CDeviceQueue::TakenBack(const CWaveHeader& header) const noexcept
{
    return header.generation != generation.load(std::memory_order_acquire) || Recalled(header);
}

bool CDeviceQueue::Recalled(const CWaveHeader& header) const noexcept
{
    return header.generation == generation.load(std::memory_order_acquire) && !header.started &&
           header.recallGeneration != recallGeneration.load(std::memory_order_acquire);
}

void CDeviceQueue::HandBack(CWaveHeader* header) noexcept
{
    returned.TryPush(header); // cannot fail: at most kMaxInFlight are in flight
    signal->Post();
}

bool CDeviceQueue::StartVoice(const std::int16_t* frames, std::uint32_t frameCount, float gain) noexcept
{
    const bool queued = voices.Start(frames, frameCount, gain);
    // Urgent: a corked or idle stream must wake for the note.
    if (kick) kick(true);
    return queued;
}

void CDeviceQueue::StopVoices() noexcept
{
    voices.StopAll();
    if (kick) kick(true);
}

std::uint32_t CDeviceQueue::Pull(std::int16_t* out, std::uint32_t frames) noexcept
{
    const bool live = voices.Take();
    std::uint32_t done = PullQueued(out, frames);
    if (live) {
        std::memset(out + 2 * std::size_t(done), 0, std::size_t(frames - done) * 4);
        voices.MixInto(out, frames);
        done = frames;
    }
    return done;
}

std::uint32_t CDeviceQueue::PullQueued(std::int16_t* out, std::uint32_t frames) noexcept
{
    std::uint32_t done = 0;
    while (done < frames) {
        if (!current && !submitted.TryPop(current)) break;
        CWaveHeader& b = *current;
        if (TakenBack(b) || b.position >= b.FrameCount()) {
            // Reset or recalled since it was queued, or nothing (left) to play.
            b.recalled = Recalled(b);
            HandBack(current);
            current = nullptr;
            continue;
        }
        const std::uint32_t n = std::min(frames - done, b.FrameCount() - b.position);
        std::memcpy(out + 2 * std::size_t(done), b.data + 2 * std::size_t(b.position), std::size_t(n) * 4);
        b.started = true;
        b.position += n;
        done += n;
        if (b.position == b.FrameCount()) {
            if (b.loopsLeft > 1) {
                --b.loopsLeft;
                b.position = 0;
            } else {
                HandBack(current);
                current = nullptr;
                for (std::size_t i = 0; i < heldCount; ++i)
                    HandBack(held[i]);
                heldCount = 0;
            }
        }
    }
    return done;
}

void CDeviceQueue::Release() noexcept
{
    if (current && TakenBack(*current)) {
        current->recalled = Recalled(*current);
        HandBack(current);
        current = nullptr;
    }
    for (CWaveHeader* next = nullptr; submitted.TryPeek(next) && TakenBack(*next);) {
        submitted.TryPop(next);
        next->recalled = Recalled(*next);
        // Behind a buffer that plays on, it comes back after that one.
        if (current)
            held[heldCount++] = next;
        else
            HandBack(next);
    }
}

bool CDeviceQueue::Pending() const noexcept
{
    CWaveHeader* next = nullptr;
    return current != nullptr || submitted.TryPeek(next) || voices.Busy();
}

void CDeviceQueue::Lost() noexcept
{
    lostFlag.store(true, std::memory_order_release);
    signal->Post();
}

void CDeviceQueue::Finish()
{
    if (current) {
        HandBack(current);
        current = nullptr;
    }
    for (std::size_t i = 0; i < heldCount; ++i)
        HandBack(held[i]);
    heldCount = 0;
    for (CWaveHeader* header = nullptr; submitted.TryPop(header);)
        HandBack(header);
    quit.store(true, std::memory_order_release);
    signal->Post();
    noticeThread.join();
}

void CDeviceQueue::NoticeLoop()
{
    std::uint64_t seenPeriods = periods.load();
    auto lastProgress = std::chrono::steady_clock::now();
    bool started = false; // a period has run since the run began
    for (;;) {
        // Woken by each returned buffer (and a lost device); while buffers are
        // in flight also every 100 ms, to see whether the stream still runs,
        // where stalls are watched. An idle device costs no wake-ups.
        const bool watching = watch == StallWatch::On && inFlight.load(std::memory_order_acquire) > 0;
        if (watching)
            signal->WaitAtMost(100'000'000);
        else
            signal->Wait();
        // A run begins (or the first buffer after a pause came): the stream is
        // watched from now, and has not yet run a period.
        if (!watching) {
            lastProgress = std::chrono::steady_clock::now();
            seenPeriods = periods.load(std::memory_order_relaxed);
            started = false;
        }
        for (CWaveHeader* header = nullptr; returned.TryPop(header);) {
            inFlight.fetch_sub(1, std::memory_order_acq_rel);
            target(header);
        }
        if (quit.load(std::memory_order_acquire)) return;

        const auto now = std::chrono::steady_clock::now();
        const std::uint64_t ran = periods.load(std::memory_order_relaxed);
        if (ran != seenPeriods || inFlight.load() == 0) {
            started = started || ran != seenPeriods;
            seenPeriods = ran;
            lastProgress = now;
        }
        const bool stalled = watch == StallWatch::On &&
                             now - lastProgress >= (started ? kSilenceBeforeLost : kSilenceBeforeFirstPeriod);
        if ((lostFlag.load(std::memory_order_acquire) || stalled) && !lostReported.load()) {
            lostReported.store(true);
            if (lostTarget) lostTarget();
        }
    }
}
