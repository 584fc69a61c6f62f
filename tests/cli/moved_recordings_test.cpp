// SPDX-License-Identifier: MIT
// Projects whose recordings are no longer where the file says, through the tool.
#include <filesystem>
#include <functional>

#include "tests/cli/cli_fixture.h"

namespace {

namespace fs = std::filesystem;

// The fixture's project kept in band/ with its recording in band/loops/.
class CliMovedTest : public CliTest {
protected:
    CliMovedTest()
    {
        fs::create_directories(dir.File("band/loops"));
        fs::copy_file(SamplePath(), Band("loops/break.wav"));
        WriteProject(Band("song.Tamborillo"), Band("loops/break.wav"));
        // What the untouched project renders: group 2 plays the cut fragment.
        const CResult reference =
            Run({"render", Band("song.Tamborillo"), dir.File("reference.wav"), "--group", "2"});
        EXPECT_EQ(reference.status, 0) << reference.err;
    }

    std::string Band(const std::string& name) const { return dir.File("band/" + name); }
    std::string Moved(const std::string& name) const { return dir.File("moved/" + name); }
    static bool Has(const std::string& text, const std::string& part)
    {
        return text.find(part) != std::string::npos;
    }
};

TEST_F(CliMovedTest, RecordingsAreFoundUnderTheProjectsFolderOrNamed)
{
    struct Case {
        const char* name;
        std::function<void()> change;
        std::string project;
        int status;
        std::vector<std::string> err; // parts of standard error
    };
    const std::string stored = Band("loops/break.wav");
    const Case cases[] = {
        {"moved folder",
         [&] { fs::rename(dir.File("band"), dir.File("moved")); },
         Moved("song.Tamborillo"),
         0,
         {"tamborillo-cli: found: " + stored + " at " + Moved("loops/break.wav") + "\n"}},
        {"project copied beside its recordings",
         [&] {
             fs::create_directories(dir.File("moved"));
             fs::copy_file(Band("song.Tamborillo"), Moved("song.Tamborillo"));
             fs::rename(Band("loops/break.wav"), Moved("break.wav"));
         },
         Moved("song.Tamborillo"),
         0,
         {"at " + Moved("break.wav") + "\n"}},
        {"renamed recording",
         [&] { fs::rename(stored, Band("loops/break-take2.wav")); },
         Band("song.Tamborillo"),
         1,
         {"Couldn't open a required sample data file: " + stored, "\nmissing: " + stored + "\n"}},
        {"a recording of another length at the same name",
         [&] {
             fs::rename(dir.File("band"), dir.File("moved"));
             WriteBytes(Moved("loops/break.wav"), WavBytes(BeatsOf(9, 4)));
         },
         Moved("song.Tamborillo"),
         1,
         {"missing: " + stored + "\n"}},
        {"two missing",
         [&] { fs::remove(stored); },
         Band("song.Tamborillo"),
         1,
         {"missing: " + stored + "\n", "missing: " + GonePath() + "\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.File("moved"));
        fs::remove_all(dir.File("band/loops"));
        fs::create_directories(dir.File("band/loops"));
        fs::copy_file(SamplePath(), stored);
        WriteProject(Band("song.Tamborillo"), stored);
        c.change();

        const std::string out = dir.File("out.wav");
        fs::remove(out);
        const CResult result = Run({"render", c.project, out, "--group", "2"});
        EXPECT_EQ(result.status, c.status) << result.err;
        for (const std::string& part : c.err)
            EXPECT_TRUE(Has(result.err, part)) << "no \"" << part << "\" in\n" << result.err;
        if (c.status == 0)
            EXPECT_TRUE(SameBytes(ReadBytes(out), ReadBytes(dir.File("reference.wav"))));
        else
            EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(Run({"info", c.project}).status, c.status) << "info opens it as render does";
    }
}

} // namespace
