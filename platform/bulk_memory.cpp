// SPDX-License-Identifier: MIT
#include "platform/bulk_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Below this the allocator's own heap is quicker than a mapping of its own.
constexpr std::size_t kMappedFrom = 64 * 1024;
// The unit transparent huge pages come in on x86-64 and ARM64 with 4 KiB pages.
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
// Blocks start on cache lines, which keeps the vector loops over them aligned.
constexpr std::size_t kBlockAlignment = 64;

std::size_t RoundUp(std::size_t value, std::size_t unit)
{
    return (value + unit - 1) / unit * unit;
}

#ifdef MADV_POPULATE_WRITE
std::size_t PageSize()
{
    static const std::size_t size = std::size_t(sysconf(_SC_PAGESIZE));
    return size;
}
#endif

} // namespace

std::shared_ptr<void> AllocateBulk(std::size_t bytes)
{
    bytes = bytes == 0 ? 1 : bytes;
    if (bytes < kMappedFrom) {
        void* block = std::malloc(bytes);
        if (!block) throw std::bad_alloc();
        return std::shared_ptr<void>(block, [](void* p) { std::free(p); });
    }
    void* block =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    return std::shared_ptr<void>(block, [bytes](void* p) { munmap(p, bytes); });
}

struct CBulkArena::CMapping {
    void* base = nullptr;
    std::size_t length = 0;
    std::uint8_t* start = nullptr; // base rounded up to a huge page
    std::size_t capacity = 0;
    ~CMapping() { munmap(base, length); }
};

CBulkArena::CBulkArena(std::size_t capacity)
{
    if (capacity < kMappedFrom) return;
    // Address space only: nothing is backed until it is written, and a
    // reservation larger than what is used costs nothing.
    const std::size_t length = RoundUp(capacity, kHugePage) + kHugePage;
    void* base =
        mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) return;
    auto m = std::make_shared<CMapping>();
    m->base = base;
    m->length = length;
    m->start = reinterpret_cast<std::uint8_t*>(RoundUp(reinterpret_cast<std::uintptr_t>(base), kHugePage));
    m->capacity = capacity;
    // Not every system offers huge pages; without them the blocks are set up
    // in bulk as they are handed out.
    (void)madvise(m->start, RoundUp(capacity, kHugePage), MADV_HUGEPAGE);
    mapping = std::move(m);
}

std::shared_ptr<void> CBulkArena::Allocate(std::size_t bytes)
{
    bytes = bytes == 0 ? 1 : bytes;
    const std::size_t offset = RoundUp(used, kBlockAlignment);
    if (!mapping || offset > mapping->capacity || bytes > mapping->capacity - offset)
        return AllocateBulk(bytes);
    used = offset + bytes;
    std::uint8_t* block = mapping->start + offset;
#ifdef MADV_POPULATE_WRITE
    // Set up up to the end of the huge page the block ends in, which the
    // blocks after it fill: one call for every huge page rather than one for
    // every block (a project's fragments are often a beat each). No further
    // than the capacity, which is all the arena is asked for.
    if (used > populated) {
        const std::size_t page = PageSize();
        const std::size_t from = std::max(populated, offset / page * page);
        const std::size_t to = std::min(RoundUp(used, kHugePage), RoundUp(mapping->capacity, page));
        (void)madvise(mapping->start + from, to - from, MADV_POPULATE_WRITE);
        populated = to;
    }
#endif
    // The huge pages wholly inside the block go back when it goes. Smaller
    // parts stay until the mapping goes with the last block: handing back part
    // of a huge page splits it, which made closing a project of many small
    // fragments cost a third of opening it. Until then they are no more than
    // the project held when it was read, and the undo history would mostly
    // keep deleted fragments anyway.
    return std::shared_ptr<void>(block, [m = mapping, bytes](void* p) {
        const auto begin = RoundUp(reinterpret_cast<std::uintptr_t>(p), kHugePage);
        const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) / kHugePage * kHugePage;
        if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
    });
}

std::shared_ptr<void> ReusableBlock(std::size_t bytes)
{
    // One block is kept: the work it serves comes one piece at a time.
    struct CSpare {
        std::mutex mutex;
        std::shared_ptr<void> block;
        std::size_t bytes = 0;
    };
    static CSpare spare;
    std::shared_ptr<void> block;
    {
        const std::lock_guard lock(spare.mutex);
        if (spare.bytes == bytes) block = std::move(spare.block);
    }
    if (!block) block = CBulkArena(bytes).Allocate(bytes);
    // The work holds the block through a handle of its own; letting go of the
    // handle puts the block back in place of the one kept before.
    void* memory = block.get();
    return std::shared_ptr<void>(memory, [block = std::move(block), bytes](void*) mutable {
        std::shared_ptr<void> replaced; // freed once the lock is let go
        const std::lock_guard lock(spare.mutex);
        replaced = std::exchange(spare.block, std::move(block));
        spare.bytes = bytes;
    });
}
