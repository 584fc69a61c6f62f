// SPDX-License-Identifier: MIT
// Memory that is refused: the object of a fragment being cut, and a buffer as
// large as a crafted frame count. This binary has its own operator new, so
// that allocations can be made to fail.
#include <limits>

#include <gtest/gtest.h>

#include "app/fragment_commands.h"
#include "app/project_commands.h"
#include "model/project.h"
#include "tests/support/model_fixture.h"
#include "tests/support/replaced_new.h"

namespace {

// A project of 136 bytes whose one sample claims 2 147 483 647 frames of a
// recording of 88 200: the data file is asked before any buffer is sized from
// the count, so the read text names the file and no large buffer is asked for.
TEST_F(ModelTest, ACraftedFrameCountIsRefusedByTheDataFileBeforeAnyBufferIsMade)
{
    const std::string wav = dir.File("break-of-two-seconds.wav");
    CSample& real = AddSample(0, CountingFrames(88200), "break-of-two-seconds.wav");
    real.frameCount = std::numeric_limits<std::int32_t>::max();
    ASSERT_TRUE(SaveProjectFile(project, dir.File("crafted.Tamborillo")));
    ASSERT_EQ(ReadBytes(dir.File("crafted.Tamborillo")).size(), 102u + wav.size());

    CProject crafted;
    ASSERT_NO_THROW(ReadProjectFile(crafted, dir.File("crafted.Tamborillo")));
    CSample& sample = *crafted.slots.Sample(0);
    EXPECT_EXIT(
        {
            replaced_new::largestAllowed = std::size_t(64) << 20; // more is the crafted count's
            sample.LoadFrames();
        },
        testing::ExitedWithCode(1),
        "Problem reading sample data file  - perhaps the file has become corrupted\\?\n.*"
        "break-of-two-seconds\\.wav: its sound ends before the frames the project needs");

    // The true count loads under the same limit.
    sample.frameCount = 88200;
    replaced_new::largestAllowed = std::size_t(64) << 20;
    sample.LoadFrames();
    replaced_new::largestAllowed = 0;
    EXPECT_EQ(sample.cachedFrames, CountingFrames(88200));
}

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
