// SPDX-License-Identifier: MIT
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_fixture.h"
#include "tests/import/wav_bytes.h"

namespace {

using Json = nlohmann::json;

// Checks what the info command says about a project, as text and as JSON, and when it fails or
// refuses. The tests run it on the fixture's song project or on variants they write, then compare
// parsed fields, lines of text, standard error and the WAV files that --frames creates. Keys
// serves the checks on the shape of the JSON, and Has those on wording. Where a test changes a
// shared file, such as the project or its recording, it does so before the run that is meant to
// see the change.
class CliInfoTest : public CliTest {
protected:
    // As sets, the names compare without regard to order, and a key too many fails just as one too
    // few does.
    static std::set<std::string> Keys(const Json& object)
    {
        std::set<std::string> keys;
        for (const auto& item : object.items())
            keys.insert(item.key());
        return keys;
    }
    static bool Has(const std::string& text, const std::string& part)
    {
        return text.find(part) != std::string::npos;
    }

    // The same keys whether or not every sample data file is there.
    const std::set<std::string> kProjectKeys = {"project",  "fragmentCounter", "beatLength", "tempo",
                                                "slots",    "fragments",       "barLength",  "currentPattern",
                                                "patterns", "groups"};
};

TEST_F(CliInfoTest, JsonCarriesTheProjectFileFields)
{
    // Fragments 1 to 3 are inline, and --frames gives the folder their sound is written to.
    const CResult result = Run({"info", Project(), "--json", "--frames", dir.path.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    // Parsing throws if standard output holds anything besides one JSON value, so stray messages
    // there are caught as well.
    const Json j = Json::parse(result.out);

    EXPECT_EQ(Keys(j), kProjectKeys);
    EXPECT_EQ(j["project"], Project());
    // 60 * 44100 / 4: a beat of 4 frames gives 661500 beats per minute.
    EXPECT_DOUBLE_EQ(j["tempo"].get<double>(), 661500.0);
    EXPECT_EQ(j["fragmentCounter"], 4);
    EXPECT_EQ(j["beatLength"], kBeat);
    EXPECT_EQ(j["barLength"], 3);
    EXPECT_EQ(j["currentPattern"], 0);

    // Asserted and not just expected, as the elements are read by index from here on.
    ASSERT_EQ(j["slots"].size(), 4u);
    // An empty slot keeps its place as null, so the slot numbers that fragments carry remain valid
    // as indexes.
    EXPECT_TRUE(j["slots"][1].is_null());
    EXPECT_TRUE(j["slots"][3].is_null());
    const Json& s = j["slots"][0];
    EXPECT_EQ(Keys(s), (std::set<std::string>{"dataPath", "grid", "previousPath", "originalFormat",
                                              "dataOffset", "firstFrame", "framesPerBeat", "beatCount",
                                              "frameCount", "colour", "ownsDataFile", "present"}));
    EXPECT_TRUE(s["originalFormat"].is_null()) << "the recording itself";
    // The nested braces make an object because each inner pair begins with a string. Marks 0 and
    // 12 with 3 beats between them give back 12 / 3 = 4 frames per beat.
    EXPECT_EQ(s["grid"], (Json{{"marks", {0, 3 * kBeat}}, {"beats", 3}})) << "the marks that give this grid";
    EXPECT_EQ(s["dataPath"], SamplePath());
    EXPECT_EQ(s["previousPath"], "");
    // Counted in bytes from the start of the file: the sound begins after the 46 bytes of header.
    EXPECT_EQ(s["dataOffset"], 46);
    EXPECT_EQ(s["firstFrame"], 0);
    EXPECT_EQ(s["framesPerBeat"], kBeat);
    EXPECT_EQ(s["beatCount"], 3);
    EXPECT_EQ(s["frameCount"], 12);
    EXPECT_EQ(s["colour"], kSlotColours[0]);
    EXPECT_EQ(s["ownsDataFile"], false);
    EXPECT_EQ(s["present"], true);
    // An absent recording keeps its path but has nowhere to read from, hence first frame -1 and no
    // grid. The command still succeeds, because the fragments here are inline or come from slot 0.
    EXPECT_EQ(j["slots"][2]["dataPath"], GonePath());
    EXPECT_EQ(j["slots"][2]["firstFrame"], -1);
    EXPECT_EQ(j["slots"][2]["present"], false);
    EXPECT_TRUE(j["slots"][2]["grid"].is_null());

    ASSERT_EQ(j["fragments"].size(), 4u);
    EXPECT_EQ(Keys(j["fragments"][0]), (std::set<std::string>{"id", "lengthBeats", "firstBeat", "slot", "wav",
                                                              "sourcePath", "readable"}));
    // An inline fragment's frames go into a WAV file that the description names.
    const std::string frames = dir.File("song.fragment2.wav");
    // Inline sound has neither slot nor first beat, which is shown as null and -1; wav names the
    // file its frames went to.
    EXPECT_EQ(j["fragments"][1], (Json{{"id", 2},
                                       {"lengthBeats", 2},
                                       {"firstBeat", -1},
                                       {"slot", nullptr},
                                       {"wav", frames},
                                       {"sourcePath", ""},
                                       {"readable", true}}));
    EXPECT_TRUE(SameBytes(ReadBytes(frames), WavBytes(BeatsOf(2, 2))));
    // The opposite case: the sound comes from slot 0, from beat 1 on, so no file is written for it
    // and wav is null.
    EXPECT_EQ(j["fragments"][3], (Json{{"id", 4},
                                       {"lengthBeats", 2},
                                       {"firstBeat", 1},
                                       {"slot", 0},
                                       {"wav", nullptr},
                                       {"sourcePath", SamplePath()},
                                       {"readable", true}}));

    ASSERT_EQ(j["patterns"].size(), 4u);
    const Json& p = j["patterns"][0];
    EXPECT_EQ(Keys(p), (std::set<std::string>{"groupNumber", "length", "beats", "shownTrack", "flags",
                                              "loopCounts", "playedBeats", "playedSeconds"}));
    // The pattern is 3 beats long, and beats 0, 0, 1, 2 are heard.
    EXPECT_EQ(p["playedBeats"], 4) << "the loop plays its first beat twice";
    // 4 played beats of 4 frames are 16 frames.
    EXPECT_DOUBLE_EQ(p["playedSeconds"].get<double>(), 16 / 44100.0);
    EXPECT_EQ(p["groupNumber"], 1);
    EXPECT_EQ(p["length"], 3);
    // Fragment 2 is two beats long: 2 stands where it starts and -2 on the beat it continues
    // through.
    EXPECT_EQ(p["beats"], (Json{1, 2, -2}));
    EXPECT_EQ(p["shownTrack"], (Json{0, 0, 0}));
    // One row for each of the four tracks, one column for each of the three beats.
    EXPECT_EQ(
        p["flags"],
        (Json{{true, false, false}, {false, false, false}, {false, false, false}, {false, false, false}}));
    // Laid out like the flags. The loop ends on beat 0, the same beat whose flag starts it, so its
    // count of 2 repeats that beat alone.
    EXPECT_EQ(p["loopCounts"], (Json{{2, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(j["patterns"][1]["groupNumber"], 2);
    // 0 is a beat on which no fragment is placed.
    EXPECT_EQ(j["patterns"][1]["beats"], (Json{0, 4, -4}));
}

// One spelling for every flag: a re-timed sample's side file, a recording
// that is there or not, a fragment's sound, a pattern's loop starts.
TEST_F(CliInfoTest, EveryFlagIsTrueOrFalse)
{
    WriteBytes(dir.File("original.wav"), WavBytes(BeatsOf(9, 2)));
    // Naming original.wav as the recording the sample was re-timed from is what turns ownsDataFile
    // to true for slot 0.
    WriteProject(Project(), SamplePath(), dir.File("original.wav"));
    // No --frames here: inline fragments can be described without writing their sound.
    const CResult result = Run({"info", Project(), "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const Json j = Json::parse(result.out);
    EXPECT_EQ(j["slots"][0]["ownsDataFile"], true);
    EXPECT_EQ(j["slots"][2]["ownsDataFile"], false);
    EXPECT_EQ(j["slots"][2]["present"], false);
    // is_boolean rejects 0 and 1, which a reader with loose typing would accept as flags too.
    for (const Json& f : j["fragments"])
        EXPECT_TRUE(f["readable"].is_boolean()) << f;
    for (const Json& p : j["patterns"])
        for (const Json& track : p["flags"])
            for (const Json& flag : track)
                EXPECT_TRUE(flag.is_boolean()) << p["flags"];
}

// Three steps on one file name: a file with other content is refused, a free name is filled, and
// an existing WAV file is replaced.
TEST_F(CliInfoTest, InlineFramesReplaceOnlyWhatInfoWroteBefore)
{
    const std::vector<std::string> args = {"info", Project(), "--json", "--frames", dir.path.string()};
    const std::string frames = dir.File("song.fragment1.wav");
    // Plain text and no WAV file, so it can't be something info wrote.
    const std::vector<std::uint8_t> notes = {'m', 'y', ' ', 'n', 'o', 't', 'e', 's'};
    WriteBytes(frames, notes);
    const CResult refused = Run(args);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "tamborillo-cli: A file of that name is there already and holds something else; "
                           "give --frames another folder.\n" +
                               frames + "\n");
    // The refusal has to leave the bytes alone, not only report them.
    EXPECT_EQ(ReadBytes(frames), notes);

    // With the name free again, the very same command succeeds.
    std::filesystem::remove(frames);
    ASSERT_EQ(Run(args).status, 0);
    // 12 frames of another sound, where fragment 1 has 4 frames. It is replaced all the same, so
    // the content need not match fragment 1, and nothing of the longer file may remain after the
    // shorter one.
    WriteBytes(frames, WavBytes(BeatsOf(5, 3)));
    ASSERT_EQ(Run(args).status, 0);
    EXPECT_TRUE(SameBytes(ReadBytes(frames), WavBytes(BeatsOf(1, 1))));
}

// Fragments 1, 2 and 3 are inline. Whatever stops the frames part of the way
// (a file of the user's at a later fragment's name, a full disk at the second
// file) leaves the folder exactly as it was: not one file written, none of
// those written before replaced.
TEST_F(CliInfoTest, FramesThatCannotAllBeWrittenLeaveTheFolderAsItWas)
{
    const std::vector<std::string> args = {"info", Project(), "--json", "--frames", dir.path.string()};
    const std::string first = dir.File("song.fragment1.wav"), second = dir.File("song.fragment2.wav"),
                      third = dir.File("song.fragment3.wav");
    struct Case {
        const char* name;
        // Called inside the loop and not while the table is built, so a case runs with its own
        // planted file only.
        std::function<void()> prepare;
        rlim_t diskRoom; // 0: as much as there is
        std::string err;
    };
    // With 46 bytes of header and 4 bytes a frame, fragment 1 takes 46 + 16 = 62 bytes and fits
    // into 70, while fragment 2 takes 46 + 32 = 78 and does not. The failure thus comes when one
    // file has already been written in full, and the older song.fragment1.wav must still survive
    // it.
    const Case cases[] = {
        {"the user's file at the last fragment's name",
         [&] {
             // Fragment 3 is the last inline one, so fragments 1 and 2 come before the clash.
             WriteBytes(third, {'m', 'i', 'n', 'e'});
         },
         0,
         "tamborillo-cli: A file of that name is there already and holds something else; give --frames "
         "another folder.\n" +
             third + "\n"},
        {"a full disk at the second file, over what info wrote before",
         [&] { WriteBytes(first, WavBytes(BeatsOf(7, 1))); }, 70,
         "tamborillo-cli: Problem in writing the WAV file of a fragment's frames. Check disk space.\n" +
             second + ": File too large; nothing was written.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the snapshot, as the planted file is part of what has to survive.
        c.prepare();
        // Holds path and bytes, so a changed file shows as well as a new or a missing one.
        std::map<std::string, std::vector<std::uint8_t>> before;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path))
            if (entry.is_regular_file()) before[entry.path().string()] = ReadBytes(entry.path().string());
        CResult result;
        {
            // Filled only for the case with a limit, and destroyed with the block before the
            // folder is read again.
            std::optional<CFileSizeLimit> disk;
            if (c.diskRoom) disk.emplace(c.diskRoom);
            result = Run(args);
        }
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        std::map<std::string, std::vector<std::uint8_t>> after;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
            // The first snapshot passes over anything that is not a regular file, so a working
            // folder left behind has to be caught here.
            EXPECT_TRUE(entry.is_regular_file()) << "left behind: " << entry.path();
            after[entry.path().string()] = ReadBytes(entry.path().string());
        }
        EXPECT_EQ(after, before);
        // A case plants one of these two files, and remove accepts that the other is missing. The
        // next case then starts with the names free.
        std::filesystem::remove(first);
        std::filesystem::remove(third);
    }
    // With room and the names free, all three are written.
    ASSERT_EQ(Run(args).status, 0);
    // The arguments are the ones that failed above, so those failures came from the state of the
    // folder and the disk.
    for (const std::string& file : {first, second, third})
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
}

TEST_F(CliInfoTest, TextNamesTempoSamplesFragmentsAndPatterns)
{
    const CResult result = Run({"info", Project()});
    ASSERT_EQ(result.status, 0) << result.err;
    // The vector's type is spelt out so that literals and joined strings fit one list, which lives
    // until the loop ends. Track 1 in the text is the first row in the JSON, while beats count
    // from 0 in both: loop@0x2 is a loop of 2 at beat 0.
    for (const std::string& line : std::vector<std::string>{
             "Beat length: 4 frames (661500.00 beats per minute)",
             "slot 0: " + SamplePath() + "\n",
             "slot 1: empty",
             "slot 2: " + GonePath() + "  [MISSING]",
             "fragment 2: 2 beats, inline",
             "fragment 4: 2 beats, from beat 1 of " + SamplePath(),
             "pattern 0 (current): group 1, 3 beats: 1 2 -2",
             "track 1: flag@0 loop@0x2",
             "pattern 1: group 2, 3 beats: 0 4 -4",
         })
        EXPECT_TRUE(Has(result.out, line)) << "missing \"" << line << "\" in\n" << result.out;
}

TEST_F(CliInfoTest, GroupsAndPatternsSayHowLongTheyPlay)
{
    const CResult json = Run({"info", Project(), "--json", "--frames", dir.path.string()});
    ASSERT_EQ(json.status, 0) << json.err;
    const Json j = Json::parse(json.out);
    // Group 1 plays 4 beats, as many as pattern 0 does with its loop. Group 2 has only pattern 1,
    // whose 3 beats make 12 frames.
    EXPECT_EQ(
        j["groups"],
        (Json{{{"groupNumber", 1},
               {"patterns", {0, 2, 3}},
               {"playedBeats", 4},
               {"playedSeconds", 16 / 44100.0}},
              {{"groupNumber", 2}, {"patterns", {1}}, {"playedBeats", 3}, {"playedSeconds", 12 / 44100.0}}}));
    const CResult text = Run({"info", Project()});
    // 16 frames last about 0.36 milliseconds, too little for the two decimals of the text, so the
    // beats are what this line tells apart.
    EXPECT_TRUE(Has(text.out, "    plays 4 beats (0:00.00)\n")) << text.out;
    EXPECT_TRUE(Has(text.out, "  group 1: patterns 0, 2, 3; plays 4 beats (0:00.00)\n")) << text.out;
    EXPECT_TRUE(Has(text.out, "  group 2: patterns 1; plays 3 beats (0:00.00)\n")) << text.out;
}

TEST_F(CliInfoTest, ALoopThatOutgrowsAWavFileIsSaidSo)
{
    // Every beat ends a nine-fold loop back to the start: about 9^24 beats, at
    // 120 beats per minute.
    CProject p;
    p.slots.beatLength = 22050;
    auto f = std::make_unique<CFragment>();
    f->id = p.NewFragmentId();
    f->lengthBeats = 1;
    // One beat in stereo is 2 * 22050 samples, which agrees with lengthBeats.
    f->frames.assign(2 * 22050, 100);
    p.fragments.Append(std::move(f));
    CPattern& bomb = p.patterns.Current();
    // A beat added here makes the pattern about nine times as long, because its loop goes back
    // over the beats before it and their loops. 9^24 is roughly 8 * 10^22, more than a 64-bit
    // count can hold, so the length can't be found by adding up without a bound.
    for (int b = 0; b < 24; ++b) {
        bomb.PlaceFragment(b, 1);
        bomb.SetLoop(b, 0, 9);
    }
    // The start that the loops go back to.
    bomb.SetFlag(0, 0);
    ASSERT_TRUE(SaveProjectFile(p, dir.File("bomb.Tamborillo")));
    const CResult text = Run({"info", dir.File("bomb.Tamborillo")});
    // Describing such a pattern is no failure; it is the render further down that is refused.
    EXPECT_EQ(text.status, 0);
    EXPECT_TRUE(Has(text.out, "    plays longer than a WAV file can hold\n")) << text.out;
    const Json j =
        Json::parse(Run({"info", dir.File("bomb.Tamborillo"), "--json", "--frames", dir.path.string()}).out);
    // Null in place of a number, so a script can't take a cut-off or wrapped count for the real
    // length.
    EXPECT_TRUE(j["patterns"][0]["playedBeats"].is_null());
    const CResult render = Run({"render", dir.File("bomb.Tamborillo"), dir.File("bomb.wav")});
    EXPECT_EQ(render.status, 1);
    EXPECT_TRUE(Has(render.err, "longer than a WAV file can hold")) << render.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("bomb.wav")));
}

// Info passes over the frames it does not show, but a project cut short
// anywhere, in frames or around them, is refused as opening it for a render
// refuses it.
TEST_F(CliInfoTest, AProjectCutShortIsRefusedAsARenderRefusesIt)
{
    const std::vector<std::uint8_t> bytes = ReadBytes(Project());
    const std::string cut = dir.File("cut.Tamborillo");
    // Runs from an empty file to one byte short of the whole. The full length is left out, as that
    // project can be opened.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        WriteBytes(cut, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(n)));
        // The render sets the measure: its message is what the info runs are compared with.
        const CResult render = Run({"render", cut, dir.File("out.wav")});
        // Ends the test at the first length that is not refused, since there would be no message
        // to compare with.
        ASSERT_EQ(render.status, 1);
        // The three forms ask for different things: text, a description in JSON, and the frames
        // written out. The cut must be noticed in each, even where the frames are not shown.
        for (const auto& args :
             {std::vector<std::string>{"info", cut}, std::vector<std::string>{"info", cut, "--json"},
              std::vector<std::string>{"info", cut, "--json", "--frames", dir.path.string()}}) {
            const CResult info = Run(args);
            EXPECT_EQ(info.status, 1);
            // Not even the part of the project that lies before the cut is printed.
            EXPECT_EQ(info.out, "");
            EXPECT_EQ(info.err, render.err);
        }
    }
}

TEST_F(CliInfoTest, ControlCharactersInPathsNeverReachTheTerminal)
{
    // A hex escape takes in as many hex digits as follow it; here ] and . end the two. The bytes
    // are ESC and BEL, and a terminal would read the sequence between them as a command to set its
    // title.
    const std::string crafted = dir.File("evil\x1b]0;owned\x07.wav");
    // The recording has to exist, so that the run succeeds and its path is printed like that of an
    // ordinary sample.
    WriteBytes(crafted, WavBytes(BeatsOf(9, 3)));
    WriteProject(dir.File("evil.Tamborillo"), crafted);
    const CResult text = Run({"info", dir.File("evil.Tamborillo")});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_FALSE(Has(text.out, "\x1b")) << "no escape character is printed";
    // The path stays recognisable: a control byte is shown as a backslash, an x and two hex
    // digits, four visible characters.
    EXPECT_TRUE(Has(text.out, "evil\\x1b]0;owned\\x07.wav")) << text.out;
}

// Fragment 4 is read from break.wav when the project loads: without it the
// project cannot be opened, so the command fails, but everything the file
// says is shown, the fragment that needs the recording marked unreadable.
TEST_F(CliInfoTest, NamesMissingSampleFilesThatLoadingNeeds)
{
    // Slot 2's recording is missing from the start and does not make the command fail. Slot 0's
    // does, because fragment 4 is read from it.
    std::remove(SamplePath().c_str());
    const CResult json = Run({"info", Project(), "--json", "--frames", dir.path.string()});
    EXPECT_EQ(json.status, 1);
    // The status is 1 and yet standard output holds one complete JSON value, so a script can still
    // learn which recording to put back.
    const Json j = Json::parse(json.out);
    EXPECT_EQ(Keys(j), kProjectKeys);
    EXPECT_EQ(j["slots"][0]["dataPath"], SamplePath());
    EXPECT_EQ(j["slots"][0]["present"], false);
    EXPECT_EQ(j["slots"][2]["present"], false);
    EXPECT_TRUE(j["slots"][2]["grid"].is_null());
    // Fragment 1 is inline, so it stays readable whatever happens to the recordings.
    EXPECT_EQ(j["fragments"][0]["readable"], true);
    EXPECT_EQ(j["fragments"][3]["readable"], false);
    EXPECT_EQ(j["patterns"].size(), 4u);

    const CResult text = Run({"info", Project()});
    EXPECT_EQ(text.status, 1);
    EXPECT_TRUE(Has(text.out, "slot 0: " + SamplePath() + "  [MISSING]")) << text.out;
    EXPECT_TRUE(Has(text.out, "fragment 4: 2 beats, from beat 1 of " + SamplePath() + "  [SOUND UNREADABLE]"))
        << text.out;
    EXPECT_TRUE(Has(text.out, "pattern 0 (current): group 1, 3 beats: 1 2 -2"));
    // Text and JSON differ only on standard output; on standard error both give the reason loading
    // failed and name the recording to put back.
    for (const CResult* r : {&json, &text}) {
        EXPECT_TRUE(Has(r->err, "tamborillo-cli: Couldn't open a required sample data file: " + SamplePath() +
                                    "\nNo such file or directory\n"))
            << r->err;
        EXPECT_TRUE(Has(r->err, "missing: " + SamplePath())) << r->err;
    }
}

// A recording that is there but is no file to read is named for what it is,
// in the list of recordings to put back and beside its slot.
TEST_F(CliInfoTest, SaysWhatStandsWhereARecordingShouldBe)
{
    const std::string folder = dir.File("folder.wav"), pipe = dir.File("pipe.wav");
    std::filesystem::create_directory(folder);
    // A plain open of a named pipe for reading waits for a writer, and here there is none. Info
    // has to find out what kind of file it is without such an open, or this case would hang.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string what;
    };
    // The wording serves both checks below: as it stands on standard error, and in capitals beside
    // the slot.
    const Case cases[] = {
        {dir.File("gone-away.wav"), "missing"},
        {folder, "a folder, not a recording"},
        {pipe, "a named pipe, not a recording"},
        {"/dev/null", "a device, not a recording"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Overwrites the fixture's project, so that slot 0 names the path of this case.
        WriteProject(Project(), c.path);
        const CResult result = Run({"info", Project()});
        EXPECT_EQ(result.status, 1);
        // The leading line break pins the message to the start of a line and requires other text
        // before it.
        EXPECT_TRUE(Has(result.err, "\ntamborillo-cli: " + c.what + ": " + c.path + "\n")) << result.err;
        std::string mark = c.what;
        // toupper is defined for unsigned char values and EOF only, hence the cast. The folder's
        // text becomes "A FOLDER, NOT A RECORDING".
        for (char& ch : mark)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_TRUE(Has(result.out, "slot 0: " + c.path + "  [" + mark + "]\n")) << result.out;
    }
}

} // namespace
