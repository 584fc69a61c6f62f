// SPDX-License-Identifier: MIT
#include <filesystem>

#include <gtest/gtest.h>

#include "app/export_commands.h"
#include "app/fragment_keys.h"
#include "platform/refusal.h"
#include "sound/mixer.h"
#include "tests/app/export_fixture.h"
#include "tests/import/wav_bytes.h"
#include "tests/support/export_readers.h"

namespace fs = std::filesystem;

namespace {

// A note as the tests write it: start and length in beats, and the key.
struct CBeatNote {
    // The start counts beats from 0, so with a length of 2 a note at beat 1 covers beats 1 and 2
    // and the next one can start at beat 3.
    std::int64_t beat, beats;
    int key;
    // The memberwise comparison lets whole vectors of expected and actual notes be compared in one
    // check.
    bool operator==(const CBeatNote&) const = default;
};

// GoogleTest finds this operator through the argument's type and prints notes with it when a check
// fails. It must stay in the same namespace as CBeatNote to be found.
std::ostream& operator<<(std::ostream& out, const CBeatNote& n)
{
    return out << "{" << n.beat << ", " << n.beats << ", " << n.key << "}";
}

// Turns ticks into whole beats so that the expected notes can be written as small numbers. The
// division drops remainders: at 480 ticks to the beat, 960 gives 2. Velocity and channel are left
// out, so the tests check them separately, and the end of a track is compared in ticks.
std::vector<CBeatNote> InBeats(const std::vector<CMidiNote>& notes)
{
    std::vector<CBeatNote> beats;
    for (const CMidiNote& n : notes)
        beats.push_back({n.tick / kMidiTicksPerBeat, n.length / kMidiTicksPerBeat, n.key});
    return beats;
}

std::string TextOf(const fs::path& file)
{
    // The bytes become characters one for one, with no conversion of line ends or encoding. The
    // braces pick the string's iterator-range constructor.
    const auto bytes = ReadBytes(file.string());
    return {bytes.begin(), bytes.end()};
}

// Lists the folder's direct entries, subfolders included, by name alone. Comparing the whole list
// therefore also shows files that should not be there.
std::vector<std::string> FolderNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives entries in no specified order, so without the sort the
    // comparisons would depend on the file system. Expected lists must be sorted the same way, by
    // byte value.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FragmentKeys, ConsecutiveFromC1ThenBelowIt)
{
    // Positions count up from key 36 and wrap after 127: position 91 is 36 + 91 = 127, position 92
    // would be 128 and becomes key 0, and position 127 ends at 35. With 128 keys there is no place
    // for position 128, nor for a negative one.
    const std::pair<int, std::optional<int>> cases[] = {
        {0, 36}, {1, 37}, {91, 127}, {92, 0}, {127, 35}, {128, std::nullopt}, {-1, std::nullopt},
    };
    for (const auto& [position, key] : cases) {
        SCOPED_TRACE(position);
        EXPECT_EQ(FragmentKey(position), key);
        // Positions without a key have nothing to map back, and reading the empty optional would
        // be undefined.
        if (key) {
            EXPECT_EQ(FragmentPositionOfKey(*key), position);
        }
    }
    // Goes the other way over the whole key range. Together with the table this shows that the two
    // functions are inverses, so no two keys share a fragment.
    for (int key = 0; key < 128; ++key)
        EXPECT_EQ(FragmentKey(*FragmentPositionOfKey(key)), key) << "every key plays one fragment";
    EXPECT_EQ(FragmentPositionOfKey(128), std::nullopt);
    EXPECT_EQ(FragmentPositionOfKey(-1), std::nullopt);
}

// What a note-on plays: the voices it starts, recorded.
class CRecordedVoices : public CFragmentVoices {
public:
    struct CVoice {
        // Borrowed from the frames passed to PlayOnce, so it can be read only while the fragment
        // lives. Keeping the address, not the samples, is what lets a test tell the fragment's own
        // sound from a copy.
        const std::int16_t* frames;
        int frameCount;
        double level;
    };
    void PlayOnce(const CFrames& frames, int frameCount, double level) override
    {
        voices.push_back({frames.data(), frameCount, level});
    }
    std::vector<CVoice> voices;
};

TEST_F(ExportTest, ANoteOnPlaysTheFragmentOfItsKeyAtItsVelocitysLevel)
{
    AddSound(1, 1);
    AddSound(2, 2);
    struct Case {
        const char* name;
        int key, velocity;
        // Position in the fragment list from 0, so key 36 is position 0 and key 37 is position 1.
        int position; // -1: nothing plays
        double level;
    };
    // The level is the square of velocity / 127: velocity 64 gives about 0.504, squared about
    // 0.254. Only two fragments exist, so key 38 is the first without a sound, and key 0, which
    // belongs to position 92, is silent too.
    const Case cases[] = {
        {"C1 at full velocity: the first fragment, whole", 36, 127, 0, 1.0},
        {"the next key, half velocity: a quarter of the level", 37, 64, 1, (64.0 / 127) * (64.0 / 127)},
        {"a key past the fragments", 38, 100, -1, 0},
        {"a key below C1 with no fragment on it", 0, 100, -1, 0},
        {"velocity 0 is a note-off", 36, 0, -1, 0},
        {"not a key", 200, 100, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder for each case, so voices from an earlier note cannot be counted again.
        CRecordedVoices voices;
        // The return value has to agree with what was recorded: true when a voice started, false
        // when the note was silent.
        EXPECT_EQ(PlayFragmentKey(project, c.key, c.velocity, voices), c.position >= 0);
        if (c.position < 0) {
            EXPECT_TRUE(voices.voices.empty());
            continue;
        }
        // An assertion that ends the test, because the lines below index the first voice.
        ASSERT_EQ(voices.voices.size(), 1u);
        const CFragment& f = *project.fragments.At(c.position);
        EXPECT_EQ(voices.voices[0].frames, f.frames.data()) << "the fragment's own sound, not a copy";
        EXPECT_EQ(voices.voices[0].frameCount, f.lengthBeats * kBeat);
        EXPECT_DOUBLE_EQ(voices.voices[0].level, c.level);
    }
}

struct CMidiCase {
    const char* name;
    // One entry per beat: a positive number starts that fragment, its negative carries the
    // fragment on, and 0 is silence. So {1, 2, -2, 0, 3} plays fragment 1 for a beat, fragment 2
    // for two beats, a beat of nothing, then fragment 3.
    std::vector<std::int32_t> beats;
    std::vector<std::array<int, 3>> flags; // track, beat, unused
    std::vector<std::array<int, 3>> loops; // track, beat, count
    // The notes as heard, after the loops are unrolled; their beats count from the start of
    // playback and not from the pattern's own beats.
    std::vector<CBeatNote> notes;
    // In beats, with trailing silence included: {1, 1, 0} ends at 3 although its last note ends at
    // 2.
    std::int64_t end;
};

// Fragments 1 (one beat), 2 (two), 3 (one), 4 (three) on keys 36 to 39.
class ExportMidiTest : public ExportTest {
protected:
    // The order of the calls fixes the numbers and the keys: the first sound is fragment 1 on key
    // 36, the fourth is fragment 4 on key 39. The base's set-up has to be called by hand because
    // this override replaces it.
    void SetUp() override
    {
        ExportTest::SetUp();
        AddSound(1, 1);
        AddSound(2, 2);
        AddSound(1, 3);
        AddSound(3, 4);
    }
    CPattern& Make(const CMidiCase& c)
    {
        CPattern& p = AddPattern(c.beats);
        // The table gives the track first while SetFlag takes the beat first, hence the swapped
        // indices. The third number of a flag is not read.
        for (const auto& f : c.flags)
            p.SetFlag(f[1], f[0]);
        // Same swap as for the flags; the last number is how many times the looped beats are heard
        // in all, not how many extra times.
        for (const auto& l : c.loops)
            p.SetLoop(l[1], l[0], l[2]);
        return p;
    }
};

TEST_F(ExportMidiTest, NotesFollowThePlaybackLoopsUnrolled)
{
    // A loop runs from its flag to the beat that holds the count, both included. In the nested
    // case one outer pass is 1, 3, 3, 2, -2, five beats, and two passes make 10. Jumping back into
    // the middle of a fragment makes no note: {1, 4, -4, -4} with beats 2 and 3 played twice lasts
    // 6 beats, but its last note ends at beat 4.
    const CMidiCase cases[] = {
        {"no loops: a note where each fragment starts, as long as it is",
         {1, 2, -2, 0, 3},
         {},
         {},
         {{0, 1, 36}, {1, 2, 37}, {4, 1, 38}},
         5},
        {"a loop: its beats as often as they are heard",
         {1, 2, -2},
         {{0, 0, 0}},
         {{0, 2, 3}},
         {{0, 1, 36}, {1, 2, 37}, {3, 1, 36}, {4, 2, 37}, {6, 1, 36}, {7, 2, 37}},
         9},
        {"nested loops: the inner one repeats again in every outer pass",
         {1, 3, 2, -2},
         {{1, 0, 0}, {0, 1, 0}},
         {{1, 3, 2}, {0, 1, 2}},
         {{0, 1, 36}, {1, 1, 38}, {2, 1, 38}, {3, 2, 37}, {5, 1, 36}, {6, 1, 38}, {7, 1, 38}, {8, 2, 37}},
         10},
        {"a fragment twice in a row: two notes of one key", {1, 1, 0}, {}, {}, {{0, 1, 36}, {1, 1, 36}}, 3},
        {"a loop that leaves a fragment early ends its note there",
         {4, -4, -4, 1},
         {{0, 0, 0}},
         {{0, 1, 2}},
         {{0, 2, 39}, {2, 3, 39}, {5, 1, 36}},
         6},
        {"a loop into the middle of a fragment: no key starts those beats",
         {1, 4, -4, -4},
         {{0, 2, 0}},
         {{0, 3, 2}},
         {{0, 1, 36}, {1, 3, 39}},
         6},
        {"an empty pattern: a track of nothing", {}, {}, {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the patterns go; the four fragments from SetUp stay, and with them the keys the
        // cases count on.
        ClearPatterns();
        CPattern& p = Make(c);
        const CReadMidi midi = ReadMidi(MidiFileBytes(PatternsMidi(project, {&p}, {"the pattern"})));
        EXPECT_EQ(midi.type, 1);
        EXPECT_EQ(midi.ticksPerBeat, 480);
        EXPECT_EQ(midi.beatMicroseconds, 10000);
        EXPECT_EQ(midi.beatsPerBar, 4);
        ASSERT_EQ(midi.tracks.size(), 1u);
        EXPECT_EQ(midi.tracks[0].name, "the pattern");
        EXPECT_EQ(InBeats(midi.tracks[0].notes), c.notes);
        EXPECT_EQ(midi.tracks[0].endTick, c.end * 480);
        // Ties the table's own end to the length of the playback stream, so a wrong expectation
        // cannot agree with a MIDI file that is wrong in the same way.
        EXPECT_EQ(c.end, StreamBeats({&p}, 100)) << "as long as the render";
        for (const CMidiNote& n : midi.tracks[0].notes)
            EXPECT_EQ(n.velocity, 127) << "the level the render has";
        // A MIDI channel is part of the note messages, so a track without notes has none to
        // compare. Counted from 0, channel 9 is the one musicians call 10.
        if (!c.notes.empty()) {
            EXPECT_EQ(midi.tracks[0].channel, 9) << "the drums' channel";
        }
    }
}

TEST_F(ExportMidiTest, AGroupHasATrackForEachPatternInListOrder)
{
    AddPattern({1}, 1);
    AddPattern({3}, 2);
    // The second pattern is in group 2 and must not show up below. This one is the second of group
    // 1, so it takes the second name of the list.
    CPattern& third = AddPattern({2, -2, 1}, 1);
    third.SetFlag(2, 3);
    // Flag and loop sit on the same beat, so that beat alone is repeated: beats 0 and 1 play
    // fragment 2, then beat 2 is heard twice, at 2 and 3, and the track ends at 4 beats or 1920
    // ticks.
    third.SetLoop(2, 3, 2);
    project.patterns.barLength = 3;
    const CReadMidi midi =
        ReadMidi(MidiFileBytes(PatternsMidi(project, project.patterns.Group(1), {"first", "third"})));
    ASSERT_EQ(midi.tracks.size(), 2u);
    EXPECT_EQ(midi.tracks[0].name, "first");
    EXPECT_EQ(InBeats(midi.tracks[0].notes), (std::vector<CBeatNote>{{0, 1, 36}}));
    EXPECT_EQ(midi.tracks[0].endTick, 480);
    EXPECT_EQ(midi.tracks[1].name, "third");
    EXPECT_EQ(InBeats(midi.tracks[1].notes), (std::vector<CBeatNote>{{0, 2, 37}, {2, 1, 36}, {3, 1, 36}}));
    EXPECT_EQ(midi.tracks[1].endTick, 4 * 480);
    EXPECT_EQ(midi.beatsPerBar, 3);
}

TEST_F(ExportMidiTest, TheTempoIsTheProjectsToTheNearestMicrosecond)
{
    // The beat length is in frames at 44100 a second, so the tempo is length / 44100 * 1000000.
    // 24000 frames give 544217.69, which has to round up, not be cut off.
    const std::pair<std::int32_t, std::int64_t> cases[] = {
        {22050, 500000}, // 120 beats per minute
        {24000, 544218}, // 544 217.69
        {441, 10000},
        {44100 * 16, 16000000},
    };
    CPattern& p = AddPattern({1});
    for (const auto& [beatLength, microseconds] : cases) {
        SCOPED_TRACE(beatLength);
        project.slots.beatLength = beatLength;
        EXPECT_EQ(ReadMidi(MidiFileBytes(PatternsMidi(project, {&p}, {""}))).beatMicroseconds, microseconds);
    }
    // Seventeen seconds are 17000000 microseconds, above the 16777215 that 24 bits hold; the
    // sixteen-second beat in the table still fits.
    project.slots.beatLength = 44100 * 17; // more than 24 bits of microseconds
    // The refusal comes while the song is being built, before any file bytes are made.
    EXPECT_THROW(PatternsMidi(project, {&p}, {""}), CRefusal);
}

// A long silence is more than one delta time can hold; the notes after it
// still come where they belong.
TEST(MidiFile, TimesPastTheLongestDeltaStayExact)
{
    CMidiSong song;
    CMidiTrack track;
    // 0x0FFFFFFF is the largest delta time MIDI can write, 28 bits. The silence before the last
    // note starts at tick 960 and is more than twice that long, so it takes at least three deltas
    // added together.
    const std::int64_t far = 3 * std::int64_t(0x0FFFFFFF) + 17;
    // The first two notes share a key and meet at tick 480, where one ends and the other begins.
    // The note-off has to be written first, or it would cut off the second note.
    track.notes = {{0, 480, 36, 127}, {480, 480, 36, 127}, {far, 960, 40, 90}};
    track.endTick = far + 2000;
    // The second track has no notes and ends at tick 5, which shows that time starts over at 0 in
    // each track and that an empty track keeps its own end.
    song.tracks = {track, CMidiTrack{"second", {}, 5}};
    const CReadMidi midi = ReadMidi(MidiFileBytes(song));
    ASSERT_EQ(midi.tracks.size(), 2u);
    ASSERT_EQ(midi.tracks[0].notes.size(), 3u);
    EXPECT_EQ(midi.tracks[0].notes[1].tick, 480)
        << "the note-off of the first came before the second's note-on";
    EXPECT_EQ(midi.tracks[0].notes[1].length, 480);
    EXPECT_EQ(midi.tracks[0].notes[2].tick, far);
    EXPECT_EQ(midi.tracks[0].notes[2].length, 960);
    EXPECT_EQ(midi.tracks[0].notes[2].velocity, 90);
    EXPECT_EQ(midi.tracks[0].endTick, far + 2000);
    EXPECT_EQ(midi.tracks[1].endTick, 5);
    // Nothing here sets a tempo, and such a song reads back at 500000 microseconds a beat, 120
    // beats per minute.
    EXPECT_EQ(midi.beatMicroseconds, 500000);
}

TEST(ExportNames, SafeForFileSystemsAndTheInstrument)
{
    // Each character that is not allowed becomes one underscore, so lengths are kept. A dot is
    // replaced only at the start, letters outside ASCII stay, and an empty name becomes an
    // underscore so that a file name is left. In the instrument's text an equals sign sets a value
    // and an angle bracket opens a header, so neither may appear in a name.
    const std::pair<const char*, const char*> cases[] = {
        {"kick", "kick"},
        {"my kick", "my_kick"},
        {".hidden", "_hidden"},
        {"x=y", "x_y"},
        {"caixa ñ", "caixa_ñ"},
        {"a\tb\nc", "a_b_c"},
        {"", "_"},
        {"v1.2-final_", "v1.2-final_"},
        {"<region>", "_region_"},
        {"back\\slash", "back_slash"},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(SafeFileName(name), safe) << name;
}

TEST_F(ExportTest, FragmentFilesAreNamedByPositionAndRecording)
{
    AddSample(0, CountingFrames(4 * kBeat), "break beat.wav").SetGrid(kBeat, 0);
    AddSample(1, CountingFrames(4 * kBeat), "hats.resampled0.wav").SetGrid(kBeat, 0);
    // The slot's file is now a resampled side file, while previousPath still holds the recording
    // it came from. The expected name is built from the latter.
    project.slots.Sample(1)->previousPath = dir.File("hats.wav");
    project.slots.Sample(1)->ownsDataFile = 1;
    project.fragments.Append(project.fragments.CutFromSlot(0, 0, 1));
    project.fragments.Append(project.fragments.CutFromSlot(1, 1, 3));
    // This sound is not cut from a recording slot, so the word \"copy\" stands where a recording's
    // name would.
    AddSound(1, 1);
    EXPECT_EQ(FragmentFileName(project, "song", 0, CSampleEncoding::Wav16), "song-01-break_beat.wav");
    EXPECT_EQ(FragmentFileName(project, "song", 1, CSampleEncoding::Flac24), "song-02-hats.flac")
        << "the recording the musician knows, not the side file";
    EXPECT_EQ(FragmentFileName(project, "my song", 2, CSampleEncoding::OggVorbis), "my_song-03-copy.ogg");
    // The number's width follows the count of fragments: at 100 the first name changes from 01 to
    // 001. Without the zeros, 100 would sort before 2.
    while (project.fragments.Count() < 100)
        AddSound(1, 5);
    EXPECT_EQ(FragmentFileName(project, "song", 0, CSampleEncoding::Wav16), "song-001-break_beat.wav")
        << "names sort in the window's order";
    EXPECT_EQ(FragmentFileName(project, "song", 99, CSampleEncoding::Wav16), "song-100-copy.wav");
}

// The exported folder in a folder of its own.
class ExportFolderTest : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        // The export does not create a missing folder but refuses, so the folder has to exist
        // before a test runs.
        fs::create_directory(folder);
    }
    // Sets only the folder, the project name and the choice; format, replacing and selection keep
    // their defaults. With no argument the choice is the default one, which writes fragments,
    // instrument and MIDI files.
    CExportRequest Request(CExportChoice what = {}) const
    {
        CExportRequest request;
        request.folder = folder.string();
        request.projectName = "song";
        request.what = what;
        return request;
    }
    // The initializer runs after the base part of the fixture is constructed, so dir can be used
    // here. It only builds the path; SetUp makes the folder.
    fs::path folder = dir.path / "out";
};

TEST_F(ExportFolderTest, WritesEveryFragmentTheInstrumentAndAMidiFileOfEachPatternAndGroup)
{
    AddSound(1, 1);
    AddSound(2, 2);
    AddPattern({1, 2, -2}, 3);
    AddPattern({2, -2}, 1);
    AddPattern({1}, 3);
    const std::vector<std::string> written = ExportProject(project, Request());
    // The order of the returned paths: fragments, instrument, patterns, groups. Fragments are
    // numbered from 1 and patterns from 0, while a group's file carries the group's own number.
    // Group 2 holds no pattern and so gets no file.
    const std::vector<std::string> expected = {
        "song-01-copy.wav",   "song-02-copy.wav",   "song.sfz",         "song-pattern-0.mid",
        "song-pattern-1.mid", "song-pattern-2.mid", "song-group-1.mid", "song-group-3.mid"};
    ASSERT_EQ(written.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(written[i], (folder / expected[i]).string());
    // The returned paths are in the order above but FolderNames sorts, which puts the group files
    // before the patterns.
    auto sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(FolderNames(folder), sorted) << "nothing else, no temporary file";
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(ReadBytes(written[std::size_t(i)]),
                  WavBytes(std::vector<std::int16_t>(project.fragments.At(i)->frames.begin(),
                                                     project.fragments.At(i)->frames.end())))
            << "a fragment's file is its frames, in our own WAV layout";

    // Index 2 is the instrument, after the two fragment files. Its sample names are relative to
    // its own folder, so the exported folder can be moved as a whole.
    const CSfz sfz = ReadSfz(TextOf(written[2]));
    EXPECT_EQ(sfz.defaultPath, "./");
    ASSERT_EQ(sfz.regions.size(), 2u);
    // Lowest key, highest key and centre are the same, so each region answers to one key and plays
    // at its original pitch.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(sfz.regions[std::size_t(i)].sample, expected[std::size_t(i)]);
        EXPECT_EQ(sfz.regions[std::size_t(i)].lokey, 36 + i);
        EXPECT_EQ(sfz.regions[std::size_t(i)].hikey, 36 + i);
        EXPECT_EQ(sfz.regions[std::size_t(i)].keycenter, 36 + i);
        EXPECT_EQ(sfz.regions[std::size_t(i)].loopMode, "one_shot");
    }
    EXPECT_EQ(ReadMidi(ReadBytes(written[7])).tracks.size(), 2u) << "group 3: patterns 0 and 2";
}

TEST_F(ExportFolderTest, TheChoiceAndTheFormatDecideWhatIsWritten)
{
    AddSound(1, 1);
    AddPattern({1}, 1);
    struct Case {
        const char* name;
        // In order: fragments, instrument, MIDI. The second case asks for the instrument alone,
        // yet the sound files come too, because its regions refer to them.
        CExportChoice what;
        CSampleEncoding encoding;
        std::vector<std::string> names; // sorted
    };
    const Case cases[] = {
        {"fragments only", {true, false, false}, CSampleEncoding::Wav16, {"song-01-copy.wav"}},
        {"the instrument brings its fragments",
         {false, true, false},
         CSampleEncoding::Flac16,
         {"song-01-copy.flac", "song.sfz"}},
        {"MIDI only",
         {false, false, true},
         CSampleEncoding::Wav16,
         {"song-group-1.mid", "song-pattern-0.mid"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with an empty folder; files of the case before would otherwise appear
        // in the listing.
        fs::remove_all(folder);
        fs::create_directory(folder);
        CExportRequest request = Request(c.what);
        request.format.encoding = c.encoding;
        ExportProject(project, request);
        EXPECT_EQ(FolderNames(folder), c.names);
        if (c.what.sfz) {
            EXPECT_EQ(ReadSfz(TextOf(folder / "song.sfz")).regions.at(0).sample, "song-01-copy.flac");
        }
    }
}

struct CPlayCase {
    const char* name;
    std::vector<std::vector<std::int32_t>> patterns; // all in group 1
    // These rows begin with the index of the pattern, unlike the rows of CMidiCase, since a case
    // here can hold several patterns.
    std::vector<std::array<int, 3>> flags;           // pattern, track, beat
    std::vector<std::array<int, 4>> loops;           // pattern, track, beat, count
    const char* midiFile;
};

// The exported instrument played from the exported MIDI file, as a sampler
// would play them, gives back the render sample for sample.
TEST_F(ExportFolderTest, TheInstrumentPlayedFromTheMidiFileIsTheRender)
{
    AddSound(1, 1);
    AddSound(2, 2);
    AddSound(1, 3);
    AddSound(3, 4);
    // The plain loop case lasts 1 + 3 * 2 + 1 = 8 beats. In the nested one, a pass is 1 + 3 + 2 =
    // 6 beats, heard twice, and fragment 4 adds three for 15. In the group, the patterns last 4, 7
    // and 3 beats, so the mix also has to cope with patterns that end early.
    const CPlayCase cases[] = {
        {"a pattern without loops", {{1, 2, -2, 0, 3, 4, -4, -4}}, {}, {}, "song-pattern-0.mid"},
        {"a loop", {{1, 2, -2, 3}}, {{0, 0, 1}}, {{0, 0, 2, 3}}, "song-pattern-0.mid"},
        {"nested loops",
         {{1, 3, 2, -2, 4, -4, -4}},
         {{0, 1, 0}, {0, 0, 1}},
         {{0, 1, 3, 2}, {0, 0, 1, 3}},
         "song-pattern-0.mid"},
        {"a fragment struck again as it ends", {{1, 1, 1, 2, -2, 2, -2}}, {}, {}, "song-pattern-0.mid"},
        {"a group of three, mixed as the render mixes it",
         {{1, 2, -2, 3}, {4, -4, -4, 1, 1}, {0, 0, 3}},
         {{1, 0, 3}},
         {{1, 0, 4, 2}},
         "song-group-1.mid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearPatterns();
        // Kept in the order of the case, so the first number of a flag or loop row indexes it. The
        // addresses are held while more patterns are added, so the test relies on patterns staying
        // where they are.
        std::vector<CPattern*> patterns;
        for (const auto& beats : c.patterns)
            patterns.push_back(&AddPattern(beats));
        for (const auto& f : c.flags)
            patterns[std::size_t(f[0])]->SetFlag(f[2], f[1]);
        for (const auto& l : c.loops)
            patterns[std::size_t(l[0])]->SetLoop(l[2], l[1], l[3]);
        fs::remove_all(folder);
        fs::create_directory(folder);
        ExportProject(project, Request());

        const CSfz sfz = ReadSfz(TextOf(folder / "song.sfz"));
        const CReadMidi midi = ReadMidi(ReadBytes((folder / c.midiFile).string()));
        std::string error;
        // The shift depends on the amplification and on how many patterns sound together, and
        // neither is in the exported files. The sampler is therefore given the value for the same
        // amp and count as the render.
        const int shift = CMixer::AmplificationShift(amp, int(patterns.size()));
        const auto played = PlayOnSampler(sfz, folder.string(), midi, shift, error);
        // Checked first, because a sampler that failed to load something would make the comparison
        // of frames meaningless.
        ASSERT_EQ(error, "");
        const auto rendered = RenderedFrames(patterns, amp);
        ASSERT_EQ(played.size(), rendered.size());
        EXPECT_TRUE(played == rendered) << "sample for sample";
    }
}

TEST_F(ExportFolderTest, AFailureLeavesTheFolderAsItWas)
{
    AddSound(1, 1);
    AddSound(2, 2);
    AddSound(1, 3);
    AddPattern({1, 2, -2, 3});
    // Three bytes that are no MIDI file, under a name the export wants. Any write to it shows, and
    // the first case expects this path in the refusal.
    const std::string before = dir.Write("out/song-pattern-0.mid", {1, 2, 3});
    struct Case {
        const char* name;
        bool replace;
        rlim_t sizeLimit;
        std::function<void()> prepare;
        const char* text;
        std::string detail; // the start of it
    };
    // The size limit of 2000 bytes lies between the two files: one beat takes 46 + 441 * 4 = 1810
    // bytes and fits, two beats take 46 + 882 * 4 = 3574 and do not. The failure thus comes when
    // one fragment has already been written, which must be undone.
    const Case cases[] = {
        {"files of the same names are not replaced unasked", false, RLIM_INFINITY, [] {},
         "The folder already holds files that the export would replace.", before},
        {"a folder where a fragment's file would go", true, RLIM_INFINITY,
         [&] { fs::create_directory(folder / "song-03-copy.wav"); }, "Couldn't create an exported file.",
         (folder / "song-03-copy.wav").string() + ": it is not a file"},
        {"the disk fills up at the second fragment", true, 2000, [] {},
         "Problem in writing an exported file. Check disk space.",
         (folder / "song-02-copy.wav").string() + ": "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        // Taken after prepare, so the folder that the second case puts in the way counts as part
        // of the state to be kept.
        const auto namesBefore = FolderNames(folder);
        CExportRequest request = Request();
        request.replace = c.replace;
        try {
            // Declared inside the try block, so the limit object is destroyed before the handler
            // and the checks after it run.
            CFileSizeLimit disk(c.sizeLimit);
            ExportProject(project, request);
            ADD_FAILURE() << "not refused";
        } catch (const CRefusal& refusal) {
            EXPECT_STREQ(refusal.what(), c.text);
            EXPECT_EQ(refusal.Detail().substr(0, c.detail.size()), c.detail) << refusal.Detail();
        }
        EXPECT_EQ(FolderNames(folder), namesBefore) << "nothing new, no temporary file";
        EXPECT_EQ(ReadBytes(before), (std::vector<std::uint8_t>{1, 2, 3}));
        // Clears what the second case prepared, so the third meets only its own obstacle. Where
        // the path does not exist this does nothing.
        fs::remove_all(folder / "song-03-copy.wav");
    }
    // Stopped from the progress: nothing either.
    CExportRequest request = Request();
    request.replace = true;
    // Counts the reports, to show that the export stops at the first false and does not ask again.
    std::size_t calls = 0;
    EXPECT_THROW(ExportProject(project, request,
                               [&](std::size_t done, std::size_t total) {
                                   ++calls;
                                   // Three fragments, the instrument, one pattern and its group
                                   // make 6 files.
                                   EXPECT_EQ(total, 6u);
                                   // False is the signal to stop. It is given with two files still
                                   // to go, so all the fragments and the instrument are already
                                   // done and have to be taken back.
                                   return done < 4;
                               }),
                 CRefusal);
    EXPECT_EQ(calls, 4u);
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"song-pattern-0.mid"});
    // Asked to replace, it does.
    ExportProject(project, request);
    // The three bytes would not read as MIDI, so one track here means that the old file was really
    // replaced.
    EXPECT_EQ(ReadMidi(ReadBytes(before)).tracks.size(), 1u);
    EXPECT_EQ(FolderNames(folder).size(), 6u);
}

TEST_F(ExportFolderTest, OnlyTheSelectedFragmentKeepsItsNumberAndKey)
{
    AddSound(1, 1);
    AddSound(2, 2);
    AddSound(1, 3);
    AddPattern({1, 2, -2, 3});
    CExportRequest request = Request({true, true, false});
    // Selection is by position from 0: position 1 is the second fragment, file number 02, on key
    // 36 + 1 = 37. Numbers and keys come from the full list, so a single fragment can be exported
    // again without changing its name or key.
    request.only = {1};
    ExportProject(project, request);
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"song-02-copy.wav", "song.sfz"}));
    const CSfz sfz = ReadSfz(TextOf(folder / "song.sfz"));
    ASSERT_EQ(sfz.regions.size(), 1u);
    EXPECT_EQ(sfz.regions[0].sample, "song-02-copy.wav");
    EXPECT_EQ(sfz.regions[0].lokey, 37) << "the key the whole instrument gives it";
    request.only = {7};
    EXPECT_THROW(ExportProject(project, request), CRefusal) << "a position no fragment has writes nothing";
}

// The editor's export command: a question before replacing, a refusal one
// warning, a stop from the progress silent, and never a recording replaced.
TEST_F(ExportFolderTest, TheEditorsCommandAsksBeforeReplacingAndReportsOnce)
{
    AddSound(1, 1);
    AddPattern({1});
    // One byte only, so a look at the contents tells whether the file was replaced.
    const std::string there = dir.Write("out/song-01-copy.wav", {9});
    CExportRequest request = Request({true, false, false});

    // The recorder's prepared answer to the question: here a No, which leaves the file alone and
    // is not counted as a refusal.
    rec->answers = {false};
    EXPECT_FALSE(RunExport(project, *engine, request).refused) << "No is no refusal";
    ASSERT_EQ(rec->reports.size(), 1u);
    EXPECT_EQ(rec->reports[0].kind, "confirm");
    // Searching backwards from position 0 can match only at the start, so this tests that the text
    // begins with the question and the first path, whatever follows.
    EXPECT_EQ(rec->reports[0].text.rfind("The folder already holds files that the export would replace. "
                                         "Replace them?\n\n" +
                                             there,
                                         0),
              0u)
        << rec->reports[0].text;
    EXPECT_EQ(ReadBytes(there), (std::vector<std::uint8_t>{9}));
    EXPECT_TRUE(rec->progressTitles.empty()) << "nothing began";

    rec->reports.clear();
    rec->answers = {true};
    EXPECT_FALSE(RunExport(project, *engine, request).refused);
    // A beat of 441 frames at four bytes each, plus 46 bytes around them: 1810 in all, in place of
    // the single byte.
    EXPECT_EQ(ReadBytes(there).size(), 46u + 441 * 4);
    EXPECT_EQ(rec->progressTitles, std::vector<std::string>{"Exporting"});
    EXPECT_EQ(rec->progressReports.back(), 1.0);

    // Stopped at the first report: nothing is written, nothing said.
    fs::remove(there);
    rec->reports.clear();
    rec->cancelAt = 0;
    // A stop counts as refused for the caller, though no warning is shown; the result and the
    // reports have to be checked separately.
    EXPECT_TRUE(RunExport(project, *engine, request).refused);
    EXPECT_TRUE(rec->reports.empty());
    EXPECT_TRUE(FolderNames(folder).empty());
    rec->cancelAt = 2;

    // A recording named as a fragment's file would be.
    AddSample(0, CountingFrames(441), "out/song-01-copy.wav");
    // Even with a Yes at hand the export is refused: consent covers ordinary files, not the
    // project's own recordings.
    rec->answers = {true};
    EXPECT_TRUE(RunExport(project, *engine, request).refused);
    ASSERT_EQ(rec->Warnings().size(), 1u);
    EXPECT_NE(rec->Warnings()[0].find("is the project file or one of the recordings"), std::string::npos);
    EXPECT_EQ(ReadBytes((folder / "song-01-copy.wav").string()), WavBytes(CountingFrames(441)));

    // Empties the list so that the single warning counted below belongs to this last export.
    rec->reports.clear();
    ClearPatterns();
    project.fragments.Clear();
    EXPECT_TRUE(RunExport(project, *engine, request).refused);
    EXPECT_EQ(rec->Warnings().size(), 1u) << "no fragments";
}

TEST_F(ExportFolderTest, NothingToExportIsSaid)
{
    // The project has a pattern but no fragments, and that alone is enough for a refusal with the
    // default choice.
    AddPattern({});
    EXPECT_THROW(ExportProject(project, Request()), CRefusal) << "no fragments";
    AddSound(1, 1);
    project.slots.beatLength = -1;
    EXPECT_THROW(ExportProject(project, Request()), CRefusal) << "no beat length";
    // Puts the beat length right again, so that the missing folder is the only reason left for the
    // last refusal.
    project.slots.beatLength = kBeat;
    CExportRequest request = Request();
    request.folder = dir.File("not there");
    EXPECT_THROW(ExportProject(project, request), CRefusal);
    // None of the three refusals may leave anything behind, so one look at the end covers them
    // all.
    EXPECT_TRUE(FolderNames(folder).empty());
}

} // namespace
