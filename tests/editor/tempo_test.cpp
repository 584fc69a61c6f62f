// SPDX-License-Identifier: MIT
// The tempo in the editor: its readout in the pattern window, the tempo
// dialog before and after the first grid, and its refusals.
#include <memory>
#include <string>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "editor/pattern_wnd.h"
#include "editor/tempo_dialog.h"
#include "editor/texts.h"
#include "model/tempo.h"
#include "tests/editor/cutting_fixture.h"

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
    void PressT()
    {
        Main().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
        QTest::keyClick(Window(), Qt::Key_T);
    }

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

} // namespace
