// SPDX-License-Identifier: MIT
// A render never writes over what the project is made of: its own file, the
// recordings of its slots and the side files its history may bring back, by
// whatever name they are reached; any other file is rendered as ever.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/export_commands.h"
#include "app/pattern_commands.h"
#include "app/project_commands.h"
#include "app/render_target.h"
#include "model/history.h"
#include "platform/refusal.h"
#include "tests/import/wav_bytes.h"
#include "tests/support/model_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kBeat = 10;

class RenderTargetTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        project.slots.beatLength = kBeat;
        AddFragment(1, 400);
        project.patterns.Current().PlaceFragment(0, 1);
        // Saved while no slot is filled, so that the saved file names no
        // recording: each rule below is the only one that protects its file.
        ASSERT_TRUE(SaveProjectFile(project, dir.File("song.Tamborillo")));

        AddSample(0, CountingFrames(40)); // slot0.wav
        // A re-timed sample: its side file, made from take.wav.
        CSample& retimed = AddSample(1, CountingFrames(40), "take.resampled0.wav");
        WriteBytes(dir.File("take.wav"), WavBytes(CountingFrames(50)));
        retimed.previousPath = dir.File("take.wav");
        retimed.ownsDataFile = 1;
        // A side file whose sample has left its slot: only an undo brings it back.
        CSample& gone = AddSample(2, CountingFrames(40), "gone.resampled0.wav");
        gone.previousPath = dir.File("gone-original.wav");
        gone.ownsDataFile = 1;
        history.Begin();
        project.slots.slots[2].reset();
        history.End();
        // A recording that has gone from its place.
        CSampleDescriptor missing{dir.File("missing.wav"), 46, 40, kSlotColours[3]};
        project.slots.slots[3] = std::make_unique<CSample>(missing);

        fs::create_symlink(dir.File("slot0.wav"), dir.File("link.wav"));
        fs::create_directory(dir.File("sub"));
        fs::create_directory_symlink(dir.path, dir.File("alias"));
        WriteBytes(dir.File("other.wav"), {1, 2, 3});
    }

    CEditHistory history{project};
};

// The project's own files by every name, and the files that are not its own.
struct Target {
    const char* name;
    std::string path; // relative to the folder
    bool refused;
};

std::vector<Target> Targets()
{
    return {
        {"the project file", "song.Tamborillo", true},
        {"slot 0's recording", "slot0.wav", true},
        {"a re-timed slot's side file", "take.resampled0.wav", true},
        {"the recording a side file was made from", "take.wav", true},
        {"a side file only the undo history still needs", "gone.resampled0.wav", true},
        {"the recording that side file was made from", "gone-original.wav", true},
        {"the place of a recording that has gone", "missing.wav", true},
        {"a link to slot 0's recording", "link.wav", true},
        {"slot 0's recording through ..", "sub/../slot0.wav", true},
        {"slot 0's recording through a linked folder", "alias/slot0.wav", true},
        {"the project file through a linked folder", "alias/song.Tamborillo", true},
        {"a new file", "out.wav", false},
        {"a new file through a linked folder", "alias/new.wav", false},
        {"a file of the user's that the project does not use", "other.wav", false},
    };
}

TEST_F(RenderTargetTest, TheEditorsRenderRefusesTheProjectsOwnFilesWithAWarningAndWritesAnyOther)
{
    ASSERT_EQ(history.UndoSteps(), 1u);
    ASSERT_TRUE(project.namedDataFiles.empty());
    for (const Target& t : Targets()) {
        SCOPED_TRACE(t.name);
        const std::string path = dir.File(t.path);
        const bool existed = fs::exists(fs::symlink_status(path));
        const std::vector<std::uint8_t> before = existed ? ReadBytes(path) : std::vector<std::uint8_t>{};
        const std::vector<std::uint8_t> projectBefore = project.Save();
        rec->reports.clear();
        rec->filePaths = {path};

        RenderCurrentPattern(project, *engine);

        EXPECT_EQ(project.Save(), projectBefore) << "the project is untouched";
        if (t.refused) {
            ASSERT_EQ(rec->Warnings().size(), 1u);
            EXPECT_EQ(rec->Warnings()[0].rfind(path +
                                                   " is the project file or one of the recordings it is made "
                                                   "from; choose another file for the render.",
                                               0),
                      0u)
                << rec->Warnings()[0];
            EXPECT_EQ(fs::exists(fs::symlink_status(path)), existed);
            if (existed) {
                EXPECT_EQ(ReadBytes(path), before) << "the file is as it was";
            }
        } else {
            EXPECT_TRUE(rec->Warnings().empty());
            EXPECT_EQ(ReadBytes(path).size(), 46u + 4 * kBeat) << "the render is there";
        }
    }
    EXPECT_TRUE(fs::is_symlink(dir.File("link.wav"))) << "the link is kept too";
}

// tamborillo-cli's and any other program's render of every format, and the
// export, go through the same guard.
TEST_F(RenderTargetTest, EveryRenderIntoAFileAndTheExportRefuseThem)
{
    CAudioFormat flac;
    flac.encoding = CSampleEncoding::Flac16;
    for (const Target& t : Targets()) {
        SCOPED_TRACE(t.name);
        const std::string path = dir.File(t.path);
        EXPECT_EQ(WouldOverwriteSource(project, path), t.refused);
        if (!t.refused) continue;
        const std::vector<CPattern*> patterns = {&project.patterns.Current()};
        EXPECT_THROW(RenderPatternsAs(patterns, kBeat, amp, path, CAudioFormat{}), CRefusal);
        EXPECT_THROW(RenderPatternsAs(patterns, kBeat, amp, path, flac), CRefusal);
        EXPECT_THROW(OpenRenderFile(project, path, flac), CRefusal);
    }

    // An export whose fragment file would be slot 0's recording: refused even
    // when it may replace files, and the folder is left as it was.
    CExportRequest request;
    request.folder = dir.path.string();
    request.projectName = "song";
    request.what = CExportChoice{true, false, false};
    request.replace = true;
    const std::string fragmentFile = dir.File(ExportFileNames(project, request)[0]);
    project.slots.slots[0]->dataPath = fragmentFile;
    WriteBytes(fragmentFile, {9, 9});
    try {
        ExportProject(project, request);
        ADD_FAILURE() << "the export went ahead";
    } catch (const CRefusal& refusal) {
        EXPECT_EQ(std::string(refusal.what()),
                  fragmentFile + " is the project file or one of the recordings it is made from; "
                                 "choose another folder for the export.");
    }
    EXPECT_EQ(ReadBytes(fragmentFile), (std::vector<std::uint8_t>{9, 9}));
}

// Opening and saving say which file the project is; New and a failed open
// leave it of no file, whose name is then free for a render.
TEST_F(RenderTargetTest, TheProjectsFileIsTheOneLastOpenedOrSaved)
{
    const std::string first = dir.File("song.Tamborillo"), second = dir.File("copy.Tamborillo");
    EXPECT_EQ(project.filePath, first);
    ASSERT_TRUE(SaveProjectFile(project, second));
    EXPECT_EQ(project.filePath, second);
    EXPECT_FALSE(WouldOverwriteSource(CProject(), first)) << "an empty project has no file";

    CProject opened;
    ASSERT_TRUE(OpenProjectFile(opened, first));
    EXPECT_EQ(opened.filePath, first);
    EXPECT_TRUE(WouldOverwriteSource(opened, first));
    EXPECT_FALSE(OpenProjectFile(opened, dir.File("other.wav")));
    EXPECT_EQ(opened.filePath, "");
    ASSERT_TRUE(OpenProjectFile(opened, first));
    ClearProject(opened);
    EXPECT_EQ(opened.filePath, "");
}

} // namespace
