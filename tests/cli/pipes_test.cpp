// SPDX-License-Identifier: MIT
// The built program in pipes: files read from standard input and written to
// standard output ("-") or a named pipe, and what a pipe that never ends, a
// reader that goes away early, or a terminal does.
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

    // The program with its standard output into a pipe that the test reads
    // to the end; what came through is in piped.
    CResult RunPipedOut(const std::vector<std::string>& args, std::vector<std::uint8_t>& piped) const
    {
        CPipe out;
        const pid_t pid = StartProgram(args, "", {-1, out.writeEnd, ""});
        out.CloseWrite();
        piped = out.ReadAll();
        return FinishProgram(pid);
    }

    // The program writing into the named pipe at fifo, which a reader of the
    // test's opens and reads (up to most bytes, then it goes away).
    CResult RunIntoFifo(const std::vector<std::string>& args, const std::string& fifo,
                        std::vector<std::uint8_t>& piped, std::size_t most = SIZE_MAX) const
    {
        const pid_t pid = StartProgram(args);
        std::thread reader([&] {
            CPipe ends; // only for its reading loop
            ends.CloseRead();
            ends.readEnd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
            piped = ends.ReadAll(most);
        });
        reader.join();
        return FinishProgram(pid);
    }

    // A project whose render is a megabyte: far more than a pipe holds.
    std::string LongProject() const
    {
        std::vector<std::int16_t> frames;
        for (int i = 0; i < 2 * 4410; ++i)
            frames.push_back(std::int16_t((i * 37) % 20000 - 10000));
        return WriteRepeatedBeat("long.Tamborillo", 4410, frames, 60);
    }

    // A pseudo-terminal's far end, as standard input or output would be on a
    // console.
    struct CTerminal {
        CTerminal()
        {
            master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
            end = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        }
        ~CTerminal()
        {
            if (end >= 0) close(end);
            if (master >= 0) close(master);
        }
        int master = -1;
        int end = -1;
    };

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
    const CTerminal terminal;
    ASSERT_GE(terminal.end, 0);
    const int typing = terminal.end;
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

// The random serial number the sound library gives each Ogg stream, and the
// checksum of each page that holds it, taken out: two renders of the same
// sound are then the same bytes.
std::vector<std::uint8_t> WithoutOggSerial(std::vector<std::uint8_t> bytes)
{
    std::size_t at = 0;
    while (at + 27 <= bytes.size() &&
           std::equal(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at) + 4, "OggS")) {
        const std::size_t segments = bytes[at + 26];
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments && at + 27 + i < bytes.size(); ++i)
            body += bytes[at + 27 + i];
        std::fill_n(bytes.begin() + std::ptrdiff_t(at) + 14, 4, 0); // serial number
        std::fill_n(bytes.begin() + std::ptrdiff_t(at) + 22, 4, 0); // checksum
        at += 27 + segments + body;
    }
    EXPECT_EQ(at, bytes.size()) << "Ogg pages from end to end";
    return bytes;
}

// The render that goes into a pipe, standard output or a named one, is the
// render into a file, for every kind of file that can be written front to back.
TEST_F(CliPipesTest, ARenderIntoAPipeIsTheRenderIntoAFile)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool ogg;
    };
    const Case cases[] = {
        {"the WAV file", {}, false},
        {"a group", {"--group", "1", "--amp", "1"}, false},
        {"Ogg Vorbis", {"--format", "ogg"}, true},
        {"Ogg Vorbis at 48 kHz", {"--format", "ogg", "--rate", "48000"}, true},
    };
    const std::string project = LongProject();
    const std::string fifo = Fifo("render.fifo");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.File("render.out");
        const auto render = [&](const std::string& out) {
            std::vector<std::string> args = {"render", c.name == std::string("a group") ? Project() : project,
                                             out};
            args.insert(args.end(), c.options.begin(), c.options.end());
            return args;
        };
        ASSERT_EQ(RunBuiltProgram(render(file)).status, 0);
        const std::vector<std::uint8_t> expected = ReadBytes(file);
        ASSERT_GT(expected.size(), 46u);
        const auto same = [&](const std::vector<std::uint8_t>& piped) {
            return c.ogg ? SameBytes(WithoutOggSerial(piped), WithoutOggSerial(expected))
                         : SameBytes(piped, expected);
        };

        std::vector<std::uint8_t> piped;
        const CResult toStandardOutput = RunPipedOut(render("-"), piped);
        EXPECT_EQ(toStandardOutput.status, 0) << toStandardOutput.err;
        EXPECT_EQ(toStandardOutput.err, "");
        EXPECT_TRUE(same(piped));

        const CResult toFifo = RunIntoFifo(render(fifo), fifo, piped);
        EXPECT_EQ(toFifo.status, 0) << toFifo.err;
        EXPECT_EQ(toFifo.out + toFifo.err, "");
        EXPECT_TRUE(same(piped));
        EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo)
            << "never renamed over";
    }
}

// Files that are finished by going back to their header cannot go into a
// pipe: refused before anything is read or opened, so a named pipe that no
// program reads yet cannot hold the command either.
TEST_F(CliPipesTest, FilesThatGoBackToTheirHeaderAreRefusedForAPipe)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--format", "wav24"}, "A wav24 file cannot go into a pipe"},
        {{"--format", "float"}, "A float file cannot go into a pipe"},
        {{"--format", "flac16"}, "A flac16 file cannot go into a pipe"},
        {{"--format", "flac24", "--rate", "96000"}, "A flac24 at 96000 frames per second file cannot go"},
        {{"--rate", "48000"}, "A wav16 at 48000 frames per second file cannot go into a pipe"},
        {{"--loop-chunk"}, "A wav16 with --loop-chunk file cannot go into a pipe"},
    };
    const std::string fifo = Fifo("render.fifo");
    for (const auto& [options, err] : cases) {
        SCOPED_TRACE(options[0]);
        for (const std::string& out : {std::string("-"), fifo}) {
            std::vector<std::string> args = {"render", Project(), out};
            args.insert(args.end(), options.begin(), options.end());
            std::vector<std::uint8_t> piped;
            CPipe output;
            const pid_t pid = StartProgram(args, "", {-1, out == "-" ? output.writeEnd : -1, ""});
            const std::optional<int> status = AwaitExit(pid, 20s);
            ASSERT_TRUE(status) << "waits for a reader of " << out;
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
            const auto text = ReadBytes(ErrFile());
            EXPECT_EQ(
                std::string(text.begin(), text.end()),
                "tamborillo-cli: " + err.substr(0, err.find(" cannot")) +
                    " cannot go into a pipe: it is finished by going back to its header once all the sound "
                    "is in. Into a pipe go wav16 (at 44100 frames per second, without --loop-chunk) and "
                    "ogg; render this one into a file.\n");
            output.CloseWrite();
            EXPECT_TRUE(output.ReadAll().empty());
        }
    }
}

// A reader that goes away early (head, a player closed) ends the command:
// exit status 1 and the reason, never a death by SIGPIPE.
TEST_F(CliPipesTest, AReaderThatGoesAwayEndsTheCommandSayingSo)
{
    const std::string project = LongProject();
    const std::string kGone = "tamborillo-cli: Couldn't write to standard output: Broken pipe\n";
    for (const std::string format : {"wav16", "ogg"}) {
        SCOPED_TRACE(format);
        CPipe out;
        const pid_t pid =
            StartProgram({"render", project, "-", "--format", format}, "", {-1, out.writeEnd, ""});
        out.CloseWrite();
        EXPECT_EQ(out.ReadAll(1000).size(), 1000u);
        out.CloseRead();
        const CResult result = FinishProgram(pid);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, kGone);
    }

    // A reader gone before anything was written: commands that print text too.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"render", project, "-"},
                                                 {"info", Project()},
                                                 {"info", Project(), "--json"}}) {
        SCOPED_TRACE(args[0] + " " + args.back());
        CPipe out;
        out.CloseRead();
        const CResult result = FinishProgram(StartProgram(args, "", {-1, out.writeEnd, ""}));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, kGone);
    }

    // Into a named pipe, the pipe is named.
    const std::string fifo = Fifo("render.fifo");
    std::vector<std::uint8_t> piped;
    const CResult result = RunIntoFifo({"render", project, fifo}, fifo, piped, 1000);
    EXPECT_EQ(piped.size(), 1000u);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "tamborillo-cli: Couldn't write the render into the pipe; the program reading it may "
              "have ended.\n" +
                  fifo + ": Broken pipe\n");
}

TEST_F(CliPipesTest, ABuildIntoAPipeIsTheProjectFile)
{
    const std::string description = dir.Write(
        "song.json", Bytes(R"({"slots": [{"dataPath": "break.wav", "grid": {"marks": [0, 12], "beats": 3}}],
            "fragments": [{"id": 1, "slot": 0, "firstBeat": 1, "lengthBeats": 2}],
            "patterns": [{"beats": [1, -1]}]})"));
    ASSERT_EQ(RunBuiltProgram({"build", description, dir.File("named.Tamborillo")}).status, 0);
    const std::vector<std::uint8_t> expected = ReadBytes(dir.File("named.Tamborillo"));

    std::vector<std::uint8_t> piped;
    const CResult toStandardOutput = RunPipedOut({"build", description, "-"}, piped);
    EXPECT_EQ(toStandardOutput.status, 0) << toStandardOutput.err;
    EXPECT_TRUE(SameBytes(piped, expected));

    const std::string fifo = Fifo("project.fifo");
    const CResult toFifo = RunIntoFifo({"build", description, fifo}, fifo, piped);
    EXPECT_EQ(toFifo.status, 0) << toFifo.err;
    EXPECT_TRUE(SameBytes(piped, expected));
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);

    // From a pipe into a pipe, and the project then renders from a pipe.
    const CResult both = RunPipedOut({"build", "-", "-"}, piped);
    EXPECT_EQ(both.status, 1) << "empty standard input is no description";
    CPipe in;
    const std::vector<std::uint8_t> text = ReadBytes(description);
    in.WriteAll(text);
    in.CloseWrite();
    CPipe out;
    const pid_t pid = StartProgram({"build", "-", "-"}, "", {in.readEnd, out.writeEnd, dir.path.string()});
    out.CloseWrite();
    piped = out.ReadAll();
    EXPECT_EQ(FinishProgram(pid).status, 0);
    EXPECT_TRUE(SameBytes(piped, expected));
}

// A file's bytes would show on the console as characters.
TEST_F(CliPipesTest, ATerminalIsNoPlaceForAFile)
{
    const CTerminal terminal;
    ASSERT_GE(terminal.end, 0);
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"render", Project(), "-"},
         "tamborillo-cli: Standard output is a terminal, no place for a render: send it into a pipe or a "
         "file (> "
         "FILE), or give a file's name in place of -.\n"},
        {{"build", dir.Write("song.json", Bytes("{}")), "-"},
         "tamborillo-cli: Standard output is a terminal, no place for a project file: send it into a pipe or "
         "a "
         "file (> FILE), or give a file's name in place of -.\n"},
    };
    for (const auto& [args, err] : cases) {
        SCOPED_TRACE(args[0]);
        const CResult result = FinishProgram(StartProgram(args, "", {-1, terminal.end, ""}));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, err);
    }
}

// The guard against rendering over the project's own files follows what the
// writing does: into a file it renames over the place, so a recording's place
// is refused by any name, "./-" too; into standard output or a named pipe it
// writes front to back and replaces nothing, so "-" is never refused, nor a
// pipe standing where a recording has gone.
TEST_F(CliPipesTest, OnlyAFileThatWouldBeRenamedOverIsRefusedAsTheProjectsOwn)
{
    // A recording whose file is named "-", beside its project.
    const std::string dash = dir.File("-"), project = dir.File("dash.Tamborillo");
    WriteBytes(dash, WavBytes(BeatsOf(9, 3)));
    WriteProject(project, dash);
    ASSERT_EQ(RunBuiltProgram({"render", project, dir.File("expected.wav")}).status, 0);
    const std::vector<std::uint8_t> expected = ReadBytes(dir.File("expected.wav"));

    CPipe out;
    const pid_t pid =
        StartProgram({"render", "dash.Tamborillo", "-"}, "", {-1, out.writeEnd, dir.path.string()});
    out.CloseWrite();
    const std::vector<std::uint8_t> piped = out.ReadAll();
    const CResult toStandardOutput = FinishProgram(pid);
    EXPECT_EQ(toStandardOutput.status, 0) << toStandardOutput.err;
    EXPECT_TRUE(SameBytes(piped, expected));
    EXPECT_EQ(ReadBytes(dash), WavBytes(BeatsOf(9, 3))) << "the recording named - is untouched";

    const CResult byName =
        FinishProgram(StartProgram({"render", "dash.Tamborillo", "./-"}, "", {-1, -1, dir.path.string()}));
    EXPECT_EQ(byName.status, 1);
    EXPECT_EQ(byName.err, "tamborillo-cli: ./- is the project file or one of the recordings it is made from; "
                          "choose another file for the render.\n");
    EXPECT_EQ(ReadBytes(dash), WavBytes(BeatsOf(9, 3)));

    // Slot 2's recording has gone (no fragment needs it): its place is refused
    // as a file, and written into once a named pipe stands there.
    const CResult intoTheGap = Run({"render", Project(), GonePath()});
    EXPECT_EQ(intoTheGap.status, 1);
    EXPECT_NE(intoTheGap.err.find(GonePath() + " is the project file or one of the recordings"),
              std::string::npos)
        << intoTheGap.err;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(GonePath())));
    ASSERT_EQ(RunBuiltProgram({"render", Project(), dir.File("song.wav")}).status, 0);
    Fifo("gone.wav");
    std::vector<std::uint8_t> fromFifo;
    const CResult intoThePipe = RunIntoFifo({"render", Project(), GonePath()}, GonePath(), fromFifo);
    EXPECT_EQ(intoThePipe.status, 0) << intoThePipe.err;
    EXPECT_TRUE(SameBytes(fromFifo, ReadBytes(dir.File("song.wav"))));
    EXPECT_EQ(std::filesystem::status(GonePath()).type(), std::filesystem::file_type::fifo);
}

} // namespace
