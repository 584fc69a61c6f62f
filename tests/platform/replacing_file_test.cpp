// SPDX-License-Identifier: MIT
// A save killed part-way, and the temporaries it leaves.
#include <algorithm>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/file.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Where a child is killed in the middle of a save.
enum class KillPoint { Created, HalfWritten, Written, Synced };

// Even, because SaveAndDie writes it as two equal halves.
constexpr std::size_t kSaveBytes = 1 << 20;

// Goes by name alone, so folders with the prefix are listed too, while a temporary without a name
// can't appear at all.
std::vector<std::string> Temporaries(const CTempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path))
        if (entry.path().filename().string().starts_with(kTemporaryPrefix))
            names.push_back(entry.path().filename().string());
    return names;
}

// Named temporaries only, or the file system's choice.
class AnonymousChoice {
public:
    // The setting outlives the object that made it, and a forked child inherits it. The destructor
    // sets it to true, not to what it was before, so two of these must not be nested: the inner
    // one would end the outer one's choice.
    explicit AnonymousChoice(bool allow) { CReplacingFile::AllowAnonymous(allow); }
    ~AnonymousChoice() { CReplacingFile::AllowAnonymous(true); }
    AnonymousChoice(const AnonymousChoice&) = delete;
    AnonymousChoice& operator=(const AnonymousChoice&) = delete;
};

// Whether temporaries in the folder have no name, as this machine's file system
// decides.
bool MakesAnonymous(const std::string& folder)
{
    // Never committed, so no file called probe is left behind. The answer also depends on the
    // AnonymousChoice in force at the time of the call.
    CReplacingFile probe(folder + "/probe");
    return probe.Anonymous();
}

// The file systems of a Debian desktop's home and temporary folders all make
// temporaries without a name; were the choice never taken, the cases above
// would test only the named path.
TEST(KilledSave, TemporariesHaveNoNameWhereTheFileSystemAllows)
{
    CTempDir dir;
    struct statfs info {};
    ASSERT_EQ(statfs(dir.path.c_str(), &info), 0);
    constexpr long kExt4 = 0xEF53, kTmpfs = 0x01021994, kXfs = 0x58465342, kBtrfs = 0x9123683E;
    const long type = long(info.f_type);
    if (type != kExt4 && type != kTmpfs && type != kXfs && type != kBtrfs)
        GTEST_SKIP() << "the temporary folder is on a file system of another kind";
    EXPECT_TRUE(MakesAnonymous(dir.path.string()));
    // Made only after the first check, which needs the default setting; from here to the end of
    // the test only named temporaries are made.
    AnonymousChoice choice(false);
    EXPECT_FALSE(MakesAnonymous(dir.path.string()));
}

// A child that saves new bytes over target and kills itself at the point.
pid_t SaveAndDie(const std::string& target, KillPoint point)
{
    const pid_t pid = fork();
    // Only the parent returns. The child must never get back into the test, or two processes would
    // go on running it.
    if (pid != 0) return pid;
    CReplacingFile file(target);
    const std::vector<std::uint8_t> bytes(kSaveBytes, 0x55);
    // SIGKILL can't be caught and runs no destructors, so the temporary is left just as a sudden
    // death leaves it. The file is constructed above so that it already exists at this point.
    if (point == KillPoint::Created) raise(SIGKILL);
    file.File().WriteAll(bytes.data(), bytes.size() / 2);
    if (point == KillPoint::HalfWritten) raise(SIGKILL);
    file.File().WriteAll(bytes.data() + bytes.size() / 2, bytes.size() / 2);
    if (point == KillPoint::Written) raise(SIGKILL);
    file.File().Sync();
    raise(SIGKILL);
    _exit(0);
}

// Once this returns the child is gone and can write no more, so what is on the disk can be
// checked. It also frees the child's id, which a zombie would still hold.
int Reap(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// A full save from creation to commit. The tests also use it on an unrelated file for its side
// effect, the removal of stale temporaries in the folder.
void SaveOnce(const std::string& target, const std::vector<std::uint8_t>& bytes)
{
    CReplacingFile file(target);
    file.File().WriteAll(bytes.data(), bytes.size());
    file.Commit();
}

TEST(KilledSave, LeavesTheOldFileAndNoTemporaryAfterTheNextSave)
{
    struct Case {
        const char* name;
        bool allowAnonymous;
        KillPoint point;
    };
    const Case cases[] = {
        {"anonymous, just created", true, KillPoint::Created},
        {"anonymous, half written", true, KillPoint::HalfWritten},
        {"anonymous, all written", true, KillPoint::Written},
        {"anonymous, on the disk", true, KillPoint::Synced},
        {"named, just created", false, KillPoint::Created},
        {"named, half written", false, KillPoint::HalfWritten},
        {"named, all written", false, KillPoint::Written},
        {"named, on the disk", false, KillPoint::Synced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        AnonymousChoice choice(c.allowAnonymous);
        // Asked after the choice is set and on the folder the save will use: even when allowed,
        // the file system may still give the temporary a name, and then one must be left over.
        const bool anonymous = c.allowAnonymous && MakesAnonymous(dir.path.string());
        const std::string target = dir.Write("song.Tamborillo", {1, 2, 3});

        const int status = Reap(SaveAndDie(target, c.point));
        // Shows that the child died by its own signal; an exception or a normal exit would mean it
        // never reached the chosen point.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        EXPECT_EQ(ReadBytes(target), (std::vector<std::uint8_t>{1, 2, 3})) << "the old file is whole";
        if (anonymous)
            EXPECT_TRUE(Temporaries(dir).empty()) << "a temporary without a name leaves nothing";
        else
            EXPECT_EQ(Temporaries(dir).size(), 1u) << "a named temporary stays until the next save";

        // Another file's save in the same folder cleans up.
        SaveOnce(dir.File("other.wav"), {9});
        EXPECT_TRUE(Temporaries(dir).empty());
        EXPECT_EQ(ReadBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));
    }
}

// Killed at any moment of saves that follow one another, the target is always
// one of the saved files whole, never part of one.
TEST(KilledSave, AtAnyMomentTheTargetIsAWholeVersion)
{
    for (const bool allowAnonymous : {true, false}) {
        SCOPED_TRACE(allowAnonymous ? "anonymous" : "named");
        AnonymousChoice choice(allowAnonymous);
        CTempDir dir;
        const std::string target = dir.File("song.Tamborillo");
        // Puts a whole version in place first, so that there is one to find even if the child dies
        // before its first commit.
        SaveOnce(target, std::vector<std::uint8_t>(kSaveBytes, 0));
        for (int delayMs : {0, 1, 3, 7, 15, 30}) {
            SCOPED_TRACE(delayMs);
            int ready[2];
            ASSERT_EQ(pipe(ready), 0);
            const pid_t pid = fork();
            if (pid == 0) {
                close(ready[0]);
                (void)!write(ready[1], "r", 1);
                // Runs until killed. The version wraps from 255 to 0, which does no harm: only the
                // bytes within one file have to agree.
                for (std::uint8_t version = 1;; ++version)
                    SaveOnce(target, std::vector<std::uint8_t>(kSaveBytes, version));
            }
            // With the parent's copy of the write end closed, a child that dies early makes the
            // read below return 0 instead of waiting for ever.
            close(ready[1]);
            char byte = 0;
            // Waits for the child to be running, so that the delay is counted from its saves and
            // not from the fork.
            ASSERT_EQ(read(ready[0], &byte, 1), 1);
            close(ready[0]);
            usleep(useconds_t(delayMs) * 1000);
            kill(pid, SIGKILL);
            Reap(pid);

            const std::vector<std::uint8_t> bytes = ReadBytes(target);
            ASSERT_EQ(bytes.size(), kSaveBytes);
            // Each version is one value repeated, so a file mixed from two versions would hold
            // fewer than kSaveBytes copies of its first byte.
            EXPECT_EQ(std::count(bytes.begin(), bytes.end(), bytes[0]), std::ptrdiff_t(kSaveBytes))
                << "one version, whole";
            SaveOnce(dir.File("other.wav"), {9});
            EXPECT_TRUE(Temporaries(dir).empty());
        }
    }
}

// A dead process's id, reaped.
pid_t DeadProcessId()
{
    // The id is free only after the reaping; until then it belongs to a zombie and still looks
    // like an existing process. _exit keeps the child from running the test program's exit
    // handlers.
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    Reap(pid);
    return pid;
}

void SetAge(const std::string& path, std::time_t seconds)
{
    const std::time_t then = std::time(nullptr) - seconds;
    // Access time first, then modification time; both are set to the same moment.
    const timespec times[2] = {{then, 0}, {then, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

TEST(StaleTemporaries, OnlyThoseWhoseWriterHasGoneAreRemoved)
{
    CTempDir dir;
    const std::string prefix = std::string(kTemporaryPrefix);
    // Names with a process id are judged by whether that process lives, those without one by age:
    // two days is old enough to go, one hour is not.
    const std::string dead = prefix + std::to_string(DeadProcessId()) + "-Ab12Cd";
    const std::string running = prefix + std::to_string(getpid()) + "-Ab12Cd";
    const std::string deadButLocked = prefix + std::to_string(DeadProcessId()) + "-Zz99Yy";
    const std::string olderNamingOld = prefix + "Qw3rTy";
    const std::string olderNamingNew = prefix + "As4dFg";
    const std::string notOurs = prefix + "notes.txt";
    for (const auto& name : {dead, running, deadButLocked, olderNamingOld, olderNamingNew, notOurs})
        dir.Write(name, {1});
    // A dead writer's id in its name, but a folder, so it has to stay.
    const std::string folder = prefix + std::to_string(DeadProcessId()) + "-Folder";
    fs::create_directory(dir.File(folder));
    SetAge(dir.File(olderNamingOld), 2 * 24 * 60 * 60);
    SetAge(dir.File(olderNamingNew), 60 * 60);
    // As old as the one that goes, so only the form of its name can save it.
    SetAge(dir.File(notOurs), 2 * 24 * 60 * 60);
    // As a writer in another pid namespace would: its id means nothing here,
    // its lock does.
    const int locked = open(dir.File(deadButLocked).c_str(), O_RDONLY);
    // A flock belongs to this opening of the file, so it holds off another opening even within the
    // same process. It must be kept until the removal has run.
    ASSERT_EQ(flock(locked, LOCK_EX), 0);

    // The two are dead and olderNamingOld.
    EXPECT_EQ(RemoveStaleTemporaries(dir.path.string()), 2);
    close(locked);
    std::set<std::string> left;
    for (const auto& name : Temporaries(dir))
        left.insert(name);
    EXPECT_EQ(left, (std::set<std::string>{running, deadButLocked, olderNamingNew, notOurs, folder}));
}

} // namespace
