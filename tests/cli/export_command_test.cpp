// SPDX-License-Identifier: MIT
#include <filesystem>

#include "tests/cli/cli_fixture.h"
#include "tests/support/export_readers.h"

namespace fs = std::filesystem;

namespace {

// Exports projects through the command line and reads the results back as WAV, FLAC, SFZ and MIDI
// files, checking what was listed, written or refused. The export tests share one folder path
// inside the fixture's directory, which either the export or the test itself creates. They work on
// the fixture's song project, except that WriteWholeBeatProject supplies one whose beat suits MIDI
// timing, so that an outside program can play the export and compare it with the render. The last
// test turns to the render command, its formats and its progress.
class CliExportTest : public CliTest {
protected:
    // Only a path: nothing here creates the folder, so a test can watch the export make it, or
    // make it first to plant files inside.
    std::string Folder() const { return dir.File("out"); }

    // The folder must exist, as the iterator throws without one.
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder()))
            names.push_back(entry.path().filename().string());
        // A directory is read in no promised order, so the names are sorted before a test compares
        // them with a list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // A project whose beat (441 frames) is a whole number of microseconds, as
    // a MIDI file's tempo needs to give it back exactly: pattern 0 with a loop
    // and pattern 1 with it in group 1, pattern 2 alone in group 2.
    std::string WriteWholeBeatProject() const
    {
        // 441 / 44100 of a second is exactly 10000 microseconds. The fixture's beat of 4 frames
        // would be about 90.7, which no whole number of microseconds can express.
        constexpr std::int32_t kWholeBeat = 441;
        CProject p;
        p.slots.beatLength = kWholeBeat;
        // Fragment 1 lasts one beat, fragment 2 two and fragment 3 three. The numbers placed in
        // the patterns below rely on the ids being given out as 1, 2 and 3.
        for (int id = 1; id <= 3; ++id) {
            auto f = std::make_unique<CFragment>();
            f->id = p.NewFragmentId();
            f->lengthBeats = id;
            std::vector<std::int16_t> samples(std::size_t(id * kWholeBeat * 2));
            // The fragments climb in steps of their own, 48, 85 and 122, so a wrong fragment or
            // offset shows. Values stay between -15000 and 14999: in fragment 1, sample 625
            // reaches 30000, wraps to 0 and is back at -15000. The sum of two such samples still
            // fits 16 bits.
            for (std::size_t i = 0; i < samples.size(); ++i)
                samples[i] = std::int16_t((int(i) * (id * 37 + 11)) % 30000 - 15000);
            f->frames = samples;
            // The list takes the fragment over and leaves f null, so its fields have to be filled
            // in before this.
            p.fragments.Append(std::move(f));
        }
        p.patterns.Current().PlaceFragment(0, 1);
        p.patterns.Current().PlaceFragment(1, 2);
        // The flag at beat 1 and the loop at beat 2 enclose fragment 2, which is thus played three
        // times: 1 + 3 * 2 = 7 beats.
        p.patterns.Current().SetFlag(1, 0);
        p.patterns.Current().SetLoop(2, 0, 3);
        p.patterns.patterns.push_back(std::make_unique<CPattern>(p));
        // Fragment 3 fills beats 0 to 2 and fragment 1 follows at beat 3. With 4 beats this
        // pattern ends before pattern 0 does, so their group mixes parts of unequal length.
        p.patterns.patterns[1]->PlaceFragment(0, 3);
        p.patterns.patterns[1]->PlaceFragment(3, 1);
        p.patterns.patterns.push_back(std::make_unique<CPattern>(p));
        p.patterns.patterns[2]->groupNumber = 2;
        p.patterns.patterns[2]->PlaceFragment(0, 2);
        const std::string path = dir.File("whole.Tamborillo");
        EXPECT_TRUE(SaveProjectFile(p, path));
        return path;
    }
};

TEST_F(CliExportTest, WritesAllThreeIntoAFolderItMakesAndListsThem)
{
    const CResult result = Run({"export", Project(), Folder()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The order counts, because the listing is compared as one text: fragments, instrument,
    // patterns, then groups.
    const std::vector<std::string> names = {"song-01-copy.wav",   "song-02-copy.wav",   "song-03-copy.wav",
                                            "song-04-break.wav",  "song.sfz",           "song-pattern-0.mid",
                                            "song-pattern-1.mid", "song-pattern-2.mid", "song-pattern-3.mid",
                                            "song-group-1.mid",   "song-group-2.mid"};
    std::string listed;
    for (const auto& name : names)
        listed += (fs::path(Folder()) / name).string() + "\n";
    EXPECT_EQ(result.out, listed);
    const std::vector<std::int16_t> recording = BeatsOf(9, 3);
    // Samples are interleaved stereo, so 2 * kBeat skips 8 values, one beat of 4 frames. The 16
    // that remain are the two beats fragment 4 takes from beat 1 on.
    EXPECT_EQ(ReadBytes(Folder() + "/song-04-break.wav"),
              WavBytes(std::vector<std::int16_t>(recording.begin() + 2 * kBeat, recording.end())))
        << "the cut fragment's beats, read from its recording";
    const CReadMidi group = ReadMidi(ReadBytes(Folder() + "/song-group-1.mid"));
    ASSERT_EQ(group.tracks.size(), 3u) << "patterns 0, 2 and 3";
    // Pattern 1 belongs to group 2, so the second track here is pattern 2.
    EXPECT_EQ(group.tracks[1].name, "song pattern 2");
    EXPECT_EQ(group.beatsPerBar, 3);
}

TEST_F(CliExportTest, OnlyWhatIsAskedInTheFormatAsked)
{
    const CResult result =
        Run({"export", Project(), Folder(), "--sfz", "--format", "flac24", "--rate", "48000"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The whole folder is compared, so a MIDI file written without being asked for would show.
    EXPECT_EQ(FolderNames(),
              (std::vector<std::string>{"song-01-copy.flac", "song-02-copy.flac", "song-03-copy.flac",
                                        "song-04-break.flac", "song.sfz"}));
    const CSoundFile file = ReadSoundFile(Folder() + "/song-02-copy.flac");
    EXPECT_EQ(file.rate, 48000);
    EXPECT_EQ(file.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_24);
    const auto sfz = ReadBytes(Folder() + "/song.sfz");
    // The instrument has to name the sound files with the extension they were given, or a player
    // would not find them.
    EXPECT_EQ(ReadSfz(std::string(sfz.begin(), sfz.end())).regions.at(3).sample, "song-04-break.flac");
}

TEST_F(CliExportTest, ReplacesFilesOnlyWithForceAndNeverTheProjectsOwn)
{
    fs::create_directory(Folder());
    // A single byte is no MIDI file, so reading this name successfully later proves that it was
    // replaced.
    WriteBytes(Folder() + "/song-group-2.mid", {7});
    CResult result = Run({"export", Project(), Folder(), "--midi"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("song-group-2.mid). Give --force to replace them."), std::string::npos)
        << result.err;
    // The clash is with the last name in the export's order, yet none of the earlier files is
    // there: a refusal leaves no part of the export behind.
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"song-group-2.mid"});

    result = Run({"export", Project(), Folder(), "--midi", "--force"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadMidi(ReadBytes(Folder() + "/song-group-2.mid")).tracks.size(), 1u);

    // A recording named as the export would name a fragment's file.
    const std::string project = dir.File("in/song.Tamborillo");
    // Another folder but the same file name, so the exported files still begin with "song-" and
    // can clash with the recording.
    fs::create_directory(dir.File("in"));
    WriteProject(project, Folder() + "/song-01-copy.wav");
    // copy_file throws if its target exists. The exports so far were limited to --midi, so no WAV
    // file stands in the way.
    fs::copy_file(SamplePath(), Folder() + "/song-01-copy.wav");
    // --force allows files to be replaced, but not one the project reads from: the export would
    // destroy its own source.
    result = Run({"export", project, Folder(), "--force"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("song-01-copy.wav is the project file or one of the recordings"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(ReadBytes(Folder() + "/song-01-copy.wav"), WavBytes(BeatsOf(9, 3)));
}

// mido reads the MIDI files, Python plays them on the instrument's files: the
// render again, with none of our code in between.
TEST_F(CliExportTest, AnotherReaderPlaysTheExportAsTheRender)
{
    const char* python = "/usr/bin/python3";
    // A failed import ends Python with a status other than 0, and the test is then skipped, not
    // failed.
    const CResult probe = FinishProgram(Spawn({python, "-c", "import mido"}));
    if (probe.status != 0) GTEST_SKIP() << "no mido for " << python;
    const std::string project = WriteWholeBeatProject();
    ASSERT_EQ(Run({"export", project, Folder()}).status, 0);
    struct Case {
        const char* name;
        std::vector<std::string> renderOptions;
        const char* midi;
        // Handed to the script as its last argument: 1 for the group of two patterns, 0 where a
        // single pattern is played.
        const char* shift;
    };
    const Case cases[] = {
        {"a pattern with a loop", {"--pattern", "0"}, "whole-pattern-0.mid", "0"},
        {"a group of two, mixed down as the render mixes it", {"--group", "1"}, "whole-group-1.mid", "1"},
        {"a group of one", {"--group", "2"}, "whole-group-2.mid", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases render to the same file, so each comparison has to follow its own render.
        std::vector<std::string> args = {"render", project, dir.File("render.wav")};
        args.insert(args.end(), c.renderOptions.begin(), c.renderOptions.end());
        ASSERT_EQ(Run(args).status, 0);
        const CResult check =
            FinishProgram(Spawn({python, TAMBORILLO_SOURCE_DIR "/tests/cli/midi_render_check.py", Folder(),
                                 "whole.sfz", c.midi, dir.File("render.wav"), c.shift}));
        EXPECT_EQ(check.status, 0) << check.out << check.err;
    }
}

TEST_F(CliExportTest, RendersInTheFormatAskedWithItsProgress)
{
    const CResult result =
        Run({"render", Project(), dir.File("out.flac"), "--format", "flac16", "--rate", "96000"}, true);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("Rendering beat 4 of 4 (100%)\n"), std::string::npos) << result.err;
    const CSoundFile file = ReadSoundFile(dir.File("out.flac"));
    EXPECT_EQ(file.rate, 96000);
    EXPECT_EQ(file.format & SF_FORMAT_TYPEMASK, SF_FORMAT_FLAC);
    // 4 beats of 4 frames are 16 frames at 44100, and 16 * 96000 / 44100 is about 34.8. The
    // tolerance of 2 leaves room for how the end is rounded.
    EXPECT_NEAR(double(file.frames), 4.0 * kBeat * 96000 / 44100, 2);

    // A loop chunk describes the sound and must not alter it, so the samples are compared as well
    // as the chunk's name looked for.
    ASSERT_EQ(Run({"render", Project(), dir.File("loop.wav"), "--loop-chunk"}).status, 0);
    const auto bytes = ReadBytes(dir.File("loop.wav"));
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin("smpl"), std::end("smpl") - 1), bytes.end());
    EXPECT_EQ(Samples16(ReadSoundFile(dir.File("loop.wav"))), Mix({kHeard0}, 0)) << "the same frames";
}

} // namespace
