// SPDX-License-Identifier: MIT
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/bulk_memory.h"

namespace {

struct CBlock {
    std::shared_ptr<void> memory;
    std::size_t bytes;
    std::uint8_t seed;
};

void Fill(const CBlock& b)
{
    auto* p = static_cast<std::uint8_t*>(b.memory.get());
    for (std::size_t i = 0; i < b.bytes; ++i)
        p[i] = std::uint8_t(b.seed + i * 7);
}

bool Holds(const CBlock& b)
{
    const auto* p = static_cast<const std::uint8_t*>(b.memory.get());
    for (std::size_t i = 0; i < b.bytes; ++i)
        if (p[i] != std::uint8_t(b.seed + i * 7)) return false;
    return true;
}

// Blocks of awkward sizes side by side, some sharing pages and huge pages,
// some past the capacity: each keeps what was written into it while its
// neighbours and the arena go.
TEST(BulkArena, BlocksKeepTheirContentsWhileTheirNeighboursAndTheArenaGo)
{
    const std::size_t sizes[] = {88200, 1, 4096 * 3 + 5, 5 * 1024 * 1024 + 17, 176400, 70000};
    const std::size_t capacity = 88200 + 1 + 4096 * 3 + 5 + 5 * 1024 * 1024 + 17 + 1000; // not the last two
    std::vector<CBlock> blocks;
    {
        CBulkArena arena(capacity);
        std::uint8_t seed = 1;
        for (const std::size_t bytes : sizes) {
            blocks.push_back({arena.Allocate(bytes), bytes, seed++});
            ASSERT_NE(blocks.back().memory, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks.back().memory.get()) % 64, 0u);
            Fill(blocks.back());
        }
        for (std::size_t i = 1; i < blocks.size(); ++i)
            EXPECT_NE(blocks[i].memory.get(), blocks[i - 1].memory.get());
    }
    // The arena has gone; so does every other block, the large one among them.
    for (std::size_t gone : {3u, 1u}) {
        blocks[gone].memory.reset();
        for (const CBlock& b : blocks) {
            if (!b.memory) continue;
            EXPECT_TRUE(Holds(b)) << "block of " << b.bytes << " bytes";
        }
    }
}

TEST(BulkArena, AnArenaTooSmallForAMappingHandsOutOrdinaryBlocks)
{
    for (const std::size_t capacity : {std::size_t(0), std::size_t(100)}) {
        CBulkArena arena(capacity);
        const CBlock b{arena.Allocate(200000), 200000, 9};
        Fill(b);
        EXPECT_TRUE(Holds(b));
    }
}

// A block let go of is handed out again, whole, to the next piece of work of
// its size; two at once never share memory, and another size gets its own.
TEST(ReusableBlock, ComesBackToTheNextWorkOfItsSize)
{
    constexpr std::size_t kBytes = 1 << 20;
    CBlock first{ReusableBlock(kBytes), kBytes, 3};
    Fill(first);
    const void* memory = first.memory.get();
    CBlock second{ReusableBlock(kBytes), kBytes, 4};
    EXPECT_NE(second.memory.get(), memory) << "one in use is not handed out twice";
    Fill(second);
    EXPECT_TRUE(Holds(first));
    second.memory.reset();
    first.memory.reset();
    CBlock again{ReusableBlock(kBytes), kBytes, 5};
    EXPECT_EQ(again.memory.get(), memory) << "the block let go of last";
    Fill(again);
    CBlock other{ReusableBlock(kBytes / 2), kBytes / 2, 6};
    EXPECT_NE(other.memory.get(), memory);
    Fill(other);
    EXPECT_TRUE(Holds(again));
    EXPECT_TRUE(Holds(other));
}

} // namespace
