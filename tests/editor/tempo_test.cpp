// SPDX-License-Identifier: MIT
// The tempo in the editor: its readout in the pattern window, the tempo
// dialog before and after the first grid, and its refusals; DETECT and the
// snap of a mark dragged with Shift.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "editor/pattern_wnd.h"
#include "editor/tempo_dialog.h"
#include "editor/texts.h"
#include "model/sample_beats.h"
#include "model/tempo.h"
#include "sound/beat_detection.h"
#include "sound/texts.h"
#include "tests/editor/cutting_fixture.h"
#include "tests/support/drum_loops.h"

namespace {

constexpr std::int32_t kBeat = 29400; // 90 BPM

class TempoTest : public SlotsTest {
protected:
    // The tempo dialog's answer: its explanation is kept, the tempo typed, OK.
    CModalScript::Action TypeTempo(const QString& bpm)
    {
        return [this, bpm](QWidget* modal) {
            auto* dialog = dynamic_cast<CTempoDialog*>(modal);
            ASSERT_NE(dialog, nullptr) << modal->windowTitle().toStdString();
            about = dialog->findChild<QLabel*>("about")->text().toStdString();
            shownTempo = dialog->TempoField()->text().toStdString();
            dialog->TempoField()->setText(bpm);
            // Clicked after the script's tick: a refusal's box opens inside it.
            QPushButton* ok = dialog->findChild<QPushButton*>("IDOK");
            QTimer::singleShot(0, ok, [ok] { ClickWidget(ok); });
        };
    }
    CModalScript::Action Cancel()
    {
        return [](QWidget* modal) { ClickWidget(modal->findChild<QPushButton*>("IDCANCEL")); };
    }
    // The key of the main window, once it is active again after a box.
    void PressT() { PressKey(Qt::Key_T); }
    void PressKey(Qt::Key key)
    {
        Main().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
        QTest::keyClick(Window(), key);
    }
    // A drum loop of 16 beats at 120 BPM whose first beat comes after 0.1 s.
    std::string DrumLoop()
    {
        loop = drum_loops::SynthLoop({"16 beats at 120 after 0.1 s", 120, 4, 0.5, 0.1});
        return dir.Write("drums.wav", WavBytes(loop.frames));
    }

    drum_loops::CLoop loop;

    std::string about, shownTempo;
};

TEST_F(TempoTest, TheReadoutSaysTheTempoAndNoneBeforeTheFirstGrid)
{
    EXPECT_EQ(TempoReadoutText(-1), "Tempo not set");
    EXPECT_EQ(TempoReadoutText(kBeat), "Tempo 90.00 BPM");
    EXPECT_EQ(TempoReadoutText(22050), "Tempo 120.00 BPM");

    // The first grid sets it, and the pattern window draws it anew.
    const int before = app->patternWnd->Redraws();
    LoadWithGrid(0, CountingWav("loop.wav", 16 * kBeat), 0, 8 * kBeat, 8);
    EXPECT_EQ(app->patternWnd->Redraws() - before, 1);
    EXPECT_EQ(app->Project().BeatLength(), kBeat);
    // A second grid at that tempo changes no tempo: the pattern window stays.
    const int after = app->patternWnd->Redraws();
    Load(1, CountingWav("other.wav", 4 * kBeat));
    app->Show(ApplyGrid(app->Project(), 1, 0, 4 * kBeat - 1, 4));
    EXPECT_EQ(app->patternWnd->Redraws(), after);
}

TEST_F(TempoTest, BeforeAnyGridTheTempoTypedIsTheOneTheFirstGridIsReTimedTo)
{
    {
        CModalScript script;
        script.Then(TypeTempo("120"));
        PressT();
    }
    EXPECT_EQ(about, kTempoFirstText);
    EXPECT_EQ(shownTempo, "") << "no tempo yet";
    EXPECT_EQ(app->Project().BeatLength(), 22050);
    EXPECT_TRUE(boxTexts.empty());

    // The first grid of a 90 BPM loop is re-timed to it.
    LoadWithGrid(0, CountingWav("loop.wav", 16 * kBeat), 0, 8 * kBeat, 8);
    EXPECT_EQ(Slots().Sample(0)->beatCount, 16);
    EXPECT_EQ(Slots().Sample(0)->frameCount, 16 * 22050);

    // A click on the readout opens the dialog too, with the tempo as it is.
    {
        CModalScript script;
        script.Then(Cancel());
        const QPoint readout(CPatternWnd::kTempoReadout.left + 5, CPatternWnd::kRect.top + 88);
        Click(readout);
    }
    EXPECT_EQ(app->Project().BeatLength(), 22050);
}

TEST_F(TempoTest, AfterAGridEverySampleIsReTimedInOneStepThatUndoTakesBack)
{
    LoadWithGrid(0, CountingWav("loop.wav", 16 * kBeat), 0, 8 * kBeat, 8);
    // A fragment that holds its own sound: kept as it is, and the user told.
    auto fragment = std::make_unique<CFragment>();
    fragment->id = app->Project().NewFragmentId();
    fragment->lengthBeats = 1;
    fragment->frames.assign(std::size_t(kBeat) * 2, std::int16_t(7));
    app->Project().fragments.Append(std::move(fragment));
    {
        CModalScript script;
        script.Then(TypeTempo("120")).Then(Answer(QMessageBox::Ok));
        PressT();
    }
    EXPECT_EQ(about, kTempoRetimeText);
    EXPECT_EQ(shownTempo, "90.00");
    EXPECT_EQ(app->Project().BeatLength(), 22050);
    EXPECT_EQ(Slots().Sample(0)->frameCount, 16 * 22050);
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_EQ(boxTexts[0], InlineFragmentsKeptText(1));
    EXPECT_EQ(boxTexts[0],
              "One fragment holds its own sound and was kept as it is: at a slower tempo they end "
              "in silence, at a faster one their ends are cut.");

    app->OnEditUndo();
    EXPECT_EQ(app->Project().BeatLength(), kBeat);
    EXPECT_EQ(Slots().Sample(0)->frameCount, 16 * kBeat);
    EXPECT_TRUE(Cutting().BeatMode());
}

TEST_F(TempoTest, ATempoThatIsNoNumberOrGivesNoBeatIsRefusedAndTheDialogStaysOpen)
{
    LoadWithGrid(0, CountingWav("loop.wav", 16 * kBeat), 0, 8 * kBeat, 8);
    for (const char* typed : {"fast", "", "0", "-90", "0.5", "1e12", "nan"}) {
        SCOPED_TRACE(typed);
        boxTexts.clear();
        CModalScript script;
        script.Then(TypeTempo(typed)).Then(Answer(QMessageBox::Ok)).Then(Cancel());
        PressT();
        ASSERT_EQ(boxTexts.size(), 1u);
        EXPECT_EQ(boxTexts[0].rfind(kTempoRefusedText, 0), 0u) << boxTexts[0];
        EXPECT_EQ(app->Project().BeatLength(), kBeat);
        EXPECT_EQ(Slots().Sample(0)->frameCount, 16 * kBeat);
    }
    // A comma for the point is the tempo a musician means.
    CModalScript script;
    script.Then(TypeTempo(" 174,5 "));
    PressT();
    EXPECT_EQ(app->Project().BeatLength(), *BeatLengthForBpm(174.5));
}

TEST_F(TempoTest, DetectPlacesTheMarksAroundNineBeatsAndAppliesNothing)
{
    Load(0, DrumLoop());
    if (!BeatDetectionAvailable()) {
        CModalScript script;
        script.Then(Answer(QMessageBox::Ok));
        PressKey(Qt::Key_D);
        ASSERT_EQ(boxTexts.size(), 1u);
        EXPECT_EQ(boxTexts[0].rfind(kNoDetectorText, 0), 0u) << boxTexts[0];
        GTEST_SKIP() << "this build has no beat detection";
    }
    Cutting().ShowSlot(0);
    PressKey(Qt::Key_D);
    EXPECT_TRUE(boxTexts.empty());
    EXPECT_NEAR(Cutting().StartMark(), 4410, 44);
    EXPECT_EQ(Cutting().MarkBeats(), 9);
    EXPECT_NEAR(Cutting().EndMark(), 4410 + 9 * 22050, 44);
    EXPECT_FALSE(Cutting().BeatMode()) << "nothing applied";
    EXPECT_EQ(app->Project().BeatLength(), -1);

    // APPLY gives the grid the marks say.
    Click(Cut(588, 71));
    ASSERT_TRUE(Cutting().BeatMode());
    EXPECT_EQ(Slots().Sample(0)->framesPerBeat, 22050);
    EXPECT_EQ(Slots().Sample(0)->beatCount, 16);
    // In beat mode there are no marks to place: the key does nothing.
    PressKey(Qt::Key_D);
    EXPECT_TRUE(boxTexts.empty());
}

TEST_F(TempoTest, SilenceHasNoBeatToDetectAndTheMarksStay)
{
    if (!BeatDetectionAvailable()) GTEST_SKIP() << "this build has no beat detection";
    Load(0, dir.Write("quiet.wav", WavBytes(std::vector<std::int16_t>(2 * 100000, 0))));
    CModalScript script;
    script.Then(Answer(QMessageBox::Ok));
    PressKey(Qt::Key_D);
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_EQ(boxTexts[0].rfind(kNoBeatText, 0), 0u) << boxTexts[0];
    EXPECT_EQ(Cutting().StartMark(), 0);
    EXPECT_EQ(Cutting().EndMark(), 99999);
}

TEST_F(TempoTest, ShiftSnapsADraggedMarkToTheNearestHit)
{
    if (!BeatDetectionAvailable()) GTEST_SKIP() << "this build has no beat detection";
    Load(0, DrumLoop());
    const std::vector<std::int64_t> hits = DetectBeats(loop.frames).onsets;
    const auto frames = std::int64_t(loop.frames.size() / 2);
    // A hit near the ninth beat, and a column of the whole view past it.
    const auto hit = *std::lower_bound(hits.begin(), hits.end(), 4410 + 8 * 22050 - 100);
    const int column = int((hit + frames / 481) * 481 / frames) + 1;

    Drag(Wave(480, 20), Wave(column, 20), Qt::ShiftModifier);
    EXPECT_EQ(Cutting().EndMark(), hit);
    // Without Shift the mark stays at the frame of its column.
    Drag(Wave(int(hit * 481 / frames), 20), Wave(column + 1, 20));
    EXPECT_EQ(Cutting().EndMark(), std::int32_t(frames * (column + 1) / 481));
}

} // namespace
