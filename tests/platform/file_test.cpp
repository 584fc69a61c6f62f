// SPDX-License-Identifier: MIT
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/byte_stream.h"
#include "platform/file.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(File, ReadsExactlyOrSaysTheFileEndsEarly)
{
    CTempDir dir;
    const std::string path = dir.Write("data.bin", {1, 2, 3, 4, 5});
    CFile file = CFile::OpenRead(path);
    std::uint8_t bytes[4] = {};
    file.ReadExactlyAt(1, bytes, 4);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[3], 5);
    EXPECT_EQ(file.ReadAt(3, bytes, 4), 2u) << "fewer only where the file ends";
    try {
        file.ReadExactlyAt(2, bytes, 4);
        ADD_FAILURE() << "a short read is an error";
    } catch (const CFileError& error) {
        EXPECT_EQ(error.Code(), 0);
        EXPECT_EQ(error.Path(), path);
    }
}

TEST(File, ReadsAllOfARegularFileOnly)
{
    CTempDir dir;
    const std::vector<std::uint8_t> bytes(100000, 7);
    EXPECT_EQ(CFile::OpenRead(dir.Write("big.bin", bytes)).ReadAll(), bytes);
    CFile folder = CFile::OpenRead(dir.path.string());
    EXPECT_FALSE(folder.IsRegular());
    EXPECT_THROW(folder.ReadAll(), CFileError);
    // A pipe opens without blocking and is refused, not waited on.
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    CFile pipe = CFile::OpenRead(fifo);
    EXPECT_THROW(pipe.ReadAll(), CFileError);
}

TEST(File, FailuresNameTheFileAndTheSystemsReason)
{
    CTempDir dir;
    try {
        CFile::OpenRead(dir.File("missing.wav"));
        ADD_FAILURE() << "no error";
    } catch (const CFileError& error) {
        EXPECT_EQ(error.Path(), dir.File("missing.wav"));
        EXPECT_EQ(error.Reason(), "No such file or directory");
    }
    EXPECT_THROW(CFile::Create(dir.File("no-folder/x.wav")), CFileError);
    EXPECT_FALSE(FileStatus(dir.File("missing.wav")).exists);
    EXPECT_FALSE(RemoveFile(dir.File("missing.wav")));
}

// "loop.wav" followed by a NUL is loop.wav to the system: no call may reach
// it, above all not one that writes.
TEST(File, APathHoldingANulReachesNoFile)
{
    CTempDir dir;
    const std::string loop = dir.Write("loop.wav", {1, 2, 3});
    const std::string nul = loop + std::string(1, '\0') + ".resampled0.wav";
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"open", [&] { CFile::OpenRead(nul); }},
        {"create", [&] { CFile::Create(nul); }},
        {"replace", [&] { CReplacingFile(nul).Commit(); }},
        {"rename onto", [&] { ReplaceFile(dir.Write("other.wav", {9}), nul); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const CFileError& error) {
            EXPECT_EQ(error.Reason(), "Invalid argument");
        }
        EXPECT_EQ(ReadBytes(loop), (std::vector<std::uint8_t>{1, 2, 3}));
    }
    EXPECT_FALSE(FileStatus(loop + std::string(1, '\0')).exists);
    EXPECT_FALSE(RemoveFile(loop + std::string(1, '\0')));
    EXPECT_TRUE(fs::exists(loop));
}

// What is at a path: FileStatus follows a link to what it names, EntryStatus
// sees the link itself; CanonicalPath resolves links and "..", and leaves a
// path to nothing as it is.
TEST(File, StatusOfTheEntryAndOfWhatItNames)
{
    CTempDir dir;
    const std::string file = dir.Write("take.wav", {1, 2});
    fs::create_directory(dir / "sub");
    fs::create_symlink(file, dir / "link.wav");
    fs::create_symlink(dir / "nothing.wav", dir / "dangling.wav");
    struct Case {
        std::string path;
        bool exists, entryExists, entryRegular;
        std::string canonical; // empty: the path as it is
    };
    const Case cases[] = {
        {file, true, true, true, file},
        {dir / "link.wav", true, true, false, file},
        {dir / "dangling.wav", false, true, false, ""},
        {dir / "nothing.wav", false, false, false, ""},
        {dir / "sub/../take.wav", true, true, true, file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileStatus(c.path).exists, c.exists);
        const CFileStatus entry = EntryStatus(c.path);
        EXPECT_EQ(entry.exists, c.entryExists);
        EXPECT_EQ(entry.regular, c.entryRegular);
        if (!c.entryExists) {
            EXPECT_TRUE(entry.Free());
        }
        EXPECT_EQ(CanonicalPath(c.path), c.canonical.empty() ? c.path : fs::canonical(c.canonical).string());
    }
}

TEST(ReplacingFile, OnlyACommitReplacesTheTarget)
{
    CTempDir dir;
    const std::string target = dir.Write("song.Tamborillo", {1, 2, 3});
    chmod(target.c_str(), 0640);
    {
        CReplacingFile file(target);
        file.File().WriteAll("abcd", 4);
        // Not committed: as if the disk had filled up halfway.
    }
    EXPECT_EQ(ReadBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1)
        << "the temporary file is gone";

    {
        CReplacingFile file(target);
        file.File().WriteAll("abcd", 4);
        file.Commit();
    }
    EXPECT_EQ(ReadBytes(target), (std::vector<std::uint8_t>{'a', 'b', 'c', 'd'}));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << "the old file's permissions are kept";
}

// A set of files completed one by one goes in place only when committed, with
// the permissions a new file gets; one completed but never committed is gone.
TEST(ReplacingFile, ACompletedFileWaitsClosedForItsCommit)
{
    CTempDir dir;
    const std::string kept = dir.File("a.wav");
    const std::string dropped = dir.File("b.wav");
    {
        CReplacingFile first(kept);
        first.File().WriteAll("one", 3);
        first.Complete(CReplacingFile::Durability::Cached);
        EXPECT_FALSE(first.File().IsOpen());
        CReplacingFile second(dropped);
        second.File().WriteAll("two", 3);
        second.Complete();
        EXPECT_FALSE(fs::exists(kept));
        first.Commit(CReplacingFile::Durability::Cached);
    }
    EXPECT_EQ(ReadBytes(kept), (std::vector<std::uint8_t>{'o', 'n', 'e'}));
    EXPECT_FALSE(fs::exists(dropped));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(int(fs::status(kept).permissions() & fs::perms::all), int(0666 & ~mask));
}

TEST(ReplacingFile, ReplacesALinkNeverItsTarget)
{
    CTempDir dir;
    const std::string elsewhere = dir.Write("elsewhere.wav", {9, 9});
    const std::string link = dir.File("out.wav");
    fs::create_symlink(elsewhere, link);
    CReplacingFile file(link);
    file.File().WriteAll("new", 3);
    file.Commit();
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(link), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
    EXPECT_EQ(ReadBytes(elsewhere), (std::vector<std::uint8_t>{9, 9}));
}

} // namespace

namespace {

// A file of fields around and across the stream's buffer, and a block larger
// than the buffer read straight into its place.
TEST(FileStream, ReadsFieldsAndBlocksWhereverTheyLie)
{
    CTempDir dir;
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t i = 0; i < 70000; ++i) // 280 000 bytes: counting int32s
        for (int b = 0; b < 4; ++b)
            bytes.push_back(std::uint8_t(i >> (8 * b)));
    CFile file = CFile::OpenRead(dir.Write("fields.bin", bytes));
    CFileStream in(file, "damaged");
    const auto int32At = [&](std::size_t at) {
        return std::int32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                            std::uint32_t(bytes[at + 3]) << 24);
    };
    EXPECT_EQ(in.ReadInt32(), 0);
    std::vector<std::uint8_t> small(65530);
    in.Read(small.data(), small.size());
    EXPECT_EQ(in.ReadInt32(), int32At(65534)) << "a field across the buffer's end";
    std::vector<std::uint8_t> block(100000);
    in.Read(block.data(), block.size()); // larger than the buffer
    EXPECT_TRUE(std::equal(block.begin(), block.end(), bytes.begin() + 65538));
    EXPECT_EQ(in.ReadInt32(), int32At(65538 + 100000));
    EXPECT_EQ(in.Remaining(), bytes.size() - 65538 - 100000 - 4);
    try {
        std::vector<std::uint8_t> tooMuch(std::size_t(in.Remaining()) + 1);
        in.Read(tooMuch.data(), tooMuch.size());
        ADD_FAILURE() << "read past the end";
    } catch (const CRefusal& refusal) {
        EXPECT_STREQ(refusal.what(), "damaged");
        EXPECT_EQ(refusal.Kind(), RefusalKind::DamagedFile);
    }
}

// Reads and skips of every size around the buffer's and the refill's sizes,
// in the orders a reader meets them (a record's fields, a block of frames, a
// block passed over), each read checked against where it lies in the file.
TEST(FileStream, SkipsAndReadsGiveTheBytesWhereTheyLie)
{
    CTempDir dir;
    std::vector<std::uint8_t> bytes(1'500'000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t(i * 7 + i / 251);
    CFile file = CFile::OpenRead(dir.Write("records.bin", bytes));
    struct Step {
        bool skip;
        std::size_t count;
    };
    const std::vector<std::vector<Step>> orders = {
        {{false, 12}, {false, 88200}, {false, 12}, {false, 88200}, {false, 4}},
        {{false, 12}, {true, 88200}, {false, 12}, {true, 88200}, {false, 12}, {false, 40}},
        {{true, 3}, {false, 1}, {true, 510}, {false, 3}, {false, 600}, {false, 5000}, {false, 70000}},
        {{false, 12}, {true, 20}, {false, 12}, {true, 100}, {false, 16383}, {false, 16384}, {false, 65535}},
        {{false, 65536}, {true, 1}, {false, 65537}, {true, 65536}, {false, 2}, {true, 0}, {false, 0}},
        {{false, 300}, {true, 200}, {false, 20000}, {true, 1'000'000}, {false, 12}},
    };
    for (std::size_t o = 0; o < orders.size(); ++o) {
        SCOPED_TRACE(o);
        CFileStream in(file, "damaged");
        std::size_t at = 0;
        for (const Step& step : orders[o]) {
            SCOPED_TRACE(at);
            if (step.skip) {
                in.Skip(step.count);
            } else {
                std::vector<std::uint8_t> got(step.count);
                in.Read(got.data(), got.size());
                ASSERT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + std::ptrdiff_t(at)));
            }
            at += step.count;
            EXPECT_EQ(in.Remaining(), bytes.size() - at);
        }
    }
}

// A skip past the end is refused as a read past it is, and a skip over bytes
// that went (the file shrank after the stream was made) by the next read.
TEST(FileStream, SkipsPastTheEndAreRefused)
{
    CTempDir dir;
    const std::string path = dir.Write("short.bin", std::vector<std::uint8_t>(100'000, 5));
    CFile file = CFile::OpenRead(path);
    const auto expectRefused = [](const std::function<void()>& step, const char* what) {
        try {
            step();
            ADD_FAILURE() << what;
        } catch (const CRefusal& refusal) {
            EXPECT_STREQ(refusal.what(), "damaged") << what;
            EXPECT_EQ(refusal.Kind(), RefusalKind::DamagedFile) << what;
        }
    };
    {
        CFileStream in(file, "damaged");
        in.Skip(99'990);
        expectRefused([&] { in.Skip(11); }, "skipped past the end");
        EXPECT_EQ(in.Remaining(), 10u) << "a refused skip moves nothing";
        in.Skip(10);
        expectRefused([&] { in.ReadUInt8(); }, "read past the end after a skip");
    }
    CFileStream in(file, "damaged");
    in.ReadInt32();
    ASSERT_EQ(truncate(path.c_str(), 80'000), 0);
    in.Skip(90'000);
    expectRefused([&] { in.ReadInt32(); }, "a field in bytes that went");
}

} // namespace
