// SPDX-License-Identifier: MIT
#include "platform/live_voices.h"

#include <algorithm>
#include <cmath>

// Passes starts and stops through one queue and mixes the started voices into 16-bit stereo
// output. Start and StopAll only push entries; Take turns them into voices, which MixInto then
// advances and frees. Both refresh the sounding flag, so Busy need not read the voices. An empty
// sound is accepted without being queued, since null frames in an entry mean stop.
bool CLiveVoices::Start(const std::int16_t* frames, std::uint32_t frameCount, float gain) noexcept
{
    if (!frames || frameCount == 0) return true;
    return starts.TryPush(CStart{frames, frameCount, std::clamp(gain, 0.0f, 1.0f)});
}

bool CLiveVoices::StopAll() noexcept
{
    return starts.TryPush(CStart{});
}

bool CLiveVoices::Take() noexcept
{
    for (CStart s; starts.TryPop(s);) {
        // A stop travels in the same queue as the starts, so it silences those pushed before it
        // and spares those pushed after.
        if (!s.frames) {
            voices.fill(CVoice{});
            continue;
        }
        // A free voice, else the one started longest ago.
        CVoice* into = &voices[0];
        for (CVoice& v : voices) {
            if (!v.frames) {
                into = &v;
                break;
            }
            // order grows with each start, so the lowest one is the oldest.
            if (v.order < into->order) into = &v;
        }
        *into = CVoice{s.frames, s.frameCount, 0, std::int32_t(std::lround(s.gain * 32768.0f)), ++started};
    }
    const bool any = std::any_of(voices.begin(), voices.end(), [](const CVoice& v) { return v.frames; });
    sounding.store(any, std::memory_order_release);
    return any;
}

void CLiveVoices::MixInto(std::int16_t* out, std::uint32_t frames) noexcept
{
    // Summed in 32 bits a stretch at a time and saturated once, so that the
    // order of the voices does not matter.
    constexpr std::uint32_t kStretch = 256;
    std::array<std::int32_t, 2 * kStretch> sums;
    for (std::uint32_t at = 0; at < frames; at += kStretch) {
        const std::uint32_t n = std::min(kStretch, frames - at);
        std::int16_t* target = out + 2 * std::size_t(at);
        for (std::size_t i = 0; i < 2 * std::size_t(n); ++i)
            sums[i] = target[i];
        for (CVoice& v : voices) {
            if (!v.frames) continue;
            const std::uint32_t m = std::min(n, v.frameCount - v.position);
            const std::int16_t* from = v.frames + 2 * std::size_t(v.position);
            // Gain counts in steps of 1/32768: a sample of 20000 at gain 16384 adds 10000. Even
            // -32768 at full gain makes a product of 2^30 in size, which fits 32 bits.
            for (std::size_t i = 0; i < 2 * std::size_t(m); ++i)
                sums[i] += (std::int32_t(from[i]) * v.gain) >> 15;
            v.position += m;
            // Clearing the frames pointer marks the slot free for Take.
            if (v.position >= v.frameCount) v = CVoice{};
        }
        for (std::size_t i = 0; i < 2 * std::size_t(n); ++i)
            target[i] = std::int16_t(std::clamp<std::int32_t>(sums[i], -32768, 32767));
    }
    sounding.store(std::any_of(voices.begin(), voices.end(), [](const CVoice& v) { return v.frames; }),
                   std::memory_order_release);
}

bool CLiveVoices::Busy() const noexcept
{
    CStart next;
    return sounding.load(std::memory_order_acquire) || starts.TryPeek(next);
}
