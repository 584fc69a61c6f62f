// SPDX-License-Identifier: MIT
#pragma once
// Replaces the global operator new and delete of the one test binary whose
// source includes this (once): the allocations are counted, and one of a
// chosen size can be refused, for tests of what runs out of memory.

#include <atomic>
#include <cstdlib>
#include <new>

namespace replaced_new {

inline std::atomic<long> allocations{0};
// The next allocation of exactly this many bytes throws std::bad_alloc (0: none).
inline std::atomic<std::size_t> failSize{0};
// Every allocation of more than this many bytes throws std::bad_alloc (0: no limit).
inline std::atomic<std::size_t> largestAllowed{0};

} // namespace replaced_new

// The replacements are one pair, malloc and free; GCC takes the replaced
// operator new for the standard one and warns at each free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    replaced_new::allocations.fetch_add(1, std::memory_order_relaxed);
    std::size_t armed = size;
    if (size != 0 && replaced_new::failSize.compare_exchange_strong(armed, 0)) throw std::bad_alloc();
    const std::size_t limit = replaced_new::largestAllowed.load(std::memory_order_relaxed);
    if (limit != 0 && size > limit) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop
