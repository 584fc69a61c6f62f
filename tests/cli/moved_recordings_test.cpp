// SPDX-License-Identifier: MIT
// Projects whose recordings are no longer where the file says, through the tool.
#include <filesystem>
#include <functional>
#include <set>

#include "tests/cli/cli_fixture.h"
#include "tests/import/wav_bytes.h"

namespace {

namespace fs = std::filesystem;

// The fixture's project kept in band/ with its recording in band/loops/.
class CliMovedTest : public CliTest {
protected:
    // Leaves two things for each test: the project in band/, which stores the path of
    // band/loops/break.wav, and reference.wav, rendered while that path still holds. A later
    // render that has to look for its recording is compared with reference.wav, so this must run
    // before anything is moved.
    CliMovedTest()
    {
        // Makes band/ as well as loops/; copy_file and the project written next need both folders
        // to be there already.
        fs::create_directories(dir.File("band/loops"));
        fs::copy_file(SamplePath(), Band("loops/break.wav"));
        WriteProject(Band("song.Tamborillo"), Band("loops/break.wav"));
        // What the untouched project renders: group 2 plays the cut fragment.
        const CResult reference =
            Run({"render", Band("song.Tamborillo"), dir.File("reference.wav"), "--group", "2"});
        // An ASSERT returns from its function, which a constructor does not allow, so a failed
        // reference is only recorded and the test body still runs.
        EXPECT_EQ(reference.status, 0) << reference.err;
    }

    std::string Band(const std::string& name) const { return dir.File("band/" + name); }
    std::string Moved(const std::string& name) const { return dir.File("moved/" + name); }
    static bool Has(const std::string& text, const std::string& part)
    {
        return text.find(part) != std::string::npos;
    }
};

TEST_F(CliMovedTest, RecordingsAreFoundUnderTheProjectsFolderOrNamed)
{
    // One way of losing the recording and what render must then say. The paths in project and err
    // are only names when the table is built: moved/ need not exist until change has run.
    struct Case {
        const char* name;
        // Called in the loop below, after the files have been put back, never while the table is
        // built.
        std::function<void()> change;
        std::string project;
        int status;
        std::vector<std::string> err; // parts of standard error
    };
    // The path written in the project file. It stays the same in every case, so messages name this
    // path even when the recording is found elsewhere.
    const std::string stored = Band("loops/break.wav");
    const Case cases[] = {
        {"moved folder",
         [&] { fs::rename(dir.File("band"), dir.File("moved")); },
         Moved("song.Tamborillo"),
         0,
         {"tamborillo-cli: found: " + stored + " at " + Moved("loops/break.wav") + "\n"}},
        {"project copied beside its recordings",
         [&] {
             fs::create_directories(dir.File("moved"));
             fs::copy_file(Band("song.Tamborillo"), Moved("song.Tamborillo"));
             // The recording leaves loops/ and lands directly beside the copied project, so it has
             // to be found by its file name alone, without the loops/ part of the stored path.
             fs::rename(Band("loops/break.wav"), Moved("break.wav"));
         },
         Moved("song.Tamborillo"),
         0,
         {"at " + Moved("break.wav") + "\n"}},
        {"renamed recording",
         [&] { fs::rename(stored, Band("loops/break-take2.wav")); },
         Band("song.Tamborillo"),
         1,
         {"Couldn't open a required sample data file: " + stored,
          "\ntamborillo-cli: missing: " + stored + "\n"}},
        {"a recording of another length at the same name",
         [&] {
             fs::rename(dir.File("band"), dir.File("moved"));
             // The name and the place under the project's folder match, but the sound has another
             // length. The expected "missing" shows that a file found by name is not accepted on
             // its name alone.
             WriteBytes(Moved("loops/break.wav"), WavBytes(BeatsOf(9, 4)));
         },
         Moved("song.Tamborillo"),
         1,
         {"missing: " + stored + "\n"}},
        {"two missing",
         [&] { fs::remove(stored); },
         Band("song.Tamborillo"),
         1,
         {"missing: " + stored + "\n", "missing: " + GonePath() + "\n"}},
    };
    // Each case starts from the same files, whatever the one before did. After "moved folder", for
    // example, band/ itself is gone: create_directories makes it again with loops/, and the
    // recording and project are written anew.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must go before change runs, as renaming band/ to moved/ fails when moved/ exists and is
        // not empty.
        fs::remove_all(dir.File("moved"));
        // Also clears what a case left in loops/, such as break-take2.wav, which would otherwise
        // lie there during later cases.
        fs::remove_all(dir.File("band/loops"));
        fs::create_directories(dir.File("band/loops"));
        fs::copy_file(SamplePath(), stored);
        WriteProject(Band("song.Tamborillo"), stored);
        c.change();

        const std::string out = dir.File("out.wav");
        // An out.wav left by an earlier successful case would break the check that a failed render
        // writes no file.
        fs::remove(out);
        const CResult result = Run({"render", c.project, out, "--group", "2"});
        EXPECT_EQ(result.status, c.status) << result.err;
        for (const std::string& part : c.err)
            EXPECT_TRUE(Has(result.err, part)) << "no \"" << part << "\" in\n" << result.err;
        // Success must give the reference's exact bytes, so a wrong recording picked up in place
        // of the right one shows; failure must leave no output at all.
        if (c.status == 0)
            EXPECT_TRUE(SameBytes(ReadBytes(out), ReadBytes(dir.File("reference.wav"))));
        else
            EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(Run({"info", c.project}).status, c.status) << "info opens it as render does";
    }
}

// collect: the fixture's project in band/, its recording re-timed from one of
// the same name in another folder, and slot 2's recording there too.
class CliCollectTest : public CliMovedTest {
protected:
    // Runs after CliMovedTest's constructor and writes song.Tamborillo again, so reference.wav
    // belongs to the earlier project and is no measure for these tests. With GonePath() written
    // too, no slot's recording is missing, which collect insists on.
    CliCollectTest()
    {
        fs::create_directories(Band("takes"));
        WriteBytes(Band("takes/break.wav"), WavBytes(BeatsOf(9, 2)));
        WriteBytes(GonePath(), WavBytes(BeatsOf(1, 2)));
        WriteProject(Band("song.Tamborillo"), Band("loops/break.wav"), Band("takes/break.wav"));
    }

    // Every group of both projects rendered, compared byte for byte.
    void ExpectSameRenders(const std::string& copy)
    {
        // Group 2 comes last, so b.wav holds the copy's group 2 when this returns; the collect
        // test compares with it after the original is gone.
        for (const char* group : {"1", "2"}) {
            SCOPED_TRACE(group);
            // A failed ASSERT here leaves only this function; the calling test goes on.
            ASSERT_EQ(Run({"render", Band("song.Tamborillo"), dir.File("a.wav"), "--group", group}).status,
                      0);
            const CResult rendered = Run({"render", copy, dir.File("b.wav"), "--group", group});
            ASSERT_EQ(rendered.status, 0) << rendered.err;
            EXPECT_TRUE(SameBytes(ReadBytes(dir.File("b.wav")), ReadBytes(dir.File("a.wav"))));
        }
    }

    // Paths below folder, relative to it, with subfolders listed as entries of their own. A set
    // makes the comparison independent of the order in which the directory is read.
    std::set<std::string> Names(const std::string& folder) const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            names.insert(fs::relative(entry.path(), folder).string());
        return names;
    }
};

TEST_F(CliCollectTest, CopiesEveryRecordingAndTheCopyRendersAsTheOriginalWhereverItGoes)
{
    const CResult result = Run({"collect", Band("song.Tamborillo"), dir.File("copy")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, dir.File("copy/song.Tamborillo") + "\n");
    EXPECT_EQ(Names(dir.File("copy")),
              (std::set<std::string>{"song.Tamborillo", "samples", "samples/break.wav", "samples/break-2.wav",
                                     "samples/gone.wav"}))
        << "names kept, a clash numbered";
    // Two recordings are called break.wav. Comparing bytes shows that the one from takes/ got the
    // number, so the one from loops/ kept its name.
    EXPECT_EQ(ReadBytes(dir.File("copy/samples/break-2.wav")), ReadBytes(Band("takes/break.wav")));
    const CResult info = Run({"info", dir.File("copy/song.Tamborillo")});
    // The copied project names the copied files, not those in band/, so it does not lean on the
    // original's folder.
    EXPECT_TRUE(Has(info.out, "slot 0: " + dir.File("copy/samples/break.wav") + "\n")) << info.out;
    EXPECT_TRUE(Has(info.out, "re-timed side file of " + dir.File("copy/samples/break-2.wav"))) << info.out;
    ExpectSameRenders(dir.File("copy/song.Tamborillo"));

    // Taken elsewhere, with the original gone: its recordings are found in samples/.
    fs::rename(dir.File("copy"), dir.File("elsewhere"));
    // With band/ gone and copy/ renamed, neither the original paths nor those stored in the copy
    // exist any more; only a search from the project's new folder can succeed.
    fs::remove_all(dir.File("band"));
    const CResult moved =
        Run({"render", dir.File("elsewhere/song.Tamborillo"), dir.File("c.wav"), "--group", "2"});
    EXPECT_EQ(moved.status, 0) << moved.err;
    // b.wav was left by the last pass of ExpectSameRenders, group 2, the same group as rendered
    // here.
    EXPECT_TRUE(SameBytes(ReadBytes(dir.File("c.wav")), ReadBytes(dir.File("b.wav"))));
}

TEST_F(CliCollectTest, RefusesWhatItCannotCopyIntoAndWritesNothing)
{
    fs::create_directories(dir.File("full"));
    WriteBytes(dir.File("full/notes.txt"), {'x'});
    WriteBytes(dir.File("plain-file"), {'x'});
    fs::create_directories(dir.File("empty"));
    struct Case {
        const char* name;
        std::function<void()> change;
        std::string folder;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"a folder that is not empty", [] {}, dir.File("full"), 1,
         dir.File("full") + " is not empty; collect copies a project only into an empty or a new folder.\n"},
        {"a file for a folder", [] {}, dir.File("plain-file"), 1,
         dir.File("plain-file") + " is not a folder.\n"},
        {"a folder in no folder", [] {}, dir.File("no/such"), 1,
         "There is no folder " + dir.File("no") + " to make " + dir.File("no/such") + " in.\n"},
        {"a recording no fragment needs is gone", [&] { fs::remove(GonePath()); }, dir.File("empty"), 1,
         "put it back, or remove it from its slot in the editor.\nmissing: " + GonePath() + "\n"},
        {"a recording a fragment needs is gone", [&] { fs::remove(Band("loops/break.wav")); },
         dir.File("empty"), 1, "missing: " + Band("loops/break.wav") + "\n"},
    };
    // Nothing is put back between cases, so their order matters: the folder refusals run while all
    // recordings are there, and the last case runs with GonePath() already removed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        const CResult result = Run({"collect", Band("song.Tamborillo"), c.folder});
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(Has(result.err, c.err)) << result.err;
        // On success collect prints the new project's path, so a refusal must print nothing here.
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(Names(dir.File("full")), (std::set<std::string>{"notes.txt"}));
    EXPECT_TRUE(fs::is_empty(dir.File("empty")));
    EXPECT_FALSE(fs::exists(dir.File("no")));
}

TEST_F(CliCollectTest, ACopyThatFailsPartWayLeavesNothingOfItself)
{
    // A recording too large for the disk's room, or a project file.
    CProject big;
    // 40000 samples of two bytes make 80000 bytes, ten times the limit of 8000 set below.
    WriteBytes(Band("long.wav"), WavBytes(std::vector<std::int16_t>(40000, 7)));
    big.slots.slots[0] = std::make_unique<CSample>(CSampleDescriptor{Band("long.wav"), 46, 20000, 0});
    ASSERT_TRUE(SaveProjectFile(big, Band("big-recording.Tamborillo")));
    CProject inlineSound;
    // This project has no recording to copy: its fragment carries 40000 values itself, two for
    // each unit of a 20000-long beat. The project file is then what outgrows the limit, and saving
    // fails instead of copying.
    inlineSound.slots.beatLength = 20000;
    auto f = std::make_unique<CFragment>();
    f->id = inlineSound.NewFragmentId();
    f->lengthBeats = 1;
    f->frames.assign(40000, 7);
    inlineSound.fragments.Append(std::move(f));
    ASSERT_TRUE(SaveProjectFile(inlineSound, Band("big-project.Tamborillo")));

    struct Case {
        const char* project;
        // Whether the target folder exists beforehand. A failed collect must leave that as it was:
        // an empty folder stays and is empty, a new one is removed.
        bool folderThere;
        std::string err;
    };
    const Case cases[] = {
        {"big-recording.Tamborillo", false, "Couldn't copy a recording into the folder.\n"},
        {"big-recording.Tamborillo", true, "Couldn't copy a recording into the folder.\n"},
        {"big-project.Tamborillo", false,
         "The file could not be saved. Make sure you have sufficient disk space.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.project) +
                     (c.folderThere ? ", into an empty folder" : ", into a new folder"));
        fs::remove_all(dir.File("copy"));
        if (c.folderThere) fs::create_directory(dir.File("copy"));
        CResult result;
        {
            // Lives only for this block, around the run alone; the projects were saved before it,
            // and result is declared outside so that it can be checked afterwards.
            CFileSizeLimit disk(8000); // room for the reports, not for the sound
            result = RunBuiltProgram({"collect", Band(c.project), dir.File("copy")});
        }
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(Has(result.err, c.err)) << result.err;
        EXPECT_EQ(fs::exists(dir.File("copy")), c.folderThere) << "a folder it made goes again";
        if (c.folderThere) {
            EXPECT_TRUE(fs::is_empty(dir.File("copy")));
        }
    }
}

// Killed at any moment, collect leaves either a copy that renders as the
// original or none that has a project file.
TEST_F(CliCollectTest, AKilledCopyHasNoProjectFileUnlessItIsComplete)
{
    // Enough sound for the copy to take a while.
    WriteBytes(Band("takes/break.wav"), WavBytes(std::vector<std::int16_t>(4 << 20, 3)));
    // Written again because the recording has changed, and one of another length at the stored
    // name counts as missing.
    WriteProject(Band("song.Tamborillo"), Band("loops/break.wav"), Band("takes/break.wav"));
    // The kill may come before the copy starts, during it or after it is done. No delay is tied to
    // a stage; the checks go by what is found on the disk.
    for (int delayMs : {0, 2, 10, 30, 100}) {
        SCOPED_TRACE(delayMs);
        fs::remove_all(dir.File("copy"));
        const pid_t pid = StartProgram({"collect", Band("song.Tamborillo"), dir.File("copy")});
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        // SIGKILL cannot be caught, so the program gets no chance to tidy up; the order in which
        // it writes its files has to be enough.
        kill(pid, SIGKILL);
        // Waits for the process to end, so the folder no longer changes while it is examined.
        FinishProgram(pid);
        // The project file's presence is the sign of a finished copy, so every group must render.
        // If not even the folder exists, there is nothing to check.
        if (fs::exists(dir.File("copy/song.Tamborillo"))) {
            ExpectSameRenders(dir.File("copy/song.Tamborillo"));
        } else if (fs::exists(dir.File("copy"))) {
            for (const std::string& name : Names(dir.File("copy")))
                EXPECT_TRUE(name == "samples" || name.starts_with("samples/") || name.starts_with("."))
                    << "only the samples so far, and hidden files: " << name;
        }
    }
}

} // namespace
