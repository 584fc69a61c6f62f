// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/spsc_ring.h"

// Sounds played over whatever the device plays, each once, on voices of their
// own: the fragments that MIDI notes ask for. The owner thread starts them;
// the audio thread takes the starts from a lock-free queue and mixes the
// voices into every period it fills, so that a note is heard within the
// device's latency, not behind the stream queued ahead. Nothing here blocks
// or allocates.
//
// The frames of a started voice must stay valid until it can no longer be
// playing: the owner keeps them for the last kVoices + kPendingStarts starts
// (at most that many can be sounding or waiting).
class CLiveVoices {
public:
    static constexpr int kVoices = 8;
    static constexpr std::size_t kPendingStarts = 64;

    // Owner thread. A new voice when all are busy takes the place of the
    // one started longest ago. gain from 0 to 1. False when the queue is full
    // (the audio thread has not run for 64 notes): the note is dropped.
    bool Start(const std::int16_t* frames, std::uint32_t frameCount, float gain) noexcept;
    // Owner thread: every voice goes quiet at the audio thread's next period.
    bool StopAll() noexcept;

    // Audio thread: takes the starts that have arrived; true while any voice
    // sounds.
    bool Take() noexcept;
    // Audio thread: adds the voices' next frames to out, saturating at the
    // ends of the 16-bit range.
    void MixInto(std::int16_t* out, std::uint32_t frames) noexcept;
    // Any thread: whether a voice sounds or a start waits (the device then
    // keeps running).
    bool Busy() const noexcept;

private:
    struct CStart {
        const std::int16_t* frames = nullptr; // null: stop every voice
        std::uint32_t frameCount = 0;
        float gain = 0;
    };
    struct CVoice {
        const std::int16_t* frames = nullptr;
        std::uint32_t frameCount = 0;
        std::uint32_t position = 0;
        std::int32_t gain = 0; // of 1 << 15
        std::uint64_t order = 0;
    };

    CSpscRing<CStart, kPendingStarts> starts;
    std::array<CVoice, kVoices> voices{};
    std::uint64_t started = 0;
    std::atomic<bool> sounding{false};
};
