// SPDX-License-Identifier: MIT
// New, Open and Save from the control bar work on the project the windows
// hold, through the file dialog hook; a project named on the command line is
// opened as Open does.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/project_commands.h"
#include "app/texts.h"
#include "model/texts.h"
#include "platform/texts.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/model_fixture.h"

namespace {

constexpr QPoint kNew(380, 20), kOpen(440, 20), kSave(500, 20);

class ProjectFilesTest : public EditorTest {
protected:
    // A project made the way a user makes one: a WAV file in a slot, a grid,
    // fragments cut from it and a copy that lives in the project file alone,
    // two patterns with loops and groups.
    void MakeProject()
    {
        CProject& p = app->Project();
        CEditStep step(p); // one edit, as the user's would be
        const std::string wav = dir.Write("break.wav", WavBytes(CountingFrames(3600)));
        p.slots.ImportWav(1, wav);
        p.slots.ApplyGridMarks(1, 400, 3600, 8);
        p.fragments.Append(p.fragments.CutFromSlot(1, 0, 2));
        p.fragments.Append(p.fragments.CutFromSlot(1, 5, 6));
        auto reversed = p.fragments.ReversedCopy(*p.fragments.At(0));
        reversed->MakeInline();
        p.fragments.Append(std::move(reversed));
        CPattern& first = p.patterns.Current();
        first.PlaceFragment(0, p.fragments.At(0)->id);
        first.PlaceFragment(2, p.fragments.At(2)->id);
        first.SetFlag(2, 1);
        first.SetLoop(3, 1, 3);
        p.patterns.InsertNew();
        p.patterns.Current().groupNumber = 4;
        p.patterns.Current().PlaceFragment(1, p.fragments.At(1)->id);
        p.patterns.CycleBarLength();
    }

    // Clicks a control bar button; the file dialog answers with path (or cancels).
    void Press(QPoint button, std::optional<std::string> path = std::nullopt)
    {
        app->Services().SetFileDialog([path](const CFileDialogRequest&) { return path; });
        QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier, button);
    }

    static std::function<void(QWidget*)> Answer(QMessageBox::StandardButton button,
                                                std::vector<std::string>* texts = nullptr)
    {
        return [=](QWidget* modal) {
            if (texts) texts->push_back(qobject_cast<QMessageBox*>(modal)->text().toStdString());
            ClickBoxButton(modal, button);
        };
    }
};

std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

TEST_F(ProjectFilesTest, SavedOpenedAndSavedAgainIsTheSameFileThatTheCommandLineToolReads)
{
    StartApp();
    MakeProject();
    const std::string first = dir / "song.Tamborillo";
    Press(kSave, dir / "song"); // the extension is added
    ASSERT_TRUE(std::filesystem::exists(first));
    const auto saved = ReadBytes(first);

    CModalScript script; // saved: New and Open have nothing to ask
    Press(kNew);
    EXPECT_EQ(app->Project().fragments.Count(), 0);
    EXPECT_EQ(app->Project().BeatLength(), -1);
    Press(kOpen, first);
    EXPECT_EQ(app->Project().fragments.Count(), 3);
    EXPECT_EQ(app->Project().patterns.Count(), 2);

    const std::string second = dir / "again.Tamborillo";
    Press(kSave, second);
    EXPECT_EQ(ReadBytes(second), saved) << "opened and saved again, byte for byte";

    const auto info =
        nlohmann::json::parse(Output(std::string(TAMBORILLO_CLI_PATH) + " info --json '" + first + "'"));
    // What the tool reads is the project the windows hold.
    const CProject& p = app->Project();
    EXPECT_EQ(info["beatLength"], p.BeatLength());
    EXPECT_EQ(info["fragmentCounter"], p.fragmentCounter);
    EXPECT_EQ(info["slots"][1]["dataPath"], p.slots.Sample(1)->dataPath);
    ASSERT_EQ(info["fragments"].size(), std::size_t(p.fragments.Count()));
    for (int i = 0; i < p.fragments.Count(); ++i) {
        EXPECT_EQ(info["fragments"][i]["id"], p.fragments.At(i)->id);
        EXPECT_EQ(info["fragments"][i]["firstBeat"], p.fragments.At(i)->firstBeat);
    }
    EXPECT_EQ(info["barLength"], p.patterns.barLength);
    EXPECT_EQ(info["currentPattern"], p.patterns.currentPattern);
    ASSERT_EQ(info["patterns"].size(), std::size_t(p.patterns.Count()));
    for (int i = 0; i < p.patterns.Count(); ++i) {
        const CPattern& pattern = *p.patterns.patterns[std::size_t(i)];
        EXPECT_EQ(info["patterns"][i]["groupNumber"], pattern.groupNumber);
        EXPECT_EQ(info["patterns"][i]["beats"], pattern.beats);
        std::vector<bool> flags; // info spells them true and false
        for (const std::int32_t flag : pattern.flags[1])
            flags.push_back(flag != 0);
        EXPECT_EQ(info["patterns"][i]["flags"][1], flags);
        EXPECT_EQ(info["patterns"][i]["loopCounts"][1], pattern.loopCounts[1]);
    }
}

TEST_F(ProjectFilesTest, NoAndCancelLeaveTheProjectAsItWas)
{
    StartApp();
    MakeProject();
    const std::string saved = dir / "kept.Tamborillo";
    ASSERT_TRUE(SaveProjectFile(app->Project(), saved)); // a copy: the edits are still unsaved
    const auto bytes = ReadBytes(saved);

    CModalScript script;
    script.Then(Answer(QMessageBox::No)).Then(Answer(QMessageBox::No)).Then(Answer(QMessageBox::Yes));
    Press(kNew);
    Press(kOpen, saved);
    Press(kOpen); // yes, then the dialog is cancelled
    Press(kSave); // cancelled
    EXPECT_EQ(app->Project().fragments.Count(), 3);
    const std::string check = dir / "check.Tamborillo";
    Press(kSave, check);
    EXPECT_EQ(ReadBytes(check), bytes);
}

TEST_F(ProjectFilesTest, ABadFileGetsOpensTextsAndLeavesAnEmptyProject)
{
    const std::string wrongMagic = dir.Write("wrong.Tamborillo", std::vector<std::uint8_t>(64, 'x'));
    const std::string cutShort = dir.Write("short.Tamborillo", {'Q', 'u', 'o', 'r', 'v', 'a', 'n', 't', 'i',
                                                                'x', ' ', '1', '.', '0', '-', 0, 0, 0});
    struct Case {
        const char* name;
        std::string path;
        const char* text;
    };
    const Case cases[] = {
        {"wrong magic", wrongMagic, kNotAProjectText},
        {"cut short", cutShort, kInvalidProjectText},
        {"missing", dir / "nowhere.Tamborillo", kInvalidProjectText},
    };
    StartApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeProject();
        std::vector<std::string> texts;
        CModalScript script;
        script.Then(Answer(QMessageBox::Yes)).Then(Answer(QMessageBox::Ok, &texts));
        Press(kOpen, c.path);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], std::string(c.text) + kEditorWarningSuffix);
        EXPECT_EQ(app->Project().fragments.Count(), 0);
        EXPECT_EQ(app->Project().slots.Sample(1), nullptr);
    }
}

TEST_F(ProjectFilesTest, AProjectOnTheCommandLineOpensAfterStartUpWithoutQuestions)
{
    StartApp();
    MakeProject();
    const std::string saved = dir / "cli.Tamborillo";
    Press(kSave, saved);
    app.reset();

    MakeApp();
    CModalScript script; // neither a question nor a dialog
    StartApp({QString::fromStdString(saved)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->Project().fragments.Count() == 3; }));
    EXPECT_EQ(app->Services().LastFolder().toStdString(), dir.path.string());
}

// The dialogs' extension rule is for names typed there: a name on the command
// line is the file to open, even when a project of the other name lies beside it.
TEST_F(ProjectFilesTest, TheCommandLineOpensExactlyTheFileNamed)
{
    StartApp();
    const std::string other = dir / "song.Tamborillo";
    Press(kSave, other); // an empty project
    MakeProject();
    const std::string backup = dir / "song.bak";
    ASSERT_TRUE(SaveProjectFile(app->Project(), backup));
    const std::string bare = dir / "tune"; // no extension at all
    ASSERT_TRUE(SaveProjectFile(app->Project(), bare));
    app.reset();

    struct Case {
        std::string named;
        int fragments; // -1: the open fails with its warning
    };
    const Case cases[] = {{backup, 3}, {bare, 3}, {dir / "song", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        MakeApp();
        std::vector<std::string> texts;
        CModalScript script;
        if (c.fragments < 0) script.Then(Answer(QMessageBox::Ok, &texts));
        StartApp({QString::fromStdString(c.named)});
        if (c.fragments < 0) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return texts.size() == 1; }));
            EXPECT_EQ(texts[0].rfind(kInvalidProjectText, 0), 0u) << texts[0];
            EXPECT_EQ(app->Project().fragments.Count(), 0) << "song.Tamborillo was not opened instead";
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return app->Project().fragments.Count() == c.fragments; }));
        }
        app.reset();
    }
}

TEST_F(ProjectFilesTest, ABadProjectOnTheCommandLineGetsOpensWarning)
{
    const std::string bad = dir.Write("bad.Tamborillo", std::vector<std::uint8_t>(20, 0));
    std::vector<std::string> texts;
    MakeApp();
    CModalScript script;
    script.Then(Answer(QMessageBox::Ok, &texts));
    StartApp({QString::fromStdString(bad)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return texts.size() == 1; }));
    EXPECT_EQ(texts[0], std::string(kNotAProjectText) + kEditorWarningSuffix);
    EXPECT_EQ(app->Project().patterns.Count(), 1);
}

} // namespace
