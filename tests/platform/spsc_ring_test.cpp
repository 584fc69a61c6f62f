// SPDX-License-Identifier: MIT
#include <thread>

#include <gtest/gtest.h>

#include "platform/spsc_ring.h"

namespace {

// All four slots of a ring of 4 are usable: pushes 0 to 3 succeed and the fifth is refused. The
// refused 99 must not disturb the values popped afterwards.
TEST(SpscRing, RefusesWhenFullAndWhenEmpty)
{
    CSpscRing<int, 4> ring;
    int out = 0;
    EXPECT_FALSE(ring.TryPop(out));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(ring.TryPush(i));
    EXPECT_FALSE(ring.TryPush(99));
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(ring.TryPop(out));
        EXPECT_EQ(out, i);
    }
    EXPECT_FALSE(ring.TryPop(out));
}

TEST(SpscRing, KeepsOrderAcrossTwoThreads)
{
    CSpscRing<int, 8> ring;
    constexpr int kCount = 200000;
    std::thread producer([&] {
        // The counter moves on only after a successful push, so a full ring means another try and
        // not a lost value.
        for (int i = 0; i < kCount;)
            if (ring.TryPush(i)) ++i;
    });
    int expected = 0;
    while (expected < kCount) {
        int value = -1;
        if (!ring.TryPop(value)) continue;
        ASSERT_EQ(value, expected);
        ++expected;
    }
    producer.join();
}

} // namespace
