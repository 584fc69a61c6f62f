// SPDX-License-Identifier: MIT
// The built program in pipes: files read from standard input ("-"), and what
// a pipe that never ends, a terminal or a named pipe given as an input does.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/cli/cli_fixture.h"
#include "tests/import/wav_bytes.h"

namespace {

using namespace std::chrono_literals;

// Both ends close on exec; the program gets one end as a standard stream.
class CPipe {
public:
    CPipe()
    {
        int ends[2] = {-1, -1};
        if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        readEnd = ends[0];
        writeEnd = ends[1];
    }
    ~CPipe()
    {
        CloseRead();
        CloseWrite();
    }
    CPipe(const CPipe&) = delete;
    CPipe& operator=(const CPipe&) = delete;

    void CloseRead()
    {
        if (readEnd >= 0) close(std::exchange(readEnd, -1));
    }
    void CloseWrite()
    {
        if (writeEnd >= 0) close(std::exchange(writeEnd, -1));
    }

    // Writes all the bytes, or as many as the reader takes before it goes.
    void WriteAll(const std::vector<std::uint8_t>& bytes) const
    {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t put = write(writeEnd, bytes.data() + at, bytes.size() - at);
            if (put <= 0) return;
            at += std::size_t(put);
        }
    }
    // Everything up to the end (or, with most, up to that many bytes).
    std::vector<std::uint8_t> ReadAll(std::size_t most = SIZE_MAX) const
    {
        std::vector<std::uint8_t> bytes;
        std::uint8_t chunk[1 << 16];
        while (bytes.size() < most) {
            const ssize_t got = read(readEnd, chunk, std::min(sizeof chunk, most - bytes.size()));
            if (got <= 0) break;
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        return bytes;
    }

    int readEnd = -1;
    int writeEnd = -1;
};

class CliPipesTest : public CliTest {
protected:
    // The test writes into pipes whose reader may have gone: that must fail
    // the write, not end the test.
    CliPipesTest() { std::signal(SIGPIPE, SIG_IGN); }

    // The program with the bytes piped into its standard input (written
    // while it runs, as a producer in a pipeline would), from folder.
    CResult RunPipedIn(const std::vector<std::string>& args, const std::vector<std::uint8_t>& input,
                       const std::string& folder = "") const
    {
        CPipe in;
        const pid_t pid = StartProgram(args, "", {in.readEnd, -1, folder});
        in.CloseRead();
        std::thread producer([&] {
            in.WriteAll(input);
            in.CloseWrite();
        });
        CResult result = FinishProgram(pid);
        producer.join();
        return result;
    }

    // A file's bytes as a pipe gives them.
    CResult RunPipedFrom(const std::vector<std::string>& args, const std::string& file,
                         const std::string& folder = "") const
    {
        return RunPipedIn(args, ReadBytes(file), folder);
    }

    static std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

    // Text with every occurrence of a replaced by b.
    static std::string Replaced(std::string text, const std::string& a, const std::string& b)
    {
        for (auto at = text.find(a); at != std::string::npos; at = text.find(a, at + b.size()))
            text.replace(at, a.size(), b);
        return text;
    }

    // A named pipe of the temporary folder.
    std::string Fifo(const std::string& name) const
    {
        const std::string path = dir.File(name);
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        return path;
    }
};

TEST_F(CliPipesTest, AProjectPipedInIsReadAsTheFileOfItsName)
{
    struct Case {
        const char* name;
        std::vector<std::string> args; // {project} stands for the project
    };
    const Case cases[] = {
        {"info", {"info", "{project}"}},
        {"info --json", {"info", "{project}", "--json"}},
        {"info of a project whose recording is gone", {"info", "{gone}"}},
    };
    WriteProject(dir.File("gone.Tamborillo"), dir.File("vanished.wav"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string project = c.args[1] == "{gone}" ? dir.File("gone.Tamborillo") : Project();
        std::vector<std::string> named = c.args, piped = c.args;
        named[1] = project;
        piped[1] = "-";
        const CResult byName = RunBuiltProgram(named);
        const CResult fromPipe = RunPipedFrom(piped, project);
        EXPECT_EQ(fromPipe.status, byName.status) << fromPipe.err;
        EXPECT_EQ(fromPipe.err, byName.err);
        // The project is "-" where info names it, and the same in all else.
        EXPECT_EQ(fromPipe.out, Replaced(Replaced(byName.out, "Project: " + project, "Project: -"),
                                         "\"project\": \"" + project + "\"", "\"project\": \"-\""));
        EXPECT_NE(fromPipe.out, "");
    }

    // A render of a project piped in is the render of the file.
    ASSERT_EQ(RunBuiltProgram({"render", Project(), dir.File("named.wav"), "--group", "1"}).status, 0);
    const CResult render = RunPipedFrom({"render", "-", dir.File("piped.wav"), "--group", "1"}, Project());
    ASSERT_EQ(render.status, 0) << render.err;
    EXPECT_TRUE(SameBytes(ReadBytes(dir.File("piped.wav")), ReadBytes(dir.File("named.wav"))));
}

// Recordings that moved are looked for where the program runs, as a project
// piped in has no folder of its own.
TEST_F(CliPipesTest, APipedProjectFindsMovedRecordingsWhereTheCommandRuns)
{
    std::filesystem::create_directories(dir.File("then/loops"));
    std::filesystem::create_directories(dir.File("now/loops"));
    const std::string then = dir.File("then/loops/break.wav");
    WriteBytes(then, WavBytes(BeatsOf(9, 3)));
    WriteProject(Project(), then);
    std::filesystem::rename(then, dir.File("now/loops/break.wav"));

    const CResult elsewhere = RunPipedFrom({"render", "-", dir.File("out.wav")}, Project(), dir.File("then"));
    EXPECT_EQ(elsewhere.status, 1);
    EXPECT_NE(elsewhere.err.find("missing: " + then), std::string::npos) << elsewhere.err;
    const CResult here = RunPipedFrom({"render", "-", dir.File("out.wav")}, Project(), dir.File("now"));
    ASSERT_EQ(here.status, 0) << here.err;
    EXPECT_NE(here.err.find("found: " + then + " at " + dir.File("now/loops/break.wav")), std::string::npos)
        << here.err;
    EXPECT_TRUE(SameBytes(ReadBytes(dir.File("out.wav")), WavBytes(Mix({kHeard0}, 0))));
}

TEST_F(CliPipesTest, ADescriptionPipedInBuildsWhatTheFileBuilds)
{
    // Relative paths are taken from the folder the command runs in.
    std::filesystem::create_directory(dir.File("sub"));
    WriteBytes(dir.File("sub/fill.wav"), WavBytes(BeatsOf(2, 1)));
    const std::string description =
        R"({"slots": [{"dataPath": "break.wav", "grid": {"marks": [0, 12], "beats": 3}}],
            "fragments": [{"id": 1, "slot": 0, "firstBeat": 1, "lengthBeats": 2, "reversed": true},
                          {"id": 2, "wav": "sub/fill.wav"}],
            "patterns": [{"beats": [1, -1, 2], "loops": [{"track": 0, "start": 0, "end": 2, "count": 2}]}]})";
    const std::string file = dir.Write("song.json", Bytes(description));
    ASSERT_EQ(RunBuiltProgram({"build", file, dir.File("named.Tamborillo")}).status, 0);
    const CResult piped =
        RunPipedIn({"build", "-", "piped.Tamborillo"}, Bytes(description), dir.path.string());
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out + piped.err, "");
    EXPECT_TRUE(SameBytes(ReadBytes(dir.File("piped.Tamborillo")), ReadBytes(dir.File("named.Tamborillo"))));

    // Its refusals name standard input where they would name the file.
    const CResult broken = RunPipedIn({"build", "-", dir.File("broken.Tamborillo")}, Bytes("{\"slots\": ["));
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.err,
              "tamborillo-cli: standard input: line 1, column 12: syntax error while parsing value - "
              "unexpected end of input; expected '[', '{', or a literal\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("broken.Tamborillo")));
}

TEST_F(CliPipesTest, WhatIsNoProjectIsRefusedAsAFileWouldBe)
{
    const std::vector<std::uint8_t> project = ReadBytes(Project());
    struct Case {
        const char* name;
        std::vector<std::uint8_t> input;
        const char* err;
    };
    const Case cases[] = {
        {"nothing",
         {},
         "tamborillo-cli: The file isn't a valid Tamborillo 1.0 format file. It may have been corrupted in "
         "some way.\ntamborillo-cli: standard input\n"},
        {"text", Bytes("hello, this is no project\n"),
         "tamborillo-cli: The file isn't a valid Tamborillo 1.0 format file. It may have been corrupted in "
         "some way.\ntamborillo-cli: standard input\n"},
        {"a project cut short", std::vector<std::uint8_t>(project.begin(), project.begin() + 100),
         "tamborillo-cli: The file could not be opened. It may be corrupted in some way.\ntamborillo-cli: "
         "standard input\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string command : {"info", "render"}) {
            std::vector<std::string> args = {command, "-"};
            if (command == "render") args.push_back(dir.File("out.wav"));
            const CResult result = RunPipedIn(args, c.input);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.err, c.err);
            EXPECT_EQ(result.out, "");
            EXPECT_FALSE(std::filesystem::exists(dir.File("out.wav")));
        }
    }
}

// A pipe that never ends (a producer gone wrong, /dev/zero) is read only as
// far as a sane project or description reaches, and then refused.
TEST_F(CliPipesTest, InputThatNeverEndsIsRefusedPastASaneSize)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* err;
    };
    const Case cases[] = {
        {"a project",
         {"info", "-"},
         "tamborillo-cli: Standard input holds more than 256 MiB, more than a project file piped in may "
         "hold; "
         "give its name in place of -.\n"},
        {"a description",
         {"build", "-", dir.File("out.Tamborillo")},
         "tamborillo-cli: Standard input holds more than 64 MiB, more than a description piped in may hold; "
         "give its name in place of -.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // From a device that never ends, and from a producer that never stops.
        const int zero = open("/dev/zero", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(zero, 0);
        const CResult fromDevice = FinishProgram(StartProgram(c.args, "", {zero, -1, ""}));
        close(zero);
        EXPECT_EQ(fromDevice.status, 1);
        EXPECT_EQ(fromDevice.err, c.err);

        CPipe in;
        const pid_t pid = StartProgram(c.args, "", {in.readEnd, -1, ""});
        in.CloseRead();
        std::thread producer([&] {
            const std::vector<std::uint8_t> spaces(1 << 16, ' ');
            while (write(in.writeEnd, spaces.data(), spaces.size()) > 0) {
            }
        });
        const CResult fromProducer = FinishProgram(pid);
        producer.join(); // its writes fail once the program has gone
        EXPECT_EQ(fromProducer.status, 1);
        EXPECT_EQ(fromProducer.err, c.err);
        EXPECT_EQ(fromProducer.out, "");
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.Tamborillo")));
    }
}

// Standard input on a terminal would wait for typing; a named pipe given as
// a project or a description could feed the reader for ever. Both are
// refused at once.
TEST_F(CliPipesTest, ATerminalOrANamedPipeIsNoInput)
{
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const int typing = open(ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(typing, 0);
    const std::string fifo = Fifo("song.fifo");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int in;
        const char* err;
    };
    const Case cases[] = {
        {"a project from a terminal",
         {"info", "-"},
         typing,
         "tamborillo-cli: Standard input is a terminal, not a project file: pipe one in, or give its name in "
         "place of -.\n"},
        {"a description from a terminal",
         {"build", "-", dir.File("out.Tamborillo")},
         typing,
         "tamborillo-cli: Standard input is a terminal, not a description: pipe one in, or give its name in "
         "place of -.\n"},
        {"a named pipe for a project", {"info", fifo}, -1, ": not a regular file\n"},
        {"a named pipe for a project to render",
         {"render", fifo, dir.File("out.wav")},
         -1,
         ": not a regular file\n"},
        {"a named pipe for a description", {"build", fifo, dir.File("out.Tamborillo")}, -1, "(not a file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t pid = StartProgram(c.args, "", {c.in, -1, ""});
        const std::optional<int> status = AwaitExit(pid, 20s);
        ASSERT_TRUE(status) << "still waiting for its input";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
        const auto err = ReadBytes(ErrFile());
        EXPECT_NE(std::string(err.begin(), err.end()).find(c.err), std::string::npos)
            << std::string(err.begin(), err.end());
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.wav")));
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.Tamborillo")));
    }
    close(typing);
    close(terminal);
}

// Commands that name what they write after the project file, or copy it,
// take it by name only.
TEST_F(CliPipesTest, CommandsThatNeedTheProjectsNameRefuseStandardInput)
{
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    const Case cases[] = {
        {{"export", "-", dir.File("exported")}, "PROJECT: export names its files after the project file"},
        {{"collect", "-", dir.File("collected")}, "PROJECT: collect copies the project file"},
        {{"info", "-", "--json", "--frames", dir.path.string()}, "--frames: the files are named after"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const CResult result = RunPipedFrom(c.args, Project());
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("exported")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("collected")));
}

} // namespace
