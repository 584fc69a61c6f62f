// SPDX-License-Identifier: MIT
#include <filesystem>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>

#include "editor/export_dialog.h"
#include "editor/fragment_wnd.h"
#include "editor/progress_dialog.h"
#include "tests/editor/editor_fixture.h"

namespace fs = std::filesystem;

namespace {

// Drives the export dialog and its progress box through the running editor. The fixture starts the
// editor and gives it two fragments and a pattern that plays. Each export test then queues its
// answers in a script and presses Ctrl+E, and the script fills, checks or answers the boxes in the
// order they open. The script has to be queued before the key is pressed, because the boxes are
// handled while the key press is still being processed. Results are read from the folder on disk.
std::vector<std::string> FolderNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no specified order, so they are sorted before
    // being compared with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

class ExportDialogTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        StartApp();
        AddPlayablePattern(app->Project());
        // The pattern was put straight into the project, so the editor has to be told which parts
        // of it changed.
        app->Show(CChanges::Fragments() | CChanges::Patterns());
    }

    // A box that closes gives the activation back through the window manager;
    // offscreen there is none, so the window is activated before each key.
    void PressExportKey()
    {
        Main().activateWindow();
        // A failed ASSERT leaves just this helper: the key is not sent, but the calling test runs
        // on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
        QTest::keyClick(Window(), Qt::Key_E, Qt::ControlModifier);
    }

    // Fills the dialog and presses OK.
    static CModalScript::Action Fill(const fs::path& folder, const char* name, int format,
                                     bool selectedOnly = false, bool midi = true)
    {
        // Everything is captured by value because the action runs later, when the box opens. Of
        // the name only the pointer is kept, so its text must live until then; the callers pass
        // literals.
        return [=](QWidget* modal) {
            auto* dialog = dynamic_cast<CExportDialog*>(modal);
            ASSERT_NE(dialog, nullptr) << modal->windowTitle().toStdString();
            dialog->folderEdit->setText(QString::fromStdString(folder.string()));
            dialog->nameEdit->setText(name);
            dialog->formatBox->setCurrentIndex(format);
            dialog->selectedOnlyBox->setChecked(selectedOnly);
            dialog->midiBox->setChecked(midi);
            // A click on a disabled button does nothing, so this accepts the dialog only if the
            // settings above left OK enabled.
            dialog->buttons->button(QDialogButtonBox::Ok)->click();
        };
    }
};

TEST_F(ExportDialogTest, CtrlEExportsWhatTheDialogAsksForInItsFormat)
{
    const fs::path folder = dir.path / "kit";
    {
        CModalScript script;
        script.Then(Fill(folder, "beat", 4 /* FLAC, 24-bit */));
        PressExportKey();
    }
    EXPECT_EQ(FolderNames(folder),
              (std::vector<std::string>{"beat-01-copy.flac", "beat-02-copy.flac", "beat-group-1.mid",
                                        "beat-pattern-0.mid", "beat.sfz"}))
        << "the folder typed is made";

    // Only the selected fragment, without the MIDI files, in a folder that
    // holds its file already: asked first, and No leaves everything as it was.
    const fs::path second = dir.path / "second";
    fs::create_directory(second);
    const std::string there = (second / "beat-01-copy.wav").string();
    // One byte that no export would write, so that any overwriting shows.
    WriteBytes(there, {7});
    {
        CModalScript again;
        again.Then(Fill(second, "beat", 0, true, false)).Then([](QWidget* box) {
            ClickBoxButton(box, QMessageBox::No);
        });
        PressExportKey();
    }
    // The missing beat.sfz shows that the question comes before the first file is written, not
    // just before the file that is already there.
    EXPECT_EQ(FolderNames(second), std::vector<std::string>{"beat-01-copy.wav"});
    EXPECT_EQ(ReadBytes(there), std::vector<std::uint8_t>{7});

    {
        CModalScript yes;
        yes.Then(Fill(second, "beat", 0, true, false)).Then([](QWidget* box) {
            ClickBoxButton(box, QMessageBox::Yes);
        });
        PressExportKey();
    }
    EXPECT_EQ(FolderNames(second), (std::vector<std::string>{"beat-01-copy.wav", "beat.sfz"}));
    // Two beats of 100 frames at 4 bytes a frame, two channels of 16 bits, make 800 bytes; with
    // the other 46 the file has 846.
    EXPECT_EQ(ReadBytes(there).size(), 46u + 2 * 100 * 4) << "the first fragment, two beats of 100 frames";
}

TEST_F(ExportDialogTest, TheDialogOffersWhatItCanAndARefusalIsOneWarning)
{
    // The second time the dialog opens with the folder and name of the first.
    const fs::path folder = dir.path / "kit";
    // One script serves all three key presses below, each press using up the next action.
    CModalScript script;
    // This first export really runs; its folder and name are what the second opening must offer
    // again.
    script.Then(Fill(folder, "beat", 0))
        .Then([&](QWidget* modal) {
            auto* dialog = dynamic_cast<CExportDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->folderEdit->text().toStdString(), folder.string());
            EXPECT_EQ(dialog->nameEdit->text(), "beat");
            EXPECT_TRUE(dialog->selectedOnlyBox->isEnabled()) << "the first fragment is selected";
            QPushButton* ok = dialog->buttons->button(QDialogButtonBox::Ok);
            for (QCheckBox* box : {dialog->fragmentsBox, dialog->sfzBox, dialog->midiBox})
                box->setChecked(false);
            // One of the three boxes is enough to enable OK, as the MIDI box shows next.
            EXPECT_FALSE(ok->isEnabled()) << "nothing to export";
            dialog->midiBox->setChecked(true);
            EXPECT_TRUE(ok->isEnabled());
            // Left without exporting, so the third press starts from a closed dialog.
            dialog->reject();
        })
        .Then([](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(message, nullptr);
            EXPECT_TRUE(message->text().startsWith("The project has no fragments"))
                << message->text().toStdString();
            ClickBoxButton(box, QMessageBox::Ok);
        });
    PressExportKey();
    PressExportKey();
    app->Project().fragments.Clear();
    app->Show(CChanges::Fragments());
    PressExportKey();
    EXPECT_EQ(script.Handled(), 3) << "with no fragments the warning comes at once, without the dialog";
}

TEST_F(ExportDialogTest, TheProgressDialogShowsWhenItTakesLongAndCancelStops)
{
    // The 0 is the delay before the dialog may show. The quick one further down leaves it out and
    // finishes before the default delay is over.
    CProgressDialog progress(&Main(), "Exporting", 0);
    EXPECT_FALSE(progress.Dialog().isVisible()) << "not before the first step";
    EXPECT_TRUE(progress.Report(0.25));
    EXPECT_TRUE(QTest::qWaitFor([&] { return progress.Dialog().isVisible(); }));
    EXPECT_TRUE(progress.Dialog().isModal());
    EXPECT_EQ(progress.Dialog().labelText(), "Exporting");
    progress.Dialog().cancel();
    // The cancel reaches the work only through this return value, so whoever reports a step has to
    // look at it and stop.
    EXPECT_FALSE(progress.Report(0.5)) << "Cancel stops the operation";

    CProgressDialog quick(&Main(), "Exporting");
    EXPECT_TRUE(quick.Report(0.5));
    EXPECT_TRUE(quick.Report(1));
    EXPECT_FALSE(quick.Dialog().isVisible()) << "an operation done within half a second shows nothing";
}

} // namespace
