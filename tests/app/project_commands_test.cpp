// SPDX-License-Identifier: MIT
#include <filesystem>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "app/project_commands.h"
#include "model/project.h"
#include "platform/byte_reader.h"
#include "tests/support/model_fixture.h"

namespace {

// Checks saving and opening of project files, mostly by building a project in memory, writing it
// to the test folder and opening it into a fresh CProject. A damaged file comes either from
// CEmptyFile, whose fields are changed one at a time, or from a full project that is altered
// before Save. Both kinds end in ExpectRefused, which opens the file with every FragmentSound and
// looks at the result, the warning and the emptied target. The warnings pile up in rec->reports,
// so the tests clear it before an open whose warnings they count. The last tests drive the menu
// commands with queued answers and file paths.
const std::string kInvalid = "The file could not be opened. It may be corrupted in some way.";
// Warnings are compared with this and kInvalid over the length of the constant alone, so further
// detail may follow the text.
const std::string kWrongMagic =
    "The file isn't a valid Tamborillo 1.0 format file. It may have been corrupted in some way.";

class ProjectTest : public ModelTest {
protected:
    // Two samples (one with a grid), a cut and an inline fragment, two patterns
    // with flags and loop ends.
    void BuildFullProject()
    {
        // 1700 is 100 + 4 * 400, so the four beats marked next use the recording up to its last
        // frame and a fifth would not fit.
        AddSample(0, CountingFrames(1700));
        project.slots.ApplyGridMarks(0, 100, 1700, 4); // 400 frames per beat, first frame 100
        // Slot 1 stays empty between two used ones, so the saved file has an absent slot in the
        // middle.
        AddSample(2, CountingFrames(30, 7), "other.wav");
        // The end beat is exclusive: beats 1 and 2 make a two-beat fragment, which gets id 1.
        project.fragments.Append(project.fragments.CutFromSlot(0, 1, 3));
        project.fragments.Append(project.fragments.ReversedCopy(*project.fragments.At(0)));
        // Drops id 1 and leaves the reversed copy, id 2, at index 0. That copy has no stretch of a
        // recording to point to, so it is the inline one.
        project.fragments.RemoveAt(0);
        // Takes id 3 at index 1 and stays tied to slot 0. The counter is now 3 with two fragments
        // in the list, so a reader that mixed up count and counter would show.
        project.fragments.Append(project.fragments.CutFromSlot(0, 0, 1));
        CPattern& p = project.patterns.Current();
        p.PlaceFragment(0, 3);
        p.PlaceFragment(1, 2);
        p.SetFlag(1, 2);
        p.SetLoop(2, 2, 3);
        p.SetLoop(2, 0, 5);
        project.patterns.InsertNew();
        // The highest group a file may have; 10 is among the refused values below.
        project.patterns.Current().groupNumber = 9;
        project.patterns.Current().PlaceFragment(4, 3);
        // Differs from the 4 of a new project, so a bar length that was not read back would show.
        project.patterns.barLength = 3;
        // InsertNew put its pattern in front, so index 1 is the pattern built first, with beats 3,
        // 2, -2. The damage cases rely on this index.
        project.patterns.currentPattern = 1;
    }

    // Uses EXPECT because the ASSERT macros need a function returning void. A failed save is
    // recorded and the caller still gets the path.
    std::string SaveTo(const std::string& name)
    {
        const std::string file = dir.File(name);
        EXPECT_TRUE(SaveProjectFile(project, file));
        return file;
    }

    // Empty means the state of a new project, not zero everywhere: the beat length is -1 for none,
    // and one pattern of length 0 remains.
    bool IsEmpty(const CProject& p) const
    {
        return p.fragmentCounter == 0 && p.slots.beatLength == -1 && p.fragments.Count() == 0 &&
               p.patterns.Count() == 1 && p.patterns.Current().length == 0 &&
               std::all_of(p.slots.slots.begin(), p.slots.slots.end(), [](const auto& s) { return !s; });
    }

    // Opens bytes (magic added) and expects the invalid-file refusal, however
    // much of the sound is read: a reader that passes over frames checks the
    // file as much as one that reads them.
    void ExpectRefused(const std::vector<std::uint8_t>& body, const std::string& text = kInvalid)
    {
        std::vector<std::uint8_t> bytes(kProjectMagic, kProjectMagic + 16);
        bytes.insert(bytes.end(), body.begin(), body.end());
        const std::string file = dir.File("damaged.Tamborillo");
        WriteBytes(file, bytes);
        for (const FragmentSound sound : kEverySound) {
            SCOPED_TRACE(int(sound));
            // A new target for each way of reading, so that nothing left by the previous open can
            // pass for the result of this one.
            CProject target;
            target.fragmentCounter = 5; // something to lose
            // Without this the second way of reading would find two warnings and fail the count
            // below.
            rec->reports.clear();
            EXPECT_FALSE(OpenProjectFile(target, file, kEditorOpenTexts, nullptr, sound));
            // Has to be fatal, as the next line indexes the first warning. It leaves this helper
            // only; the calling test goes on with its next case.
            ASSERT_EQ(rec->Warnings().size(), 1u);
            EXPECT_EQ(rec->Warnings()[0].substr(0, text.size()), text);
            EXPECT_TRUE(IsEmpty(target)) << "a refused file leaves an empty project";
        }
    }

    // ExpectRefused covers just the ways listed here, so a new FragmentSound value has to be added
    // for the damage tests to reach it.
    static constexpr FragmentSound kEverySound[] = {FragmentSound::Read, FragmentSound::Skip,
                                                    FragmentSound::Check, FragmentSound::None};
};

// The fields of an otherwise empty project, for hand-made damaged files.
struct CEmptyFile {
    // The defaults describe a valid file. A test changes one of them and can then put the refusal
    // down to that field.
    std::int32_t counter = 0, beatLength = -1, fragments = 0, barLength = 4, current = 0, patterns = 1;
    std::int32_t group = 1, length = 0;
    // Writes the fields in the order of the file, without the magic. Twelve 32-bit numbers make 48
    // bytes, and the 16 of the magic bring the file to 64.
    std::vector<std::uint8_t> Bytes() const
    {
        CByteWriter w;
        w.WriteInt32(counter);
        w.WriteInt32(beatLength);
        // One zero for each of the four sample slots, meaning that the slot is absent.
        for (int i = 0; i < 4; ++i)
            w.WriteInt32(0);
        w.WriteInt32(fragments);
        w.WriteInt32(barLength);
        w.WriteInt32(current);
        w.WriteInt32(patterns);
        w.WriteInt32(group);
        // A pattern of length 0 has no beats after it, so this is the end of the body.
        w.WriteInt32(length);
        return w.bytes;
    }
};

// Ties CEmptyFile to the real writer. If the format changes, this fails first; otherwise the
// hand-made files could be refused for being out of date and not for the damage they are meant to
// carry.
TEST_F(ProjectTest, EmptyProjectIsSixtyFourBytes)
{
    const std::vector<std::uint8_t> bytes = ReadBytes(SaveTo("empty.Tamborillo"));
    std::vector<std::uint8_t> expected(kProjectMagic, kProjectMagic + 16);
    const std::vector<std::uint8_t> body = CEmptyFile{}.Bytes();
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(bytes.size(), 64u);
    EXPECT_EQ(bytes, expected);
}

TEST_F(ProjectTest, FullProjectSurvivesSaveAndOpenByteForByte)
{
    BuildFullProject();
    const std::string file = SaveTo("full.Tamborillo");
    CProject loaded;
    ASSERT_TRUE(OpenProjectFile(loaded, file));
    EXPECT_TRUE(rec->reports.empty());
    // Three ids were issued although two fragments are left, so the counter has to come from the
    // file and not from the list.
    EXPECT_EQ(loaded.fragmentCounter, 3);
    EXPECT_EQ(loaded.slots.beatLength, 400);
    ASSERT_NE(loaded.slots.Sample(2), nullptr);
    EXPECT_EQ(loaded.slots.Sample(0)->firstFrame, 100);
    EXPECT_EQ(loaded.slots.Sample(0)->beatCount, 4);
    ASSERT_EQ(loaded.fragments.Count(), 2);
    EXPECT_EQ(loaded.fragments.At(0)->frames, project.fragments.At(0)->frames) << "inline frames";
    // These frames are not part of what Save writes, so the comparison of saved bytes at the end
    // could not notice a wrong cut.
    EXPECT_EQ(loaded.fragments.At(1)->frames, project.fragments.At(1)->frames) << "read back from the sample";
    EXPECT_EQ(loaded.patterns.currentPattern, 1);
    EXPECT_EQ(loaded.patterns.patterns[1]->loopCounts[0], project.patterns.patterns[1]->loopCounts[0]);
    // Covers the saved fields that have no check of their own, such as flags, bar length and
    // group.
    EXPECT_EQ(loaded.Save(), project.Save());
}

TEST_F(ProjectTest, InlineFragmentsCarryTheirFramesAndStringsTheirNul)
{
    // Sets the beat length without any sample, so the two-beat fragment has 2 * 400 = 800 frames.
    project.slots.beatLength = 400;
    AddFragment(2, 3);
    // Save gives the body without the magic. After the frames, at 4 bytes each, come 12 bytes for
    // bar length, current pattern and pattern count, then 8 for the group and length of the one
    // empty pattern: 3260 bytes in all.
    const std::vector<std::uint8_t> body = project.Save();
    // counter, beat length, four absent slots, count, then id, length, -1 and
    // 800 frames.
    EXPECT_EQ(body.size(), 4 + 4 + 16 + 4 + 12 + 800 * 4 + 12 + 8u);
    AddSample(1, CountingFrames(10));
    const std::vector<std::uint8_t> saved = project.Save();
    CByteReader in(saved);
    // Passes the counter, the beat length, the zero of absent slot 0 and the number that marks
    // slot 1 as present, which leaves the reader at the data path.
    in.Skip(4 + 4 + 4 + 4);
    EXPECT_EQ(in.ReadString(), project.slots.Sample(1)->dataPath);
    // An empty string is still a length of 0 followed by its NUL, so the stored length does not
    // count the terminator.
    EXPECT_EQ(in.ReadInt32(), 0) << "an empty previous path";
    EXPECT_EQ(in.ReadUInt8(), 0);
}

TEST_F(ProjectTest, EveryTruncationOfAValidFileIsRefused)
{
    BuildFullProject();
    const std::vector<std::uint8_t> body = project.Save();
    // Tries every cut in the first 200 bytes, then one in 97, since the inline fragment alone has
    // 3200 bytes of frames. As 97 is one more than a multiple of 4, successive cuts move through
    // the bytes of a frame. The full length is left out because that file is valid.
    for (std::size_t n = 0; n < body.size(); n += (n < 200 ? 1 : 97)) {
        SCOPED_TRACE(n);
        ExpectRefused(std::vector<std::uint8_t>(body.begin(), body.begin() + std::ptrdiff_t(n)));
    }
}

TEST_F(ProjectTest, BytesAfterThePatternsAndALowCounterAreNoDamage)
{
    BuildFullProject();
    std::vector<std::uint8_t> bytes(kProjectMagic, kProjectMagic + 16);
    const std::vector<std::uint8_t> body = project.Save();
    bytes.insert(bytes.end(), body.begin(), body.end());
    // Byte 16 is the first after the magic. The saved counter is 3, so clearing its low byte makes
    // it 0, below the ids 2 and 3 in use.
    bytes[16] = 0; // the counter, as a script may leave it
    // Bytes past the last pattern are passed over, whereas a body that ends early is refused.
    bytes.insert(bytes.end(), {'m', 'o', 'r', 'e'});
    const std::string file = dir.File("scripted.Tamborillo");
    WriteBytes(file, bytes);
    CProject loaded;
    ASSERT_TRUE(OpenProjectFile(loaded, file));
    EXPECT_EQ(loaded.fragmentCounter, 3) << "raised to the highest id";
    // If the counter stayed at 0, new fragments would in time receive ids 2 and 3, which the
    // patterns already use for others.
    EXPECT_EQ(loaded.NewFragmentId(), 4) << "no id is issued twice";
    EXPECT_EQ(loaded.patterns.Count(), 2);
}

TEST_F(ProjectTest, CountsThatTheFileCannotHoldAreRefusedWithoutAllocating)
{
    struct Case {
        const char* name;
        std::function<void(CEmptyFile&)> change;
    };
    // The limits are tried from just outside: groups 0 and 10 around 1 to 9, and current pattern 1
    // where the single pattern has index 0. A beat length of 0 is damage although -1 is not, as -1
    // says that there is none. The huge counts claim far more entries than the few bytes left in
    // the file could hold.
    const std::vector<Case> cases = {
        {"negative fragment count", [](CEmptyFile& f) { f.fragments = -1; }},
        {"huge fragment count", [](CEmptyFile& f) { f.fragments = 0x7fffffff; }},
        {"no patterns", [](CEmptyFile& f) { f.patterns = 0; }},
        {"huge pattern count", [](CEmptyFile& f) { f.patterns = 0x7fffffff; }},
        {"huge pattern length", [](CEmptyFile& f) { f.length = 0x7fffffff; }},
        {"negative pattern length", [](CEmptyFile& f) { f.length = -3; }},
        {"current pattern outside", [](CEmptyFile& f) { f.current = 1; }},
        {"negative current pattern", [](CEmptyFile& f) { f.current = -1; }},
        {"bar length 1", [](CEmptyFile& f) { f.barLength = 1; }},
        {"bar length 6", [](CEmptyFile& f) { f.barLength = 6; }},
        {"group 0", [](CEmptyFile& f) { f.group = 0; }},
        {"group 10", [](CEmptyFile& f) { f.group = 10; }},
        {"beat length 0", [](CEmptyFile& f) { f.beatLength = 0; }},
        {"negative counter", [](CEmptyFile& f) { f.counter = -1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts again from the valid defaults, so the changes of different cases do not add up.
        CEmptyFile file;
        c.change(file);
        ExpectRefused(file.Bytes());
    }
}

// The sample cases are measured against slot 0, with 4 beats of 400 frames from frame 100. First
// beat 4 is one past the last, 3. Five beats would end at 100 + 5 * 400 = 2100 of 1700 frames. 399
// frames per beat disagrees with the 400 of the project.
TEST_F(ProjectTest, ContentsTheEditorNeverWritesAreRefused)
{
    struct Case {
        const char* name;
        std::function<void(CProject&)> damage;
    };
    // The first pattern holds 3, 2, -2: a one-beat and a two-beat fragment.
    const auto pattern = [](CProject& p) -> CPattern& { return *p.patterns.patterns[1]; };
    // In a pattern, an id starts a fragment, its negative continues it and 0 is an empty beat.
    // Clearing beat 2 gives 3, 2, 0, one beat too few for fragment 2. The past-the-end case gives
    // 3, 0, 2, where fragment 2 starts on the last beat but needs two. A -3 at beat 1 gives 3, -3,
    // -2, which stretches one-beat fragment 3 over two beats.
    const std::vector<Case> cases = {
        {"id no fragment has", [&](CProject& p) { pattern(p).beats[0] = 77; }},
        {"continuation without a start", [&](CProject& p) { pattern(p).beats[0] = -3; }},
        {"fragment longer than its run", [&](CProject& p) { pattern(p).beats[2] = 0; }},
        {"fragment running past the end",
         [&](CProject& p) { pattern(p).beats[1] = 0, pattern(p).beats[2] = 2; }},
        {"run longer than the fragment", [&](CProject& p) { pattern(p).beats[1] = -3; }},
        {"flag 2", [&](CProject& p) { pattern(p).flags[1][0] = 2; }},
        {"loop count 10", [&](CProject& p) { pattern(p).loopCounts[3][1] = 10; }},
        {"negative loop count", [&](CProject& p) { pattern(p).loopCounts[3][1] = -1; }},
        {"shown track 4", [&](CProject& p) { pattern(p).shownTrack[0] = 4; }},
        {"fragment of no beats", [](CProject& p) { p.fragments.At(0)->lengthBeats = 0; }},
        {"duplicate fragment id", [](CProject& p) { p.fragments.At(1)->id = p.fragments.At(0)->id; }},
        {"source in no slot", [](CProject& p) { p.fragments.At(1)->sourcePath = "/nowhere.wav"; }},
        {"beats beyond the sample's", [](CProject& p) { p.fragments.At(1)->firstBeat = 4; }},
        {"grid of another beat length", [](CProject& p) { p.slots.Sample(0)->framesPerBeat = 399; }},
        {"beats reaching past the frames", [](CProject& p) { p.slots.Sample(0)->beatCount = 5; }},
        {"owned flag 2", [](CProject& p) { p.slots.Sample(2)->ownsDataFile = 2; }},
        {"sample of one frame", [](CProject& p) { p.slots.Sample(2)->frameCount = 1; }},
        {"empty data path", [](CProject& p) { p.slots.Sample(2)->dataPath.clear(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the counter back to 0 as well. BuildFullProject places fragments by the fixed ids
        // 2 and 3, which come out right only when numbering starts afresh.
        project.Clear();
        BuildFullProject();
        // Save writes the model as it stands, damage included, so the refusal has to come from
        // opening.
        c.damage(project);
        ExpectRefused(project.Save());
    }
}

TEST_F(ProjectTest, AnyOtherMagicIsRefusedWithItsOwnText)
{
    std::vector<std::uint8_t> bytes = ReadBytes(SaveTo("good.Tamborillo"));
    // Damages one byte at a time, so a reader that compared just part of the magic would accept
    // some of these files.
    for (std::size_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        std::vector<std::uint8_t> damaged = bytes;
        // Flips one bit. In an ASCII letter that changes nothing but its case, so the magic has to
        // match in case too.
        damaged[i] ^= 0x20;
        WriteBytes(dir.File("bad.Tamborillo"), damaged);
        CProject target;
        rec->reports.clear();
        EXPECT_FALSE(OpenProjectFile(target, dir.File("bad.Tamborillo")));
        ASSERT_EQ(rec->Warnings().size(), 1u);
        EXPECT_EQ(rec->Warnings()[0].substr(0, kWrongMagic.size()), kWrongMagic);
        EXPECT_TRUE(IsEmpty(target));
    }
    // A file that is not there gets the general text, not the one about the format, as there is no
    // magic to judge.
    rec->reports.clear();
    CProject target;
    EXPECT_FALSE(OpenProjectFile(target, dir.File("missing.Tamborillo")));
    // at() throws when there is no warning, so a silent refusal fails the test instead of reading
    // past the end.
    EXPECT_EQ(rec->Warnings().at(0).substr(0, kInvalid.size()), kInvalid);
}

TEST_F(ProjectTest, AMissingSampleDataFileIsNamedAndTheProjectLeftEmpty)
{
    BuildFullProject();
    const std::string file = SaveTo("moved.Tamborillo");
    const std::string moved = project.slots.Sample(0)->dataPath;
    // Removed after the save, so the project file itself is whole and only the recording behind
    // fragment 3 is gone.
    std::filesystem::remove(moved);
    CProject loaded;
    loaded.fragmentCounter = 5; // something to lose
    const COpenResult result = OpenProjectFile(loaded, file);
    EXPECT_FALSE(result);
    // The kind tells this apart from a damaged project file, so a caller need not parse the text.
    EXPECT_EQ(result.failure, RefusalKind::SampleData);
    ASSERT_EQ(rec->Warnings().size(), 1u);
    const std::string expected =
        "Couldn't open a required sample data file: " + moved + "\nNo such file or directory";
    EXPECT_EQ(rec->Warnings()[0].substr(0, expected.size()), expected);
    EXPECT_TRUE(IsEmpty(loaded));
}

// Each way of reading the sound loads the same project, with the frames it
// reads and without the others.
TEST_F(ProjectTest, WhatIsReadOfTheSoundChangesNothingElse)
{
    BuildFullProject();
    const std::string file = SaveTo("full.Tamborillo");
    // The full reading is the reference for the others, which is why Read is not in the list of
    // cases.
    CProject full;
    ASSERT_TRUE(OpenProjectFile(full, file));
    struct Case {
        FragmentSound sound;
        // Inline frames lie in the project file itself, tied ones in the data file of a sample, so
        // a way of reading may keep the first and leave out the second.
        bool inlineFrames, tiedFrames;
    };
    for (const Case c : {Case{FragmentSound::Skip, true, false}, Case{FragmentSound::Check, false, false},
                         Case{FragmentSound::None, false, false}}) {
        SCOPED_TRACE(int(c.sound));
        CProject loaded;
        ASSERT_TRUE(OpenProjectFile(loaded, file, kEditorOpenTexts, nullptr, c.sound));
        EXPECT_TRUE(rec->reports.empty());
        ASSERT_EQ(loaded.fragments.Count(), 2);
        // Holds for the ways that load no frames too: being inline does not depend on the frames
        // being there.
        ASSERT_TRUE(loaded.fragments.At(0)->IsInline());
        EXPECT_EQ(loaded.fragments.At(0)->frames, c.inlineFrames ? full.fragments.At(0)->frames : CFrames());
        EXPECT_EQ(loaded.fragments.At(1)->frames.empty(), !c.tiedFrames);
        // Everything but the frames is as the full reader has it.
        loaded.fragments.At(0)->frames = full.fragments.At(0)->frames;
        // The frames of the tied fragment need not be put back first, since Save does not write
        // them.
        EXPECT_EQ(loaded.Save(), full.Save());
    }
}

// Passing over the sound still refuses a project whose recordings cannot give
// it, with what reading it says, naming the same file first; nothing that reads
// no data file is refused for them.
TEST_F(ProjectTest, CheckingTheSoundRefusesWhatReadingItRefuses)
{
    AddSample(0, CountingFrames(1700));
    project.slots.ApplyGridMarks(0, 100, 1700, 4); // 400 frames per beat from frame 100
    AddSample(1, CountingFrames(500, 3), "second.wav");
    // One beat of 400 frames, the beat length slot 0 has set. Another length would have the sample
    // re-timed into a new data file.
    project.slots.ApplyGridMarks(1, 0, 400, 1);
    // Builds a tied fragment by hand and leaves its frames empty. The file stores just the source
    // path and the beats, so the reader has to find the sound in the recording.
    const auto tie = [&](int slot, std::int32_t firstBeat, std::int32_t lengthBeats) {
        auto f = std::make_unique<CFragment>();
        f->id = project.NewFragmentId();
        f->firstBeat = firstBeat;
        f->lengthBeats = lengthBeats;
        f->sourcePath = project.slots.Sample(slot)->dataPath;
        project.fragments.Append(std::move(f));
    };
    tie(0, 0, 1);
    // Ends at frame 100 + 4 * 400 = 1700, the end of the recording, which makes it the fragment
    // that the shortened file cannot serve.
    tie(0, 1, 3); // reaches the last beat of slot 0
    tie(1, 0, 1);
    tie(0, 0, 2); // within what the second fragment needs
    const std::string file = SaveTo("tied.Tamborillo");
    const std::string first = project.slots.Sample(0)->dataPath, second = project.slots.Sample(1)->dataPath;
    // Kept in memory because the cases below remove or overwrite the recordings on disk.
    const std::vector<std::uint8_t> firstBytes = ReadBytes(first), secondBytes = ReadBytes(second);

    struct Case {
        const char* name;
        std::function<void()> damage;
    };
    // The shortened file keeps 100 + 3 * 400 + 1 = 1301 frames after its first 46 bytes. The last
    // beat thus has its first frame and lacks the other 399, so checking that a fragment starts
    // inside the file would not be enough.
    const std::vector<Case> cases = {
        {"sound as it was", [] {}},
        {"first recording gone", [&] { std::filesystem::remove(first); }},
        {"both recordings gone", [&] { std::filesystem::remove(first), std::filesystem::remove(second); }},
        {"second recording gone", [&] { std::filesystem::remove(second); }},
        {"last beat of the first cut off",
         [&] { std::filesystem::resize_file(first, 46 + 4 * (100 + 3 * 400) + 4); }},
        {"first recording not a WAV file",
         [&] {
             // Three bytes cannot hold even a RIFF header, so the file is there and opens but
             // gives no sound.
             WriteBytes(first, {1, 2, 3});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the damage of the previous case, which stays on disk, before the next is done.
        WriteBytes(first, firstBytes);
        WriteBytes(second, secondBytes);
        c.damage();
        rec->reports.clear();
        CProject read;
        const COpenResult readResult = OpenProjectFile(read, file);
        const std::vector<std::string> readWarnings = rec->Warnings();
        // Cleared between the two opens, so that each list has the warnings of one reader and they
        // can be compared whole.
        rec->reports.clear();
        CProject checked;
        const COpenResult checkResult =
            OpenProjectFile(checked, file, kEditorOpenTexts, nullptr, FragmentSound::Check);
        EXPECT_EQ(checkResult.opened, readResult.opened);
        EXPECT_EQ(checkResult.failure, readResult.failure);
        EXPECT_EQ(rec->Warnings(), readWarnings);
        EXPECT_EQ(checked.fragments.Count(), read.fragments.Count());
        // These two open no recording, so they have to succeed in every case, even with both files
        // gone.
        for (const FragmentSound sound : {FragmentSound::Skip, FragmentSound::None}) {
            CProject shown;
            EXPECT_TRUE(OpenProjectFile(shown, file, kEditorOpenTexts, nullptr, sound));
            EXPECT_EQ(shown.fragments.Count(), 4);
        }
    }
}

TEST_F(ProjectTest, WhatNoEditorCouldHoldIsRefusedBeforeAnythingIsAllocated)
{
    // A beat of more than a minute.
    CEmptyFile longBeat;
    // One frame over the longest beat accepted, 44100 * 60 = 2 646 000 frames; exactly that many
    // is tried next.
    longBeat.beatLength = 44100 * 60 + 1;
    ExpectRefused(longBeat.Bytes());
    CEmptyFile minuteBeat;
    minuteBeat.beatLength = 44100 * 60;
    std::vector<std::uint8_t> bytes(kProjectMagic, kProjectMagic + 16);
    const auto body = minuteBeat.Bytes();
    bytes.insert(bytes.end(), body.begin(), body.end());
    CProject target;
    EXPECT_TRUE(OpenProjectFile(target, dir.Write("minute.Tamborillo", bytes))) << "a minute is still a beat";

    // Fragments that would hold more than 2^30 frames between them: each is
    // small in the file, but would be read whole from a (sparse) recording.
    CProject huge;
    huge.slots.beatLength = 44100 * 60;
    huge.slots.slots[0] =
        std::make_unique<CSample>(CSampleDescriptor{dir.File("huge.wav"), 46, 2000000000, 0});
    // 2 000 000 000 frames hold 755 whole beats of this length, so fragments of 300 beats lie
    // within the grid and cannot be refused for that.
    huge.slots.Sample(0)->SetGrid(44100 * 60, 0);
    // One fragment stays under 2^30 = 1 073 741 824 frames; two come to 1 587 600 000. The limit
    // therefore has to apply to the sum.
    for (int i = 0; i < 2; ++i) {
        auto f = std::make_unique<CFragment>();
        f->id = huge.NewFragmentId();
        f->lengthBeats = 300; // 793 800 000 frames each
        f->firstBeat = 0;
        f->sourcePath = dir.File("huge.wav");
        huge.fragments.Append(std::move(f));
    }
    // The test never creates huge.wav, so the text about memory also shows that the size is judged
    // before the recording is looked for. It is expected even of the ways that load no frames.
    ExpectRefused(huge.Save(),
                  "The file could not be opened due to lack of memory. Free up some memory and then "
                  "try again.");
}

TEST_F(ProjectTest, AFailedSaveKeepsTheFileSavedBefore)
{
    const std::string file = SaveTo("keep.Tamborillo");
    const std::vector<std::uint8_t> before = ReadBytes(file);
    // Filled after the first save, so a save that did go through would change the bytes of the
    // file.
    BuildFullProject();
    // A folder in the way of the rename stands for a write that fails late.
    const std::string blocked = dir.File("blocked.Tamborillo");
    std::filesystem::create_directories(blocked + "/inside");
    const std::string failed = "The file could not be saved. Make sure you have sufficient disk space.\n";
    // One save fails at the end, when the finished file should take its name, and the other at the
    // start, where no file can be created in a folder that does not exist.
    const std::pair<std::string, std::string> cases[] = {
        {blocked, blocked + ": Is a directory; nothing was written."},
        {dir.File("no-such-folder/x.Tamborillo"),
         dir.File("no-such-folder/x.Tamborillo") + ": No such file or directory; nothing was written."},
    };
    for (const auto& [target, detail] : cases) {
        SCOPED_TRACE(target);
        rec->reports.clear();
        EXPECT_FALSE(SaveProjectFile(project, target));
        ASSERT_EQ(rec->Warnings().size(), 1u);
        EXPECT_EQ(rec->Warnings()[0].substr(0, failed.size() + detail.size()), failed + detail)
            << "the text, then the file and the system's reason";
    }
    EXPECT_EQ(ReadBytes(file), before);
    // Lists the test folder without going into subfolders, so a temporary file left beside the
    // targets would turn up as an extra name.
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names,
              (std::set<std::string>{"keep.Tamborillo", "blocked.Tamborillo", "slot0.wav", "other.wav"}))
        << "no temporary file is left behind";
    // A failed save leaves the project fit to be saved again, and this time the old file is
    // replaced.
    EXPECT_TRUE(SaveProjectFile(project, file));
    EXPECT_NE(ReadBytes(file), before);
}

TEST_F(ProjectTest, ForcedExtension)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // An extension that already fits, in whatever case, is kept as typed, and another one is
    // replaced. A dot counts only after the last separator, which may be a slash or a backslash,
    // so the dots in me.d and my.dir stay.
    const Case cases[] = {
        {"/home/me/song", "/home/me/song.Tamborillo"},
        {"/home/me/song.wav", "/home/me/song.Tamborillo"},
        {"/home/me/song.TAMBORILLO", "/home/me/song.TAMBORILLO"},
        {"/home/me.d/song", "/home/me.d/song.Tamborillo"},
        {"C:\\my.dir\\song", "C:\\my.dir\\song.Tamborillo"},
        {"a.b", "a.Tamborillo"},
        {"", ".Tamborillo"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ForceProjectExtension(c.in), c.out) << c.in;
}

TEST_F(ProjectTest, CommandsAskFirstAndNoMeansNothingHappens)
{
    BuildFullProject();
    const std::string file = SaveTo("song.Tamborillo");
    // The question checked below is then the first report.
    rec->reports.clear();

    rec->answers = {false};
    OnFileNew(project, engine.get());
    EXPECT_EQ(project.fragments.Count(), 2);
    EXPECT_EQ(rec->reports.at(0).text,
              "This will clear from memory all the currently-loaded samples, fragments, "
              "and patterns.\n\nAre you sure you want to continue?");

    // The question is answered with yes and the file dialog is then cancelled, which is what the
    // missing path stands for. The project must not be cleared before a file has been chosen.
    rec->answers = {true};
    rec->filePaths = {std::nullopt};
    OnFileOpen(project, engine.get());
    EXPECT_EQ(project.fragments.Count(), 2) << "a cancelled dialog changes nothing";
    ASSERT_EQ(rec->dialogs.size(), 1u);
    EXPECT_FALSE(rec->dialogs[0].save);
    EXPECT_TRUE(rec->dialogs[0].mustExist);
    EXPECT_STREQ(rec->dialogs[0].filter, "Tamborillo files (*.Tamborillo)|*.Tamborillo||");

    // Empties the project, so the two fragments found after the next open must come from the file.
    rec->answers = {true};
    OnFileNew(project, engine.get());
    EXPECT_TRUE(IsEmpty(project));

    rec->answers = {true};
    rec->filePaths = {dir.File("song")}; // the extension is forced
    OnFileOpen(project, engine.get());
    EXPECT_EQ(project.fragments.Count(), 2);

    // The wrong extension is replaced, so the project lands in copy.Tamborillo.
    rec->filePaths = {dir.File("copy.wav")};
    OnFileSave(project, engine.get());
    EXPECT_TRUE(std::filesystem::exists(dir.File("copy.Tamborillo")));
    EXPECT_TRUE(rec->dialogs.back().save);
    EXPECT_TRUE(rec->dialogs.back().overwritePrompt);
    EXPECT_EQ(rec->Warnings().size(), 0u);
}

TEST_F(ProjectTest, ASideFileIsDeletedOnlyWhileNoSavedProjectNamesIt)
{
    struct Case {
        const char* name;
        bool saved;    // a project was saved with the re-timed sample
        bool reopened; // the sample was read back from that project
        bool deleted;
    };
    const Case cases[] = {
        {"never saved", false, false, true},
        {"saved since", true, false, false},
        {"read from a project", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a fresh start, with slot 0 setting the beat length again.
        project.Clear();
        AddSample(0, CountingFrames(800), "first.wav");
        project.slots.ApplyGridMarks(0, 0, 800, 2); // 400 frames per beat
        AddSample(1, CountingFrames(600), "second.wav");
        project.slots.ApplyGridMarks(1, 0, 600, 2); // 300: re-timed to 400
        // Re-timing has put the sound in a new file, so this path is no longer that of second.wav.
        const std::string side = project.slots.Sample(1)->dataPath;
        ASSERT_EQ(project.slots.Sample(1)->ownsDataFile, 1);
        ASSERT_TRUE(std::filesystem::exists(side));
        if (c.saved) {
            ASSERT_TRUE(SaveProjectFile(project, dir.File("song.Tamborillo")));
        }
        if (c.reopened) {
            ASSERT_TRUE(OpenProjectFile(project, dir.File("song.Tamborillo")));
        }
        // Removing the sample is what may delete the file. Once a project has been saved with this
        // path, deleting it would leave that project without its sound.
        project.slots.RemoveSample(1);
        EXPECT_EQ(std::filesystem::exists(side), !c.deleted);
        // Clears away the file where it was kept. In the first case it is already gone, which
        // remove() reports without throwing.
        std::filesystem::remove(side);
    }
}

} // namespace
