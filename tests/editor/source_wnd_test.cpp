// SPDX-License-Identifier: MIT
// The sample slots window through Qt's real routing from the top-level window:
// loading, selecting, removing, reloading and hearing the slots.
#include <filesystem>
#include <string>
#include <vector>

#include <QMimeData>
#include <QUrl>

#include "app/texts.h"
#include "model/texts.h"
#include "sound/texts.h"
#include "tests/editor/cutting_fixture.h"

namespace {

using SourceWndTest = SlotsTest;

// WAV bytes with one field of the fmt chunk changed.
std::vector<std::uint8_t> WavWith(std::size_t offset, std::uint16_t value, int frames = 100)
{
    // Offsets count from the start of the file, and the field is stored low byte first:
    // WavWith(20, 2) puts 2 at byte 20 and 0 at byte 21. The rest of the file stays as WavBytes
    // made it.
    auto bytes = WavBytes(CountingFrames(frames));
    bytes[offset] = std::uint8_t(value);
    bytes[offset + 1] = std::uint8_t(value >> 8);
    return bytes;
}

TEST_F(SourceWndTest, AClickLoadsIntoTheSlotUnderItOnly)
{
    struct Case {
        int x, y, slot; // -1: none
    };
    // The filled cases are opposite corners of each slot, the others lie one point or more
    // outside. Slot 0 answers from 65,26 to 303,48 inclusive, one point further right and down
    // than its 238 x 22 label, which ends at 302,47. Columns 304 to 307 and rows 49 to 52 belong
    // to no slot.
    const Case cases[] = {
        {65, 26, 0},   {303, 48, 0}, {150, 30, 0},  {308, 26, 1},  {546, 48, 1},  {65, 53, 2},
        {303, 75, 2},  {308, 53, 3}, {546, 75, 3},  {304, 30, -1}, {307, 60, -1}, {150, 49, -1},
        {400, 52, -1}, {64, 30, -1}, {547, 30, -1}, {150, 25, -1}, {150, 76, -1}, {20, 60, -1},
    };
    const std::string wav = CountingWav("a.wav", 500);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        AnswerDialog(wav);
        requests.clear();
        Click(Src(c.x, c.y));
        EXPECT_EQ(requests.size(), c.slot == -1 ? 0u : 1u);
        for (int s = 0; s < kSlotCount; ++s)
            EXPECT_EQ(Slots().Sample(s) != nullptr, s == c.slot) << "slot " << s;
        // The next case loads the same file, which would be refused as already loaded if it were
        // still in a slot.
        if (c.slot != -1) Slots().RemoveSample(c.slot);
        Slots().selectedSlot = -1;
    }
}

TEST_F(SourceWndTest, ALoadedSlotGetsItsLabelIsSelectedAndShownForCutting)
{
    const std::string wav = LoudWav("beat.wav", 4000);
    Load(2, wav);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].save);
    EXPECT_TRUE(requests[0].mustExist);
    EXPECT_STREQ(requests[0].defaultExtension, "wav");
    EXPECT_EQ(QtNameFilters(requests[0].filter),
              (QStringList{"Sound files (*.wav *.aif *.aiff *.flac *.ogg *.opus *.mp3)", "All files (*)"}));

    EXPECT_EQ(Slots().Sample(2)->dataPath, wav);
    EXPECT_EQ(Slots().selectedSlot, 2);
    EXPECT_EQ(Cutting().Slot(), 2);
    ASSERT_NE(Source().Label(2), nullptr);
    EXPECT_EQ(Source().Label(2)->Width(), 238);
    EXPECT_EQ(Source().Label(2)->Height(), 22);

    // The label is drawn at its place with the selection frame: two black
    // rings, the picture's own pixels inside them.
    const CPicture& frame = Source().Frame();
    const QRgb black = qRgb(0, 0, 0);
    // Slot 2's label starts at 65,53 and is 238 x 22, so its last pixel is 302,74. The outer ring
    // is tested at two corners and along all four sides, the inner one, a pixel further in, at two
    // corners.
    for (const QPoint ring : {QPoint(65, 53), QPoint(66, 54), QPoint(302, 74), QPoint(301, 73),
                              QPoint(200, 53), QPoint(200, 74), QPoint(65, 60), QPoint(302, 60)})
        EXPECT_EQ(ColourAt(frame, ring.x(), ring.y()), black) << ring.x() << "," << ring.y();
    EXPECT_EQ(ColourAt(frame, 65 + 200, 53 + 11), Rgb(kSlotColours[2])) << "full ink in the slot's colour";
    // Row 2 is the first one inside the two rings, which take rows 0 and 1. The loud sample has to
    // fill the label up to there.
    EXPECT_EQ(ColourAt(frame, 65 + 200, 53 + 2), Rgb(kSlotColours[2]));

    // Another slot takes the selection and the frame.
    Load(1, CountingWav("other.wav", 4000));
    EXPECT_EQ(Slots().selectedSlot, 1);
    // The old frame must have been drawn over: 65,53 is the corner of slot 2's outer ring, 308,26
    // that of slot 1's.
    EXPECT_NE(ColourAt(Source().Frame(), 65, 53), black);
    EXPECT_EQ(ColourAt(Source().Frame(), 308, 26), black);
    // A click on a filled slot selects it without a dialog.
    requests.clear();
    Click(SlotPoint(2));
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(Slots().selectedSlot, 2);
    EXPECT_EQ(Cutting().Slot(), 2);
}

TEST_F(SourceWndTest, ClickingTheSelectedSlotAgainStartsTheCuttingWindowOver)
{
    Load(0, CountingWav("a.wav", 40000));
    Drag(Wave(0, 10), Wave(100, 10));
    Click(Wave(290, 45)); // the digit, between columns 100 and 480: two beats
    // The start mark and the beat count must first differ from their initial values, or the checks
    // after the second click would prove nothing.
    ASSERT_NE(Cutting().StartMark(), 0);
    ASSERT_EQ(Cutting().MarkBeats(), 2);
    Click(SlotPoint(0));
    EXPECT_EQ(Cutting().StartMark(), 0);
    // The end mark is the index of the last frame, so 40000 frames give 39999.
    EXPECT_EQ(Cutting().EndMark(), 39999);
    EXPECT_EQ(Cutting().MarkBeats(), 1);
}

TEST_F(SourceWndTest, CancellingTheDialogKeepsTheSelection)
{
    Load(0, CountingWav("a.wav", 500));
    // An empty optional stands for a dialog closed without a file.
    AnswerDialog(std::nullopt);
    Click(SlotPoint(3));
    EXPECT_EQ(Slots().Sample(3), nullptr);
    EXPECT_EQ(Slots().selectedSlot, 0);
    EXPECT_EQ(Cutting().Slot(), 0);
}

TEST_F(SourceWndTest, AFileThatIsRefusedWarnsAndLeavesTheSlotEmpty)
{
    const std::string loaded = CountingWav("loaded.wav", 500);
    Load(0, loaded);
    struct Case {
        const char* name;
        std::string path;
        const char* text;
    };
    // In the plain WAV header, byte 20 holds the format tag, where 1 is uncompressed PCM, byte 22
    // the channel count and byte 34 the bits per sample. The corrupt file has a RIFF header but
    // JUNK where WAVE belongs. A single frame is refused with the same text as a corrupt file.
    const Case cases[] = {
        {"already loaded", loaded, kSameFileText},
        {"missing", dir / "missing.wav", kCannotOpenWavText},
        {"no channels", dir.Write("none.wav", WavWith(22, 0)), kNotStereoWavText},
        {"no bits", dir.Write("nothing.wav", WavWith(34, 0)), kNotStereoWavText},
        {"compressed", dir.Write("adpcm.wav", WavWith(20, 2)), kCompressedWavText},
        {"corrupt", dir.Write("corrupt.wav", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'J', 'U', 'N', 'K'}),
         kCorruptWavText},
        {"one frame", dir.Write("one.wav", WavBytes(CountingFrames(1))), kCorruptWavText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxTexts.clear();
        CModalScript script;
        script.Then(Answer(QMessageBox::Ok));
        AnswerDialog(c.path);
        Click(SlotPoint(1));
        // The warning may open only after the click has returned, so the event loop has to run
        // until the script has answered it.
        QTRY_COMPARE(script.Handled(), 1);
        ASSERT_EQ(boxTexts.size(), 1u);
        // Compared as a prefix, since the box may add more after the fixed text.
        EXPECT_EQ(boxTexts[0].rfind(c.text, 0), 0u) << boxTexts[0];
        EXPECT_EQ(Slots().Sample(1), nullptr);
        EXPECT_EQ(Source().Label(1), nullptr);
        // Slot 0 was selected before the attempt; a refused file must not move the selection or
        // the cutting window.
        EXPECT_EQ(Slots().selectedSlot, 0);
        EXPECT_EQ(Cutting().Slot(), 0);
    }
}

TEST_F(SourceWndTest, RemovingAsksFirstAndKeepsFragmentsAndTheBeatLength)
{
    const QPoint remove = Src(580, 30);
    // No selection: no question, nothing happens.
    {
        CModalScript none;
        Click(remove);
    }
    // Four beats over frames 0 to 1600 make a beat of 400 frames, the length expected to survive
    // the removal below.
    LoadWithGrid(1, CountingWav("a.wav", 4000), 0, 1600, 4);
    app->Project().fragments.Append(app->Project().fragments.CutFromSlot(1, 0, 2));

    CModalScript script;
    // The answers are used in order: No for the first click on the button, Yes for the second.
    script.Then(Answer(QMessageBox::No)).Then(Answer(QMessageBox::Yes));
    Click(remove);
    EXPECT_EQ(boxTexts, std::vector<std::string>{kRemoveSampleQuestionText});
    EXPECT_NE(Slots().Sample(1), nullptr) << "No keeps it";
    EXPECT_EQ(Slots().selectedSlot, 1);

    Click(remove);
    EXPECT_EQ(Slots().Sample(1), nullptr);
    EXPECT_EQ(Source().Label(1), nullptr);
    EXPECT_EQ(Slots().selectedSlot, -1);
    EXPECT_EQ(Cutting().Slot(), -1);
    // A fragment cut from a slot refers to that slot's sample. Once the sample is removed, the
    // fragment has to carry its sound itself, which is what inline means here.
    EXPECT_TRUE(app->Project().fragments.At(0)->IsInline());
    EXPECT_EQ(Slots().beatLength, 400);
    EXPECT_EQ(std::filesystem::exists(dir / "a.wav"), true) << "the user's file stays";
}

TEST_F(SourceWndTest, ResetLoadsTheOriginalAgainOrLeavesTheSlotAsItWas)
{
    // Slot 0 sets the beat length; slot 1 is re-timed into a side file.
    LoadWithGrid(0, CountingWav("first.wav", 4000), 0, 1600, 4);
    const std::string original = CountingWav("second.wav", 5000);
    // The first grid set a beat of 1600 / 4 = 400 frames. This one has 2000 / 4 = 500, so the
    // sample must be re-timed, and the slot then plays from a new file instead of the original.
    LoadWithGrid(1, original, 0, 2000, 4);
    const std::string sideFile = Slots().Sample(1)->dataPath;
    ASSERT_NE(sideFile, original);
    ASSERT_TRUE(std::filesystem::exists(sideFile));
    app->Project().fragments.Append(app->Project().fragments.CutFromSlot(1, 1, 3));
    const QPoint reset = Cut(588, 34);

    struct Case {
        const char* name;
        std::function<void()> arrange, undo;
        const char* text;
    };
    const std::string moved = dir / "moved.wav";
    // Each case blocks the reset in its own way and then takes the obstacle away, so the next case
    // and the successful reset start from the same state. Slot 2 can take the original because
    // slot 1 now holds the side file's path.
    const Case refusals[] = {
        {"the original has moved", [&] { std::filesystem::rename(original, moved); },
         [&] { std::filesystem::rename(moved, original); }, kCannotOpenWavText},
        {"another slot holds it now", [&] { Slots().ImportWav(2, original); },
         [&] { Slots().RemoveSample(2); }, kSameFileText},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.name);
        c.arrange();
        boxTexts.clear();
        CModalScript script;
        script.Then(Answer(QMessageBox::Ok));
        Click(reset);
        QTRY_COMPARE(script.Handled(), 1);
        ASSERT_EQ(boxTexts.size(), 1u);
        EXPECT_EQ(boxTexts[0].rfind(c.text, 0), 0u) << boxTexts[0];
        // A refused reset must change nothing: not the path, the grid, the side file, the
        // fragment's link to the slot or the cutting window's beat mode.
        const CSample* sample = Slots().Sample(1);
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->dataPath, sideFile);
        EXPECT_TRUE(sample->HasGrid());
        EXPECT_TRUE(std::filesystem::exists(sideFile));
        EXPECT_FALSE(app->Project().fragments.At(0)->IsInline());
        EXPECT_EQ(Cutting().Slot(), 1);
        EXPECT_TRUE(Cutting().BeatMode());
        c.undo();
    }

    // With the original in its place the reset takes it, without the grid.
    Click(reset);
    // Looked up again, because the reset puts another sample in the slot and the earlier pointer
    // may no longer be valid.
    const CSample* sample = Slots().Sample(1);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->dataPath, original);
    EXPECT_FALSE(sample->HasGrid());
    // The fragment was cut from the re-timed sound, which the slot no longer holds, so it has to
    // keep that sound itself.
    EXPECT_TRUE(app->Project().fragments.At(0)->IsInline());
    EXPECT_EQ(Slots().selectedSlot, 1);
    EXPECT_EQ(Cutting().Slot(), 1);
    EXPECT_FALSE(Cutting().BeatMode());

    // The re-timed sample can come back with its sound until the history
    // lets it go.
    EXPECT_TRUE(std::filesystem::exists(sideFile));
    Main().activateWindow(); // the boxes took it, and offscreen nothing gives it back
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    QTest::keyClick(Window(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_NE(Slots().Sample(1), nullptr);
    EXPECT_EQ(Slots().Sample(1)->dataPath, sideFile);
    EXPECT_TRUE(Slots().Sample(1)->HasGrid());
    // Undo brings back the fragment's link along with the sample, not the slot alone.
    EXPECT_FALSE(app->Project().fragments.At(0)->IsInline());
    QTest::keyClick(Window(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Slots().Sample(1)->dataPath, original);
    // After the redo the history is what still keeps the re-timed sample. Clearing it lets the
    // sample go, and the side file is deleted with it.
    app->History().Clear();
    EXPECT_FALSE(std::filesystem::exists(sideFile));
}

TEST_F(SourceWndTest, ALeftReleaseActsOnlyAfterAPressInTheSameWindow)
{
    LoadWithGrid(0, CountingWav("a.wav", 4000), 0, 1600, 4);
    app->Project().fragments.Append(app->Project().fragments.CutFromSlot(0, 0, 1));
    const QPoint reset = Cut(588, 34), remove = Src(580, 30);

    // Pressed on a slot, let go on the reset button: no reset.
    Press(SlotPoint(0));
    Move(reset);
    Release(reset);
    // A reset would have dropped the grid and made the fragment inline, so these two checks show
    // that none took place.
    EXPECT_TRUE(Slots().Sample(0)->HasGrid());
    EXPECT_FALSE(app->Project().fragments.At(0)->IsInline());

    // Pressed on the cutting window, let go on an empty slot or the remove
    // button: no dialog, no question.
    CModalScript none;
    requests.clear();
    // Both targets lie in the slots window while the press is made in the cutting window.
    for (const QPoint target : {SlotPoint(3), remove}) {
        Press(Wave(300, 60));
        Move(target);
        Release(target);
    }
    EXPECT_TRUE(requests.empty());
    EXPECT_NE(Slots().Sample(0), nullptr);

    // Qt itself drops a release it saw no press for; one that a platform
    // delivers all the same, straight to the window, does nothing either.
    QTest::mouseRelease(&Source(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 60));
    QTest::mouseRelease(&Cutting(), Qt::LeftButton, Qt::NoModifier, QPoint(588, 34));
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(Slots().Sample(0)->HasGrid());
}

TEST_F(SourceWndTest, TheRightButtonPlaysTheSlotUntilItIsLetGoAnywhere)
{
    const std::string wav = CountingWav("a.wav", 3000);
    Load(0, wav);
    struct Case {
        const char* name;
        QPoint release;
    };
    const Case cases[] = {
        {"on the slot", SlotPoint(0)},
        {"over the pattern strip", QPoint(300, 260)},
        {"outside the main window", QPoint(700, 500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The device's record keeps growing through the cases, so writes and resets are compared
        // with the counts taken just before.
        const std::size_t writes = Writes();
        Press(SlotPoint(0), Qt::RightButton);
        ASSERT_EQ(Writes(), writes + 1);
        const auto& audition = device.writes.back();
        EXPECT_TRUE(audition.looping);
        // One looping write holds all 3000 frames, so the sound repeats without further writes
        // while the button is held.
        EXPECT_EQ(audition.frames, CountingFrames(3000)) << "the whole sample";
        const int resets = Resets();
        Move(c.release);
        Release(c.release, Qt::RightButton);
        EXPECT_EQ(Resets(), resets + 1) << "the release stops it";
        EXPECT_EQ(Writes(), writes + 1);
    }

    // An empty slot plays nothing; its release still stops the sound.
    const std::size_t writes = Writes();
    const int resets = Resets();
    // The press finds no sample and writes nothing, but the release resets the device whether or
    // not anything was playing.
    Click(SlotPoint(3), Qt::RightButton);
    EXPECT_EQ(Writes(), writes);
    EXPECT_EQ(Resets(), resets + 1);

    // A right release whose press was elsewhere stops nothing.
    QTest::mouseRelease(&Source(), Qt::RightButton, Qt::NoModifier, QPoint(150, 30));
    EXPECT_EQ(Resets(), resets + 1);
}

TEST_F(SourceWndTest, ABoxOpeningWhileTheRightButtonIsHeldStopsTheSound)
{
    Load(0, CountingWav("a.wav", 3000));
    Press(SlotPoint(0), Qt::RightButton);
    // Counted after the press, so that a reset made in starting the sound is not taken for the
    // stop.
    const int resets = Resets();
    app->Services().PrepareModal(); // what every box does first
    EXPECT_EQ(Resets(), resets + 1);
    // The release that the box swallowed would have come later: nothing more.
    Release(SlotPoint(0), Qt::RightButton);
    EXPECT_EQ(Resets(), resets + 1);
}

using DropTest = SlotsTest;

TEST_F(DropTest, DroppedFilesFillTheDroppedSlotAndThenTheOtherEmptyOnes)
{
    Load(1, CountingWav("held.wav", 500));
    // Five files meet three empty slots. a.wav takes slot 3, none.wav is refused, b.wav and c.wav
    // take slots 0 and 2, passing over the filled slot 1, and d.wav finds no room. That makes two
    // boxes: one for the refused file, one for too many files.
    const QStringList files = {Q(CountingWav("a.wav", 500)), Q(dir.Write("none.wav", WavWith(22, 0))),
                               Q(CountingWav("b.wav", 500)), Q(CountingWav("c.wav", 500)),
                               Q(CountingWav("d.wav", 500))};
    CModalScript script;
    script.Then(Answer(QMessageBox::Ok)).Then(Answer(QMessageBox::Ok));
    Drop(QPoint(400, 60), files); // slot 3
    QTRY_COMPARE(script.Handled(), 2);
    EXPECT_EQ(boxTexts[0].rfind(kNotStereoWavText, 0), 0u);
    EXPECT_EQ(boxTexts[1].rfind(kDropTooManyText, 0), 0u);
    EXPECT_EQ(Slots().Sample(3)->dataPath, dir / "a.wav");
    EXPECT_EQ(Slots().Sample(0)->dataPath, dir / "b.wav") << "the refused file leaves its slot to the next";
    EXPECT_EQ(Slots().Sample(2)->dataPath, dir / "c.wav");
    EXPECT_EQ(Slots().Sample(1)->dataPath, dir / "held.wav");
    // The selection goes to the slot the files were dropped on, not to the last one filled.
    EXPECT_EQ(Slots().selectedSlot, 3);
    EXPECT_EQ(Cutting().Slot(), 3);
}

TEST_F(DropTest, ADropOnAFilledSlotOrBesideTheSlotsIsRefused)
{
    Load(0, CountingWav("held.wav", 500));
    // In turn: on the filled slot 0, left of the slots, and in the gap between slots 0 and 1.
    for (const QPoint at : {QPoint(150, 30), QPoint(20, 60), QPoint(305, 30)}) {
        SCOPED_TRACE(std::to_string(at.x()) + "," + std::to_string(at.y()));
        boxTexts.clear();
        CModalScript script;
        script.Then(Answer(QMessageBox::Ok));
        Drop(at, {Q(CountingWav("new.wav", 500))});
        QTRY_COMPARE(script.Handled(), 1);
        EXPECT_EQ(boxTexts[0].rfind(kDropOnEmptySlotText, 0), 0u);
        // Slots 1 to 3 are empty throughout, so this shows that a refused drop is not passed on to
        // another slot.
        EXPECT_EQ(Slots().FindSlotByPath(dir / "new.wav"), -1);
        EXPECT_EQ(Slots().selectedSlot, 0);
    }
}

} // namespace
