// SPDX-License-Identifier: MIT
#include "cli/cli_app.h"

#include <charconv>
#include <new>

#include <CLI/CLI.hpp>

#include "cli/cli_services.h"
#include "cli/commands.h"
#include "cli/standard_streams.h"
#include "model/sample.h"
#include "platform/refusal.h"
#include "sound/audio_format.h"

#ifndef TAMBORILLO_VERSION
// Stands in when the build passes no version, so --version then prints "tamborillo-cli unknown".
#define TAMBORILLO_VERSION "unknown"
#endif

namespace {

constexpr const char* kProgramName = "tamborillo-cli";
// CheckCommandWord refuses a first word that is not in this list before CLI11 sees it. A new
// subcommand therefore needs its name here, spelled as in its add_subcommand call, or it cannot be
// reached.
constexpr const char* kCommands[] = {"render",    "export", "info",    "retime", "play",
                                     "play-midi", "build",  "collect", "detect", "devices"};

// A whole number from low to high; otherwise the rule, which CLI11 shows after
// the option's name ("--beats: must be at least 1, not 0").
CLI::Validator WholeNumber(std::int64_t low, std::int64_t high, std::string rule)
{
    // The lambda copies low, high and rule, because the validator runs during parsing, long after
    // this call has returned. To CLI11 an empty string means the value is accepted, and any other
    // string is the complaint.
    return CLI::Validator(
        [=](std::string& value) -> std::string {
            std::int64_t number = 0;
            const char* end = value.data() + value.size();
            const auto [ptr, error] = std::from_chars(value.data(), end, number);
            // std::from_chars stops at the first character that is not part of the number. "12x"
            // gives 12 with ptr on the x, and only the comparison with end refuses it. An empty
            // value or one too big for 64 bits sets error instead, and "-5" parses well but fails
            // the range when low is 0.
            if (error == std::errc() && ptr == end && number >= low && number <= high) return {};
            return rule + ", not " + value;
        },
        "", "whole number");
}

// Reinstates the default report backend however the call ends.
class CServicesInstallation {
public:
    // Keeps no reference itself but registers the address of services, so services has to outlive
    // this object.
    explicit CServicesInstallation(CCliServices& services) { InstallAppServices(&services, kCliReportTexts); }
    ~CServicesInstallation() { InstallAppServices(nullptr); }
    // A copy would run the destructor a second time and put the default backend back while the
    // command is still reporting.
    CServicesInstallation(const CServicesInstallation&) = delete;
    CServicesInstallation& operator=(const CServicesInstallation&) = delete;
};

void AddPatternChoice(CLI::App& command, CPatternChoice& choice)
{
    // The option writes into choice only when it is given. ChoosePatterns takes 0 and above as a
    // chosen index, so 0 is a real choice here. Whether the project has that many patterns can
    // only be told once it is loaded.
    auto* pattern = command.add_option("--pattern", choice.pattern, "Only the pattern at this 0-based index")
                        ->type_name("INDEX")
                        ->check(WholeNumber(0, INT32_MAX, "must be a pattern's index, 0 or more"));
    // Groups start at 1 because ChoosePatterns reads a group of 0 as none chosen.
    auto* group =
        command.add_option("--group", choice.group, "Every pattern of group N, mixed together in list order")
            ->type_name("N")
            ->check(WholeNumber(1, 9, "must be a group from 1 to 9"));
    // ChoosePatterns looks at the pattern first and returns, so if both options were let through
    // the group would be ignored without a word.
    pattern->excludes(group);
    group->excludes(pattern);
}

void AddAmplification(CLI::App& command, std::string& amp)
{
    // The level stays text until RunChosenCommand hands it to Amplification, since "auto" has no
    // number of its own.
    command
        .add_option("--amp", amp,
                    "auto: scale down by the number of patterns mixed (default); "
                    "0 to 4: shift every sample right by that many bits")
        ->type_name("LEVEL")
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                // Comparing whole strings refuses spellings such as "04" or "+1". Amplification
                // depends on this, as it reads a single digit.
                for (const char* level : {"auto", "0", "1", "2", "3", "4"})
                    if (value == level) return {};
                return "must be auto or a level from 0 to 4, not " + value;
            },
            "", "level"));
}

// --audio: auto, a sound system, or a sound system and one of its devices
// ("pulse:alsa_output.pci-0000_00_1f.3.analog-stereo"), as devices lists them.
void AddAudio(CLI::App& command, std::string& audio)
{
    command
        .add_option(
            "--audio", audio,
            "The sound system to play through: auto (default: a running JACK server, else PulseAudio or "
            "PipeWire, else ALSA), jack, pulse or alsa, each optionally with :DEVICE as 'devices' "
            "lists it; TAMBORILLO_AUDIO overrides the system")
        ->type_name("SYSTEM[:DEVICE]")
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                // Only the first colon divides, so a device name may hold more of them:
                // "alsa:hw:0" has the system "alsa". Without a colon, find gives npos and substr
                // takes the whole value.
                const std::string system = value.substr(0, value.find(':'));
                // The sizes differ as soon as a colon follows, so "auto:x" does not pass here: a
                // device belongs to a named system.
                if (system == "auto" && system.size() == value.size()) return {};
                if (BackendNamed(system)) return {};
                return "must be auto, jack, pulse or alsa (with :DEVICE), not " + value;
            },
            "", "system"));
}

// Splits the text at the same first colon as the check in AddAudio, which has to have accepted it,
// as a name that gives no backend is not reported here.
CAudioChoice AudioChoice(const std::string& audio)
{
    const std::size_t colon = audio.find(':');
    CAudioChoice choice;
    choice.backend = BackendNamed(audio.substr(0, colon));
    // "alsa:hw:0" gives the device "hw:0", while "alsa" alone leaves the device as CAudioChoice
    // sets it.
    if (choice.backend && colon != std::string::npos) choice.device = audio.substr(colon + 1);
    return choice;
}

// Turns the text that AddAmplification checked into the request's value: "auto" becomes {0, 2} and
// "3" becomes {1, 3}.
CAmplification Amplification(const std::string& amp)
{
    if (amp == "auto") return CAmplification{0, 2};
    // Subtracting '0' turns the digit into its number. Only the first character is read, so a
    // level of two digits would need another conversion here as well as a new entry in the check.
    return CAmplification{1, amp[0] - '0'};
}

// Joins the names with "|" for both the help and the refusal in AddFileFormat, so that the two
// agree. An encoding added elsewhere shows up in them only once it is in this loop too.
std::string EncodingList()
{
    std::string list;
    for (CSampleEncoding e : {CSampleEncoding::Wav16, CSampleEncoding::Wav24, CSampleEncoding::WavFloat,
                              CSampleEncoding::Flac16, CSampleEncoding::Flac24, CSampleEncoding::OggVorbis})
        list += (list.empty() ? "" : "|") + std::string(EncodingName(e));
    return list;
}

// --format and --rate, into the names until the request is made.
void AddFileFormat(CLI::App& command, std::string& encoding, int& rate, const char* whatFor)
{
    command
        .add_option(
            "--format", encoding,
            std::string(whatFor) +
                ": wav16 (the default: 16-bit WAV), wav24, float (32-bit float WAV), flac16, flac24 or ogg "
                "(Ogg Vorbis)")
        ->type_name(EncodingList())
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                // Accepts exactly the names that FileFormat can look up later, so a name given by
                // the user does not end in its fallback.
                if (EncodingNamed(value)) return {};
                return "must be one of " + EncodingList() + ", not " + value;
            },
            "", "format"));
    command.add_option("--rate", rate, "Frames per second of the file: 44100 (the default), 48000 or 96000")
        ->type_name("R")
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                // The comparison is on text, before CLI11 converts the value to a number, so
                // "048000" is refused although it would convert to 48000.
                for (int r : kExportRates)
                    if (value == std::to_string(r)) return {};
                return "must be 44100, 48000 or 96000, not " + value;
            },
            "", "rate"));
}

// Starts from a fresh CAudioFormat, so whatever is neither encoding nor rate goes back to its
// default. A caller that has set more in its format must carry that over, as RunChosenCommand does
// for the loop chunk.
CAudioFormat FileFormat(const std::string& encoding, int rate)
{
    CAudioFormat format;
    // The value wav16 matches the default text of the --format option.
    format.encoding = EncodingNamed(encoding).value_or(CSampleEncoding::Wav16);
    format.rate = rate;
    return format;
}

// What the arguments asked for: one subcommand and its request.
struct CCommandLine {
    // CLI11 holds references to these fields and writes to them while parsing, so the object must
    // stay where it is until then. Options that need converting land in the plain strings and
    // integers beside a request, and RunChosenCommand moves them into it. An option that is not
    // given leaves its field as initialised here.
    CRenderRequest render;
    std::string renderAmp = "auto";
    std::string renderEncoding = "wav16";
    int renderRate = 44100;
    CExportCommandRequest exportRequest;
    std::string exportEncoding = "wav16";
    int exportRate = 44100;
    CInfoRequest info;
    CRetimeRequest retime;
    // One option fills both marks, so they arrive as a list and are shared out to the retime
    // request afterwards.
    std::vector<std::int32_t> marks;
    CPlayRequest play;
    std::string playAmp = "auto";
    std::string playAudio = "auto";
    CPlayMidiRequest playMidi;
    std::string playMidiAmp = "auto";
    std::string playMidiAudio = "auto";
    CBuildRequest build;
    CCollectRequest collect;
    CDetectRequest detect;

    // The CLI::App owns the subcommands and these only point at them. RunCli and RunChosenCommand
    // dereference them without a null test, so every Add...Command function has to run before
    // parsing.
    CLI::App* renderCommand = nullptr;
    CLI::App* exportCommand = nullptr;
    CLI::App* infoCommand = nullptr;
    CLI::App* retimeCommand = nullptr;
    CLI::App* playCommand = nullptr;
    CLI::App* playMidiCommand = nullptr;
    CLI::App* buildCommand = nullptr;
    CLI::App* collectCommand = nullptr;
    CLI::App* detectCommand = nullptr;
    CLI::App* devicesCommand = nullptr;
};

void AddRenderCommand(CLI::App& app, CCommandLine& line)
{
    CLI::App* command = app.add_subcommand(
        "render",
        "Render the current pattern, one pattern or a group into a sound file, as the editor's render "
        "buttons do.");
    command
        ->add_option("PROJECT", line.render.projectPath, "Project file, or - to read it from standard input")
        ->required();
    // CLI11 fills positional arguments in the order they are added, so PROJECT has to be added
    // before OUT.
    command
        ->add_option("OUT", line.render.outPath,
                     "Sound file to write (replaced if it exists), a named pipe, or - for standard output")
        ->required();
    AddPatternChoice(*command, line.render.choice);
    AddAmplification(*command, line.renderAmp);
    AddFileFormat(*command, line.renderEncoding, line.renderRate, "The kind of sound file");
    // This flag goes straight into the request's format, unlike --format and --rate, which wait in
    // text and number. RunChosenCommand has to save it when it builds the format from those two.
    command->add_flag(
        "--loop-chunk", line.render.format.loopChunk,
        "Give the WAV file a loop over all of it (a smpl chunk), for samplers to loop it seamlessly");
    command->footer("A pipe (- or a named pipe) takes wav16 at 44100 frames per second without --loop-chunk, "
                    "and ogg: the other kinds go back to their header once the sound is in.");
    line.renderCommand = command;
}

void AddExportCommand(CLI::App& app, CCommandLine& line)
{
    CLI::App* command = app.add_subcommand(
        "export", "Write the fragments as sound files, an SFZ instrument that plays them from MIDI keys (C1 "
                  "up), and a MIDI file of every pattern and group, for other music programs.");
    // A reference and not a copy: the options bound to its fields must write into line itself.
    CExportCommandRequest& r = line.exportRequest;
    command->add_option("PROJECT", r.projectPath, "Project file")->required();
    command->add_option("FOLDER", r.folder, "Folder to write into (made if it is not there)")->required();
    command->add_flag("--fragments", r.fragments, "The fragments as sound files (PROJECT-NN-SOURCE.wav)");
    command->add_flag("--sfz", r.sfz, "The SFZ instrument PROJECT.sfz, with the fragments' files it plays");
    command->add_flag("--midi", r.midi, "A MIDI file of every pattern and of every group");
    AddFileFormat(*command, line.exportEncoding, line.exportRate, "The kind of sound file for the fragments");
    command->add_flag("--force", r.force, "Replace files of the same names in the folder");
    // The rule for no flag at all is not applied here; the request then goes to ExportCommand with
    // the three flags as they were initialised.
    command->footer("Without --fragments, --sfz or --midi all three are written.");
    line.exportCommand = command;
}

void AddInfoCommand(CLI::App& app, CCommandLine& line)
{
    CLI::App* command =
        app.add_subcommand("info", "Show what a project holds: beat length and tempo, samples and their data "
                                   "files, fragments, patterns.");
    command->add_option("PROJECT", line.info.projectPath, "Project file, or - to read it from standard input")
        ->required();
    // The option is kept so that --frames can name it as a requirement below.
    CLI::Option* json = command->add_flag(
        "--json", line.info.json,
        "Print one JSON object with the project file's field names: a description that build takes");
    // Because of needs, CLI11 refuses --frames without --json. The further rule, that the project
    // may not come from standard input, depends on a value and is tested in RunCli after parsing.
    command
        ->add_option(
            "--frames", line.info.framesFolder,
            "With --json: the folder into which inline fragments' frames are written as WAV files "
            "(PROJECT-NAME.fragmentID.wav), for the description to name (without it, info writes no file)")
        ->type_name("DIR")
        ->needs(json);
    line.infoCommand = command;
}

void AddRetimeCommand(CLI::App& app, CCommandLine& line)
{
    CLI::App* command = app.add_subcommand(
        "retime", "Give a recording a beat grid from two marks and re-time it to a beat length "
                  "into a side file beside it; prints the data path to use.");
    command
        ->add_option(
            "WAV", line.retime.wavPath,
            "Recording: a WAV, AIFF, FLAC, Ogg or MP3 file (one that is not 16-bit stereo at 44 100 Hz "
            "is converted into a side file first)")
        ->required();
    // Exactly two values are taken, and the check runs on each of them. RunChosenCommand counts on
    // there being two when it reads the list.
    command->add_option("--marks", line.marks, "Start and end mark, in frames")
        ->type_name("START END")
        ->expected(2)
        ->required()
        ->check(WholeNumber(0, INT32_MAX, "must be frame numbers, 0 or more"));
    command->add_option("--beats", line.retime.beats, "Number of beats between the marks")
        ->type_name("N")
        ->required()
        ->check(WholeNumber(1, INT32_MAX, "must be at least 1"));
    // The limit in the message follows kMaxBeatLength, but the words "one minute" are fixed text
    // and have to be changed by hand with it.
    command->add_option("--beat-length", line.retime.beatLength, "Beat length to re-time to, in frames")
        ->type_name("B")
        ->required()
        ->check(WholeNumber(1, kMaxBeatLength,
                            "must be from 1 to " + std::to_string(kMaxBeatLength) + " frames (one minute)"));
    command->add_flag(
        "--keep-pitch", line.retime.keepPitch,
        "Stretch keeping the pitch, instead of the classic re-timing whose pitch goes with the tempo");
    line.retimeCommand = command;
}

void AddPlayCommand(CLI::App& app, CCommandLine& line)
{
    CLI::App* command = app.add_subcommand(
        "play",
        "Play the current pattern, one pattern or a group on the sound card until it ends or Ctrl-C.");
    command->add_option("PROJECT", line.play.projectPath, "Project file, or - to read it from standard input")
        ->required();
    AddPatternChoice(*command, line.play.choice);
    AddAmplification(*command, line.playAmp);
    AddAudio(*command, line.playAudio);
    line.playCommand = command;
}

void AddPlayMidiCommand(CLI::App& app, CCommandLine& line)
{
    CLI::App* command = app.add_subcommand(
        "play-midi",
        "Play the fragments from MIDI notes (C1, note 36, the first fragment) sent to the port \"Tamborillo "
        "MIDI in\" (the ALSA sequencer, and JACK MIDI when a JACK server runs) until Ctrl-C.");
    // There is no pattern or group option here, as the notes that arrive choose what sounds.
    command->add_option("PROJECT", line.playMidi.projectPath, "Project file")->required();
    AddAmplification(*command, line.playMidiAmp);
    AddAudio(*command, line.playMidiAudio);
    line.playMidiCommand = command;
}

void AddBuildCommand(CLI::App& app, CCommandLine& line)
{
    CLI::App* command = app.add_subcommand(
        "build", "Make a project file from a JSON description (as info --json prints it) through the "
                 "editor's own steps; a refused description writes nothing.");
    // DESCRIPTION is added first and so takes the first word after "build", with OUT taking the
    // second.
    command
        ->add_option("DESCRIPTION", line.build.descriptionPath,
                     "JSON description of the project, or - to read it from standard input")
        ->required();
    command
        ->add_option("OUT", line.build.outPath,
                     "Project file to write (replaced if it exists), a named pipe, or - for standard output")
        ->required();
    line.buildCommand = command;
}

void AddCollectCommand(CLI::App& app, CCommandLine& line)
{
    CLI::App* command = app.add_subcommand(
        "collect",
        "Copy a project with every recording and side file it uses into a folder (the recordings into "
        "its samples/ folder), checked to render every group as the original does.");
    command->add_option("PROJECT", line.collect.projectPath, "Project file")->required();
    // The parser does not test whether the folder is empty; the text goes to CollectCommand as it
    // was typed.
    command->add_option("FOLDER", line.collect.folder, "Empty or new folder to copy into")->required();
    line.collectCommand = command;
}

void AddDetectCommand(CLI::App& app, CCommandLine& line)
{
    CLI::App* command = app.add_subcommand(
        "detect", "Find a WAV file's tempo, first downbeat and hits, and the grid marks the cutting window "
                  "would place around the most whole beats, up to 9.");
    command->add_option("WAV", line.detect.wavPath, "16-bit stereo WAV file")->required();
    command->add_flag("--json", line.detect.json,
                      "Print one JSON object; its grid can stand in a slot of a build description");
    line.detectCommand = command;
}

void AddDevicesCommand(CLI::App& app, CCommandLine& line)
{
    // With no arguments there is no request to fill, so the pointer is all that is kept.
    line.devicesCommand = app.add_subcommand(
        "devices",
        "List the sound systems play can use, in the order it tries them, and their output devices "
        "(the names --audio takes).");
}

// Runs the subcommand that was parsed; every failure is reported and gives 1.
int RunChosenCommand(CCommandLine& line, CCliContext& context)
{
    // A CLI::App converts to true when it was parsed, and require_subcommand(1) lets exactly one
    // through, so a single branch runs. The conversions from text stand inside the try block so
    // that an exception from them is reported like one from the command.
    try {
        if (*line.renderCommand) {
            line.render.amplification = Amplification(line.renderAmp);
            // FileFormat returns a new format without the --loop-chunk flag, so the flag is set
            // aside first and put back after the assignment. Without this the option would have no
            // effect.
            const bool loopChunk = line.render.format.loopChunk;
            line.render.format = FileFormat(line.renderEncoding, line.renderRate);
            line.render.format.loopChunk = loopChunk;
            return RenderCommand(line.render, context);
        }
        if (*line.exportCommand) {
            line.exportRequest.format = FileFormat(line.exportEncoding, line.exportRate);
            return ExportCommand(line.exportRequest, context);
        }
        if (*line.infoCommand) return InfoCommand(line.info, context);
        if (*line.retimeCommand) {
            // The option expects exactly two values and is required, so both positions are there
            // once retime was parsed.
            line.retime.startMark = line.marks.at(0);
            line.retime.endMark = line.marks.at(1);
            return RetimeCommand(line.retime, context);
        }
        if (*line.playCommand) {
            line.play.amplification = Amplification(line.playAmp);
            line.play.audio = AudioChoice(line.playAudio);
            return PlayCommand(line.play, context);
        }
        if (*line.playMidiCommand) {
            line.playMidi.amplification = Amplification(line.playMidiAmp);
            line.playMidi.audio = AudioChoice(line.playMidiAudio);
            return PlayMidiCommand(line.playMidi, context);
        }
        if (*line.buildCommand) return BuildCommand(line.build, context);
        if (*line.collectCommand) return CollectCommand(line.collect, context);
        if (*line.detectCommand) return DetectCommand(line.detect, context);
        if (*line.devicesCommand) return DevicesCommand(context);
    } catch (const CRefusal& refusal) {
        // A file written to standard output that it did not take: its owner
        // says why (see RunCli).
        if (refusal.Kind() == RefusalKind::WriteFailed && !context.out) return 1;
        context.services.Report(refusal.FullText());
    } catch (const std::bad_alloc&) {
        // std::bad_alloc is itself a std::exception, so this handler has to come before the
        // general one for its own text to be used.
        context.services.Report(kCliOutOfMemoryText);
    } catch (const std::exception& e) {
        context.services.Report(e.what());
    }
    // Each handler that does not return by itself ends up here, so a reported exception becomes
    // exit status 1.
    return 1;
}

// The subcommand the arguments name, or null: the first word that is one.
const char* NamedCommand(int argc, const char* const* argv)
{
    // Starts at 1 to skip the program name. Words before the command are passed over, so "--loud
    // render" still gives "render" and the hint can point to that command's help.
    for (int i = 1; i < argc; ++i)
        for (const char* command : kCommands)
            if (std::string(argv[i]) == command) return command;
    // RunCli passes this null on, and the hint then names the general help.
    return nullptr;
}

std::string CommandList()
{
    std::string list;
    for (const char* command : kCommands)
        list += (list.empty() ? "" : ", ") + std::string(command);
    return list;
}

// Before CLI11 sees them: a first word that is no command (a typo) is named
// as such, rather than as a missing subcommand. Returns the complaint.
std::string CheckCommandWord(int argc, const char* const* argv)
{
    // With only the program name in argv there is no first word to look at, so this has to come
    // before argv[1] is read.
    if (argc < 2) return "no command given; the commands are " + CommandList() + ".";
    const std::string first = argv[1];
    if (first.empty() || first[0] == '-') return {}; // --help, --version, or an option CLI11 refuses
    for (const char* command : kCommands)
        if (first == command) return {};
    // For "rendr" the complaint quotes the word and lists the commands, so the right spelling is
    // in view without opening the help.
    return "unknown command '" + first + "'; the commands are " + CommandList() + ".";
}

} // namespace

// Goes through its steps from cheap to costly: register the subcommands, check the first word,
// parse, test rules that span several options, and only then run the command. Wrong arguments
// return 2 before the command starts, so they leave no file half made. Status 1 can come only from
// RunChosenCommand.
int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool errIsTerminal,
           bool outIsTerminal)
{
    // Declared before the installation, so it is destroyed after it: the default backend is back
    // in place before the services it replaces are gone.
    CCliServices services(err, errIsTerminal);
    CServicesInstallation installation(services);
    CCliContext context{out, err, errIsTerminal, services, outIsTerminal};

    CLI::App app{
        "Renders, exports, checks and plays Tamborillo projects, re-times WAV files to a beat length, "
        "finds their beats, builds projects from descriptions and collects a project with its "
        "recordings into a folder.",
        kProgramName};
    // Exactly one subcommand is required, which is what lets RunChosenCommand stop at the first
    // one that was parsed.
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string(kProgramName) + " " + TAMBORILLO_VERSION);
    app.footer(
        "Exit status: 0 done, 1 the command failed (the reason is on standard error), 2 wrong arguments.");
    // Has to live until the command has run, since the parser writes into it by reference and the
    // requests are passed on from it.
    CCommandLine line;
    AddRenderCommand(app, line);
    AddExportCommand(app, line);
    AddInfoCommand(app, line);
    AddRetimeCommand(app, line);
    AddPlayCommand(app, line);
    AddPlayMidiCommand(app, line);
    AddBuildCommand(app, line);
    AddCollectCommand(app, line);
    AddDetectCommand(app, line);
    AddDevicesCommand(app, line);

    // One short line for what is wrong and one that points to the help: the
    // whole help after every typo buries the line that matters.
    const auto wrong = [&](const std::string& complaint, const char* command) {
        // A null command leaves out both the space and the name: the hint is "Run 'tamborillo-cli
        // --help'" for an unknown command and "Run 'tamborillo-cli render --help'" for a bad
        // render option.
        err << kProgramName << ": " << complaint << "\nRun '" << kProgramName << (command ? " " : "")
            << (command ? command : "") << " --help' for what it takes.\n"
            << std::flush;
        return 2;
    };
    // Has to run before parse, whose own message for a mistyped command would not name the word as
    // the mistake.
    if (const std::string complaint = CheckCommandWord(argc, argv); !complaint.empty())
        return wrong(complaint, nullptr);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also throws for --help and --version, with the exit code for success, so not every
        // ParseError is a mistake.
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            app.exit(e, out, err); // --help or --version
            return 0;
        }
        // The arguments are searched again for the command's name, so the hint leads to the help
        // of the command that was being typed.
        return wrong(e.what(), NamedCommand(argc, argv));
    }
    // These two name what they write after the project file, or copy it.
    if (*line.exportCommand && IsStandardStream(line.exportRequest.projectPath))
        return wrong("PROJECT: export names its files after the project file, so it takes the file's name, "
                     "not - (standard input).",
                     "export");
    // Tested only once parsing is done, because it needs both the command and its project path. It
    // returns 2, like a mistake the parser finds itself.
    if (*line.collectCommand && IsStandardStream(line.collect.projectPath))
        return wrong("PROJECT: collect copies the project file, so it takes the file's name, not - (standard "
                     "input).",
                     "collect");
    // Without --frames info writes no files that need a name, so standard input is refused only
    // when the two come together.
    if (*line.infoCommand && !line.info.framesFolder.empty() && IsStandardStream(line.info.projectPath))
        return wrong("--frames: the files are named after the project file, so info takes the file's name "
                     "with --frames, not - (standard input).",
                     "info");
    // Only a WAV file has a place for the loop.
    if (*line.renderCommand && line.render.format.loopChunk &&
        !IsWav(EncodingNamed(line.renderEncoding).value_or(CSampleEncoding::Wav16)))
        return wrong("--loop-chunk: only a WAV file carries a loop, not " + line.renderEncoding + ".",
                     "render");
    return RunChosenCommand(line, context);
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    // The program name takes place 0, because the parser and the loops above start reading at 1.
    // The other pointers lead into the strings of args, which the caller keeps alive for the whole
    // call.
    std::vector<const char*> argv{kProgramName};
    for (const auto& a : args)
        argv.push_back(a.c_str());
    // No closing null is added to the list, so its size has to go along as argc. The last
    // parameter is left at its default, so out counts as no terminal here.
    return RunCli(int(argv.size()), argv.data(), out, err, errIsTerminal);
}
