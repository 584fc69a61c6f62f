// SPDX-License-Identifier: MIT
// Opening a project whose recordings are not where its file says, through
// the real windows: what the search finds opens as edited, each recording
// still missing is asked about (Locate it…, Skip, Cancel).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QMessageBox>

#include "app/project_commands.h"
#include "model/texts.h"
#include "platform/texts.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/model_fixture.h"

namespace {

namespace fs = std::filesystem;

// Builds a project folder on disk and stands in for the file dialog. The dialog is replaced inside
// the running application, so StartApp() must come before DialogAnswers() and Key().
class MissingRecordingsTest : public EditorTest {
protected:
    // old/song.Tamborillo with two recordings in old/loops/, each with a grid
    // of 400 frames per beat, a fragment cut from each and both placed.
    void MakeProjectFolder()
    {
        // The cases share one temporary directory, and an earlier one may have moved files to new
        // or elsewhere. What it left must go first: renaming old to new fails when new exists and
        // is not empty.
        for (const char* folder : {"old", "new", "elsewhere"})
            fs::remove_all(dir / folder);
        fs::create_directories(dir.File("old/loops"));
        CProject p;
        const std::string kick = dir.Write("old/loops/kick.wav", WavBytes(CountingFrames(1200)));
        const std::string hats = dir.Write("old/loops/hats.wav", WavBytes(CountingFrames(800, 3000)));
        p.slots.ImportWav(0, kick);
        // 1200 frames in 3 beats and, below, 800 in 2 both give 400 frames per beat.
        p.slots.ApplyGridMarks(0, 0, 1200, 3);
        p.slots.ImportWav(1, hats);
        p.slots.ApplyGridMarks(1, 0, 800, 2);
        // Fragment 1 takes two beats of the kick and fragment 2 the second beat of the hats.
        // Placed on beats 0 and 2 they fill beats 0, 1 and 2, which is where the warnings get
        // their numbers: skipping the kick empties 2 beats, skipping both empties 3.
        p.fragments.Append(p.fragments.CutFromSlot(0, 0, 2));
        p.fragments.Append(p.fragments.CutFromSlot(1, 1, 2));
        p.patterns.Current().PlaceFragment(0, 1);
        p.patterns.Current().PlaceFragment(2, 2);
        // A failed ASSERT leaves only this function; the calling test goes on.
        ASSERT_TRUE(SaveProjectFile(p, dir.File("old/song.Tamborillo")));
    }

    void Key(Qt::Key key)
    {
        Main().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
        QTest::keyClick(Window(), key, Qt::ControlModifier);
    }

    // The file dialog answers these paths in turn (nothing: cancelled).
    void DialogAnswers(std::vector<std::optional<std::string>> paths)
    {
        // The lambda keeps its own copy of the paths and is mutable so that it can use them up
        // from the front, one per dialog. Each request is recorded before it is answered,
        // cancelled ones included.
        app->Services().SetFileDialog([this, paths](const CFileDialogRequest& request) mutable {
            requests.push_back(request);
            if (paths.empty()) return std::optional<std::string>();
            auto next = paths.front();
            paths.erase(paths.begin());
            return next;
        });
    }

    std::vector<CFileDialogRequest> requests;
};

// One expected message box and the button that answers it. An answer of Ok also marks the box as a
// plain warning, without the three choices of a question.
struct Box {
    std::string text; // the box's text, or its beginning for a warning
    QMessageBox::StandardButton answer;
};

TEST_F(MissingRecordingsTest, EachRecordingStillMissingIsAskedAboutAndTheAnswersAreTaken)
{
    const std::string kickQuestion = "kick.wav was not found.";
    const std::string hatsQuestion = "hats.wav was not found.";
    const std::string notThat = kNotThatRecordingText;
    struct Case {
        const char* name;
        std::function<void(const CTempDir&)> change; // what happened to the files
        // Answers to the Locate dialogs only; the path that opens the project is put before them
        // later. An empty entry is a cancelled dialog.
        std::vector<std::optional<std::string>> located;
        std::vector<Box> boxes;
        std::string file; // opened
        int fragments;    // -1: the project was not opened
        // The path each slot must hold afterwards, empty where the recording was skipped and the
        // slot has no sample.
        std::string kickPath, hatsPath;
    };
    // Only joins paths, so the table can be built before any folder exists.
    const auto same = [&](const std::string& at) { return dir / at; };
    const Case cases[] = {
        {"the folder moved",
         [](const CTempDir& d) { fs::rename(d / "old", d / "new"); },
         {},
         {},
         "new/song.Tamborillo",
         2,
         same("new/loops/kick.wav"),
         same("new/loops/hats.wav")},
        {"a recording renamed, located",
         [](const CTempDir& d) { fs::rename(d / "old/loops/kick.wav", d / "old/loops/kick-2.wav"); },
         {same("old/loops/kick-2.wav")},
         {{kickQuestion, QMessageBox::Open}},
         "old/song.Tamborillo",
         2,
         same("old/loops/kick-2.wav"),
         same("old/loops/hats.wav")},
        {"another length at the same name: refused when located, then skipped",
         [](const CTempDir& d) { d.Write("old/loops/kick.wav", WavBytes(CountingFrames(800))); },
         {same("old/loops/kick.wav")},
         {{kickQuestion, QMessageBox::Open},
          {notThat, QMessageBox::Ok},
          {kickQuestion, QMessageBox::Ignore},
          {"The skipped recording took 1 fragment with it and emptied 2 beats of the patterns.",
           QMessageBox::Ok}},
         "old/song.Tamborillo",
         1,
         "",
         same("old/loops/hats.wav")},
        {"two missing, one located: the other found beside it",
         [](const CTempDir& d) {
             fs::create_directories(d / "elsewhere");
             // Both recordings land in the same folder, so locating the kick there must also
             // settle the hats: no box asks about hats.wav in this case.
             fs::rename(d / "old/loops/kick.wav", d / "elsewhere/kick.wav");
             fs::rename(d / "old/loops/hats.wav", d / "elsewhere/hats.wav");
         },
         {std::nullopt, same("elsewhere/kick.wav")}, // the first dialog cancelled: asked again
         {{kickQuestion, QMessageBox::Open}, {kickQuestion, QMessageBox::Open}},
         "old/song.Tamborillo",
         2,
         same("elsewhere/kick.wav"),
         same("elsewhere/hats.wav")},
        {"both skipped",
         [](const CTempDir& d) { fs::remove_all(d / "old/loops"); },
         {},
         {{kickQuestion, QMessageBox::Ignore},
          {hatsQuestion, QMessageBox::Ignore},
          {"The skipped recordings took 2 fragments with them and emptied 3 beats of the patterns.",
           QMessageBox::Ok}},
         "old/song.Tamborillo",
         0,
         "",
         ""},
        {"cancelled",
         [](const CTempDir& d) { fs::remove(d / "old/loops/hats.wav"); },
         {},
         {{hatsQuestion, QMessageBox::Cancel}},
         "old/song.Tamborillo",
         -1,
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeProjectFolder();
        c.change(dir);
        requests.clear();

        StartApp();
        // The edit also makes Open ask its own question first, which the script answers with Yes
        // before the boxes of the case.
        MakeAnEdit(); // something that a Cancel must keep
        const std::vector<std::uint8_t> before = ProjectFileBytes(app->Project());
        CModalScript script;
        script.Then([](QWidget* modal) { ClickBoxButton(modal, QMessageBox::Yes); }); // Open's question
        std::vector<std::string> texts;
        // The steps are queued in the order the boxes must appear. Each holds its own copy of the
        // expected box, while the texts seen are gathered outside for the count below.
        for (const Box& box : c.boxes)
            script.Then([&texts, box](QWidget* modal) {
                auto* shown = qobject_cast<QMessageBox*>(modal);
                ASSERT_NE(shown, nullptr);
                texts.push_back(shown->text().toStdString());
                // rfind with position 0 can match only at the start, so this tests for a
                // beginning, not for a text somewhere inside.
                EXPECT_EQ(texts.back().rfind(box.text, 0), 0u) << texts.back();
                // A warning has no Open, Ignore or Cancel button; button() would return null for
                // them and the text could not be read.
                if (box.answer != QMessageBox::Ok) {
                    std::vector<std::string> buttons;
                    for (auto which : {QMessageBox::Open, QMessageBox::Ignore, QMessageBox::Cancel})
                        buttons.push_back(shown->button(which)->text().toStdString());
                    EXPECT_EQ(buttons, (std::vector<std::string>{"Locate it…", "Skip", "Cancel"}));
                }
                ClickBoxButton(modal, box.answer);
            });
        // The first dialog is Open's own and picks the project file; the rest come from Locate.
        // With two missing recordings that makes three requests: the project, the cancelled one
        // and elsewhere/kick.wav.
        std::vector<std::optional<std::string>> answers = {dir / c.file};
        answers.insert(answers.end(), c.located.begin(), c.located.end());
        DialogAnswers(answers);
        Key(Qt::Key_O);
        EXPECT_EQ(texts.size(), c.boxes.size());
        ASSERT_EQ(requests.size(), 1 + c.located.size());
        // Starts at 1 because request 0 is the one that chose the project.
        for (std::size_t i = 1; i < requests.size(); ++i)
            EXPECT_EQ(requests[i].initialPath, dir / c.file) << "Locate starts in the project's folder";

        const CProject& p = app->Project();
        // A Cancel must leave everything from before Open: the same project bytes, the edited mark
        // and no file name, since the project on screen had never been saved.
        if (c.fragments < 0) {
            EXPECT_EQ(ProjectFileBytes(app->Project()), before) << "the editor as it was";
            EXPECT_TRUE(Main().isWindowModified());
            EXPECT_EQ(app->Files().File(), "");
        } else {
            EXPECT_EQ(p.fragments.Count(), c.fragments);
            // An empty slot has no sample to ask for its path, so it is compared as an empty
            // string.
            EXPECT_EQ(p.slots.Sample(0) ? p.slots.Sample(0)->dataPath : "", c.kickPath);
            EXPECT_EQ(p.slots.Sample(1) ? p.slots.Sample(1)->dataPath : "", c.hatsPath);
            EXPECT_TRUE(Main().isWindowModified()) << "opened with other paths: edited";
            EXPECT_EQ(app->Files().File(), dir / c.file);
        }
        // The application goes before the next case deletes and rebuilds the folders and starts
        // one of its own.
        app.reset();
    }
}

// A project whose recordings are all in place opens as its file holds it.
TEST_F(MissingRecordingsTest, AProjectInPlaceOpensWithoutQuestionsAndUnedited)
{
    // No edit is made here, so Open has nothing to ask about first, and the script is left without
    // a single answer. The missing edited mark is the counterpart of the cases above, where
    // changed paths leave the project edited.
    MakeProjectFolder();
    StartApp();
    CModalScript script;
    DialogAnswers({dir / "old/song.Tamborillo"});
    Key(Qt::Key_O);
    EXPECT_EQ(app->Project().fragments.Count(), 2);
    EXPECT_FALSE(Main().isWindowModified());
}

} // namespace
