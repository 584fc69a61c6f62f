// SPDX-License-Identifier: MIT
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "model/data_file_search.h"
#include "model/project.h"
#include "platform/refusal.h"
#include "tests/support/model_fixture.h"

namespace {

namespace fs = std::filesystem;

// A 16-bit stereo WAV file with the 16-byte `fmt ` of most programs: 44 bytes
// of header, so not the layout of our side files.
std::vector<std::uint8_t> PlainWavBytes(const std::vector<std::int16_t>& samples)
{
    // The starting layout has a 46-byte header: 12 bytes of RIFF, 8 of tag and size, 18 of format
    // and 8 of data tag and size. Copying 16 bytes stops just after the `fmt ` tag, before the
    // size that has to change from 18 to 16.
    std::vector<std::uint8_t> own = WavBytes(samples);
    std::vector<std::uint8_t> plain(own.begin(), own.begin() + 16);
    // Overwrites four bytes in place, lowest byte first as RIFF wants, so the bytes at that offset
    // must already exist.
    const auto u32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            plain[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    plain.insert(plain.end(), {16, 0, 0, 0});
    plain.insert(plain.end(), own.begin() + 20, own.begin() + 36); // the format, less its extra size
    plain.insert(plain.end(), own.begin() + 38, own.end());        // the data chunk
    // The RIFF size counts everything after its own field, so it can be set only once all parts
    // are in. For 12 stereo frames there are 44 + 48 = 92 bytes, and the field holds 84.
    u32(4, std::uint32_t(plain.size() - 8));
    return plain;
}

// A project whose recordings lie in old/loops/ beside it:
//   slot 0: kick.wav, 12 frames, 3 beats of 4;
//   slot 1: hats.resampled0.wav, a side file of 8 frames re-timed from hats.wav;
//   fragment 1: beats 1 and 2 of the kick; fragment 2: beat 0 of the hats;
//   fragment 3: inline; one pattern: 1 -1 2 3.
class DataFileSearchTest : public ModelTest {
protected:
    DataFileSearchTest()
    {
        fs::create_directories(Old() + "/loops");
        WriteBytes(Old() + "/loops/kick.wav", WavBytes(CountingFrames(12)));
        // The three files count from 0, 500 and 1000, so the first value of a loaded fragment
        // tells which file it was read from.
        WriteBytes(Old() + "/loops/hats.wav", WavBytes(CountingFrames(10, 500)));
        WriteBytes(Old() + "/loops/hats.resampled0.wav", WavBytes(CountingFrames(8, 1000)));
        CProject p;
        p.slots.beatLength = 4;
        // The 46 is where the sound begins in the files written above, and the 12 is the length in
        // frames; a candidate file is checked against that length.
        p.slots.slots[0] = std::make_unique<CSample>(CSampleDescriptor{Old() + "/loops/kick.wav", 46, 12, 0});
        p.slots.slots[0]->SetGrid(4, 0);
        p.slots.slots[1] =
            std::make_unique<CSample>(CSampleDescriptor{Old() + "/loops/hats.resampled0.wav", 46, 8, 0});
        p.slots.slots[1]->SetGrid(4, 0);
        // Marks the sample as a side file, with the recording it was made from kept in
        // previousPath. That recording fills no slot, so it never shows up as moved or missing
        // itself.
        p.slots.slots[1]->ownsDataFile = 1;
        p.slots.slots[1]->previousPath = Old() + "/loops/hats.wav";
        // The end beat is exclusive: 1 to 3 gives two beats, frames 4 to 11 of the kick.
        p.fragments.Append(p.fragments.CutFromSlot(0, 1, 3));
        p.fragments.Append(p.fragments.CutFromSlot(1, 0, 1));
        auto inlineFragment = std::make_unique<CFragment>();
        // The id is drawn after the two cuts are in the list, so this fragment gets 3, which the
        // pattern and the skip test rely on.
        inlineFragment->id = p.NewFragmentId();
        inlineFragment->lengthBeats = 1;
        inlineFragment->frames = CountingFrames(4, 2000);
        p.fragments.Append(std::move(inlineFragment));
        // Fragment 1 is two beats long and fills beats 0 and 1 as 1 -1, so the next one goes on
        // beat 2.
        p.patterns.Current().PlaceFragment(0, 1);
        p.patterns.Current().PlaceFragment(2, 2);
        p.patterns.Current().PlaceFragment(3, 3);
        // The saved bytes hold the paths under old/. The tests move or change files only
        // afterwards, so each load starts from paths that may no longer hold.
        body = p.Save();
    }

    std::string Old() const { return dir.File("old"); }
    std::string New() const { return dir.File("new"); }
    void MoveFolder() { fs::rename(Old(), New()); }

    // Reads the project with a search under folder; its fragments' sound only
    // when every recording they need was found.
    void Load(CDataFileSearch& search, FragmentSound sound = FragmentSound::Skip)
    {
        // The search is passed by address and outlives the load, so a test can question it, skip
        // or locate a recording, and load again with the same one.
        project.Load(body, sound, &search);
    }

    std::vector<std::uint8_t> body;
};

TEST_F(DataFileSearchTest, AMovedFolderIsFoundAndTheFragmentsFollowTheirRecordings)
{
    MoveFolder();
    EXPECT_THROW(project.Load(body), CRefusal) << "without a search the project cannot be read";

    CDataFileSearch search(New());
    Load(search, FragmentSound::Read);
    EXPECT_TRUE(search.Missing().empty());
    // Two, not three: hats.wav moved as well, but only as the previous path of slot 1.
    ASSERT_EQ(search.Moved().size(), 2u);
    EXPECT_EQ(search.Moved()[0].storedPath, Old() + "/loops/kick.wav");
    EXPECT_EQ(search.Moved()[0].foundPath, New() + "/loops/kick.wav");
    EXPECT_EQ(search.Moved()[1].foundPath, New() + "/loops/hats.resampled0.wav");
    EXPECT_TRUE(search.ChangedProject());

    const CSample& kick = *project.slots.Sample(0);
    const CSample& hats = *project.slots.Sample(1);
    EXPECT_EQ(kick.dataPath, New() + "/loops/kick.wav");
    EXPECT_EQ(hats.previousPath, New() + "/loops/hats.wav")
        << "the recording a side file was made from moved too";
    EXPECT_EQ(project.fragments.At(0)->sourcePath, kick.dataPath);
    EXPECT_EQ(project.fragments.At(1)->sourcePath, hats.dataPath);
    const std::vector<std::int16_t> kickFrames = CountingFrames(12);
    // Beat 1 starts at frame 4, and with two channels that is value 8 of the counting frames.
    EXPECT_TRUE(std::equal(project.fragments.At(0)->frames.begin(), project.fragments.At(0)->frames.end(),
                           kickFrames.begin() + 8))
        << "beats 1 and 2 of the kick, read from where it was found";
    // 1000 is the first value of the side file; 500 would mean that hats.wav had been read
    // instead.
    EXPECT_EQ(project.fragments.At(1)->frames[0], 1000);
}

TEST_F(DataFileSearchTest, RecordingsInPlaceAreLeftAsTheyAre)
{
    // The new folder does not exist here, so the recordings can only be found at their stored
    // paths.
    CDataFileSearch search(New());
    Load(search, FragmentSound::Read);
    EXPECT_TRUE(search.Moved().empty());
    EXPECT_TRUE(search.Missing().empty());
    EXPECT_FALSE(search.ChangedProject());
    // Byte for byte the same, so a search that finds everything in place leaves no trace in the
    // saved project.
    EXPECT_EQ(project.Save(), body);

    // Rewritten where it is with another header: what is there is not taken
    // under another offset, even though the project's folder holds it.
    WriteBytes(Old() + "/loops/kick.wav", PlainWavBytes(CountingFrames(12)));
    // Here a tail of the stored path leads back to the very file that no longer fits. The same
    // bytes are accepted in the last case of the next test, where the folder has moved and the
    // stored path is gone.
    CDataFileSearch underTheProject(Old());
    Load(underTheProject);
    EXPECT_TRUE(underTheProject.Moved().empty());
    ASSERT_EQ(underTheProject.Missing().size(), 1u);
    EXPECT_EQ(underTheProject.Missing()[0].slot, 0);
}

TEST_F(DataFileSearchTest, OnlyAFileThatCanBeTheRecordingIsTaken)
{
    // Each change is made to a fresh copy of the moved folder and spoils at most one slot, so the
    // other one must still be found.
    struct Case {
        const char* name;
        std::function<void(const std::string& loops)> change;
        int missingSlot; // -1: everything found
    };
    const Case cases[] = {
        {"the same recording", [](const std::string&) {}, -1},
        {"another length at the same name",
         [](const std::string& loops) { WriteBytes(loops + "/kick.wav", WavBytes(CountingFrames(13))); }, 0},
        {"a recording renamed",
         [](const std::string& loops) { fs::rename(loops + "/kick.wav", loops + "/kick2.wav"); }, 0},
        {"not a WAV file",
         [](const std::string& loops) {
             WriteBytes(loops + "/kick.wav", {'h', 'i'});
         },
         0},
        {"a folder of that name",
         [](const std::string& loops) {
             // The file has to go first, since a directory cannot be created over it. What remains
             // has the right name and exists, but is not a regular file.
             fs::remove(loops + "/kick.wav");
             fs::create_directory(loops + "/kick.wav");
         },
         0},
        {"a side file in another program's layout",
         [](const std::string& loops) {
             // The sound is the same, only the header is 44 bytes instead of 46. A side file must
             // have our own layout, while the kick in the next case is accepted with either.
             WriteBytes(loops + "/hats.resampled0.wav", PlainWavBytes(CountingFrames(8, 1000)));
         },
         1},
        {"a recording in another program's layout",
         [](const std::string& loops) { WriteBytes(loops + "/kick.wav", PlainWavBytes(CountingFrames(12))); },
         -1},
    };
    // Moving the original away makes the stored paths fail in every case and keeps an untouched
    // source for the copies.
    const std::string pristine = dir.File("pristine");
    fs::rename(Old(), pristine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(New());
        fs::copy(pristine, New(), fs::copy_options::recursive);
        c.change(New() + "/loops");
        // A new search for each case, so nothing found or missed in one case carries over to the
        // next.
        CDataFileSearch search(New());
        Load(search);
        if (c.missingSlot < 0) {
            EXPECT_TRUE(search.Missing().empty());
        } else {
            // Asserted rather than expected, because the lines below index the first entry.
            ASSERT_EQ(search.Missing().size(), 1u);
            EXPECT_EQ(search.Missing()[0].slot, c.missingSlot);
            EXPECT_EQ(project.slots.Sample(c.missingSlot)->dataPath, search.Missing()[0].sample.dataPath)
                << "a sample not found keeps its stored path";
        }
    }
}

TEST_F(DataFileSearchTest, TheLongestTailIsTriedFirstAndNoFileServesTwoSamples)
{
    MoveFolder();
    // A copy of the kick straight in the project folder too.
    fs::copy_file(New() + "/loops/kick.wav", New() + "/kick.wav");
    CDataFileSearch search(New());
    Load(search);
    EXPECT_EQ(project.slots.Sample(0)->dataPath, New() + "/loops/kick.wav");

    fs::remove(New() + "/loops/kick.wav");
    // The same search is used again although the file it found before is gone, so each load has to
    // look at the disk anew.
    Load(search);
    EXPECT_EQ(project.slots.Sample(0)->dataPath, New() + "/kick.wav")
        << "a shorter tail when the longer fails";

    // Two samples of the same name and length from two folders; one file
    // beside the project.
    CProject twins;
    // Neither a/ nor b/ is created, and both paths end in loop.wav, so the single file in the new
    // folder fits both samples equally well.
    twins.slots.slots[0] = std::make_unique<CSample>(CSampleDescriptor{dir.File("a/loop.wav"), 46, 12, 0});
    twins.slots.slots[1] = std::make_unique<CSample>(CSampleDescriptor{dir.File("b/loop.wav"), 46, 12, 0});
    const std::vector<std::uint8_t> twinBody = twins.Save();
    WriteBytes(New() + "/loop.wav", WavBytes(CountingFrames(12)));
    CDataFileSearch twinSearch(New());
    project.Load(twinBody, FragmentSound::Read, &twinSearch);
    // The lower slot gets the file and the other is reported missing, rather than both pointing at
    // one file.
    ASSERT_EQ(twinSearch.Moved().size(), 1u);
    EXPECT_EQ(twinSearch.Moved()[0].slot, 0);
    ASSERT_EQ(twinSearch.Missing().size(), 1u);
    EXPECT_EQ(twinSearch.Missing()[0].slot, 1);
}

TEST_F(DataFileSearchTest, ASkippedRecordingTakesItsFragmentsAndEmptiesTheirBeats)
{
    MoveFolder();
    fs::remove(New() + "/loops/kick.wav");
    CDataFileSearch search(New());
    Load(search);
    ASSERT_EQ(search.Missing().size(), 1u);
    // The stored path is the key for skipping. The entry leaves the missing list at once, but the
    // project changes only with the next load.
    search.Skip(search.Missing()[0].sample.dataPath);
    EXPECT_TRUE(search.Missing().empty());

    Load(search, FragmentSound::Read);
    EXPECT_EQ(project.slots.Sample(0), nullptr) << "the slot is left empty";
    ASSERT_NE(project.slots.Sample(1), nullptr);
    EXPECT_EQ(project.slots.Sample(1)->dataPath, New() + "/loops/hats.resampled0.wav");
    // The remaining fragments close up in the list and keep their ids, so the pattern can still
    // name them by 2 and 3.
    ASSERT_EQ(project.fragments.Count(), 2);
    EXPECT_EQ(project.fragments.At(0)->id, 2);
    EXPECT_EQ(project.fragments.At(1)->id, 3);
    // The pattern was 1 -1 2 3. Both beats of fragment 1 become 0, its continuation included, and
    // the later beats stay where they were.
    EXPECT_EQ(project.patterns.Current().beats, (std::vector<std::int32_t>{0, 0, 2, 3}));
    EXPECT_EQ(search.Skipped().samples, 1);
    EXPECT_EQ(search.Skipped().fragments, 1);
    EXPECT_EQ(search.Skipped().beats, 2);
    EXPECT_TRUE(search.ChangedProject());
}

TEST_F(DataFileSearchTest, ALocatedFileIsCheckedAndTheOthersAreLookedForBesideIt)
{
    // Moved somewhere the project folder does not lead to.
    fs::create_directories(dir.File("elsewhere"));
    fs::rename(Old(), dir.File("elsewhere/music"));
    const std::string loops = dir.File("elsewhere/music/loops");
    CDataFileSearch search(New());
    Load(search);
    ASSERT_EQ(search.Missing().size(), 2u);
    // A copy of the path, since it is used as the key for two calls and the list it comes from
    // changes when a file is located.
    const std::string kick = search.Missing()[0].sample.dataPath;

    WriteBytes(dir.File("short.wav"), WavBytes(CountingFrames(13)));
    // Caught by hand because the text matters: it names the refused file and gives both lengths.
    try {
        search.Locate(kick, dir.File("short.wav"));
        ADD_FAILURE() << "a file of another length is taken";
    } catch (const CRefusal& refusal) {
        EXPECT_EQ(refusal.FullText(), "That file can't stand for the missing recording.\n" +
                                          dir.File("short.wav") + ": it holds 13 frames, the recording 12");
    }
    EXPECT_EQ(search.Missing().size(), 2u) << "a refused file changes nothing";

    search.Locate(kick, loops + "/kick.wav");
    EXPECT_TRUE(search.Missing().empty()) << "the hats' side file lay beside the kick";
    Load(search, FragmentSound::Read);
    ASSERT_EQ(search.Moved().size(), 2u);
    EXPECT_EQ(project.slots.Sample(0)->dataPath, loops + "/kick.wav");
    EXPECT_EQ(project.slots.Sample(1)->dataPath, loops + "/hats.resampled0.wav");
    // The previous path follows too, although only the kick was pointed out.
    EXPECT_EQ(project.slots.Sample(1)->previousPath, loops + "/hats.wav");
    EXPECT_EQ(project.fragments.At(1)->frames[0], 1000);
}

TEST_F(DataFileSearchTest, AnotherSlotsRecordingCannotBeLocated)
{
    fs::remove(Old() + "/loops/hats.resampled0.wav");
    CDataFileSearch search(New());
    Load(search);
    ASSERT_EQ(search.Missing().size(), 1u);
    // The kick is in place, and is of another length anyway; a copy of the
    // side file in the same layout is taken.
    EXPECT_THROW(search.Locate(search.Missing()[0].sample.dataPath, Old() + "/loops/kick.wav"), CRefusal);
    // The name differs from the stored one. The search by itself refuses a renamed recording, but
    // a file named by the user needs only to fit in length and layout.
    WriteBytes(dir.File("hats-copy.wav"), WavBytes(CountingFrames(8, 1000)));
    search.Locate(search.Missing()[0].sample.dataPath, dir.File("hats-copy.wav"));
    Load(search, FragmentSound::Read);
    EXPECT_EQ(project.slots.Sample(1)->dataPath, dir.File("hats-copy.wav"));
}

TEST(DataFileTails, EachTailUnderTheFolderLongestFirst)
{
    struct Case {
        std::string stored;
        std::vector<std::string> tails;
    };
    // Backslashes count as separators and a drive letter stays as an ordinary part. Empty and
    // single-dot parts are dropped. A double dot removes the part before it, or nothing at the
    // start, so no tail climbs out of the folder.
    const Case cases[] = {
        {"/a/b/c.wav", {"/new/a/b/c.wav", "/new/b/c.wav", "/new/c.wav"}},
        {"C:\\Music\\loops\\kick.wav",
         {"/new/C:/Music/loops/kick.wav", "/new/Music/loops/kick.wav", "/new/loops/kick.wav",
          "/new/kick.wav"}},
        {"kick.wav", {"/new/kick.wav"}},
        {"/a//./b.wav", {"/new/a/b.wav", "/new/b.wav"}},
        {"/a/../../b/c.wav", {"/new/b/c.wav", "/new/c.wav"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TailsUnder(c.stored, "/new"), c.tails) << c.stored;

    // A crafted path of many parts gives only the tails a file could have.
    std::string deep;
    for (int i = 0; i < 50000; ++i)
        deep += "/a";
    const std::vector<std::string> tails = TailsUnder(deep + "/x.wav", "/new");
    ASSERT_FALSE(tails.empty());
    // With k parts of "/a" a tail is 4 + 2k + 6 characters long, so k = 2043 gives exactly 4096.
    // The lower bound below shows that only the tails over the limit are dropped, not the whole
    // path.
    EXPECT_LE(tails.front().size(), 4096u);
    EXPECT_GT(tails.front().size(), 4090u);
    EXPECT_EQ(tails.back(), "/new/x.wav");
    // One part that is too long by itself leaves no shorter tail to fall back on, so the result is
    // empty.
    EXPECT_TRUE(TailsUnder("/" + std::string(5000, 'k') + ".wav", "/new").empty());
}

} // namespace
