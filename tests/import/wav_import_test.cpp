// SPDX-License-Identifier: MIT
#include <functional>
#include <map>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "model/project.h"
#include "model/side_file.h"
#include "model/texts.h"
#include "platform/refusal.h"
#include "sound/retime.h"
#include "sound/texts.h"
#include "sound/wav_reader.h"
#include "sound/wav_writer.h"
#include "tests/import/wav_bytes.h"
#include "tests/support/recording_services.h"

namespace {

// Imports WAV files built in memory and checks what becomes of them in the project's slots: which
// are refused and with which text, where the frames of the others start, and how a sample is
// re-timed into a side file. The import tables change a default CWavLayout in a place or two, and
// the tests write it to a temporary folder and load it through TryImport. Retiming adds a sample
// with a grid, its frames made by Left and Right so that interpolated values can be worked out by
// hand. The last tests make writing fail and check that the sample is as before.
class WavImport : public testing::Test {
protected:
    // Imports into the slot and gives back the refusal text, empty on success.
    // Every refusal names the file on its second line.
    std::string TryImport(int slot, const std::string& path)
    {
        try {
            project.slots.ImportWav(slot, path);
        } catch (const CRefusal& refusal) {
            // substr from 0 is cut at the end of a shorter detail and doesn't throw, so a missing
            // path shows as a plain mismatch.
            EXPECT_EQ(refusal.Detail().substr(0, path.size()), path) << refusal.FullText();
            return refusal.what();
        }
        return "";
    }

    CTempDir dir;
    CScopedRecorder rec;
    // Declared after dir, so the project is destroyed first, while the folder with its samples'
    // files is still in place.
    CProject project;
};

// Test frames whose neighbours differ widely, so that any slip in the
// interpolation's position shows in the values.
std::int16_t Left(int i)
{
    // Steps of 7919 wrapped into the 16-bit range: frame 101 gives 799819 % 65536 = 13387, less
    // 32768 is -19381. i must not be negative, since % would then give a negative rest and the
    // result would fall below the range.
    return std::int16_t(i * 7919 % 65536 - 32768);
}

std::int16_t Right(int i)
{
    // Steps of 104729 downward, wrapped: frame 101 gives 32767 - 26333 = 6434. The product fits an
    // int up to i = 20505, far above the 950 frames used here.
    return std::int16_t(32767 - i * 104729 % 65536);
}

// Interleaved, left first, as the data chunk of a stereo file has them.
std::vector<std::int16_t> TestFrames(int frameCount)
{
    std::vector<std::int16_t> samples;
    for (int i = 0; i < frameCount; ++i) {
        samples.push_back(Left(i));
        samples.push_back(Right(i));
    }
    return samples;
}

// The refusals of 16-bit stereo 44.1 kHz files, and of the files that the
// sound-file library cannot read either (the formats it does read are
// converted: see the format tests).
struct RefusalCase {
    const char* name;
    // Gets a fresh layout that import would accept and puts the fault in.
    std::function<void(CWavLayout&)> change;
    const char* expected;
};

// Where a case has two faults, the expected text also fixes which check comes first.
const RefusalCase kRefusalCases[] = {
    {"not a RIFF file", [](CWavLayout& w) { w.riffTag = "RIFX"; }, kCorruptWavText},
    {"RIFF of another form", [](CWavLayout& w) { w.formType = "AVI "; }, kCorruptWavText},
    {"RIFF too short to hold a chunk", [](CWavLayout& w) { w.riffSize = 4; }, kCorruptWavText},
    {"no fmt chunk", [](CWavLayout& w) { w.fmtTag = "fmtx"; }, kCorruptWavText},
    {"no data chunk", [](CWavLayout& w) { w.dataTag = "dat4"; }, kCorruptWavText},
    {"data only before fmt",
     [](CWavLayout& w) {
         // Moves the data chunk in front of fmt. Without hasData = false a second one would follow
         // fmt, and the file would be a good one.
         w.before = Chunk("data", w.data);
         w.hasData = false;
     },
     kCorruptWavText},
    {"16-byte fmt at the end of the file",
     [](CWavLayout& w) {
         // The file ends right behind the format chunk, after 12 + 8 + 16 = 36 bytes.
         w.fmtSize = 16;
         w.hasData = false;
     },
     kCorruptWavText},
    {"damage found before compression",
     [](CWavLayout& w) {
         // Two faults at once, a compressed format tag and no data chunk: the missing chunk
         // decides the text.
         w.formatTag = 2;
         w.dataTag = "dat4";
     },
     kCorruptWavText},
    {"ADPCM", [](CWavLayout& w) { w.formatTag = 2; }, kCompressedWavText},
    {"IMA ADPCM", [](CWavLayout& w) { w.formatTag = 17; }, kCompressedWavText},
    {"compression found before channels",
     [](CWavLayout& w) {
         // Compressed and mono: the format tag decides the text.
         w.formatTag = 17;
         w.channels = 1;
     },
     kCompressedWavText},
    {"no frames", [](CWavLayout& w) { w.data.clear(); }, kCorruptWavText},
    {"one frame", [](CWavLayout& w) { w.data.resize(4); }, kCorruptWavText},
    {"one frame and a part", [](CWavLayout& w) { w.data.resize(7); }, kCorruptWavText},
    {"one whole frame present of many claimed",
     [](CWavLayout& w) {
         // The 4000 bytes claimed would be 1000 frames, but the 7 present hold one frame and three
         // bytes over. What is present counts, and two frames are the least.
         w.dataSize = 4000;
         w.data.resize(7);
     },
     kCorruptWavText},
    // Of a file the sound-file library reads, the frame count is all that
    // is checked before it is converted.
    {"mono of one frame",
     [](CWavLayout& w) {
         // A mono frame is half as long as a stereo one, so 2 bytes are one frame.
         w.channels = 1;
         w.data.resize(2);
     },
     kCorruptWavText},
    {"a 16-bit stereo file at another rate of one frame",
     [](CWavLayout& w) {
         // 4 bytes are one stereo frame, too few at this rate as well.
         w.samplesPerSec = 48000;
         w.data.resize(4);
     },
     kCorruptWavText},
};

TEST_F(WavImport, RefusesInOrderAndLeavesTheSlotEmpty)
{
    for (const auto& c : kRefusalCases) {
        SCOPED_TRACE(c.name);
        CWavLayout wav;
        c.change(wav);
        const std::string path = dir.Write(std::string(c.name) + ".wav", WavBytes(wav));
        EXPECT_EQ(TryImport(2, path), c.expected);
        // A refusal must leave nothing behind in the slot.
        EXPECT_EQ(project.slots.Sample(2), nullptr);
    }
}

TEST_F(WavImport, RefusesWhatCannotBeOpened)
{
    // POSIX lets a folder be opened for reading like a file, so a successful open alone doesn't
    // show that there is a recording.
    std::filesystem::create_directory(dir / "folder.wav");
    // A pipe would block an ordinary open until someone writes to it.
    ASSERT_EQ(mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
    for (const char* name : {"missing.wav", "folder.wav", "pipe.wav"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(TryImport(0, dir / name), kCannotOpenWavText);
    }
    EXPECT_EQ(project.slots.Sample(0), nullptr);
}

struct AcceptedCase {
    const char* name;
    std::function<void(CWavLayout&)> change;
    std::int32_t dataOffset;
    std::int32_t frameCount;
};

// With nothing between the chunks, the frames start at 12 + 8 + the fmt size + 8: bytes 46, 44 and
// 50 for format chunks of 18, 16 and 22. 1003 bytes of data are 250 frames of 4 and three bytes
// over, which don't count.
const AcceptedCase kAcceptedCases[] = {
    {"plain", [](CWavLayout&) {}, 46, 10},
    {"16-byte fmt", [](CWavLayout& w) { w.fmtSize = 16; }, 44, 10},
    {"fmt with extra bytes", [](CWavLayout& w) { w.fmtSize = 22; }, 50, 10},
    {"odd chunk before fmt is padded",
     [](CWavLayout& w) {
         // 8 bytes of header, 3 of contents and a pad byte make 12: 46 + 12 = 58. A reader that
         // skipped only the 3 would look for fmt one byte early.
         w.before = Chunk("LIST", {1, 2, 3});
     },
     58, 10},
    {"odd chunk after fmt is padded",
     [](CWavLayout& w) {
         // 8 + 5 + 1 = 14 bytes, so the frames start at 60.
         w.between = Chunk("fact", {1, 2, 3, 4, 5});
     },
     60, 10},
    {"1003 bytes of data", [](CWavLayout& w) { w.data.resize(1003, 0x22); }, 46, 250},
    {"fewest frames", [](CWavLayout& w) { w.data.resize(8); }, 46, 2},
    {"data claims more than the file holds",
     [](CWavLayout& w) {
         // The 41 bytes present are ten whole frames and one byte, whatever the size field says.
         w.dataSize = 4000;
         w.data.resize(41);
     },
     46, 10},
    {"RIFF claims more than the file holds", [](CWavLayout& w) { w.riffSize = 100000; }, 46, 10},
};

TEST_F(WavImport, PointsTheSampleAtTheWholeFramesPresent)
{
    for (const auto& c : kAcceptedCases) {
        SCOPED_TRACE(c.name);
        CWavLayout wav;
        wav.data.clear();
        // Forty different bytes (37 is odd, so the products don't repeat modulo 256) in place of
        // the uniform default, so that frames read from a wrong offset show.
        for (std::size_t i = 0; i < 40; ++i)
            wav.data.push_back(std::uint8_t(i * 37));
        // Applied after the filling, so that a resize keeps the pattern at the front.
        c.change(wav);
        const std::string path = dir.Write(std::string(c.name) + ".wav", WavBytes(wav));
        ASSERT_EQ(TryImport(1, path), "");
        CSample& sample = *project.slots.Sample(1);
        EXPECT_EQ(sample.dataOffset, c.dataOffset);
        EXPECT_EQ(sample.frameCount, c.frameCount);
        // Every counted frame can be read, so nothing fails later on.
        sample.LoadFrames();
        const std::vector<std::uint8_t> loaded = FrameBytes(sample.cachedFrames);
        // Only as many bytes as were loaded are compared: part of a frame at the end of the data
        // is left out.
        EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), wav.data.begin()));
        // Empties the slot for the next case; sample refers to nothing from here on.
        project.slots.slots[1].reset();
    }
}

TEST_F(WavImport, FillsTheSlotWithAnUngriddedSampleOfTheSlotColour)
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        SCOPED_TRACE(slot);
        // Each slot needs a path of its own, since a path already in another slot is refused.
        const std::string path = dir.Write("take" + std::to_string(slot) + ".wav", WavBytes(CWavLayout{}));
        ASSERT_EQ(TryImport(slot, path), "");
        const CSample& sample = *project.slots.Sample(slot);
        EXPECT_EQ(sample.dataPath, path);
        EXPECT_EQ(sample.colour, kSlotColours[std::size_t(slot)]);
        EXPECT_FALSE(sample.HasGrid());
        // The file is the user's recording, not a side file of the sample's own.
        EXPECT_EQ(sample.ownsDataFile, 0);
        EXPECT_EQ(sample.previousPath, "");
    }
}

TEST_F(WavImport, RefusesAPathAlreadyInASlotButNotTheSameNameInOtherCase)
{
    const std::string path = dir.Write("loop.wav", WavBytes(CWavLayout{}));
    // Needs a file system that tells upper from lower case; otherwise this would write the first
    // file again.
    const std::string upper = dir.Write("LOOP.wav", WavBytes(CWavLayout{}));
    ASSERT_EQ(TryImport(0, path), "");
    // The slots are searched before the file is opened.
    std::filesystem::remove(path);
    // The file is gone by now, so the text for a file that cannot be opened would mean that the
    // slots were searched too late.
    EXPECT_EQ(TryImport(1, path), kSameFileText);
    EXPECT_EQ(project.slots.Sample(1), nullptr);
    EXPECT_EQ(TryImport(1, upper), "");
}

// One recording is one file however it is named: through a link or a path
// with ".." it is refused as the same file; a copy is another recording.
TEST_F(WavImport, RefusesTheSameFileByAnotherPath)
{
    const std::string path = dir.Write("loop.wav", WavBytes(CWavLayout{}));
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_symlink(path, dir / "link.wav");
    // up leads back to the test folder, so sub/up/loop.wav is loop.wav by a detour.
    std::filesystem::create_symlink(dir.path, dir / "sub/up");
    ASSERT_EQ(TryImport(0, dir / "link.wav"), "") << "a link alone is a recording like any other";
    const std::pair<const char*, std::string> cases[] = {
        {"the file the link in slot 0 leads to", path},
        {"another link's folder", dir / "sub/up/loop.wav"},
        {"a path through ..", dir / "sub/../loop.wav"},
    };
    for (const auto& [name, other] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(TryImport(1, other), kSameFileText);
        EXPECT_EQ(project.slots.Sample(1), nullptr);
    }
    // The same bytes in a file of its own: the file counts, not the contents.
    EXPECT_EQ(TryImport(1, dir.Write("copy.wav", WavBytes(CWavLayout{}))), "");
    // A slot may be loaded again from its own file by another path.
    EXPECT_NO_THROW(project.slots.CheckImport(0, path));
}

// A sample of frameCount test frames, imported into slot 0, with a grid.
class Retiming : public WavImport {
protected:
    CSample& GriddedSample(const std::string& name, int frameCount, std::int32_t framesPerBeat,
                           std::int32_t firstFrame)
    {
        CWavLayout wav;
        wav.data = FrameBytes(TestFrames(frameCount));
        wavPath = dir.Write(name, WavBytes(wav));
        // An EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(TryImport(0, wavPath), "");
        CSample& sample = *project.slots.Sample(0);
        // Beats are counted from firstFrame: 950 frames from frame 100 on leave 850, which is two
        // whole beats of 400.
        sample.SetGrid(framesPerBeat, firstFrame);
        return sample;
    }

    std::string wavPath;
};

struct Frame {
    int index;
    std::int16_t left;
    std::int16_t right;
};

struct RetimeCase {
    const char* name;
    int frameCount;
    // frames per beat after re-timing
    std::int32_t n;
    std::vector<Frame> frames; // worked out by hand from the exact positions
};

// Both samples: 400 frames per beat from frame 100 on, 2 beats.
const RetimeCase kRetimeCases[] = {
    // Output frame i lies at source position 100 + i * 400 / 300: frame 1 at
    // 101 + 1/3, between source frames 101 (-19381, 6434) and 102 (-11462,
    // -32759); frame 300 is source frame 500 exactly, the second beat.
    {"shorter beats",
     950,
     300,
     {{0, -27300, -19909},
      {1, -16741, -6630},
      {2, -6182, -15197},
      {3, 4376, 19927},
      {8, -8366, -1061},
      {299, -15986, -3593},
      {300, -5428, 31531},
      {599, 5885, 4156}}},
    // 400 / 500: each source frame serves one or two output frames. The block
    // ends at the beats' end: output frame 999 (at 899.2) falls on the last
    // frame, 899 (8525, -8908), which is both of its neighbours.
    {"longer beats up to the last frame",
     900,
     500,
     {{0, -27300, -19909},
      {1, -20964, 1165},
      {2, -14629, -17081},
      {10, -29484, -5773},
      {299, 18809, -10119},
      {998, 3773, 14607},
      {999, 8525, -8908}}},
};

TEST_F(Retiming, InterpolatesTheBeatsIntoASideFile)
{
    for (const auto& c : kRetimeCases) {
        SCOPED_TRACE(c.name);
        CSample& sample = GriddedSample(std::string(c.name) + ".wav", c.frameCount, 400, 100);
        ASSERT_EQ(sample.beatCount, 2);
        // Kept to show below that re-timing leaves the user's recording as it was, byte for byte.
        const std::vector<std::uint8_t> userFile = ReadBytes(wavPath);

        sample.ResampleTo(c.n);

        EXPECT_EQ(sample.previousPath, wavPath);
        EXPECT_EQ(sample.dataPath, dir / (std::string(c.name) + ".resampled0.wav"));
        EXPECT_EQ(sample.ownsDataFile, 1);
        EXPECT_EQ(sample.dataOffset, 46);
        // The side file holds only the beats, without the 100 frames in front of them, so its grid
        // starts at 0.
        EXPECT_EQ(sample.firstFrame, 0);
        EXPECT_EQ(sample.framesPerBeat, c.n);
        EXPECT_EQ(sample.beatCount, 2);
        EXPECT_EQ(sample.frameCount, 2 * c.n);
        // Frames cached earlier would be the recording's, not those of the file that dataPath now
        // names.
        EXPECT_TRUE(sample.cachedFrames.empty());
        EXPECT_EQ(ReadBytes(wavPath), userFile);

        const std::vector<std::uint8_t> side = ReadBytes(sample.dataPath);
        // 4 bytes a frame and 2 beats: 2400 bytes for n = 300.
        const std::uint32_t dataBytes = 4 * 2 * std::uint32_t(c.n);
        ASSERT_EQ(side.size(), 46 + dataBytes);
        EXPECT_EQ(U32At(side, 4), 38 + dataBytes);
        EXPECT_EQ(U32At(side, 16), 18u);
        EXPECT_EQ(U32At(side, 24), 44100u);
        EXPECT_EQ(std::string(side.begin() + 38, side.begin() + 42), "data");
        EXPECT_EQ(U32At(side, 42), dataBytes);
        // The expected values drop the fraction toward zero. Output frame 2 of the shorter beats
        // lies at 102 + 2/3: -11462 + 7919 * 2/3 = -6182.67, expected as -6182.
        for (const Frame& f : c.frames) {
            SCOPED_TRACE(f.index);
            // 4 bytes a frame behind the header, left sample first: frame 300 has its samples at
            // bytes 1246 and 1248.
            EXPECT_EQ(std::int16_t(U16At(side, 46 + 4 * std::size_t(f.index))), f.left);
            EXPECT_EQ(std::int16_t(U16At(side, 48 + 4 * std::size_t(f.index))), f.right);
        }
        project.slots.slots[0].reset();
    }
}

TEST_F(Retiming, ASecondRetimingNamesItsFileAfterTheFirstSideFile)
{
    CSample& sample = GriddedSample("loop.wav", 950, 400, 100);
    sample.ResampleTo(300);
    // Copied, because dataPath changes with the second re-timing.
    const std::string first = sample.dataPath;
    const std::vector<std::uint8_t> firstBytes = ReadBytes(first);
    // The first side file has 2 * 300 = 600 frames, so 200 per beat make three beats, which become
    // 250 frames each.
    sample.SetGrid(200, 0);
    sample.ResampleTo(250);
    EXPECT_EQ(sample.dataPath, dir / "loop.resampled0.resampled0.wav");
    EXPECT_EQ(sample.previousPath, first);
    EXPECT_EQ(sample.frameCount, 3 * 250);
    // The first side file is the source of the second and must come through unchanged.
    EXPECT_EQ(ReadBytes(first), firstBytes);
}

// Negative, so that they can share the map with real file sizes, which start at 0.
constexpr int kFolder = -1, kLinkToNothing = -2, kLinkToEmptyFile = -3;

struct SideNameCase {
    const char* name;
    const char* dataFile;
    std::map<std::string, int> existing; // file name to its size, or one of the kinds above
    const char* expected;
};

// Only a name at which nothing at all is counts as free: whatever the user
// has there (an empty file, a link to nothing) is never written over.
const SideNameCase kSideNameCases[] = {
    {"free", "loop.wav", {}, "loop.resampled0.wav"},
    {"non-empty file skipped", "loop.wav", {{"loop.resampled0.wav", 5}}, "loop.resampled1.wav"},
    {"empty file skipped", "loop.wav", {{"loop.resampled0.wav", 0}}, "loop.resampled1.wav"},
    {"link to nothing skipped", "loop.wav", {{"loop.resampled0.wav", kLinkToNothing}}, "loop.resampled1.wav"},
    {"link to an empty file skipped",
     "loop.wav",
     {{"loop.resampled0.wav", kLinkToEmptyFile}},
     "loop.resampled1.wav"},
    {"first free of several",
     "loop.wav",
     {{"loop.resampled0.wav", 5}, {"loop.resampled1.wav", 9}, {"loop.resampled2.wav", 0}},
     "loop.resampled3.wav"},
    {"folder skipped", "loop.wav", {{"loop.resampled0.wav", kFolder}}, "loop.resampled1.wav"},
    {"upper-case extension dropped", "beat.WAV", {}, "beat.resampled0.wav"},
    {"mixed-case extension dropped", "beat.Wav", {}, "beat.resampled0.wav"},
    {"no extension: the whole name kept", "drumloop", {}, "drumloop.resampled0.wav"},
    {"another extension kept", "loop.wave", {}, "loop.wave.resampled0.wav"},
    {"a short name kept", "wav", {}, "wav.resampled0.wav"},
};

TEST_F(Retiming, NamesTheSideFileByTheFirstFreeIndex)
{
    for (const auto& c : kSideNameCases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so that no side file of an earlier case takes an index.
        CTempDir caseDir;
        for (const auto& [name, size] : c.existing) {
            if (size == kFolder)
                std::filesystem::create_directory(caseDir / name);
            else if (size == kLinkToNothing)
                std::filesystem::create_symlink(caseDir / "nothing.wav", caseDir / name);
            else if (size == kLinkToEmptyFile)
                std::filesystem::create_symlink(caseDir.Write("empty.wav", {}), caseDir / name);
            else
                caseDir.Write(name, std::vector<std::uint8_t>(std::size_t(size), 0x55));
        }
        CWavLayout wav;
        wav.data = FrameBytes(TestFrames(950));
        const std::string path = caseDir.Write(c.dataFile, WavBytes(wav));
        ASSERT_EQ(TryImport(0, path), "");
        CSample& sample = *project.slots.Sample(0);
        sample.SetGrid(400, 100);
        sample.ResampleTo(300);
        EXPECT_EQ(sample.dataPath, caseDir / c.expected);
        EXPECT_EQ(ReadBytes(sample.dataPath).size(), 46u + 2400u);
        for (const auto& [name, size] : c.existing) {
            // symlink_status doesn't follow links, so a link is seen as one even when it leads
            // nowhere.
            const auto status = std::filesystem::symlink_status(caseDir / name);
            if (size == kFolder) {
                EXPECT_TRUE(std::filesystem::is_directory(status)) << name;
            } else if (size == kLinkToNothing || size == kLinkToEmptyFile) {
                ASSERT_TRUE(std::filesystem::is_symlink(status)) << name;
                EXPECT_EQ(std::filesystem::read_symlink(caseDir / name).filename(),
                          size == kLinkToNothing ? "nothing.wav" : "empty.wav");
                // Writing through the dangling link would have created its target.
                EXPECT_EQ(std::filesystem::exists(caseDir / "nothing.wav"), false);
            } else {
                ASSERT_TRUE(std::filesystem::is_regular_file(status)) << name;
                // The size is enough to tell: a file written over by the side file would have 2446
                // bytes.
                EXPECT_EQ(std::filesystem::file_size(caseDir / name), std::uintmax_t(size)) << name;
            }
        }
        if (std::filesystem::exists(caseDir / "empty.wav")) {
            EXPECT_EQ(std::filesystem::file_size(caseDir / "empty.wav"), 0u);
        }
        // The slot outlives caseDir, so the sample is dropped before its folder goes.
        project.slots.slots[0].reset();
    }
}

struct ConvertedNameCase {
    const char* recording;
    std::vector<const char*> existing;
    const char* expected;
};

const ConvertedNameCase kConvertedNameCases[] = {
    {"loop.flac", {}, "loop.converted0.wav"},
    {"loop.AIFF", {}, "loop.converted0.wav"},
    {"take.2.mp3", {}, "take.2.converted0.wav"},
    {"drumloop", {}, "drumloop.converted0.wav"},
    {".hidden", {}, ".hidden.converted0.wav"},
    {"loop.ogg", {"loop.converted0.wav"}, "loop.converted1.wav"},
    // A recording of the same name in another format has its own index.
    {"loop.flac", {"loop.converted0.wav", "loop.converted1.wav"}, "loop.converted2.wav"},
};

TEST_F(Retiming, NamesAConvertedSideFileWithoutTheRecordingsExtension)
{
    for (const auto& c : kConvertedNameCases) {
        SCOPED_TRACE(c.recording);
        CTempDir caseDir;
        for (const char* name : c.existing)
            caseDir.Write(name, {1, 2, 3});
        // The recording itself is not created here: the name comes from its path and from what is
        // already in the folder.
        EXPECT_EQ(SideFilePath(caseDir / c.recording, SideFileKind::Converted), caseDir / c.expected);
    }
}

struct OwnFileCase {
    const char* name;
    const char* fileName;
    // changes the bytes of a good side file; nullptr leaves them as they are
    std::function<void(std::vector<std::uint8_t>&)> change;
    bool expected;
};

// To count as our own, a name ends in .converted or .resampled, then a number, then .wav in small
// letters, and the bytes follow the writer's 46-byte header with sizes that match the file's
// length. Both are needed: each false case breaks just one of the two.
const OwnFileCase kOwnFileCases[] = {
    {"as written", "loop.resampled0.wav", nullptr, true},
    {"converted", "loop.converted0.wav", nullptr, true},
    {"converted, then re-timed", "loop.converted3.resampled0.wav", nullptr, true},
    {"converted without an index", "loop.converted.wav", nullptr, false},
    {"converted of another ending", "loop.converted0.flac", nullptr, false},
    {"many-digit index", "loop.resampled12.wav", nullptr, true},
    {"the user's name", "loop.wav", nullptr, false},
    {"no index", "loop.resampled.wav", nullptr, false},
    {"letters for an index", "loop.resampledx.wav", nullptr, false},
    {"other letter case", "loop.resampled0.WAV", nullptr, false},
    {"text after the name", "loop.resampled0.wav.bak", nullptr, false},
    {"other stem", "loop.sampled0.wav", nullptr, false},
    {"a byte more", "loop.resampled0.wav", [](auto& b) { b.push_back(0); }, false},
    {"a frame less", "loop.resampled0.wav", [](auto& b) { b.erase(b.end() - 4, b.end()); }, false},
    {"RIFF size off", "loop.resampled0.wav", [](auto& b) { b[4] ^= 1; }, false},
    {"48 000 Hz", "loop.resampled0.wav",
     [](auto& b) {
         // The low two bytes of the rate, lowest first: 0xBB80 is 48000. The upper two are zero
         // already, as 44100 fits in 16 bits too.
         b[24] = 0x80;
         b[25] = 0xBB;
     },
     false},
    {"mono", "loop.resampled0.wav", [](auto& b) { b[22] = 1; }, false},
    {"extra format bytes", "loop.resampled0.wav", [](auto& b) { b[36] = 2; }, false},
    {"other chunk", "loop.resampled0.wav", [](auto& b) { b[38] = 'D'; }, false},
    {"header cut short", "loop.resampled0.wav", [](auto& b) { b.resize(45); }, false},
    {"empty", "loop.resampled0.wav", [](auto& b) { b.clear(); }, false},
};

TEST_F(Retiming, KnowsItsOwnSideFilesByNameAndLayout)
{
    CSample& sample = GriddedSample("loop.wav", 950, 400, 100);
    sample.ResampleTo(300);
    // 46 + 600 * 4 = 2446 bytes, from which each case takes a fresh copy.
    const std::vector<std::uint8_t> sideBytes = ReadBytes(sample.dataPath);
    for (const auto& c : kOwnFileCases) {
        SCOPED_TRACE(c.name);
        CTempDir caseDir;
        std::vector<std::uint8_t> bytes = sideBytes;
        // Calling an empty std::function would throw, hence the check.
        if (c.change) c.change(bytes);
        EXPECT_EQ(IsOwnSideFile(caseDir.Write(c.fileName, bytes)), c.expected);
    }
    // A user's file of the right name but its own header: a 16-byte fmt.
    CWavLayout user;
    user.fmtSize = 16;
    EXPECT_FALSE(IsOwnSideFile(dir.Write("take.resampled0.wav", WavBytes(user))));
    EXPECT_FALSE(IsOwnSideFile(dir / "missing.resampled0.wav"));
    // A folder whose name fits is no side file either, and asking about it must not throw.
    std::filesystem::create_directory(dir / "folder.resampled0.wav");
    EXPECT_FALSE(IsOwnSideFile(dir / "folder.resampled0.wav"));
}

struct SideFileFailure {
    const char* name;
    rlim_t sizeLimit;
    const char* expected;
};

const SideFileFailure kSideFileFailures[] = {
    {"nothing can be written", 0, "Problem in creating sample data file. Check disk space."},
    {"room for the RIFF header only", 12, "Problem in writing sample data file. Check disk space."},
    {"room for the header only", 46, "Problem in writing sample data file. Check disk space."},
    {"room for part of the frames", 1000, "Problem in writing sample data file. Check disk space."},
};

TEST_F(Retiming, ASideFileThatCannotBeWrittenIsRefusedAndLeavesTheSampleAsItWas)
{
    // A side-file name longer than the file system allows, even for root.
    const std::string stem(245, 'x');
    struct Case {
        const char* name;
        std::string file;
        rlim_t sizeLimit;
        const char* expected;
    };
    // The side file needs 46 + 2400 = 2446 bytes; 1000 have room for the header and 238 frames and
    // a half. In the last case the recording's name has 249 characters and fits the usual limit of
    // 255, while .resampled0.wav in place of .wav brings it to 260.
    const Case cases[] = {
        {"nothing can be written", "loop.wav", 0, "Problem in creating sample data file. Check disk space."},
        {"room for the RIFF header only", "loop.wav", 12,
         "Problem in writing sample data file. Check disk space."},
        {"room for the header only", "loop.wav", 46,
         "Problem in writing sample data file. Check disk space."},
        {"room for part of the frames", "loop.wav", 1000,
         "Problem in writing sample data file. Check disk space."},
        {"a name the file system refuses", stem + ".wav", RLIM_INFINITY,
         "Couldn't create a required sample data file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        project.Clear();
        project.slots.beatLength = 300;
        CSample& sample = GriddedSample(c.file, 950, 400, 100);
        // A copy, since sample itself is what a failed re-timing might have changed.
        const CSample before = sample;
        try {
            // Set only after the recording has been written, and lifted again before the checks
            // below the catch.
            CFileSizeLimit fullDisk(c.sizeLimit);
            sample.ResampleTo(300);
            ADD_FAILURE() << "no refusal";
        } catch (const CRefusal& refusal) {
            EXPECT_STREQ(refusal.what(), c.expected);
            EXPECT_EQ(refusal.Kind(), RefusalKind::WriteFailed);
        }
        EXPECT_EQ(sample.dataPath, before.dataPath);
        EXPECT_EQ(sample.framesPerBeat, 400);
        EXPECT_EQ(sample.firstFrame, 100);
        EXPECT_EQ(sample.ownsDataFile, 0);
        // The folder is counted, not searched for a name, so a temporary file left behind shows
        // too.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                                std::filesystem::directory_iterator()),
                  1)
            << "only the recording: no side file, whole or in part";
        // The next case counts the files again, so its own recording must be the only one there.
        std::filesystem::remove(wavPath);
    }
}

TEST_F(Retiming, AGridWhoseSideFileFailsIsNotAppliedAtAll)
{
    CSample& first = GriddedSample("first.wav", 950, 400, 100);
    (void)first;
    // The project already has its beat length, so a grid with other beats on slot 1 has to be
    // re-timed to it.
    project.slots.beatLength = 400;
    CWavLayout wav;
    wav.data = FrameBytes(TestFrames(900));
    ASSERT_EQ(TryImport(1, dir.Write("second.wav", WavBytes(wav))), "");
    CSample& second = *project.slots.Sample(1);
    try {
        // Three beats of 400 frames would take 46 + 4800 = 4846 bytes, so the side file fails
        // after the marks themselves were good.
        CFileSizeLimit fullDisk(100);
        project.slots.ApplyGridMarks(1, 0, 900, 3); // beats of 300, to be re-timed to 400
        ADD_FAILURE() << "no refusal";
    } catch (const CRefusal& refusal) {
        EXPECT_EQ(refusal.Kind(), RefusalKind::WriteFailed);
    }
    EXPECT_FALSE(second.HasGrid()) << "the sample is as it was before apply";
    EXPECT_EQ(second.ownsDataFile, 0);
    // The failed grid must not have moved the project's beat length to its own 300 either.
    EXPECT_EQ(project.slots.beatLength, 400);
}

} // namespace
