// SPDX-License-Identifier: MIT
// Cutting a fragment when the memory for the fragment object is refused. This
// binary has its own operator new, so that one allocation can be made to fail.
#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "app/fragment_commands.h"
#include "model/project.h"
#include "tests/support/model_fixture.h"

namespace {

// The next allocation of exactly this many bytes fails (0: none).
std::atomic<std::size_t> failSize{0};

} // namespace

// The replacements below are one pair, malloc and free; GCC takes the
// replaced operator new for the standard one and warns at each free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    std::size_t armed = size;
    if (size != 0 && failSize.compare_exchange_strong(armed, 0)) throw std::bad_alloc();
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

namespace {

TEST_F(ModelTest, NoMemoryForTheFragmentObjectIsAWarningAndCutsNothing)
{
    AddSample(0, CountingFrames(1600));
    project.slots.ApplyGridMarks(0, 0, 1600, 4);
    const std::int32_t nextId = project.NewFragmentId();

    failSize = sizeof(CFragment);
    const std::unique_ptr<CFragment> refused = CutNewFragment(project, 0, 1, 3);
    EXPECT_EQ(failSize, 0u) << "the object was allocated";
    EXPECT_EQ(refused, nullptr);
    ASSERT_EQ(rec->Warnings().size(), 1u);
    EXPECT_EQ(rec->Warnings()[0].rfind("Out of memory. Please close other applications if possible.\n", 0),
              0u)
        << rec->Warnings()[0];
    EXPECT_EQ(project.fragments.Count(), 0);

    // With memory back the same cut works, and no id was used up by the refusal.
    const std::unique_ptr<CFragment> cut = CutNewFragment(project, 0, 1, 3);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->id, nextId + 1);
    EXPECT_EQ(cut->lengthBeats, 2);
}

} // namespace
