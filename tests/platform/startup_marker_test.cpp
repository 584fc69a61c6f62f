// SPDX-License-Identifier: MIT
// The launcher's marker: held for exactly the life of its holder, never passed
// on to a program the holder starts, and never confused by what else is at its
// name.
#include <atomic>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/startup_marker.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class StartUpMarkerTest : public testing::Test {
protected:
    CTempDir dir;
    // Initialised from dir, so it must stay declared after it.
    const std::string path = StartUpMarkerPath(dir.path.string());
};

TEST_F(StartUpMarkerTest, IsHeldFromTakingToReleaseOrEnd)
{
    EXPECT_EQ(path, (dir.path / "StartUpWindow.lock").string());
    EXPECT_FALSE(StartUpLockHeld(path));
    EXPECT_FALSE(fs::exists(path)) << "a look makes no file";
    {
        CStartUpLock lock(path);
        ASSERT_TRUE(lock.Held());
        // The looks come from the process that holds the lock. With classic fcntl record locks,
        // closing any descriptor of the file drops the process's hold, so repeated looks would
        // show such a loss.
        for (int look = 0; look < 100; ++look)
            ASSERT_TRUE(StartUpLockHeld(path)) << "look " << look << " let go of the launcher's hold";
        lock.Release();
        EXPECT_FALSE(lock.Held());
        EXPECT_FALSE(StartUpLockHeld(path));
    }
    {
        CStartUpLock again(path); // the file of the last one is still there
        ASSERT_TRUE(again.Held());
        EXPECT_TRUE(StartUpLockHeld(path));
    }
    EXPECT_FALSE(StartUpLockHeld(path)) << "the end of the holder ends the hold";
}

TEST_F(StartUpMarkerTest, TwoLaunchersHoldTheEditorUntilBothAreGone)
{
    // On the heap so that the first holder can end before the second. One goes by its destructor
    // and the other by Release, and both holds exist at once until then.
    auto first = std::make_unique<CStartUpLock>(path);
    CStartUpLock second(path);
    ASSERT_TRUE(first->Held());
    ASSERT_TRUE(second.Held());
    first.reset();
    EXPECT_TRUE(StartUpLockHeld(path));
    second.Release();
    EXPECT_FALSE(StartUpLockHeld(path));
}

// A look must never get in the way of a launcher: while one thread looks without pause, each of
// the 2000 attempts to take the marker has to succeed.
TEST_F(StartUpMarkerTest, ALauncherTakesItWhileAnEditorKeepsLooking)
{
    std::atomic<bool> done = false;
    std::thread editor([&] {
        while (!done)
            (void)StartUpLockHeld(path);
    });
    int taken = 0;
    for (int i = 0; i < 2000; ++i)
        taken += CStartUpLock(path).Held() ? 1 : 0;
    done = true;
    editor.join();
    EXPECT_EQ(taken, 2000);
}

// SIGKILL runs no destructor, so the hold must end with the process itself and not depend on any
// tidying by the holder.
TEST_F(StartUpMarkerTest, ALauncherKilledWhileHoldingItHoldsNothing)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t launcher = fork();
    ASSERT_GE(launcher, 0);
    if (launcher == 0) {
        // Taken after the fork, so the hold is the child's alone and the parent has no copy of it.
        CStartUpLock lock(path);
        const char held = lock.Held() ? 'y' : 'n';
        (void)!write(ready[1], &held, 1);
        pause();
        _exit(0);
    }
    char held = 0;
    // Blocks until the child has reported, so the look below cannot come before the lock was
    // tried.
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    EXPECT_EQ(held, 'y');
    EXPECT_TRUE(StartUpLockHeld(path));
    kill(launcher, SIGKILL);
    // Waiting for the child makes sure that it has ended, and its descriptors are closed, before
    // the next look.
    waitpid(launcher, nullptr, 0);
    EXPECT_FALSE(StartUpLockHeld(path)) << "the file stays, the hold does not";
    close(ready[0]);
    close(ready[1]);
}

TEST_F(StartUpMarkerTest, TheEditorStartedMeanwhileDoesNotInheritTheHold)
{
    CStartUpLock lock(path);
    ASSERT_TRUE(lock.Held());
    // The pipe closes when the child has run its program: from then on only
    // what survived the exec is the child's.
    int started[2];
    // Close-on-exec on both ends makes a successful exec close the child's copies, which is the
    // signal awaited below.
    ASSERT_EQ(pipe2(started, O_CLOEXEC), 0);
    const pid_t editor = fork();
    ASSERT_GE(editor, 0);
    if (editor == 0) {
        // Sleeps far longer than the check takes, so the program is still running when the marker
        // is looked at.
        execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent's own writing end has to go too, or the read below would never see the end of the
    // pipe.
    close(started[1]);
    char byte;
    // Nothing is ever written: 0 bytes means that the last writing end was closed.
    ASSERT_EQ(read(started[0], &byte, 1), 0);
    close(started[0]);
    lock.Release();
    EXPECT_FALSE(StartUpLockHeld(path)) << "the started program keeps the marker held";
    kill(editor, SIGKILL);
    waitpid(editor, nullptr, 0);
}

TEST_F(StartUpMarkerTest, WhatElseStandsAtTheNameIsNeverAHold)
{
    struct Case {
        const char* name;
        void (*plant)(const std::string& path, const CTempDir& dir);
    };
    const Case cases[] = {
        {"a pipe", [](const std::string& p, const CTempDir&) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"a folder", [](const std::string& p, const CTempDir&) { fs::create_directory(p); }},
        {"a link to a file of the user's",
         [](const std::string& p, const CTempDir& d) { fs::create_symlink(d.Write("mine.txt", {'x'}), p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case plants something at the same file name, so each one needs a folder of its
        // own.
        CTempDir folder;
        const std::string at = StartUpMarkerPath(folder.path.string());
        c.plant(at, folder);
        // Opening a pipe for reading normally waits for a writer, and there is none here.
        EXPECT_FALSE(StartUpLockHeld(at)) << "and the look did not hang";
        CStartUpLock lock(at);
        EXPECT_FALSE(lock.Held());
        EXPECT_FALSE(StartUpLockHeld(at));
    }
    CTempDir folder;
    const std::string at = StartUpMarkerPath(folder.path.string());
    // The target does not exist. An open that creates files and follows links would make it, which
    // the last check rules out.
    fs::create_symlink(folder / "elsewhere", at);
    EXPECT_FALSE(CStartUpLock(at).Held());
    EXPECT_FALSE(fs::exists(folder / "elsewhere")) << "a dangling link makes no file where it points";
}

} // namespace
