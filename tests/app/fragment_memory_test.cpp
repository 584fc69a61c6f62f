// SPDX-License-Identifier: MIT
// Cutting a fragment when the memory for the fragment object is refused: this
// binary has its own operator new, so that one allocation can be made to fail.
#include <gtest/gtest.h>

#include "app/fragment_commands.h"
#include "model/project.h"
#include "tests/support/model_fixture.h"
#include "tests/support/replaced_new.h"

namespace {

TEST_F(ModelTest, NoMemoryForTheFragmentObjectIsAWarningAndCutsNothing)
{
    AddSample(0, CountingFrames(1600));
    project.slots.ApplyGridMarks(0, 0, 1600, 4);
    const std::int32_t nextId = project.NewFragmentId();

    replaced_new::failSize = sizeof(CFragment);
    const std::unique_ptr<CFragment> refused = CutNewFragment(project, 0, 1, 3);
    EXPECT_EQ(replaced_new::failSize, 0u) << "the object was allocated";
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
