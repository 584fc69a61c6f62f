// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

// A fixed queue between exactly one pushing and one popping thread. Neither side
// ever blocks or allocates, so the audio thread may use it.
template <typename T, std::size_t N> class CSpscRing {
    static_assert(N > 0 && (N & (N - 1)) == 0, "capacity must be a power of two");

public:
    bool TryPush(const T& value) noexcept
    {
        const std::size_t w = write.load(std::memory_order_relaxed);
        if (w - read.load(std::memory_order_acquire) == N) return false;
        slots[w % N] = value;
        write.store(w + 1, std::memory_order_release);
        return true;
    }

    bool TryPop(T& out) noexcept
    {
        const std::size_t r = read.load(std::memory_order_relaxed);
        if (r == write.load(std::memory_order_acquire)) return false;
        out = slots[r % N];
        read.store(r + 1, std::memory_order_release);
        return true;
    }

    // The value TryPop would take next, left in the queue (popping side only).
    bool TryPeek(T& out) const noexcept
    {
        const std::size_t r = read.load(std::memory_order_relaxed);
        if (r == write.load(std::memory_order_acquire)) return false;
        out = slots[r % N];
        return true;
    }

    static constexpr std::size_t Capacity() { return N; }

private:
    std::array<T, N> slots{};
    alignas(64) std::atomic<std::size_t> write{0};
    alignas(64) std::atomic<std::size_t> read{0};
};
