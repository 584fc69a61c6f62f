// SPDX-License-Identifier: MIT
// The recovery copy of unsaved work, and an editor killed before it saved.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/project_commands.h"
#include "app/recovery.h"
#include "model/project.h"
#include "tests/support/model_fixture.h"

namespace {

namespace fs = std::filesystem;

// Tests the recovery copy with real processes: a forked child plays the editor, writes its copy
// and is killed, and the parent then looks for what was left. The child reports through a pipe
// once its copy is written, so the kill cannot come too early. A CRecoverySession that ends
// normally removes its files, which is why the child must die without running destructors. Tests
// that need a left copy call KillAnEditor first, then FindLeftCopies, and go on to restore, adopt
// or discard what it returns.
class RecoveryTest : public ModelTest {
protected:
    RecoveryTest()
    {
        AddSample(0, CountingFrames(1200));
        project.slots.ApplyGridMarks(0, 0, 1200, 3);
        project.fragments.Append(project.fragments.CutFromSlot(0, 0, 2));
        project.patterns.Current().PlaceFragment(0, 1);
    }

    std::string Folder() const { return dir.File("state/tamborillo/recovery"); }

    // directory_iterator throws when the folder does not exist, so this may be called only after a
    // session has created it.
    std::set<std::string> FilesInFolder() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder()))
            names.insert(entry.path().filename().string());
        return names;
    }

    // An editor in a child process: it edits, writes its recovery copy as the
    // debounced timer would, saves the same state elsewhere for comparison,
    // says so through the pipe and waits to be killed.
    pid_t EditorThatWillBeKilled(int ready)
    {
        // The child works on its own copy of memory, so its edits below never reach the project of
        // the parent.
        const pid_t pid = fork();
        if (pid != 0) return pid;
        CRecoverySession session(Folder());
        session.Write(project, dir.File("song.Tamborillo"));
        project.patterns.InsertNew();
        project.patterns.Current().PlaceFragment(1, 1); // an edit after the first copy
        // Saved after the edit, so it matches the second recovery copy and not the first.
        SaveProjectFile(project, dir.File("expected.Tamborillo"));
        session.Write(project, dir.File("song.Tamborillo"));
        (void)!write(ready, "r", 1);
        // The child must not return: it would run the rest of the test a second time, and the
        // destructor of its session would remove the copy. pause() can come back after a signal,
        // hence the loop.
        for (;;)
            pause();
    }

    // Runs the child until it has written, then kills it.
    void KillAnEditor()
    {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t pid = EditorThatWillBeKilled(ready[1]);
        // The parent gives up its own writing end. If the child died early, read() would otherwise
        // wait for ever instead of reporting the end of the pipe.
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        EXPECT_TRUE(FindLeftCopies(Folder()).empty()) << "the copy of a running editor is not offered";
        kill(pid, SIGKILL);
        int status = 0;
        // Waits until the process is really gone, so that it no longer holds its copy when the
        // test searches the folder.
        waitpid(pid, &status, 0);
    }
};

TEST_F(RecoveryTest, AfterAKillTheCopyRestoresTheBytesASaveWouldHaveWritten)
{
    KillAnEditor();
    const std::vector<CRecoveryCopy> left = FindLeftCopies(Folder());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].origin, dir.File("song.Tamborillo"));
    EXPECT_GT(left[0].writtenAt, 0);

    CProject restored;
    const COpenResult result = RestoreCopy(restored, left[0]);
    ASSERT_TRUE(result);
    // The parent never made the second edit, so these bytes can only have come from the copy of
    // the child.
    EXPECT_EQ(ProjectFileBytes(restored), ReadBytes(dir.File("expected.Tamborillo")));
    EXPECT_EQ(FindLeftCopies(Folder()).size(), 1u) << "kept until the user saves or discards";

    EXPECT_TRUE(DiscardCopy(left[0]));
    EXPECT_TRUE(FindLeftCopies(Folder()).empty());
    // Discarding takes the origin and the lock along with the copy.
    EXPECT_TRUE(FilesInFolder().empty());
}

TEST_F(RecoveryTest, AnAdoptedCopyIsOfferedToNoOtherEditorAndGoesWithItsSession)
{
    KillAnEditor();
    const std::vector<CRecoveryCopy> left = FindLeftCopies(Folder());
    ASSERT_EQ(left.size(), 1u);
    {
        CRecoverySession restoring(Folder());
        ASSERT_TRUE(restoring.Adopt(left[0]));
        EXPECT_EQ(restoring.CopyPath(), left[0].path);
        EXPECT_TRUE(restoring.HasCopy());
        EXPECT_TRUE(FindLeftCopies(Folder()).empty()) << "another editor started now is not offered it";
        CRecoverySession other(Folder());
        EXPECT_FALSE(other.Adopt(left[0]));
        // A copy held by a session cannot be discarded from outside, so the user's work stays
        // while an editor has it.
        EXPECT_FALSE(DiscardCopy(left[0]));

        project.patterns.InsertNew();
        // The project of the parent differs from the one in the adopted copy, so equal bytes below
        // prove that the file was written again.
        restoring.Write(project, "");
        EXPECT_EQ(ReadBytes(left[0].path), ProjectFileBytes(project)) << "its writes go to the adopted copy";
    }
    EXPECT_TRUE(FilesInFolder().empty()) << "a clean end removes the copy";
}

TEST_F(RecoveryTest, ACleanEndOrASaveRemovesTheCopy)
{
    {
        CRecoverySession session(Folder());
        EXPECT_FALSE(session.HasCopy());
        session.Write(project, "");
        EXPECT_EQ(ReadBytes(session.CopyPath()), ProjectFileBytes(project));
        session.Remove(); // saved
        EXPECT_FALSE(fs::exists(session.CopyPath()));
        // Removing the copy after a save does not end the session; the next unsaved edit gets a
        // new one.
        session.Write(project, "");
        EXPECT_EQ(FilesInFolder().size(), 3u) << "the copy, its origin and the lock";
    }
    EXPECT_TRUE(FilesInFolder().empty());
}

TEST_F(RecoveryTest, AnEditorKilledBeforeItWroteLeavesNothingToOffer)
{
    const pid_t pid = fork();
    if (pid == 0) {
        CRecoverySession session(Folder());
        // SIGKILL cannot be caught, so no destructor runs and the lock file stays behind. The
        // child never gets past this line.
        raise(SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(FilesInFolder().size(), 1u) << "its lock file";
    // The search does the tidying itself, so the folder has to be counted before it and again
    // after.
    EXPECT_TRUE(FindLeftCopies(Folder()).empty());
    EXPECT_TRUE(FilesInFolder().empty()) << "the stray lock file is removed";
}

TEST(RecoveryFolder, FollowsTheStateHomeOfTheUser)
{
    const char* savedState = std::getenv("XDG_STATE_HOME");
    // Copied into a string, because the pointer from getenv may no longer be valid once setenv has
    // changed the variable. After that the pointer serves only to tell unset from set.
    const std::string saved = savedState ? savedState : "";
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("XDG_STATE_HOME", "/somewhere/state", 1);
    EXPECT_EQ(RecoveryFolder(), "/somewhere/state/tamborillo/recovery");
    setenv("XDG_STATE_HOME", "relative/state", 1);
    EXPECT_EQ(RecoveryFolder(), home + "/.local/state/tamborillo/recovery")
        << "a relative one counts for nothing";
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(RecoveryFolder(), home + "/.local/state/tamborillo/recovery");
    // If the variable was not set before, the unsetenv above has already restored that state.
    if (savedState) setenv("XDG_STATE_HOME", saved.c_str(), 1);
}

} // namespace
