// SPDX-License-Identifier: MIT
// Side files of recordings kept where they cannot be written (a read-only
// sample library) go to the side-file folder of the user's data.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "model/project.h"
#include "platform/refusal.h"
#include "tests/import/sound_files.h"
#include "tests/support/recording_services.h"
#include "tests/support/unprivileged.h"

namespace {

namespace fs = std::filesystem;

// Puts two recordings in a folder without write permission and checks where the files derived from
// them go. The fixture builds the folders and recordings, and AsHeldBackUser runs a test's steps
// under a user whom the permissions stop, with XDG_DATA_HOME pointing at the test's own data
// folder. The steps gather what went wrong as text, since a failed expectation in a child process
// would not reach the test; an empty text means success. Where no such user can be had, the tests
// are skipped.
class SideFilesElsewhere : public testing::Test {
protected:
    SideFilesElsewhere()
    {
        // The child runs as another user: it must reach the folders.
        fs::permissions(dir.path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::create_directory(library);
        fs::create_directory(data);
        // Both recordings are written while the folder still lets them in. One second at 48000 Hz
        // becomes 44100 frames when converted, which the grid marks below count on.
        WriteSoundFile(kick, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, Tones(2, 48000, 1));
        WriteBytes(hats, WavBytes(std::vector<std::int16_t>(2 * 40000, 500)));
        fs::permissions(library, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(data, fs::perms::all);
    }
    // Gives write permission back before dir is destroyed: without it an ordinary user couldn't
    // delete the files in library.
    ~SideFilesElsewhere() override { fs::permissions(library, fs::perms::owner_all, fs::perm_options::add); }

    // Runs the steps as a user whom the permissions hold back, the user's
    // data in data: what went wrong, or nothing when no such user can be had.
    std::optional<std::string>
    AsHeldBackUser(const std::function<void(CProject&, CRecordingServices&, std::string&)>& steps) const
    {
        return RunHeldBackByPermissions([&] {
            std::string complaints;
            // Set before the project is made, and replacing any value already there, so that side
            // files don't end up in the real user's data.
            setenv("XDG_DATA_HOME", data.c_str(), 1);
            CScopedRecorder rec;
            CProject project;
            steps(project, *rec, complaints);
            return complaints;
        });
    }

    // Members are initialised in the order they are declared: the paths below are built from dir
    // and from each other.
    CTempDir dir;
    const std::string library = dir / "library", data = dir / "data";
    const std::string elsewhere = data + "/tamborillo/side-files";
    const std::string kick = library + "/kick.flac", hats = library + "/hats.wav";
};

TEST_F(SideFilesElsewhere, ConvertedAndRetimedSideFilesGoToTheUsersDataSaidOnce)
{
    const auto outcome =
        AsHeldBackUser([&](CProject& project, CRecordingServices& rec, std::string& complaints) {
            try {
                project.slots.ImportWav(0, kick);
                Compare(complaints, "converted", project.slots.Sample(0)->dataPath,
                        elsewhere + "/kick.converted0.wav");
                project.slots.ImportWav(1, hats);
                project.slots.ApplyGridMarks(0, 0, 44100, 4); // the project's beats: 11 025 frames
                project.slots.ApplyGridMarks(1, 0, 40000, 4); // beats of 10 000, re-timed
                Compare(complaints, "re-timed", project.slots.Sample(1)->dataPath,
                        elsewhere + "/hats.resampled0.wav");
                Compare(complaints, "previous path", project.slots.Sample(1)->previousPath, hats);
                const auto notes = rec.Notes();
                // Two side files went elsewhere, but the folder is reported once.
                Compare(complaints, "notes", notes.size(), std::size_t(1));
                if (!notes.empty())
                    Compare(complaints, "note", notes[0],
                            "Tamborillo can't write in the folder " + library +
                                ", so the side files of the recordings there go to " + elsewhere + "/.");
                // The deletion rule holds there as beside the recording.
                const std::string converted = project.slots.Sample(0)->dataPath;
                // The path was copied first, because the sample goes away here.
                project.slots.RemoveSample(0);
                Compare(complaints, "converted file kept", fs::exists(converted), false);
                Compare(complaints, "recording kept", fs::exists(kick), true);
            } catch (const CRefusal& refusal) {
                complaints += std::string("refused: ") + refusal.FullText() + "\n";
            }
        });
    if (!outcome) GTEST_SKIP() << "cannot run as a user whom permissions hold back";
    EXPECT_EQ(*outcome, "");
    EXPECT_EQ(std::distance(fs::directory_iterator(library), fs::directory_iterator()), 2)
        << "nothing written beside the recordings";
}

TEST_F(SideFilesElsewhere, WhereNeitherCanBeWrittenTheSideFileIsRefused)
{
    // Replaces the full rights given by the fixture: data can be read and entered, but not
    // written.
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                              fs::perms::others_exec);
    const auto outcome = AsHeldBackUser([&](CProject& project, CRecordingServices&, std::string& complaints) {
        try {
            project.slots.ImportWav(0, kick);
            // Reached only if the import went through; any text makes the test fail.
            complaints += "taken\n";
        } catch (const CRefusal& refusal) {
            Compare(complaints, "refusal", std::string(refusal.what()),
                    std::string("Couldn't create a required sample data file."));
            Compare(complaints, "kind", int(refusal.Kind()), int(RefusalKind::WriteFailed));
        }
        // A refused import must leave the slot empty.
        Compare(complaints, "slot", project.slots.Sample(0) == nullptr, true);
    });
    if (!outcome) GTEST_SKIP() << "cannot run as a user whom permissions hold back";
    EXPECT_EQ(*outcome, "");
}

} // namespace
