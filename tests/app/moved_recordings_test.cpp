// SPDX-License-Identifier: MIT
// Opening a project whose recordings are no longer where its file says.
#include <filesystem>

#include <gtest/gtest.h>

#include "app/moved_recordings.h"
#include "app/project_commands.h"
#include "model/project.h"
#include "platform/refusal.h"
#include "tests/support/model_fixture.h"

namespace {

namespace fs = std::filesystem;

// old/song.Tamborillo with its two recordings in old/loops/, each with a grid
// of 400 frames per beat, a fragment cut from each and both placed.
class MovedRecordingsTest : public ModelTest {
protected:
    // Saving comes last, when both recordings, their fragments and the pattern exist, so the file
    // stores paths under old/. The save is checked with EXPECT because GoogleTest's ASSERT macros
    // cannot be used in a constructor.
    MovedRecordingsTest()
    {
        fs::create_directories(dir.File("old/loops"));
        AddSample(0, CountingFrames(1200), "old/loops/kick.wav");
        project.slots.ApplyGridMarks(0, 0, 1200, 3);
        AddSample(1, CountingFrames(800, 3000), "old/loops/hats.wav");
        project.slots.ApplyGridMarks(1, 0, 800, 2);
        // The last two numbers are the first beat and the beat after the last: 0 to 2 gives
        // fragment 1 two beats, 1 to 2 gives fragment 2 one. Placed below, they cover beats 0 and
        // 1, and beat 2.
        project.fragments.Append(project.fragments.CutFromSlot(0, 0, 2));
        project.fragments.Append(project.fragments.CutFromSlot(1, 1, 2));
        project.patterns.Current().PlaceFragment(0, 1);
        project.patterns.Current().PlaceFragment(2, 2);
        EXPECT_TRUE(SaveProjectFile(project, dir.File("old/song.Tamborillo")));
        // Tests count the warnings, so they start from an empty list.
        rec->reports.clear();
    }

    // These are the paths the saved file holds. They stay under old/ after a test has moved the
    // files, so they serve as the stored names to look up.
    std::string Kick() const { return dir.File("old/loops/kick.wav"); }
    std::string Hats() const { return dir.File("old/loops/hats.wav"); }

    // Kept apart from project, which stays as it was saved and supplies the frames to compare
    // with.
    CProject opened;
};

TEST_F(MovedRecordingsTest, AProjectMovedWithItsRecordingsOpensAsEditedAndSavesTheNewPaths)
{
    // The project file and its recordings keep their places relative to each other, while both
    // stored paths now lead nowhere.
    fs::rename(dir.File("old"), dir.File("new"));
    const std::string file = dir.File("new/song.Tamborillo");
    const COpenResult result = OpenProjectFile(opened, file);
    ASSERT_TRUE(result);
    EXPECT_TRUE(rec->reports.empty());
    EXPECT_TRUE(result.Edited()) << "saving would write other paths";
    ASSERT_EQ(result.moved.size(), 2u);
    EXPECT_EQ(result.moved[1].storedPath, Hats());
    EXPECT_EQ(result.moved[1].foundPath, dir.File("new/loops/hats.wav"));
    EXPECT_EQ(opened.fragments.At(1)->frames, project.fragments.At(1)->frames);

    // Written over the same file, so that the second opening reads the new paths and has nothing
    // to correct.
    ASSERT_TRUE(SaveProjectFile(opened, file));
    CProject again;
    const COpenResult reopened = OpenProjectFile(again, file);
    ASSERT_TRUE(reopened);
    EXPECT_FALSE(reopened.Edited()) << "the saved file names where the recordings are";
    EXPECT_EQ(again.slots.Sample(0)->dataPath, dir.File("new/loops/kick.wav"));
}

TEST_F(MovedRecordingsTest, TheRefusalNamesEveryRecordingStillMissing)
{
    fs::rename(dir.File("old"), dir.File("new"));
    // Gone from the new place as well as the stored one, so the search beside the project file
    // fails too.
    fs::remove(dir.File("new/loops/kick.wav"));
    fs::remove(dir.File("new/loops/hats.wav"));
    opened.fragmentCounter = 5; // something to lose
    const COpenResult result = OpenProjectFile(opened, dir.File("new/song.Tamborillo"));
    EXPECT_FALSE(result);
    EXPECT_EQ(result.failure, RefusalKind::SampleData);
    ASSERT_EQ(result.missing.size(), 2u);
    ASSERT_EQ(rec->Warnings().size(), 1u);
    // The first recording is named twice: once as the file that failed to open, with the system's
    // reason, and again in the list of missing ones. Only the start of the warning is compared.
    const std::string expected = "Couldn't open a required sample data file: " + Kick() +
                                 "\nNo such file or directory\nmissing: " + Kick() + "\nmissing: " + Hats();
    EXPECT_EQ(rec->Warnings()[0].substr(0, expected.size()), expected);
    EXPECT_EQ(opened.fragmentCounter, 0) << "an empty project, as for any refused file";
}

// The editor's road: find the missing ones, ask, then open with the answers.
TEST_F(MovedRecordingsTest, LocatingOneFindsTheOtherBesideItAndOpensTheProject)
{
    fs::create_directories(dir.File("usb"));
    // Only the recordings move, into a folder of another name, so their place relative to the
    // project file is no help and both are reported missing.
    fs::rename(dir.File("old/loops"), dir.File("usb/drums"));
    CDataFileSearch search = LookForDataFiles(dir.File("old/song.Tamborillo"));
    ASSERT_EQ(search.Missing().size(), 2u);
    EXPECT_EQ(MissingName(search.Missing()[0]), "kick.wav");

    // The answer is given under the stored path. Its folder also holds hats.wav, so one answer
    // empties the list.
    search.Locate(Kick(), dir.File("usb/drums/kick.wav"));
    EXPECT_TRUE(search.Missing().empty());
    const COpenResult result =
        OpenProjectFile(opened, dir.File("old/song.Tamborillo"), kEditorOpenTexts, &search);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result.Edited());
    EXPECT_EQ(opened.slots.Sample(1)->dataPath, dir.File("usb/drums/hats.wav"));
    EXPECT_EQ(opened.fragments.At(1)->sourcePath, opened.slots.Sample(1)->dataPath)
        << "the fragments cut from a recording follow it";
    EXPECT_EQ(opened.fragments.At(0)->frames, project.fragments.At(0)->frames);
}

TEST_F(MovedRecordingsTest, SkippingOneOpensTheProjectWithoutItsFragments)
{
    // The hats stay where the file says, so just one recording is missing.
    fs::remove(Kick());
    CDataFileSearch search = LookForDataFiles(dir.File("old/song.Tamborillo"));
    ASSERT_EQ(search.Missing().size(), 1u);
    search.Skip(Kick());
    const COpenResult result =
        OpenProjectFile(opened, dir.File("old/song.Tamborillo"), kEditorOpenTexts, &search);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result.Edited());
    EXPECT_EQ(opened.slots.Sample(0), nullptr);
    EXPECT_EQ(opened.fragments.Count(), 1);
    // Fragment 1 covered beats 0 and 1, which become 0, an empty beat. Fragment 2 keeps its number
    // and its beat.
    EXPECT_EQ(opened.patterns.Current().beats, (std::vector<std::int32_t>{0, 0, 2}));
    EXPECT_EQ(SkippedText(result.skipped),
              "The skipped recording took 1 fragment with it and emptied 2 beats of the patterns.");
}

TEST(SkippedText, SaysHowMuchWent)
{
    // The three numbers are recordings, fragments and beats. Each noun follows its own number, and
    // "it" or "them" follows the recordings.
    EXPECT_EQ(SkippedText({2, 3, 1}),
              "The skipped recordings took 3 fragments with them and emptied 1 beat of the patterns.");
    // Zero takes the plural, and the counts are named even when nothing was lost.
    EXPECT_EQ(SkippedText({1, 0, 0}),
              "The skipped recording took 0 fragments with it and emptied 0 beats of the patterns.");
}

TEST_F(MovedRecordingsTest, LookingForRecordingsOfWhatIsNoProjectIsRefused)
{
    const std::string text = dir.Write("notes.Tamborillo", {'h', 'i'});
    // Caught by hand because the kind of refusal matters here; EXPECT_THROW below checks just the
    // type. Unlike OpenProjectFile, which returns a result, the search throws.
    try {
        LookForDataFiles(text);
        ADD_FAILURE() << "no refusal";
    } catch (const CRefusal& refusal) {
        EXPECT_EQ(refusal.Kind(), RefusalKind::NotAProject);
    }
    EXPECT_THROW(LookForDataFiles(dir.File("none.Tamborillo")), CRefusal);
}

} // namespace
