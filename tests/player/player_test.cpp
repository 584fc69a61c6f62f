// SPDX-License-Identifier: MIT
#include <filesystem>
#include <mutex>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/project_commands.h"
#include "model/project.h"
#include "player/player.h"
#include "sound/sound_output.h"
#include "tests/support/model_fixture.h"

namespace {

// Checks what a CPlayer loads, plays and reports, against a scripted sound device. Tests write
// project files into a temporary folder, load one and start a group; Heard then finishes the
// device's buffers one at a time and reads back the samples that were written. Messages come out
// another way, through the report callback into a list guarded by a mutex. The device is touched
// only inside tasks given to the player's Run. A test plays the queue out before its next Play,
// because Play during playback acts as a stop.
const std::string kSuffixWarning =
    "\n\nYou can continue working with the progam, but it's best to fix the problem "
    "before you do so, and save your work as soon as possible.";
const std::string kSuffixFatal =
    "\n\nUnfortunately, it's not possible for the music system to continue running. "
    "You should try to fix the problem before re-running this.";

// A player on the scripted device; reports are collected instead of printed.
class PlayerTest : public testing::Test {
protected:
    void SetUp() override { Start(); }

    // SetUp calls this with a device that opens; a test may call it again with openFailure for one
    // that refuses. Reports already collected stay in the list across such a restart.
    void Start(std::optional<DeviceResult> openFailure = std::nullopt)
    {
        // Destroys the old player first; the assignment alone would build the new one while the
        // old one still lived.
        player.reset();
        player = std::make_unique<CPlayer>(
            [openFailure] {
                auto d = std::make_unique<CScriptedDevice>();
                d->failOpen = openFailure;
                return d;
            },
            [this](const char* caption, const char* text) {
                std::lock_guard lock(mutex);
                // Copies both texts, so nothing depends on the pointers after the callback
                // returns. Joined by a bar, caption and text are checked in one comparison.
                shown.push_back(std::string(caption) + "|" + text);
            });
        player->Run([] {}); // the engine exists (or failed) once this has run
    }

    // The cast holds because the factory given in Start makes nothing but CScriptedDevice.
    CScriptedDevice& Device() { return static_cast<CScriptedDevice&>(player->Device()); }

    std::vector<std::string> Shown()
    {
        // The copy is made before the lock is released, so the caller can look at it without
        // holding the mutex.
        std::lock_guard lock(mutex);
        return shown;
    }

    // Project files made with the editor's own writer: group 1 holds two
    // patterns of 2 and 3 beats, group 2 one pattern of 1 beat.
    std::string WriteProject(const std::string& name, std::int32_t beatLength = 4)
    {
        CProject p;
        p.slots.beatLength = beatLength;
        for (int i = 0; i < 3; ++i) {
            auto f = std::make_unique<CFragment>();
            f->id = p.NewFragmentId();
            f->lengthBeats = 1;
            // Two samples to a frame: 4 frames give 8 samples, all 1000, 2000 or 3000, so a single
            // sample tells which fragment sounded.
            f->frames.assign(std::size_t(beatLength) * 2, std::int16_t(1000 * (i + 1)));
            p.fragments.Append(std::move(f));
        }
        p.patterns.Current().PlaceFragment(0, 1);
        p.patterns.Current().PlaceFragment(1, 2);
        p.patterns.InsertNew();
        // Beats 0 and 1 stay empty, which makes this pattern 3 beats long. Summed with the first
        // pattern, the group gives 1000, 2000, 3000 before any scaling.
        p.patterns.Current().PlaceFragment(2, 3);
        p.patterns.InsertNew();
        p.patterns.Current().groupNumber = 2;
        p.patterns.Current().PlaceFragment(0, 3);
        const std::string file = dir.File(name);
        // EXPECT rather than ASSERT, since ASSERT returns without a value and can't be used in a
        // function that returns a string.
        EXPECT_TRUE(SaveProjectFile(p, file));
        return file;
    }

    // Lets the device play everything queued, one buffer per dispatch task so
    // that each notice is handled in between, as the host's loop would.
    std::vector<int> Heard()
    {
        // The task writes to a local by reference, so the loop relies on Run coming back only
        // after the task has run.
        for (bool more = true; more;)
            player->Run([&] {
                more = Device().FinishHead();
                Device().DeliverNotices();
            });
        std::vector<int> values;
        player->Run([&] {
            // One value per buffer is enough for WriteProject's music, where a beat holds a single
            // level.
            for (const auto& w : Device().writes)
                values.push_back(w.frames[0]);
            // Emptied so that the next call reports only what was written after this one.
            Device().writes.clear();
        });
        return values;
    }

    CTempDir dir;
    std::mutex mutex;
    std::vector<std::string> shown;
    // Declared last and so destroyed first: its report callback uses the mutex and the list above.
    std::unique_ptr<CPlayer> player;
};

TEST_F(PlayerTest, LoadFailuresShowTheLibraryWarningAndReturnZero)
{
    std::vector<std::uint8_t> wrong = ReadBytes(WriteProject("good.Tamborillo"));
    // One changed byte near the start is enough for the file to be refused as a wrong format,
    // while a file cut to 40 bytes gets the general message without a reason.
    wrong[15] = 'x';
    WriteBytes(dir.File("wrong.Tamborillo"), wrong);
    std::vector<std::uint8_t> cut = ReadBytes(dir.File("good.Tamborillo"));
    cut.resize(40);
    WriteBytes(dir.File("cut.Tamborillo"), cut);
    struct Case {
        std::string path;
        std::string text; // the fixed text, then the file, with the reason where there is one
    };
    const std::string notOpened = "The file could not be opened. It may be corrupted in some way.\n";
    const std::vector<Case> cases = {
        {dir.File("wrong.Tamborillo"),
         "The file isn't a valid Quorvantix 1.0 format file. It may have been corrupted in some way.\n" +
             dir.File("wrong.Tamborillo")},
        {dir.File("missing.Tamborillo"),
         notOpened + dir.File("missing.Tamborillo") + ": No such file or directory"},
        {dir.File("cut.Tamborillo"), notOpened + dir.File("cut.Tamborillo")},
        {dir.path.string(), notOpened + dir.path.string() + ": not a regular file"},
        {"/dev/zero", notOpened + "/dev/zero: not a regular file"},
        {dir.File("pipe.Tamborillo"), notOpened + dir.File("pipe.Tamborillo") + ": not a regular file"},
    };
    ASSERT_EQ(mkfifo(dir.File("pipe.Tamborillo").c_str(), 0600),
              0); // never written: a read would wait for ever
    std::string good = dir.File("good.Tamborillo");
    // Loaded before the failures, so that the playback at the end can show that none of them
    // replaced it.
    ASSERT_EQ(player->Load(good.data()), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        shown.clear();
        // Load takes a non-const char pointer, which the const case can't supply, hence the copy.
        std::string path = c.path;
        EXPECT_EQ(player->Load(path.data()), 0);
        ASSERT_EQ(Shown().size(), 1u);
        EXPECT_EQ(Shown()[0], "Quorvantix/Player error|" + c.text + kSuffixWarning);
    }
    // No file named at all: nothing to name, nor a reason to give.
    char empty[] = "";
    for (char* path : {static_cast<char*>(nullptr), empty}) {
        SCOPED_TRACE(path ? "empty" : "null");
        shown.clear();
        EXPECT_EQ(player->Load(path), 0);
        ASSERT_EQ(Shown().size(), 1u);
        EXPECT_EQ(Shown()[0],
                  "Quorvantix/Player error|No project file was named (qvLoad was given no path), so "
                  "none was opened." +
                      kSuffixWarning);
    }
    player->Play(1);
    EXPECT_EQ(Heard(), (std::vector<int>{500, 1000, 1500})) << "every failed load kept the project before it";
    EXPECT_EQ(player->Load(good.data()), 1);
}

TEST_F(PlayerTest, PlaysTheGroupItIsAskedFor)
{
    std::string file = WriteProject("song.Tamborillo");
    ASSERT_EQ(player->Load(file.data()), 1);
    player->Play(1);
    // Automatic: two patterns, halved: (1000 + 0), (2000 + 0), (0 + 3000).
    EXPECT_EQ(Heard(), (std::vector<int>{500, 1000, 1500}));
    // Group 2 has a single pattern, so automatic amplification leaves its 3000 undivided.
    player->Play(2);
    EXPECT_EQ(Heard(), (std::vector<int>{3000}));
    player->Play(7);
    EXPECT_TRUE(Heard().empty()) << "no pattern of group 7: nothing plays";
}

TEST_F(PlayerTest, PlayWhilePlayingStopsAndStartsNothingUntilTheBuffersAreBack)
{
    std::string file = WriteProject("song.Tamborillo");
    ASSERT_EQ(player->Load(file.data()), 1);
    player->Play(1);
    player->Play(1);
    std::size_t queued = 0;
    player->Run([&] { queued = Device().QueuedCount(); });
    // Zero shows both that the first Play's buffers were taken back and that the second Play
    // queued none of its own.
    EXPECT_EQ(queued, 0u);
    player->Run([&] { Device().DeliverNotices(); }); // the host's loop has run
    // Drops what the first Play wrote; otherwise Heard would list it ahead of the new start.
    player->Run([&] { Device().writes.clear(); });
    player->Play(1);
    EXPECT_EQ(Heard(), (std::vector<int>{500, 1000, 1500})) << "from the beginning";
}

TEST_F(PlayerTest, AmplificationTakesEffectFromTheNextMixedBuffer)
{
    std::string file = WriteProject("song.Tamborillo");
    ASSERT_EQ(player->Load(file.data()), 1);
    struct Case {
        int automatic, level;
        std::vector<int> heard;
    };
    // Without automatic, a level halves the sum that many times: level 2 turns 3000 into 750, and
    // level 16 leaves 0. With automatic on, the level 3 is ignored and the two patterns are halved
    // as before.
    const Case cases[] = {
        {1, 3, {500, 1000, 1500}},   {0, 2, {250, 500, 750}},
        {0, 0, {1000, 2000, 3000}},  {0, 40, {0, 0, 0}}, // held to 16
        {0, -3, {1000, 2000, 3000}},                     // held to 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.automatic << " " << c.level);
        player->SetAmp(c.automatic, c.level);
        player->Play(1);
        EXPECT_EQ(Heard(), c.heard);
    }
}

TEST_F(PlayerTest, AFatalReportDisablesTheLibraryForGood)
{
    // Replaces the working player from SetUp, which reported nothing, so the one message counted
    // next comes from this failed opening.
    Start(DeviceResult::DeviceBusy);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0],
              "Quorvantix/Player error|Your high-quality sound output hardware is already reserved by "
              "another program.\n\nPlease quit the other program, then try to run this program again." +
                  kSuffixFatal);
    EXPECT_TRUE(player->Disabled());
    std::string file = WriteProject("song.Tamborillo");
    EXPECT_EQ(player->Load(file.data()), 0);
    player->Play(1);
    player->Stop();
    player->SetAmp(0, 2);
    EXPECT_EQ(Shown().size(), 1u) << "nothing more is shown";
}

TEST_F(PlayerTest, AMissingSampleDataFileIsAnOrdinaryFailureThatKeepsTheMusic)
{
    CProject p;
    CSampleDescriptor d{dir.File("beat.wav"), 46, 40, 0};
    WriteBytes(d.dataPath, WavBytes(CountingFrames(40)));
    p.slots.slots[0] = std::make_unique<CSample>(d);
    // 40 frames in 4 beats make 10 frames a beat.
    p.slots.ApplyGridMarks(0, 0, 40, 4);
    p.fragments.Append(p.fragments.CutFromSlot(0, 0, 2));
    std::string file = dir.File("tied.Tamborillo");
    ASSERT_TRUE(SaveProjectFile(p, file));
    // Removed only after saving, so the project file refers to a recording that is gone by the
    // time Load looks for it.
    std::filesystem::remove(d.dataPath);

    std::string good = WriteProject("good.Tamborillo");
    ASSERT_EQ(player->Load(good.data()), 1);
    EXPECT_EQ(player->Load(file.data()), 0);
    EXPECT_FALSE(player->Disabled());
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], "Quorvantix/Player error|Couldn't open a required sample data file: " + d.dataPath +
                              "\nNo such file or directory\nmissing: " + d.dataPath + kSuffixWarning)
        << "the refusal, then each recording that was not found elsewhere either";
    player->Play(1);
    EXPECT_EQ(Heard(), (std::vector<int>{(1000 + 0) / 2, (2000 + 0) / 2, (0 + 3000) / 2}))
        << "the project loaded before still plays";
    EXPECT_EQ(player->Load(good.data()), 1) << "and the library takes the next good file";
}

TEST_F(PlayerTest, AProjectMovedWithItsRecordingsLoadsAndPlays)
{
    std::filesystem::create_directories(dir.File("band"));
    CProject p;
    CSampleDescriptor d{dir.File("band/beat.wav"), 46, 40, 0};
    WriteBytes(d.dataPath, WavBytes(CountingFrames(40)));
    p.slots.slots[0] = std::make_unique<CSample>(d);
    p.slots.ApplyGridMarks(0, 0, 40, 4);
    p.fragments.Append(p.fragments.CutFromSlot(0, 1, 3));
    p.patterns.Current().PlaceFragment(0, 1);
    ASSERT_TRUE(SaveProjectFile(p, dir.File("band/tied.Tamborillo")));
    // The path the sample was given no longer exists, so loading can succeed only by finding the
    // recording in the folder's new place.
    std::filesystem::rename(dir.File("band"), dir.File("moved"));

    std::string file = dir.File("moved/tied.Tamborillo");
    EXPECT_EQ(player->Load(file.data()), 1);
    EXPECT_TRUE(Shown().empty());
    player->Play(1);
    // The left samples of every frame played (the beats come in pieces).
    for (bool more = true; more;)
        player->Run([&] {
            more = Device().FinishHead();
            Device().DeliverNotices();
        });
    std::vector<int> left, expected;
    player->Run([&] {
        // Heard would keep just the first sample of a buffer; here the whole run of frames
        // matters, and stepping by two picks the left channel.
        for (const auto& w : Device().writes)
            for (std::size_t i = 0; i < w.frames.size(); i += 2)
                left.push_back(w.frames[i]);
    });
    // The cut from beat 1 up to beat 3 covers frames 10 to 29. With one pattern in the group
    // nothing is halved, so a left sample equals its frame number in the recording.
    for (int frame = 10; frame < 30; ++frame)
        expected.push_back(frame);
    EXPECT_EQ(left, expected) << "beats 1 and 2, read from where the recording is now";
}

} // namespace
