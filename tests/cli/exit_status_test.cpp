// SPDX-License-Identifier: MIT
// The built program, run as a script would run it: exit status, and what goes
// to standard output and standard error.
#include <algorithm>
#include <filesystem>
#include <optional>

#include "tests/cli/cli_fixture.h"
#include "tests/import/wav_bytes.h"

namespace {

// Runs the built tamborillo-cli on small project and sound files and checks its exit status, its
// two output streams and the files it leaves. The constructor lays out the inputs in the fixture's
// folder before a test body starts, and the path methods give constructor and tests the same names
// for them. Tables refer to those files by placeholders such as {proj}; Expand turns them into
// paths and RunProgram hands the resulting words to the program. The statuses expected are 0 for
// success, 1 for work that failed and 2 for a command line that was refused. Rows of a table share
// one folder, so what one row leaves behind can disturb the next.
class CliExitStatusTest : public CliTest {
protected:
    // Project() is read here, so the base fixture must have written the project by the time this
    // body runs; the damaged and foreign files are made from its bytes.
    CliExitStatusTest()
    {
        // Saved with its beat length untouched, which is what the rows expecting "no beat length"
        // need.
        CProject empty;
        EXPECT_TRUE(SaveProjectFile(empty, NoBeatProject()));
        auto bytes = ReadBytes(Project());
        // Half a project keeps its beginning, so it is still recognised as a project and fails
        // further in, with the "could not be opened" message.
        bytes.resize(bytes.size() / 2);
        WriteBytes(Damaged(), bytes);
        // The same halved bytes with the fourth one changed. This file is therefore short as well
        // as foreign, yet its rows expect the "isn't a valid" message: the beginning has to be
        // judged before the missing end is noticed.
        bytes[3] = 'X';
        WriteBytes(Foreign(), bytes);
        // Fragment 4 of this one must be read from a file that is not there.
        WriteProject(Gone(), dir.File("vanished.wav"));
        // Two beats where the sample has three, so the two recordings can't be taken for each
        // other when their bytes are compared after the table has run.
        WriteBytes(Original(), WavBytes(BeatsOf(9, 2)));
        // The third argument is the recording the sample was re-timed from. That makes
        // original.wav a file a render may not overwrite, although the sample itself is read from
        // another one.
        WriteProject(Retimed(), SamplePath(), Original());
    }

    std::string NoBeatProject() const { return dir.File("empty.Tamborillo"); }
    std::string Damaged() const { return dir.File("damaged.Tamborillo"); }
    std::string Foreign() const { return dir.File("foreign.Tamborillo"); }
    std::string Gone() const { return dir.File("gone.Tamborillo"); }
    // Not created by the constructor: failure rows check that it is still absent, and export rows
    // use the same path as their folder.
    std::string Out() const { return dir.File("out.wav"); }
    std::string Retimed() const { return dir.File("retimed.Tamborillo"); }
    std::string Original() const { return dir.File("original.wav"); }

    // Replaces the placeholders of a table row by the fixture's paths.
    std::string Expand(const std::string& arg) const
    {
        // Built at each call, because the paths depend on the test's own folder. {missing} and
        // {nodir} have nothing behind them; {nodir} also lacks its parent folders, so the output
        // can't even be created.
        const std::pair<const char*, std::string> names[] = {
            {"{proj}", Project()},
            {"{nobeat}", NoBeatProject()},
            {"{damaged}", Damaged()},
            {"{foreign}", Foreign()},
            {"{gone}", Gone()},
            {"{out}", Out()},
            {"{missing}", dir.File("missing.Tamborillo")},
            {"{wav}", SamplePath()},
            {"{nodir}", dir.File("no/such/folder/out.wav")},
            {"{retimed}", Retimed()},
            {"{original}", Original()},
            {"{folder}", dir.path.string()},
        };
        // Only a whole word is replaced: "{out}" becomes the path, while a placeholder inside a
        // longer word passes through as it is.
        for (const auto& [name, path] : names)
            if (arg == name) return path;
        // Commands, options and numbers end up here unchanged, and so does a misspelt placeholder,
        // which the program then receives literally.
        return arg;
    }

    // Tests that already hold full paths, or that need to redirect standard output, bypass this
    // and start the program themselves.
    CResult RunProgram(const std::vector<std::string>& args) const
    {
        std::vector<std::string> words;
        for (const auto& a : args)
            words.push_back(Expand(a));
        return RunBuiltProgram(words);
    }
};

// One row of the failure table. The words may hold placeholders, as they go through RunProgram.
struct CExitCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* err; // a part of standard error
};

// A row must fail with the right status, give the reason on standard error, print nothing on
// standard output and create no output file. The inputs are checked once at the end, since several
// rows aim their output at a file the project needs.
TEST_F(CliExitStatusTest, FailuresReportAndWriteNothing)
{
    // Bad values and bad matches differ in status: groups 0 and 10 lie outside 1 to 9 and give 2,
    // while groups 5 and 7 are well formed but empty in this project and give 1. Pattern 4 is the
    // first index past 0 to 3. For retime, mark 400 exceeds the recording's 12 frames, and marks 8
    // and 4 are inside it but in the wrong order. The beat length 4294967296 is 2 to the 32nd,
    // which would become 0 if cut to 32 bits before the range check.
    const CExitCase cases[] = {
        {"missing project",
         {"render", "{missing}", "{out}"},
         1,
         "tamborillo-cli: The file could not be opened. It may be corrupted in some way.\n"},
        {"missing project, info", {"info", "{missing}"}, 1, "No such file or directory"},
        {"damaged project",
         {"render", "{damaged}", "{out}"},
         1,
         "tamborillo-cli: The file could not be opened. It may be corrupted in some way.\n"},
        {"damaged project, named", {"render", "{damaged}", "{out}"}, 1, "/damaged.Tamborillo\n"},
        {"damaged project, info", {"info", "{damaged}", "--json"}, 1, "It may be corrupted in some way."},
        {"not a project",
         {"render", "{foreign}", "{out}"},
         1,
         "The file isn't a valid Tamborillo 1.0 format file. It may have been corrupted in some way."},
        {"not a project, named", {"info", "{foreign}"}, 1, "/foreign.Tamborillo\n"},
        {"a folder for a project", {"render", "{folder}", "{out}"}, 1, ": not a regular file\n"},
        {"project without beat length", {"render", "{nobeat}", "{out}"}, 1, "no beat length"},
        {"play without beat length", {"play", "{nobeat}"}, 1, "no beat length"},
        {"group without patterns", {"render", "{proj}", "{out}", "--group", "5"}, 1, "group 5"},
        {"play a group without patterns", {"play", "{proj}", "--group", "7"}, 1, "group 7"},
        {"pattern index past the list",
         {"render", "{proj}", "{out}", "--pattern", "4"},
         1,
         "numbered 0 to 3"},
        {"sample data file gone",
         {"render", "{gone}", "{out}"},
         1,
         "Couldn't open a required sample data file: "},
        {"sample data file gone, play", {"play", "{gone}"}, 1, "missing: "},
        {"render over the project", {"render", "{proj}", "{proj}"}, 1, "choose another file"},
        {"render over a sample data file", {"render", "{proj}", "{wav}"}, 1, "choose another file"},
        {"render over the recording a sample was re-timed from",
         {"render", "{retimed}", "{original}"},
         1,
         "choose another file"},
        {"output folder missing",
         {"render", "{proj}", "{nodir}"},
         1,
         "Couldn't create the rendered data file."},
        {"unknown format",
         {"render", "{proj}", "{out}", "--format", "mp3"},
         2,
         "--format: must be one of wav16|wav24|float|flac16|flac24|ogg, not mp3"},
        {"rate not offered",
         {"render", "{proj}", "{out}", "--rate", "22050"},
         2,
         "must be 44100, 48000 or 96000"},
        {"a loop in a FLAC file",
         {"render", "{proj}", "{out}", "--format", "flac16", "--loop-chunk"},
         2,
         "--loop-chunk: only a WAV file carries a loop, not flac16."},
        {"export without a folder", {"export", "{proj}"}, 2, "FOLDER is required"},
        {"export with an unknown format", {"export", "{proj}", "{out}", "--format", "aiff"}, 2, "not aiff"},
        {"export without beat length: no folder is left",
         {"export", "{nobeat}", "{out}"},
         1,
         "no beat length"},
        {"export into a file",
         {"export", "{proj}", "{wav}"},
         1,
         "The folder to export into could not be made."},
        {"export with a recording gone",
         {"export", "{gone}", "{out}"},
         1,
         "Couldn't open a required sample data file: "},
        {"no command",
         {},
         2,
         "no command given; the commands are render, export, info, retime, play, play-midi, build, collect, "
         "detect, "
         "devices.\n"},
        {"unknown command",
         {"rendr", "{proj}"},
         2,
         "unknown command 'rendr'; the commands are render, export, info"},
        {"render without output",
         {"render", "{proj}"},
         2,
         "OUT is required\nRun 'tamborillo-cli render --help'"},
        {"pattern and group", {"render", "{proj}", "{out}", "--pattern", "0", "--group", "1"}, 2, "excludes"},
        {"amplification 5", {"render", "{proj}", "{out}", "--amp", "5"}, 2, "--amp: must be auto or a level"},
        {"amplification word",
         {"play", "{proj}", "--amp", "loud"},
         2,
         "from 0 to 4, not loud\nRun 'tamborillo-cli play"},
        {"group 0",
         {"render", "{proj}", "{out}", "--group", "0"},
         2,
         "--group: must be a group from 1 to 9, not 0"},
        {"group 10", {"play", "{proj}", "--group", "10"}, 2, "--group: must be a group from 1 to 9, not 10"},
        {"negative pattern",
         {"render", "{proj}", "{out}", "--pattern", "-1"},
         2,
         "--pattern: must be a pattern's"},
        {"pattern not a number", {"render", "{proj}", "{out}", "--pattern", "two"}, 2, "0 or more, not two"},
        {"unknown option", {"info", "{proj}", "--yaml"}, 2, "--yaml\nRun 'tamborillo-cli info --help'"},
        {"frames without --json", {"info", "{proj}", "--frames", "/tmp"}, 2, "--frames requires --json"},
        {"build without output",
         {"build", "{missing}"},
         2,
         "OUT is required\nRun 'tamborillo-cli build --help'"},
        {"build from no description",
         {"build", "{missing}", "{out}"},
         1,
         "missing.Tamborillo: Couldn't read the description. (No such file or directory)"},
        {"one mark", {"retime", "{wav}", "--marks", "4", "--beats", "1", "--beat-length", "4"}, 2, "--marks"},
        {"no beat length",
         {"retime", "{wav}", "--marks", "0", "4", "--beats", "1"},
         2,
         "--beat-length is required"},
        {"zero beats",
         {"retime", "{wav}", "--marks", "0", "4", "--beats", "0", "--beat-length", "4"},
         2,
         "--beats: must be at least 1, not 0"},
        {"beat length too large",
         {"retime", "{wav}", "--marks", "0", "4", "--beats", "1", "--beat-length", "4294967296"},
         2,
         "--beat-length: must be from 1 to 2646000 frames"},
        {"end mark past the recording",
         {"retime", "{wav}", "--marks", "0", "400", "--beats", "1", "--beat-length", "4"},
         1,
         "The marks must lie inside the recording, which is 12 frames long."},
        {"start after end",
         {"retime", "{wav}", "--marks", "8", "4", "--beats", "1", "--beat-length", "4"},
         1,
         "The end mark must come after the start mark."},
        {"a WAV file that is not there",
         {"retime", "{missing}", "--marks", "0", "4", "--beats", "1", "--beat-length", "4"},
         1,
         "Couldn't open the requested file.\n/"},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, which would otherwise point only at lines shared by
        // the whole table.
        SCOPED_TRACE(c.name);
        const CResult result = RunProgram(c.args);
        EXPECT_EQ(result.status, c.status) << result.err;
        // Only a part is looked for, because a message may go on with a path in the test's own
        // folder.
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        // A script that captures standard output must not mistake a piece of a result for the
        // whole, so the info rows print nothing there either.
        EXPECT_EQ(result.out, "");
        // The path is shared, so a file left by one row would make the rows after it fail here
        // too. For export rows it is a folder, and that must not remain either.
        EXPECT_FALSE(std::filesystem::exists(Out()));
        // A refused command line gets a short answer, such as "OUT is required" and then "Run
        // 'tamborillo-cli render --help'". Counting line breaks catches a full usage text printed
        // in its place.
        if (c.status == 2) {
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2)
                << "two short lines: " << result.err;
        }
    }
    // Target of a render and an export above, and input of several retime rows: it must still hold
    // the 12 frames the fixture wrote.
    EXPECT_EQ(ReadBytes(SamplePath()), WavBytes(BeatsOf(9, 3)));
    EXPECT_EQ(ReadBytes(Original()), WavBytes(BeatsOf(9, 2)));
    // One row renders the project over itself. That the project can still be described shows it
    // was not replaced by sound.
    EXPECT_EQ(RunProgram({"info", "{proj}"}).status, 0);
}

// The full disk is imitated by a limit on file size, so the failure comes while the sound is being
// written and not when the file is created.
TEST_F(CliExitStatusTest, ARenderOntoAFullDiskSaysSoAndLeavesNoFile)
{
    // 100 beats of 4 frames, with 2 channels and 2 bytes a sample, make 1600 bytes of sound; 46
    // bytes of header bring that to the size named below.
    const std::string project = WriteRepeatedBeat("long.Tamborillo", kBeat, BeatsOf(1, 1), 100);

    // Declared outside the block so that it outlives the limit object, which is meant to cover the
    // run and nothing after it.
    CResult result;
    {
        // Room for what the tool says on standard error, not for the render's
        // 1 646 bytes; the limit is the child's too.
        CFileSizeLimit disk(400);
        // The paths are complete already, so there is no placeholder to expand.
        result = RunBuiltProgram({"render", project, Out()});
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("rendered data file. Check disk space."), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(Out()));
    // rfind from position 0 can match only at the start, so a result of 0 means the name begins
    // with the prefix. This finds a leftover under another name even when the output path itself
    // is free.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        EXPECT_NE(entry.path().filename().string().rfind(".tamborillo-", 0), 0u)
            << "left behind: " << entry.path();
}

// What a command prints is part of its work: when standard output cannot
// take it (a full disk, /dev/full), the command fails with the reason.
TEST_F(CliExitStatusTest, OutputThatCannotBeWrittenFailsTheCommandWithTheReason)
{
    // Unlike the first table, this one also chooses where standard output goes, and it compares
    // standard error as a whole wherever it can.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* out; // where standard output goes; null: a file of 200 bytes' room
        int status;
        // Null where the command has a complaint of its own as well; then the write error only has
        // to be somewhere in the text.
        const char* err; // all of standard error
    };
    // /dev/full can be opened but fails a write with this reason, ENOSPC. Running into a file size
    // limit gives EFBIG instead, which is why the last row expects "File too large".
    const char* const kFull = "tamborillo-cli: Couldn't write to standard output: No space left on device\n";
    // The render row is the counterpart to the others: it has nothing to print, so a standard
    // output that takes nothing must not make it fail. The row with the missing recording would
    // end with 1 in any case, so there the text tells more than the status.
    const Case cases[] = {
        {"info", {"info", "{proj}"}, "/dev/full", 1, kFull},
        {"info --json", {"info", "{proj}", "--json"}, "/dev/full", 1, kFull},
        {"info of a project whose recording is missing", {"info", "{gone}"}, "/dev/full", 1, nullptr},
        {"the version", {"--version"}, "/dev/full", 1, kFull},
        {"a command's help", {"render", "--help"}, "/dev/full", 1, kFull},
        {"retime's data path",
         {"retime", "{wav}", "--marks", "0", "12", "--beats", "3", "--beat-length", "3"},
         "/dev/full",
         1,
         kFull},
        {"a render prints nothing", {"render", "{proj}", "{out}"}, "/dev/full", 0, ""},
        {"info --json onto a full disk",
         {"info", "{proj}", "--json"},
         nullptr,
         1,
         "tamborillo-cli: Couldn't write to standard output: File too large\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Expanded here because RunProgram has no way to redirect standard output.
        std::vector<std::string> words;
        for (const auto& a : c.args)
            words.push_back(Expand(a));
        CResult result;
        {
            // Stays empty for the rows with a named destination, so they run without a limit. When
            // filled, it is destroyed with the block, before the results are checked.
            std::optional<CFileSizeLimit> disk;
            if (!c.out) disk.emplace(200); // the limit is the child's too
            result = FinishProgram(StartProgram(words, c.out ? c.out : ""));
        }
        EXPECT_EQ(result.status, c.status) << result.err;
        if (c.err)
            EXPECT_EQ(result.err, c.err);
        else
            EXPECT_NE(result.err.find(kFull), std::string::npos) << result.err;
    }
}

// Asking for help is a success: the text goes to standard output with status 0 and standard error
// stays empty, the reverse of a refused command line.
TEST_F(CliExitStatusTest, EveryCommandHasHelp)
{
    // The first name is empty and asks for the program's own help. The list holds character
    // pointers, so the loop variable is a string made from each one, which can be tested and
    // joined below.
    for (const std::string command : {"", "render", "export", "info", "retime", "play", "build", "collect"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args;
        // Without this condition the program would receive an empty word before --help, and an
        // empty word is an argument too.
        if (!command.empty()) args.push_back(command);
        args.push_back("--help");
        const CResult result = RunProgram(args);
        EXPECT_EQ(result.status, 0);
        // For render the text must hold "Usage: tamborillo-cli render"; for the empty name the
        // part looked for ends after the program's name.
        EXPECT_NE(result.out.find("Usage: tamborillo-cli" + (command.empty() ? "" : " " + command)),
                  std::string::npos)
            << result.out;
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(CliExitStatusTest, VersionIsOneLine)
{
    const CResult result = RunProgram({"--version"});
    EXPECT_EQ(result.status, 0);
    // A match at position 0 means that nothing is printed before the program's name.
    EXPECT_EQ(result.out.rfind("tamborillo-cli ", 0), 0u) << result.out;
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1);
}

// Progress is meant for a terminal. Without one, a successful render leaves both streams empty,
// and the status and the file are its only signs.
TEST_F(CliExitStatusTest, RenderSucceedsQuietlyWhenNotOnATerminal)
{
    const CResult result = RunProgram({"render", "{proj}", "{out}"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    // With neither --pattern nor --group given, the file is expected to hold the single part
    // kHeard0, and header and frames are compared together.
    EXPECT_TRUE(SameBytes(ReadBytes(Out()), WavBytes(Mix({kHeard0}, 0))));
}

} // namespace
