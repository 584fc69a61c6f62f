// SPDX-License-Identifier: MIT
// A recording that has gone while the editor runs, or that a project names
// without needing it, costs nothing that memory holds: every place that
// would read it says so in a warning that names the file, and the editor
// goes on.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QMessageBox>

#include "app/project_commands.h"
#include "app/sample_commands.h"
#include "editor/cutting_wnd.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/model_fixture.h"

namespace {

namespace fs = std::filesystem;

// Points of the main window.
QPoint SlotPoint(int slot)
{
    return {slot % 2 == 0 ? 150 : 400, 48 + (slot / 2 == 0 ? 35 : 60)};
}
QPoint Beat(int shown)
{
    return {65 + shown * 32 + 10, 129 + 28 + 20};
}
QPoint Frag(int x, int y)
{
    return {x, 309 + y};
}

class GoneRecordingsTest : public EditorTest {
public: // for the cases' actions
    // A recording of 8 beats of 400 frames in slot 0 with its grid, shown in
    // the cutting window, and two beats of it cut into a fragment; a second
    // recording in slot 1 that no fragment needs.
    void MakeProject()
    {
        CProject& p = app->Project();
        kick = dir.Write("kick.wav", WavBytes(CountingFrames(3200)));
        hats = dir.Write("hats.wav", WavBytes(CountingFrames(1600, 5000)));
        app->Show(ImportSample(p, 0, kick));
        app->Show(ApplyGrid(p, 0, 0, 3200, 8));
        app->Show(ImportSample(p, 1, hats));
        app->Show(SelectSlot(p, 0));
        ASSERT_TRUE(app->cuttingWnd->BeatMode());
        CEditStep step(p);
        p.fragments.Append(p.fragments.CutFromSlot(0, 0, 2));
    }
    QWindow* W() { return Window(); }
    CEditorApp& App() { return *app; }
    std::string Song() const { return dir / "song.Tamborillo"; }

    std::string kick, hats;
};

TEST_F(GoneRecordingsTest, EveryReadOfAGoneRecordingIsAWarningThatNamesIt)
{
    struct Case {
        const char* name;
        const char* gone; // "kick" or "hats"
        std::function<void(GoneRecordingsTest&)> act;
        std::vector<QMessageBox::StandardButton> questions; // answered before the warning
    };
    const Case cases[] = {
        {"the slot's right button",
         "kick",
         [](GoneRecordingsTest& t) {
             QTest::mousePress(t.W(), Qt::RightButton, Qt::NoModifier, SlotPoint(0));
             QTest::mouseRelease(t.W(), Qt::RightButton, Qt::NoModifier, SlotPoint(0));
         },
         {}},
        {"the cutting window's right button on a beat",
         "kick",
         [](GoneRecordingsTest& t) {
             QTest::mousePress(t.W(), Qt::RightButton, Qt::NoModifier, Beat(3));
             QTest::mouseRelease(t.W(), Qt::RightButton, Qt::NoModifier, Beat(3));
         },
         {}},
        {"cutting beats into a fragment",
         "kick",
         [](GoneRecordingsTest& t) {
             QTest::mousePress(t.W(), Qt::LeftButton, Qt::NoModifier, Beat(4));
             QTest::mouseMove(t.W(), Beat(5));
             QTest::mouseRelease(t.W(), Qt::LeftButton, Qt::NoModifier, Beat(5));
             QTest::mousePress(t.W(), Qt::LeftButton, Qt::NoModifier, Beat(4));
             QTest::mouseMove(t.W(), Frag(300, 60));
             QTest::mouseMove(t.W(), Frag(320, 50));
             QTest::mouseRelease(t.W(), Qt::LeftButton, Qt::NoModifier, Frag(320, 50));
         },
         {}},
        {"selecting the slot again",
         "hats",
         [](GoneRecordingsTest& t) {
             QTest::mouseClick(t.W(), Qt::LeftButton, Qt::NoModifier, SlotPoint(1));
         },
         {}},
        {"undo bringing the sample back",
         "kick",
         [](GoneRecordingsTest& t) {
             t.App().Show(RemoveSelectedSampleAsked(t.App().Project())); // slot 0's
             t.App().OnEditUndo();
         },
         {QMessageBox::Yes}},
        {"re-timing it by a grid",
         "hats",
         [](GoneRecordingsTest& t) { t.App().Show(ApplyGrid(t.App().Project(), 1, 0, 1600, 3)); },
         {}},
        {"re-timing it by a change of tempo",
         "kick",
         [](GoneRecordingsTest& t) {
             t.App().Show(SetBeatLength(t.App().Project(), &t.App().Engine(), 300));
         },
         {}},
        {"opening a project whose unused recording is gone",
         "hats",
         [](GoneRecordingsTest& t) {
             // As the commands open it, without the editor's questions.
             t.App().Show(OpenNamedProject(t.App().Project(), nullptr, t.Song()));
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartApp();
        ASSERT_NO_FATAL_FAILURE(MakeProject());
        ASSERT_TRUE(SaveProjectFile(app->Project(), dir / "song.Tamborillo"));
        const int fragments = app->Project().fragments.Count();
        const std::string gone = std::string(c.gone) == "kick" ? kick : hats;
        fs::remove(gone);

        std::vector<std::string> warnings;
        CModalScript script;
        for (QMessageBox::StandardButton answer : c.questions)
            script.Then([answer](QWidget* modal) { ClickBoxButton(modal, answer); });
        script.Then([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            warnings.push_back(box->text().toStdString());
            // Not through the window: a box raised inside a press, whose
            // button is still down, takes no click of the test's.
            box->button(QMessageBox::Ok)->click();
        });
        c.act(*this);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !warnings.empty(); }, 2000)) << "no warning";
        EXPECT_NE(warnings[0].find(gone), std::string::npos) << warnings[0];
        EXPECT_TRUE(Main().isVisible()) << "the editor goes on";
        EXPECT_FALSE(app->Engine().IsPlaying());
        EXPECT_EQ(app->Project().fragments.Count(), fragments) << "nothing in memory was lost";
        app.reset();
    }
}

} // namespace
