// SPDX-License-Identifier: MIT
// Unsaved edits through the real windows: the title shows them, closing, New
// and Open ask about them (and only about them), Ctrl+S saves to the
// project's own file.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QMessageBox>

#include "app/project_commands.h"
#include "app/texts.h"
#include "model/history.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/model_fixture.h"

namespace {

class UnsavedEditsTest : public EditorTest {
protected:
    // A key through the window; a box that closed took the activation, and
    // offscreen nothing gives it back as a window manager would.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        Main().activateWindow();
        // ASSERT leaves only this helper: on failure the key isn't sent, but the test that called
        // it runs on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
        QTest::keyClick(Window(), key, modifiers);
    }
    // The file dialog's answers from now on, each request kept.
    void DialogAnswers(std::optional<std::string> path)
    {
        // The path is copied into the function, so it outlives the caller's argument and answers
        // every request until the next call replaces it. An empty optional stands for a cancelled
        // dialog, and that request is logged too.
        app->Services().SetFileDialog([this, path](const CFileDialogRequest& request) {
            requests.push_back(request);
            return path;
        });
    }
    // Two signs must agree: the star that starts the title and Qt's modified flag on the main
    // window.
    bool TitleShowsUnsaved() { return Window()->title().startsWith('*') && Main().isWindowModified(); }

    // Answers the next box with a button, keeping its text.
    std::function<void(QWidget*)> Answer(QMessageBox::StandardButton button)
    {
        return [this, button](QWidget* modal) {
            // The text is read before the click, since the click can close the box.
            texts.push_back(qobject_cast<QMessageBox*>(modal)->text().toStdString());
            ClickBoxButton(modal, button);
        };
    }

    std::vector<CFileDialogRequest> requests;
    std::vector<std::string> texts;
};

enum class Situation { NoEdits, Edits, EditsUndone, AfterFailedSave };
enum class Command { Close, New, Open };

// Runs four situations against three commands, twelve cases, each with a new app. The flag in the
// table decides both the title expected and whether a question must come.
TEST_F(UnsavedEditsTest, CloseNewAndOpenAskOnlyWhenEditsWouldBeLost)
{
    struct Case {
        const char* name;
        Situation situation;
        bool unsaved;
    };
    const Case situations[] = {
        {"no edits", Situation::NoEdits, false},
        {"edits", Situation::Edits, true},
        {"edits undone to the saved state", Situation::EditsUndone, false},
        {"after a failed save", Situation::AfterFailedSave, true},
    };
    const std::pair<Command, const char*> commands[] = {
        {Command::Close, "close"}, {Command::New, "New"}, {Command::Open, "Open"}};
    // A folder that already bears the file's full name makes the save fail. It is made once and
    // serves all three failed-save cases.
    const std::string inTheWay = dir / "folder.Tamborillo";
    std::filesystem::create_directory(inTheWay);

    for (const Case& c : situations)
        for (const auto& [command, commandName] : commands) {
            SCOPED_TRACE(std::string(c.name) + ", " + commandName);
            texts.clear();
            StartApp();
            CModalScript script;
            const std::string file = dir / "song.Tamborillo";
            switch (c.situation) {
            case Situation::NoEdits:
                break;
            case Situation::Edits:
                MakeAnEdit();
                break;
            case Situation::EditsUndone:
                MakeAnEdit();
                DialogAnswers(file);
                Key(Qt::Key_S); // saved with one extra pattern
                MakeAnEdit();
                MakeAnEdit();
                Key(Qt::Key_Z);
                Key(Qt::Key_Z);
                // Each edit adds one pattern to the single one at the start: 2 when saved, 4 after
                // two more edits, 2 again after two undos. The history isn't empty here, yet the
                // project equals its file.
                ASSERT_EQ(app->Project().patterns.Count(), 2);
                break;
            case Situation::AfterFailedSave:
                MakeAnEdit();
                DialogAnswers(inTheWay);
                // Queued before the key, because the failure box opens while the save runs. The
                // answer to the later question is added behind it in the same script.
                script.Then(Answer(QMessageBox::Ok));
                Key(Qt::Key_S); // a folder stands where the file would go
                ASSERT_EQ(texts.size(), 1u);
                EXPECT_EQ(texts[0].rfind(kSaveFailedText, 0), 0u) << texts[0];
                break;
            }
            EXPECT_EQ(TitleShowsUnsaved(), c.unsaved) << Window()->title().toStdString();
            const int patterns = app->Project().patterns.Count();

            // Asked: the answer that keeps everything. Not asked: it goes on.
            texts.clear();
            // Drops the requests made by the saves above, so that the count for Open starts from
            // 0.
            requests.clear();
            DialogAnswers(std::nullopt);
            if (c.unsaved)
                script.Then(Answer(command == Command::Close ? QMessageBox::Cancel : QMessageBox::No));
            switch (command) {
            case Command::Close:
                Key(Qt::Key_Q);
                EXPECT_EQ(Main().isVisible(), c.unsaved) << "closed unless asked and cancelled";
                break;
            case Command::New:
                Key(Qt::Key_N);
                // New leaves one pattern. The undone case had 2, so there the drop to 1 proves
                // that New went through.
                EXPECT_EQ(app->Project().patterns.Count(), c.unsaved ? patterns : 1);
                break;
            case Command::Open:
                Key(Qt::Key_O);
                EXPECT_EQ(requests.size(), c.unsaved ? 0u : 1u) << "the dialog only after the question";
                break;
            }
            if (c.unsaved) {
                ASSERT_EQ(texts.size(), 1u);
                const char* expected = command == Command::Close ? "Save changes to "
                                       : command == Command::New ? kNewQuestionText
                                                                 : kOpenQuestionText;
                // rfind from position 0 can match only at the start, so this checks how the text
                // begins and leaves the rest free.
                EXPECT_EQ(texts[0].rfind(expected, 0), 0u) << texts[0];
                EXPECT_EQ(app->Project().patterns.Count(), patterns) << "nothing was lost";
                EXPECT_TRUE(TitleShowsUnsaved());
            } else {
                EXPECT_TRUE(texts.empty());
            }
            requests.clear();
            app.reset();
        }
}

// Each row starts a new app, makes an edit over a saved file or over none, and answers the close
// question once. The bytes on disk then tell whether the answer saved.
TEST_F(UnsavedEditsTest, TheCloseQuestionsAnswers)
{
    struct Case {
        const char* name;
        bool hasFile;
        QMessageBox::StandardButton answer; // NoButton: Escape
        std::optional<std::string> dialog;  // the Save As dialog's answer, when it opens
        bool closes;
        bool saved;
    };
    const std::string file = dir / "song.Tamborillo";
    const std::string chosen = dir / "chosen.Tamborillo";
    const Case cases[] = {
        {"save to the file", true, QMessageBox::Save, std::nullopt, true, true},
        {"save, no file yet, a name chosen", false, QMessageBox::Save, chosen, true, true},
        {"save, no file yet, the dialog cancelled", false, QMessageBox::Save, std::nullopt, false, false},
        {"discard", true, QMessageBox::Discard, std::nullopt, true, false},
        {"cancel", true, QMessageBox::Cancel, std::nullopt, false, false},
        {"escape", true, QMessageBox::NoButton, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files of earlier rows would spoil the checks: the second row writes the chosen file, and
        // the third expects it not to exist. Removing a file that isn't there is no error.
        std::filesystem::remove(file);
        std::filesystem::remove(chosen);
        StartApp();
        CModalScript script;
        if (c.hasFile) {
            DialogAnswers(file);
            Key(Qt::Key_S);
            ASSERT_TRUE(std::filesystem::exists(file));
        }
        const auto before = c.hasFile ? ReadBytes(file) : std::vector<std::uint8_t>{};
        MakeAnEdit();
        // Taken while the app still holds the edit, as the bytes a successful save must write.
        const auto edited = ProjectFileBytes(app->Project());
        DialogAnswers(c.dialog);
        std::vector<std::string> buttons;
        // Captures by reference are fine here: the box is answered while the row's locals are
        // still alive.
        script.Then([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            texts.push_back(box->text().toStdString());
            for (QAbstractButton* b : box->buttons())
                buttons.push_back(b->text().toStdString());
            if (c.answer == QMessageBox::NoButton)
                PressKey(modal, Qt::Key_Escape);
            else
                ClickBoxButton(modal, c.answer);
        });
        // Forgets the dialog that created the file; otherwise rows with a file would count 1
        // request instead of 0.
        requests.clear();
        Key(Qt::Key_Q);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], c.hasFile ? "Save changes to song.Tamborillo before closing?"
                                      : "Save changes to Untitled before closing?");
        // Sorted so that the order in which the box lists its buttons doesn't matter.
        std::sort(buttons.begin(), buttons.end());
        EXPECT_EQ(buttons, (std::vector<std::string>{"Cancel", "Discard", "Save"}));
        EXPECT_EQ(Main().isVisible(), !c.closes);
        // Only Save without a file needs a name, so the second and third rows expect one request
        // and the others none.
        EXPECT_EQ(requests.size(), c.answer == QMessageBox::Save && !c.hasFile ? 1u : 0u);
        const std::string target = c.hasFile ? file : chosen;
        if (c.saved)
            EXPECT_EQ(ReadBytes(target), edited);
        else if (c.hasFile)
            EXPECT_EQ(ReadBytes(file), before) << "the file is as it was";
        else
            EXPECT_FALSE(std::filesystem::exists(chosen));
        texts.clear();
        app.reset();
    }
}

TEST_F(UnsavedEditsTest, AFailedSaveAtTheCloseQuestionKeepsTheEditorOpen)
{
    const std::string inTheWay = dir / "folder.Tamborillo";
    std::filesystem::create_directory(inTheWay);
    StartApp();
    MakeAnEdit();
    CModalScript script;
    // Two boxes in this order: the close question, then the report of the failed save. With no
    // file yet, Save goes through the dialog, which gives the folder's path.
    script.Then(Answer(QMessageBox::Save)).Then(Answer(QMessageBox::Ok));
    DialogAnswers(inTheWay);
    Key(Qt::Key_Q);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].rfind(kSaveFailedText, 0), 0u) << texts[1];
    EXPECT_TRUE(Main().isVisible());
    EXPECT_TRUE(TitleShowsUnsaved());
}

TEST_F(UnsavedEditsTest, CtrlSSavesToTheProjectsFileAndTheButtonsAskStartingThere)
{
    StartApp();
    CModalScript script; // no box at all
    MakeAnEdit();
    EXPECT_TRUE(TitleShowsUnsaved());
    const std::string file = dir / "song.Tamborillo";
    DialogAnswers(dir / "song"); // the extension rule
    Key(Qt::Key_S);
    ASSERT_EQ(requests.size(), 1u) << "no file yet: the dialog";
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].initialPath, "");
    EXPECT_EQ(ReadBytes(file), ProjectFileBytes(app->Project()));
    EXPECT_FALSE(TitleShowsUnsaved());
    // The whole title is compared: the star is gone and the file's name isn't part of it.
    EXPECT_EQ(Window()->title().toStdString(), "fennowick -Tamborillo- v1.0");

    MakeAnEdit();
    Key(Qt::Key_S);
    EXPECT_EQ(requests.size(), 1u) << "a file: no dialog";
    EXPECT_EQ(ReadBytes(file), ProjectFileBytes(app->Project()));
    EXPECT_FALSE(TitleShowsUnsaved());

    // Save As, by key and by the button with and without Shift, starts at the file.
    const std::string other = dir / "other.Tamborillo";
    DialogAnswers(other);
    Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::mouseClick(Window(), Qt::LeftButton, Qt::ShiftModifier, QPoint(500, 20));
    QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 20));
    // The log isn't cleared in this test: 1 request from the first save, none from the second, 3
    // from the Save As calls.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1].initialPath, file);
    EXPECT_EQ(requests[2].initialPath, other) << "the project's file is now the one saved as";
    EXPECT_EQ(requests[3].initialPath, other);
    EXPECT_EQ(app->Files().File(), other);

    // Opened: that file is the project's.
    DialogAnswers(file);
    // Everything is saved at this point, so Open asks nothing and goes straight to the dialog, the
    // fifth request.
    Key(Qt::Key_O);
    EXPECT_EQ(app->Files().File(), file);
    MakeAnEdit();
    Key(Qt::Key_S);
    // Still 5: the save after Open went to the opened file without a dialog.
    EXPECT_EQ(requests.size(), 5u);
    EXPECT_EQ(ReadBytes(file), ProjectFileBytes(app->Project()));
    // New: no file again.
    Key(Qt::Key_N);
    EXPECT_EQ(app->Files().File(), "");
}

} // namespace
