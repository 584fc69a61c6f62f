// SPDX-License-Identifier: MIT
#include "platform/bulk_memory.h"

#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace {

// Below this the allocator's own heap is quicker than a mapping of its own.
constexpr std::size_t kMappedFrom = 64 * 1024;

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
