// SPDX-License-Identifier: MIT
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_fixture.h"

namespace {

// Frames whose left sample counts up from base and right counts down: any
// frame read back tells where it came from.
std::vector<std::int16_t> Counting(int frames, int base)
{
    // Samples are interleaved, left before right, so the vector holds two values for each frame.
    // Counting(30, 500) starts with the frame (500, -500) and ends with (529, -529).
    std::vector<std::int16_t> samples;
    for (int i = 0; i < frames; ++i)
        samples.insert(samples.end(), {std::int16_t(base + i), std::int16_t(-base - i)});
    return samples;
}

// Most tests here run the built tamborillo-cli in the fixture's folder and compare the files it
// leaves with ones made through the model's own classes. The helpers therefore come in two sorts:
// those that run the program (RoundTrip, Render) and those that write or reload a project directly
// (AsBuilt and the Write functions).
class CliBuildTest : public CliTest {
protected:
    CliBuildTest()
    {
        // The fixture's slot 2 names a recording that it never writes; a
        // description can only name recordings that are there.
        WriteBytes(GonePath(), WavBytes(BeatsOf(8, 2)));
    }

    std::string Text(const std::vector<std::uint8_t>& bytes) const { return {bytes.begin(), bytes.end()}; }
    // dir.Write takes bytes, so descriptions and scripts held as text pass through here first.
    std::vector<std::uint8_t> Bytes(const std::string& text) const { return {text.begin(), text.end()}; }

    // The names of everything under the test's folder, subfolders included, relative to it.
    // Comparing two such sets shows files that were added or removed; it says nothing of their
    // contents. A set makes the comparison independent of the order in which the folder is walked.
    std::set<std::string> Files() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path))
            names.insert(entry.path().lexically_relative(dir.path).string());
        return names;
    }

    // info --json written as a description, and a project built from it.
    std::string RoundTrip(const std::string& project)
    {
        const CResult info = Run({"info", project, "--json", "--frames", dir.path.string()});
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which GoogleTest
        // allows only in functions that return void.
        EXPECT_EQ(info.status, 0) << info.err;
        // The description is written to the same folder that --frames was given, because paths in
        // a description are taken relative to the description.
        const std::string description = dir.Write("described.json", Bytes(info.out));
        const std::string built = dir.File("built.Tamborillo");
        const CResult build = Run({"build", description, built});
        EXPECT_EQ(build.status, 0) << build.err;
        // Joining the two streams checks in one comparison that both are empty.
        EXPECT_EQ(build.out + build.err, "") << "a build succeeds quietly";
        return built;
    }

    // Renders the part of the project that choice names, such as {"--pattern", "0"}, and returns
    // the bytes of the WAV file. Each call writes the same render.wav, so the bytes are read back
    // before returning and the next render may replace the file.
    std::vector<std::uint8_t> Render(const std::string& project, const std::vector<std::string>& choice)
    {
        const std::string out = dir.File("render.wav");
        std::vector<std::string> args = {"render", project, out};
        args.insert(args.end(), choice.begin(), choice.end());
        const CResult result = Run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        return ReadBytes(out);
    }

    // Every pattern and every group of the original renders byte for byte as
    // the built project's.
    void ExpectSameRenders(const std::string& original, const std::string& built)
    {
        // The project is loaded here only to learn which patterns and groups there are to render;
        // the renders themselves are made by the program from the two files.
        CProject p;
        ASSERT_NO_THROW(ReadProjectFile(p, original));
        std::vector<std::vector<std::string>> choices;
        for (int i = 0; i < p.patterns.Count(); ++i)
            choices.push_back({"--pattern", std::to_string(i)});
        // Group numbers run from 1 to 9. A group without patterns has nothing to render, so it is
        // left out of the choices.
        for (int g = 1; g <= 9; ++g)
            if (!p.patterns.Group(g).empty()) choices.push_back({"--group", std::to_string(g)});
        for (const auto& choice : choices) {
            SCOPED_TRACE(choice[0] + " " + choice[1]);
            EXPECT_TRUE(SameBytes(Render(built, choice), Render(original, choice)));
        }
    }

    // The project file as build gives it back: a re-timed sample comes back
    // as a recording of its own, since its side file is another project's.
    std::vector<std::uint8_t> AsBuilt(const std::string& original)
    {
        CProject p;
        EXPECT_NO_THROW(ReadProjectFile(p, original));
        // A slot may be empty, hence the test for null before the sample is looked at.
        for (auto& s : p.slots.slots)
            if (s && s->ownsDataFile == 1) {
                // The two fields change together: a sample that owns no side file has no earlier
                // recording to go back to either. dataPath is left alone, so the expected project
                // still plays the re-timed frames.
                s->ownsDataFile = 0;
                s->previousPath.clear();
            }
        // Saving through the same function as the editor gives a file that can be compared byte
        // for byte with the built one.
        EXPECT_TRUE(SaveProjectFile(p, dir.File("expected.Tamborillo")));
        return ReadBytes(dir.File("expected.Tamborillo"));
    }

    std::string Original() const { return dir.File("original.wav"); }
    std::string Drums() const { return dir.File("drums.wav"); }
    std::string Slow() const { return dir.File("sub/slow.wav"); }

    // Two recordings: drums.wav, four beats of kBeat frames, and sub/slow.wav,
    // 30 frames whose beats are 6 frames long.
    void WriteRecordings() const
    {
        // The grid put on this file, marks 0 and 16 with 4 beats, gives (16 - 0) / 4 = 4 frames a
        // beat.
        WriteBytes(Drums(), WavBytes(BeatsOf(7, 4)));
        std::filesystem::create_directory(dir.File("sub"));
        // The marks used on this file by the editor's steps are 3 and 27 with 4 beats: (27 - 3) /
        // 4 = 6 frames a beat. That differs from the 4 of drums.wav, which is what forces the
        // re-timing.
        WriteBytes(Slow(), WavBytes(Counting(30, 500)));
    }

    // A project made by the editor's steps: the second recording re-timed to
    // the first's beat length into a side file, fragments of every kind, loops
    // on several tracks, two groups.
    void WriteEditedProject(const std::string& path) const
    {
        // The recordings must be on disk before ImportWav reads them.
        WriteRecordings();
        CProject p;
        p.slots.ImportWav(0, Drums());
        // The first grid sets the project's beat length, here 4 frames, so slot 0 has to get its
        // grid before slot 1. In the other order drums.wav would be the one to be re-timed.
        p.slots.ApplyGridMarks(0, 0, 16, 4);
        p.slots.ImportWav(1, Slow());
        p.slots.ApplyGridMarks(1, 3, 27, 4);
        // The arguments are the slot, the first beat and the beat after the last one: (0, 1, 3)
        // cuts beats 1 and 2, which a description writes as firstBeat 1 and lengthBeats 2.
        auto cut = p.fragments.CutFromSlot(0, 1, 3);
        auto other = p.fragments.CutFromSlot(1, 0, 2);
        // Both copies are made before the originals are moved into the list below; after the moves
        // cut and other no longer point at a fragment.
        auto reversed = p.fragments.ReversedCopy(*cut);
        auto inverted = p.fragments.InvertedCopy(*other);
        p.fragments.Append(std::move(cut));
        p.fragments.Append(std::move(other));
        p.fragments.Append(std::move(reversed));
        p.fragments.Append(std::move(inverted));
        // The counter stands above the highest id in use, 4, so it can't be worked out from the
        // fragments. The round trip gives the same file only if the description carries it.
        p.fragmentCounter = 9; // as after fragments were deleted

        CPattern& first = p.patterns.Current();
        // PlaceFragment takes the beat and then the fragment's id. Fragments 1 and 4 are two beats
        // long, so together they fill beats 0 to 3.
        first.PlaceFragment(0, 1);
        first.PlaceFragment(2, 4);
        first.SetFlag(0, 0);
        // SetLoop takes the end beat, the track and the count: this loop ends at beat 3 on track 0
        // and has the count 2. Its start is the flag set on the line before.
        first.SetLoop(3, 0, 2);
        first.SetFlag(2, 2);
        first.SetLoop(3, 2, 3);
        first.SetLoop(1, 3, 1);  // an end with no flag before it: plays on
        first.shownTrack[3] = 0; // the box shows another track than the last one set
        first.Grow(6);           // empty beats at the end
        p.patterns.InsertNew();  // before the current one
        // InsertNew has put the new pattern at index 0 and moved the first one to index 1. The
        // reference named first stays valid, since the list holds pointers to the patterns.
        CPattern& second = *p.patterns.patterns[0];
        second.groupNumber = 2;
        // Beats 0 and 3 stay empty: fragment 2 covers beats 1 and 2, fragment 3 covers beats 4 and
        // 5. The loop on track 1 runs from beat 1 to beat 5, so it spans a gap.
        second.PlaceFragment(1, 2);
        second.PlaceFragment(4, 3);
        second.SetFlag(1, 1);
        second.SetLoop(5, 1, 4);
        // Index 1 is the pattern made first, so the next InsertNew puts its pattern between the
        // other two. The final order is second, the newest one, first.
        p.patterns.currentPattern = 1;
        p.patterns.InsertNew();
        p.patterns.patterns[1]->PlaceFragment(0, 3);
        p.patterns.barLength = 5;
        ASSERT_TRUE(SaveProjectFile(p, path));
        // Makes sure that slot 1 really was re-timed; without the side file this project would not
        // test what it is for.
        ASSERT_TRUE(std::filesystem::exists(dir.File("sub/slow.resampled0.wav")));
    }

    // A project a script wrote whose grid begins more than a beat into its
    // recording, which no grid of marks gives.
    void WriteLateGridProject(const std::string& path) const
    {
        // Twenty frames, the same number as is given to the sample's descriptor below; the two
        // must agree.
        WriteBytes(Drums(), WavBytes(Counting(20, 100)));
        CProject p;
        p.slots.beatLength = kBeat;
        // The sample is put into its slot directly, and not through ImportWav and ApplyGridMarks,
        // because marks can't give the grid wanted here.
        p.slots.slots[0] = std::make_unique<CSample>(CSampleDescriptor{Drums(), 46, 20, kSlotColours[0]});
        // With beats of 4 frames a start at frame 5 lies one beat and one frame into the
        // recording. Three whole beats fit after it: (20 - 5) / 4 = 3, with 3 frames left over.
        p.slots.slots[0]->SetGrid(kBeat, 5);
        auto f = std::make_unique<CFragment>();
        // The fragment takes beats 1 and 2 of that grid, which is frames 9 to 16: 5 + 1 * 4 = 9,
        // and 2 * 4 = 8 frames from there. A grid rebuilt from another start must still lead to
        // these frames.
        f->id = 1, f->lengthBeats = 2, f->firstBeat = 1, f->sourcePath = Drums();
        p.fragments.Append(std::move(f));
        p.patterns.Current().PlaceFragment(1, 1);
        ASSERT_TRUE(SaveProjectFile(p, path));
    }
};

TEST_F(CliBuildTest, WhatInfoDescribesBuildsAgain)
{
    // write gets the path of the project file to make. sameFile is false where only the sound can
    // be kept and the file itself comes back different.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> write;
        bool sameFile; // the project file itself comes back as AsBuilt says
    };
    // The first case writes nothing and so uses the fixture's own project. It has to stay first,
    // because the cases after it write their projects over that same file.
    const Case cases[] = {
        {"every kind of fragment, loops, two groups", [](const std::string&) {}, true},
        {"a sample re-timed into a side file",
         [&](const std::string& path) {
             // The earlier recording has to be on disk as well, since the project written next
             // names it.
             WriteBytes(Original(), WavBytes(BeatsOf(9, 2)));
             WriteProject(path, SamplePath(), Original());
         },
         true},
        {"made by the editor's steps", [&](const std::string& path) { WriteEditedProject(path); }, true},
        {"a grid that begins beats into its recording",
         [&](const std::string& path) { WriteLateGridProject(path); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.write(Project());
        const std::string built = RoundTrip(Project());
        ExpectSameRenders(Project(), built);
        // For the late grid the renders are the whole check: its start can't be described by
        // marks, so the built file is not expected to match.
        if (c.sameFile) {
            EXPECT_TRUE(SameBytes(ReadBytes(built), AsBuilt(Project())));
        }
    }
}

// Written by hand, paths relative to the description: each part means the
// editor's step of that name, so the project is the one those steps make.
TEST_F(CliBuildTest, ADescriptionMakesWhatTheEditorsStepsMake)
{
    // Puts drums.wav and sub/slow.wav in place for both sides of the comparison, the steps made
    // here and the build.
    WriteRecordings();
    WriteBytes(dir.File("sub/fill.wav"), WavBytes(BeatsOf(2, 1)));
    // The ids are out of order and the placements run backwards, so order in the file must not
    // matter to what is built. In the second pattern's beats 0 is an empty beat and -3 continues
    // fragment 3, which covers beats 2 to 4; length 7 then adds two empty beats. The loop on track
    // 3 gives no start, so no flag is set for it.
    const std::string description = dir.Write("song.json", Bytes(R"({
  "fragmentCounter": 9,
  "slots": [
    {"dataPath": "drums.wav", "grid": {"marks": [0, 16], "beats": 4}},
    {"dataPath": "sub/slow.wav", "grid": {"marks": [3, 27], "beats": 4}}
  ],
  "fragments": [
    {"id": 1, "slot": 0, "firstBeat": 1, "lengthBeats": 2},
    {"id": 5, "slot": 1, "firstBeat": 0, "lengthBeats": 2, "inverted": true},
    {"id": 3, "slot": 0, "firstBeat": 0, "lengthBeats": 3, "reversed": true, "inverted": true},
    {"id": 2, "wav": "sub/fill.wav"}
  ],
  "patterns": [
    {"placements": [{"beat": 2, "id": 5}, {"beat": 0, "id": 1}],
     "loops": [{"track": 0, "start": 0, "end": 3, "count": 2}, {"track": 3, "end": 1, "count": 1}]},
    {"groupNumber": 2, "beats": [0, 2, 3, -3, -3], "length": 7,
     "loops": [{"track": 1, "start": 1, "end": 4, "count": 4}]}
  ],
  "barLength": 5,
  "currentPattern": 1
})"));

    CProject p;
    p.slots.ImportWav(0, Drums());
    p.slots.ApplyGridMarks(0, 0, 16, 4);
    p.slots.ImportWav(1, Slow());
    p.slots.ApplyGridMarks(1, 3, 27, 4);
    // The id is set before the fragment joins the list, so that the list holds the ids of the
    // description, 1, 5, 3 and 2, in the order in which it gives them.
    const auto add = [&](std::unique_ptr<CFragment> f, std::int32_t id) {
        f->id = id;
        p.fragments.Append(std::move(f));
    };
    add(p.fragments.CutFromSlot(0, 1, 3), 1);
    add(p.fragments.InvertedCopy(*p.fragments.CutFromSlot(1, 0, 2)), 5);
    // Reversed and inverted together are two copies, one made from the other. The temporaries live
    // until the end of the statement, long enough for both copies to be taken from them.
    add(p.fragments.InvertedCopy(*p.fragments.ReversedCopy(*p.fragments.CutFromSlot(0, 0, 3))), 3);
    // A fragment with frames of its own and no slot. The description leaves its length out, and
    // the build has to find it from the WAV file: 4 frames at 4 frames a beat make 1 beat.
    auto fill = std::make_unique<CFragment>();
    fill->lengthBeats = 1;
    fill->frames = BeatsOf(2, 1);
    add(std::move(fill), 2);
    p.fragmentCounter = 9;
    CPattern& first = p.patterns.Current();
    first.PlaceFragment(2, 5);
    first.PlaceFragment(0, 1);
    first.SetFlag(0, 0);
    first.SetLoop(3, 0, 2);
    // The loop that has no start in the description: an end at beat 1 on track 3 with no SetFlag
    // to go with it.
    first.SetLoop(1, 3, 1);
    p.patterns.patterns.push_back(std::make_unique<CPattern>(p));
    CPattern& second = *p.patterns.patterns[1];
    second.groupNumber = 2;
    // Grown to the described length of 7, while the fragments reach only to beat 4; beats 5 and 6
    // stay empty.
    second.Grow(7);
    second.PlaceFragment(1, 2);
    second.PlaceFragment(2, 3);
    second.SetFlag(1, 1);
    second.SetLoop(4, 1, 4);
    p.patterns.barLength = 5;
    p.patterns.currentPattern = 1;
    ASSERT_TRUE(SaveProjectFile(p, dir.File("expected.Tamborillo")));
    // The build's re-timing then finds the same side-file name free.
    const std::string side = dir.File("sub/slow.resampled0.wav");
    // The bytes are read before the file is removed, so that the side file the build makes can be
    // compared with them. The expected project already names this path, so a build that took
    // another name would fail the comparison of the two project files too.
    const auto sideBytes = ReadBytes(side);
    std::filesystem::remove(side);

    const CResult result = Run({"build", description, dir.File("song.Tamborillo")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(
        SameBytes(ReadBytes(dir.File("song.Tamborillo")), ReadBytes(dir.File("expected.Tamborillo"))));
    EXPECT_TRUE(SameBytes(ReadBytes(side), sideBytes));
}

// info spells every flag true or false; descriptions written with 1 and 0
// build the same project.
TEST_F(CliBuildTest, FlagsBuildTheSameInEitherSpelling)
{
    // The spelling is put in at five places: reversed, inverted and the three flags of track 0.
    // The flags and loopCounts lists run by beat, so with the flag on beat 1 and the count 2 on
    // beat 2 the loop covers beats 1 and 2.
    const auto description = [](const char* on, const char* off) {
        return std::string(
                   R"({"slots": [{"dataPath": "break.wav", "grid": {"marks": [0, 12], "beats": 3}}],)") +
               R"("fragments": [{"id": 1, "slot": 0, "firstBeat": 0, "lengthBeats": 1, "reversed": )" + on +
               R"(, "inverted": )" + off + R"(}], "patterns": [{"beats": [1, 1, 1], "flags": [[)" + off +
               ", " + on + ", " + off + R"(]], "loopCounts": [[0, 0, 2]]}]})";
    };
    std::vector<std::vector<std::uint8_t>> built;
    for (const auto& [on, off] : {std::pair{"true", "false"}, std::pair{"1", "0"}}) {
        SCOPED_TRACE(on);
        // Each spelling has its own project file, since built-true.Tamborillo is read again after
        // the loop.
        const std::string out = dir.File(std::string("built-") + on + ".Tamborillo");
        const CResult result = Run({"build", dir.Write("song.json", Bytes(description(on, off))), out});
        ASSERT_EQ(result.status, 0) << result.err;
        built.push_back(ReadBytes(out));
    }
    // Both entries are there: a failed build ends the test inside the loop.
    EXPECT_TRUE(SameBytes(built[1], built[0]));

    CProject p;
    ASSERT_NO_THROW(ReadProjectFile(p, dir.File("built-true.Tamborillo")));
    // The model holds flags as the numbers 0 and 1, whichever way the description spelled them.
    EXPECT_EQ(p.patterns.Current().flags[0], (std::vector<std::int32_t>{0, 1, 0}));
    EXPECT_TRUE(p.fragments.At(0)->IsInline()) << "reversed";
    const CResult info = Run({"info", dir.File("built-true.Tamborillo"), "--json"});
    ASSERT_EQ(info.status, 0) << info.err;
    // The JSON library does not count true and 1 as equal, so this also fails if info writes the
    // flags as numbers.
    EXPECT_EQ(nlohmann::json::parse(info.out)["patterns"][0]["flags"][0],
              (nlohmann::json{false, true, false}));
}

// One refused description and the complete message it must give. Only the first {dir} in message
// is replaced.
struct CBadCase {
    const char* name;
    std::string description;
    const char* message; // the one line after "tamborillo-cli: "; {dir} is the folder
};

TEST_F(CliBuildTest, RefusalsNameTheirPlaceAndWriteNothing)
{
    // Slot 0 sets the beat length and slot 1 is re-timed to it into a side
    // file, which every refused build must take away again.
    const std::string slots =
        R"({"slots": [{"dataPath": "break.wav", "grid": {"marks": [0, 12], "beats": 3}},)"
        R"( {"dataPath": "sub/slow.wav", "grid": {"marks": [0, 24], "beats": 4}}])";
    // Like slots above, this text leaves the outer object open, so that a case can add fields and
    // close it. Fragment 1 covers two beats, which the pattern cases rely on: a list holding it
    // must read 1, -1.
    const std::string fragment =
        slots + R"(, "fragments": [{"id": 1, "slot": 0, "firstBeat": 0, "lengthBeats": 2}])";
    // Numbers in the messages follow from the shared slots: break.wav has 12 / 3 = 4 frames a beat
    // and sets the beat length. slow.wav has 24 / 4 = 6, and its 30 frames make 5 beats, so a
    // fragment of two beats from beat 4 reaches past the end. fill.wav holds exactly one beat.
    const CBadCase cases[] = {
        {"not JSON", "{\n  \"slots\": [\n    ,\n  ]\n}",
         "{dir}/song.json: line 3, column 5: syntax error while parsing value - unexpected ','; expected "
         "'[', '{', "
         "or "
         "a literal"},
        {"cut off", "{\"slots\": [",
         "{dir}/song.json: line 1, column 12: syntax error while parsing value - unexpected end of "
         "input; expected '[', '{', or a literal"},
        {"a number no double holds", R"({"beatLength": 1e999})",
         "{dir}/song.json: number overflow parsing '1e999'"},
        {"not an object", "[]",
         "{dir}/song.json: A description is one JSON object holding the project's fields."},
        {"a key twice", R"({"patterns": [{}, {"loops": [], "loops": []}]})",
         "patterns[1].loops: given twice in one object."},
        {"an object of very many keys",
         [] {
             std::string keys;
             // Sixty-five keys, k0 to k64. The limit is 64, so k64 is the first key too many and
             // the one the message names.
             for (int i = 0; i < 65; ++i)
                 keys += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": 0";
             return R"({"slots": [{)" + keys + "}]}";
         }(),
         "slots[0].k64: more than 64 fields in one object; no object of a description has so many."},
        {"a field misspelt", slots + R"(, "pattern": []})",
         "pattern: not a field of a description; its fields are beatLength, keepPitch, fragmentCounter, "
         "slots, "
         "fragments, "
         "patterns, barLength, currentPattern."},
        {"five slots", R"({"slots": [null, null, null, null, null]})",
         "slots: a project has four slots, not 5."},
        {"beat length 0", R"({"beatLength": 0})",
         "beatLength: must be a beat length from 1 to 2646000 frames, or -1 for the first grid's, not 0."},
        {"a number as text", R"({"barLength": "4"})", "barLength: must be a whole number, not \"4\"."},
        {"bar length 7", R"({"barLength": 7})", "barLength: must be a bar length from 2 to 5, not 7."},
        {"a path ending early",
         R"({"slots": [{"dataPath": "break.wav\u0000", "grid": {"marks": [0, 12], "beats": 3}}]})",
         R"(slots[0].dataPath: must be the path of a WAV file, not "break.wav\u0000".)"},
        {"a recording that is not there", R"({"slots": [{"dataPath": "none.wav"}]})",
         "slots[0].dataPath: Couldn't open the requested file. ({dir}/none.wav: No such file or directory)"},
        {"not a WAV file", R"({"slots": [{"dataPath": "song.Tamborillo"}]})",
         "slots[0].dataPath: File is corrupted or not a valid .WAV. ({dir}/song.Tamborillo: Format not "
         "recognised.)"},
        {"one recording twice", R"({"slots": [{"dataPath": "break.wav"}, {"dataPath": "./break.wav"}]})",
         "slots[1].dataPath: You can't load the same file twice. ({dir}/break.wav)"},
        {"no path", R"({"slots": [{"grid": null}]})", "slots[0].dataPath: missing; a slot needs it."},
        // Shown short without walking the whole value, which would take more
        // stack than there is.
        {"arrays nested a hundred thousand deep in place of a slot",
         R"({"slots": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
         "slots[0]: must be an object, not [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[...."},
        {"a long value shown cut, as the JSON library writes it",
         R"({"slots": [[{"a": 1, "b": [true, null, "x"]}, 12345678901234567890]]})",
         R"(slots[0]: must be an object, not [{"a":1,"b":[true,null,"x"]},12345678....)"},
        {"marks too close",
         R"({"slots": [{"dataPath": "break.wav", "grid": {"marks": [0, 2], "beats": 3}}]})",
         "slots[0].grid: The marks are too close together for that many beats. Move the marks further apart, "
         "or "
         "set "
         "fewer beats."},
        {"marks outside", R"({"slots": [{"dataPath": "break.wav", "grid": {"marks": [4, 40], "beats": 3}}]})",
         "slots[0].grid: The marks must lie inside the recording, which is 12 frames long."},
        {"one mark", R"({"slots": [{"dataPath": "break.wav", "grid": {"marks": [4], "beats": 3}}]})",
         "slots[0].grid.marks: must be two frame numbers, the start mark and the end mark, not [4]."},
        {"no beats", R"({"slots": [{"dataPath": "break.wav", "grid": {"marks": [0, 12], "beats": 0}}]})",
         "slots[0].grid.beats: must be at least 1, not 0."},
        {"a fragment past its sample",
         slots + R"(, "fragments": [{"id": 1, "slot": 1, "firstBeat": 4, "lengthBeats": 2}]})",
         "fragments[0]: beats 4 to 5 reach past the end of the sample in slot 1, whose grid has 5 beats."},
        {"an empty slot",
         slots + R"(, "fragments": [{"id": 1, "slot": 2, "firstBeat": 0, "lengthBeats": 1}]})",
         "fragments[0].slot: there is no sample in slot 2."},
        {"a slot without grid",
         R"({"beatLength": 4, "slots": [{"dataPath": "break.wav"}], "fragments": [{"id": 1, "slot": 0, "firstBeat": 0, "lengthBeats": 1}]})",
         "fragments[0].slot: the sample in slot 0 has no beat grid to cut fragments from."},
        {"no beat length", R"({"fragments": [{"id": 1, "wav": "sub/fill.wav"}]})",
         "fragments[0]: the project has no beat length for fragments; give beatLength, or a slot a grid."},
        {"an id twice",
         slots + R"(, "fragments": [{"id": 1, "wav": "sub/fill.wav"}, {"id": 1, "wav": "sub/fill.wav"}]})",
         "fragments[1].id: fragments[0] has the id 1 already."},
        {"slot and wav", slots + R"(, "fragments": [{"id": 1, "slot": 0, "wav": "sub/fill.wav"}]})",
         "fragments[0]: needs either slot (with firstBeat and lengthBeats) or wav, and not both."},
        {"neither slot nor wav", slots + R"(, "fragments": [{"id": 1, "lengthBeats": 1}]})",
         "fragments[0]: needs either slot (with firstBeat and lengthBeats) or wav, and not both."},
        {"no first beat", slots + R"(, "fragments": [{"id": 1, "slot": 0, "lengthBeats": 1}]})",
         "fragments[0].firstBeat: missing; a fragment cut from a slot needs it."},
        {"frames of part of a beat", slots + R"(, "fragments": [{"id": 1, "wav": "sub/slow.wav"}]})",
         "fragments[0].wav: {dir}/sub/slow.wav holds 30 frames, not a whole number of beats of 4 frames."},
        {"an inline length that is not its file's",
         slots + R"(, "fragments": [{"id": 1, "wav": "sub/fill.wav", "lengthBeats": 2}]})",
         "fragments[0].lengthBeats: must be 1, the beats the WAV file holds, not 2."},
        {"inverted as 2", slots + R"(, "fragments": [{"id": 1, "wav": "sub/fill.wav", "inverted": 2}]})",
         "fragments[0].inverted: must be true or false, not 2."},
        {"reversed as text",
         slots + R"(, "fragments": [{"id": 1, "wav": "sub/fill.wav", "reversed": "yes"}]})",
         "fragments[0].reversed: must be true or false, not \"yes\"."},
        {"an id no fragment has", fragment + R"(, "patterns": [{"beats": [1, -1, 7]}]})",
         "patterns[0].beats[2]: no fragment has the id 7."},
        {"a fragment cut short", fragment + R"(, "patterns": [{"beats": [0, 1]}]})",
         "patterns[0].beats[1]: fragment 1 is 2 beats long, but beats ends before its last beat."},
        {"a fragment's beat missing", fragment + R"(, "patterns": [{"beats": [1, 0]}]})",
         "patterns[0].beats[1]: fragment 1 is 2 beats long, so this beat must be -1, not 0."},
        {"a continuation without start", fragment + R"(, "patterns": [{"beats": [0, -1]}]})",
         "patterns[0].beats[1]: -1 continues a fragment, but no fragment 1 starts before it."},
        {"overlapping placements",
         fragment + R"(, "patterns": [{"placements": [{"beat": 2, "id": 1}, {"beat": 1, "id": 1}]}]})",
         "patterns[0].placements[1]: fragment 1 at beat 1 overlaps placements[0], which covers beats 2 to "
         "3."},
        {"beats and placements", fragment + R"(, "patterns": [{"beats": [], "placements": []}]})",
         "patterns[0]: give the beats either as beats or as placements, not both."},
        {"a pattern shorter than its beats", fragment + R"(, "patterns": [{"beats": [1, -1], "length": 1}]})",
         "patterns[0].length: what the pattern holds needs 2 beats, not 1."},
        {"group 10", R"({"patterns": [{"groupNumber": 10}]})",
         "patterns[0].groupNumber: must be a group from 1 to 9, not 10."},
        {"loop count 12", slots + R"(, "patterns": [{}, {"loops": [{"track": 0, "end": 3, "count": 12}]}]})",
         "patterns[1].loops[0].count: must be a loop count from 1 to 9, not 12."},
        {"loop count 0", R"({"patterns": [{"loops": [{"track": 0, "end": 3, "count": 0}]}]})",
         "patterns[0].loops[0].count: must be a loop count from 1 to 9, not 0."},
        {"track 4", R"({"patterns": [{"loops": [{"track": 4, "end": 3, "count": 2}]}]})",
         "patterns[0].loops[0].track: must be a track from 0 to 3, not 4."},
        {"a loop that starts after its end",
         R"({"patterns": [{"loops": [{"track": 1, "start": 5, "end": 3, "count": 2}]}]})",
         "patterns[0].loops[0].start: a loop starts at or before its end (beat 3), not at beat 5."},
        {"a loop end twice",
         R"({"patterns": [{"loopCounts": [[0, 2]], "loops": [{"track": 0, "end": 1, "count": 3}]}]})",
         "patterns[0].loops[0]: track 0 has a loop end at beat 1 already."},
        {"a flag of 2", R"({"patterns": [{"flags": [[0, 2]]}]})",
         "patterns[0].flags[0][1]: must be true where a loop starts, else false (or 1 and 0), not 2."},
        {"a flag as text", R"({"patterns": [{"flags": [[false, "true"]]}]})",
         "patterns[0].flags[0][1]: must be true where a loop starts, else false (or 1 and 0), not \"true\"."},
        {"five tracks", R"({"patterns": [{"flags": [[], [], [], [], []]}]})",
         "patterns[0].flags: a pattern has four tracks, not 5."},
        {"a pattern of years", R"({"patterns": [{"length": 2000000000}]})",
         "patterns[0].length: must be a length from 0 to 1048576 beats, not 2000000000."},
        {"no such current pattern", R"({"patterns": [{}, {}], "currentPattern": 2})",
         "currentPattern: must be a pattern's index from 0 to 1, not 2."},
        {"a field of a loop misspelt", R"({"patterns": [{"loops": [{"track": 0, "end": 1, "times": 2}]}]})",
         "patterns[0].loops[0].times: not a field of a loop; its fields are track, start, end, count."},
    };
    // These files are made before the loop, so that they are part of both lists of files compared
    // in it.
    std::filesystem::create_directory(dir.File("sub"));
    WriteBytes(dir.File("sub/slow.wav"), WavBytes(Counting(30, 500)));
    WriteBytes(dir.File("sub/fill.wav"), WavBytes(BeatsOf(2, 1)));
    const std::string out = dir.File("out.Tamborillo");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string description = dir.Write("song.json", Bytes(c.description));
        // Taken after the description is written; song.json would otherwise count as a file the
        // build had added.
        const std::set<std::string> before = Files();
        const CResult result = Run({"build", description, out});
        std::string message = c.message;
        // Messages that name no path have no {dir} and stay as they are. The folder differs from
        // run to run, so it can't be written into the table.
        if (const auto at = message.find("{dir}"); at != std::string::npos)
            message.replace(at, 5, dir.path.string());
        EXPECT_EQ(result.status, 1);
        // The whole of the error output is compared, so a second message or a missing line end
        // fails as well.
        EXPECT_EQ(result.err, "tamborillo-cli: " + message + "\n");
        EXPECT_EQ(Files(), before) << "no project and no side file";
    }
}

TEST_F(CliBuildTest, AFailedSideFileFailsTheBuildAndTakesTheOthersAway)
{
    // A file name one short of the longest a folder takes: its side file's
    // name is too long to be made.
    const std::string longName = dir.File(std::string(251, 'x') + ".wav");
    // The name is 251 + 4 = 255 characters long. Its side file would replace .wav by
    // .resampled0.wav, 251 + 15 = 266 characters, more than the 255 that common file systems
    // allow. The 24 frames in 4 beats give 6 a beat, not 4, so a side file is needed.
    WriteBytes(longName, WavBytes(Counting(24, 0)));
    std::filesystem::create_directory(dir.File("sub"));
    WriteBytes(Slow(), WavBytes(Counting(30, 500)));
    // The order of the slots matters: slot 1 is re-timed with success before slot 2 fails, so
    // there is a side file to take away again.
    const std::string description = dir.Write("song.json", Bytes(R"({"slots": [
        {"dataPath": "break.wav", "grid": {"marks": [0, 12], "beats": 3}},
        {"dataPath": "sub/slow.wav", "grid": {"marks": [0, 24], "beats": 4}},
        {"dataPath": ")" + longName + R"(", "grid": {"marks": [0, 24], "beats": 4}}]})"));
    const std::set<std::string> before = Files();
    const CResult result = Run({"build", description, dir.File("out.Tamborillo")});
    EXPECT_EQ(result.status, 1);
    const std::string expected =
        "tamborillo-cli: slots[2].grid: Couldn't create a required sample data file. (";
    // The long path stands in the middle of the message, so its beginning and its end are checked
    // apart. substr does not throw if the output is shorter; the comparison just fails.
    EXPECT_EQ(result.err.substr(0, expected.size()), expected);
    EXPECT_NE(result.err.find(".resampled0.wav: File name too long; nothing was written.)\n"),
              std::string::npos)
        << result.err;
    // Shows that the side file of slot 1 went too, and that no project was written.
    EXPECT_EQ(Files(), before);
}

// An empty file or a link to nothing at the side file's name is the user's:
// a build, whether it succeeds or is refused, neither writes over it nor
// removes it, and takes the next name.
TEST_F(CliBuildTest, ASideFileNeverTakesTheNameOfWhatTheUserHasThere)
{
    std::filesystem::create_directory(dir.File("sub"));
    WriteBytes(Slow(), WavBytes(Counting(30, 500)));
    const std::string slots =
        R"({"slots": [{"dataPath": "break.wav", "grid": {"marks": [0, 12], "beats": 3}},)"
        R"( {"dataPath": "sub/slow.wav", "grid": {"marks": [0, 24], "beats": 4}}])";
    const std::string taken = dir.File("sub/slow.resampled0.wav");
    const std::string next = dir.File("sub/slow.resampled1.wav");
    // make puts something at the side file's name, and check proves that it is still as it was.
    // check runs twice, after the refused build and after the one that succeeds.
    struct Case {
        const char* name;
        std::function<void()> make;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"an empty file", [&] { WriteBytes(taken, {}); },
         [&] {
             // symlink_status looks at the name itself and does not follow a link, so a link put
             // in place of the file would be noticed.
             ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(taken)));
             EXPECT_EQ(std::filesystem::file_size(taken), 0u);
         }},
        {"a link to nothing", [&] { std::filesystem::create_symlink(dir.File("sub/nothing.wav"), taken); },
         [&] {
             ASSERT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(taken)));
             EXPECT_EQ(std::filesystem::read_symlink(taken), dir.File("sub/nothing.wav"));
             // Writing through the link would have created its target, so the target must still be
             // missing.
             EXPECT_FALSE(std::filesystem::exists(dir.File("sub/nothing.wav")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        // Slot 0 has only three beats, 12 frames of 4, so a fragment at beat 5 is refused. The
        // slots themselves are in order, so the refusal comes from the fragment and not from the
        // re-timing.
        const std::string refused = dir.Write(
            "refused.json",
            Bytes(slots + R"(, "fragments": [{"id": 1, "slot": 0, "firstBeat": 5, "lengthBeats": 1}]})"));
        EXPECT_EQ(Run({"build", refused, dir.File("out.Tamborillo")}).status, 1);
        c.check();
        EXPECT_FALSE(std::filesystem::exists(next)) << "the refused build's side file went";

        // The closing brace ends the object after the slots; without the fragment the same
        // description is accepted.
        const std::string built = dir.Write("built.json", Bytes(slots + "}"));
        const CResult result = Run({"build", built, dir.File("out.Tamborillo")});
        ASSERT_EQ(result.status, 0) << result.err;
        c.check();
        CProject p;
        ASSERT_NO_THROW(ReadProjectFile(p, dir.File("out.Tamborillo")));
        // The project must name the file the build really wrote, resampled1, and not the one whose
        // name was taken.
        EXPECT_EQ(p.slots.Sample(1)->dataPath, next);
        // Both names are freed for the next case: create_symlink fails if something is already
        // there, and a leftover resampled1 would fail the check after the refused build.
        std::filesystem::remove(next);
        std::filesystem::remove(taken);
    }
}

TEST_F(CliBuildTest, NeverWritesOverWhatItIsBuiltFrom)
{
    const std::string description =
        dir.Write("song.json",
                  Bytes(R"({"slots": [{"dataPath": "break.wav", "grid": {"marks": [0, 12], "beats": 3}}]})"));
    // The two kinds of input a build reads: the description itself and a recording named in it.
    for (const std::string& target : {description, SamplePath()}) {
        SCOPED_TRACE(target);
        const auto bytes = ReadBytes(target);
        const CResult result = Run({"build", description, target});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err,
                  "tamborillo-cli: " + target +
                      " is the description or a file it names; choose another file for the project.\n");
        // The message alone would not show that the file was left as it was, so its bytes are
        // compared too.
        EXPECT_EQ(ReadBytes(target), bytes);
    }
    // A missing folder is refused and not created, and the message names the folder rather than
    // the project file.
    const CResult nowhere = Run({"build", description, dir.File("no/such/song.Tamborillo")});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(nowhere.err,
              "tamborillo-cli: There is no folder " + dir.File("no/such") + " to write the project into.\n");
}

// The worked example of the README, as a reader would run it: in an empty
// folder, with the built programs on the PATH.
TEST_F(CliBuildTest, TheReadmeExampleRunsAsWritten)
{
    std::ifstream readme(std::string(TAMBORILLO_SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << readme.rdbuf();
    const std::string all = text.str();
    // The test finds the example by this heading and takes the first sh block after it. Renaming
    // the heading in the README, or putting another sh block before the example, means changing
    // this test.
    const auto section = all.find("#### A project from a description");
    ASSERT_NE(section, std::string::npos);
    const auto begin = all.find("```sh\n", section);
    ASSERT_NE(begin, std::string::npos);
    const auto end = all.find("\n```\n", begin);
    ASSERT_NE(end, std::string::npos);
    const std::string folder = dir.File("example");
    std::filesystem::create_directory(folder);
    // Skips the six characters of the opening fence and its line end, and keeps the line end
    // before the closing fence. With begin at 100 and end at 150 it takes 45 characters, from 106
    // to 150. The script goes beside the example folder, which so stays empty.
    dir.Write("example.sh", Bytes(all.substr(begin + 6, end + 1 - (begin + 6))));

    const std::string bin = std::filesystem::path(TAMBORILLO_CLI_PATH).parent_path().string();
    // The word after the command becomes $0, the folder $1 and the programs' folder $2, so neither
    // path has to be quoted inside the command. With -e and pipefail bash stops at the first
    // command that fails, also one inside a pipe, and its status reaches the check below.
    std::vector<std::string> words = {
        "/bin/sh", "-c",   "cd \"$1\" && PATH=\"$2:$PATH\" exec bash -e -o pipefail ../example.sh",
        "sh",      folder, bin};
    const CResult result = FinishProgram(Spawn(words));

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The second and third are made strings explicitly, because the elements of the list must
    // share one type and the first is already a string. The lines are looked for anywhere in the
    // output, so the example may print more.
    for (const std::string& line : {"    re-timed side file of " + folder + "/hats.wav\n",
                                    std::string("  group 1: patterns 0, 1; plays 8 beats (0:04.00)\n"),
                                    std::string("again.wav is song.wav\n")})
        EXPECT_NE(result.out.find(line), std::string::npos) << "no \"" << line << "\" in\n" << result.out;
    // Eight beats in 4 seconds are half a second each, 22050 frames at 44100 a second. A frame is
    // two 16-bit samples, 4 bytes, and 46 bytes come before the frames: 46 + 8 * 22050 * 4 =
    // 705646.
    EXPECT_EQ(std::filesystem::file_size(folder + "/song.wav"), 46u + 8 * 22050 * 4) << "8 beats";
}

} // namespace
