// SPDX-License-Identifier: MIT
#include "cli/cli_app.h"

#include <new>

#include <CLI/CLI.hpp>

#include "cli/cli_services.h"
#include "cli/commands.h"
#include "platform/refusal.h"

namespace {

constexpr const char* kProgramName = "tamborillo-cli";

// Reinstates the default report backend however the call ends.
class CServicesInstallation {
public:
    explicit CServicesInstallation(CCliServices& services) { InstallAppServices(&services, kCliReportTexts); }
    ~CServicesInstallation() { InstallAppServices(nullptr); }
    CServicesInstallation(const CServicesInstallation&) = delete;
    CServicesInstallation& operator=(const CServicesInstallation&) = delete;
};

void AddPatternChoice(CLI::App& command, CPatternChoice& choice)
{
    auto* pattern = command.add_option("--pattern", choice.pattern, "Only the pattern at this 0-based index")
                        ->type_name("INDEX")
                        ->check(CLI::NonNegativeNumber);
    auto* group =
        command.add_option("--group", choice.group, "Every pattern of group N, mixed together in list order")
            ->type_name("N")
            ->check(CLI::Range(1, 9));
    pattern->excludes(group);
    group->excludes(pattern);
}

void AddAmplification(CLI::App& command, std::string& amp)
{
    command
        .add_option("--amp", amp,
                    "auto: scale down by the number of patterns mixed (default); "
                    "0 to 4: shift every sample right by that many bits")
        ->type_name("LEVEL")
        ->check(CLI::IsMember({"auto", "0", "1", "2", "3", "4"}));
}

CAmplification Amplification(const std::string& amp)
{
    if (amp == "auto") return CAmplification{0, 2};
    return CAmplification{1, amp[0] - '0'};
}

} // namespace

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    CCliServices services(err);
    CServicesInstallation installation(services);
    CCliContext context{out, err, errIsTerminal, services};

    CLI::App app{"Renders, checks and plays Tamborillo projects, and re-times WAV files to a beat length.",
                 kProgramName};
    app.require_subcommand(1);
    app.footer(
        "Exit status: 0 done, 1 the command failed (the reason is on standard error), 2 wrong arguments.");

    CRenderRequest render;
    std::string renderAmp = "auto";
    CLI::App* renderCommand = app.add_subcommand(
        "render",
        "Render the current pattern, one pattern or a group into a WAV file, as the editor's render "
        "buttons do.");
    renderCommand->add_option("PROJECT", render.projectPath, "Project file")->required();
    renderCommand->add_option("OUT", render.outPath, "WAV file to write (replaced if it exists)")->required();
    AddPatternChoice(*renderCommand, render.choice);
    AddAmplification(*renderCommand, renderAmp);

    CInfoRequest info;
    CLI::App* infoCommand = app.add_subcommand(
        "info", "Show what a project holds: beat length and tempo, samples and their data files, fragments, "
                "patterns.");
    infoCommand->add_option("PROJECT", info.projectPath, "Project file")->required();
    infoCommand->add_flag("--json", info.json, "Print one JSON object with the project file's field names");

    CRetimeRequest retime;
    std::vector<std::int32_t> marks;
    CLI::App* retimeCommand = app.add_subcommand(
        "retime",
        "Give a WAV file a beat grid from two marks and re-time it to a beat length into a side file "
        "beside it; prints the data path to use.");
    retimeCommand->add_option("WAV", retime.wavPath, "16-bit stereo WAV file")->required();
    retimeCommand->add_option("--marks", marks, "Start and end mark, in frames")
        ->type_name("START END")
        ->expected(2)
        ->required()
        ->check(CLI::NonNegativeNumber);
    retimeCommand->add_option("--beats", retime.beats, "Number of beats between the marks")
        ->type_name("N")
        ->required()
        ->check(CLI::PositiveNumber);
    retimeCommand->add_option("--beat-length", retime.beatLength, "Beat length to re-time to, in frames")
        ->type_name("B")
        ->required()
        ->check(CLI::PositiveNumber);

    CPlayRequest play;
    std::string playAmp = "auto";
    CLI::App* playCommand = app.add_subcommand(
        "play",
        "Play the current pattern, one pattern or a group on the sound card until it ends or Ctrl-C.");
    playCommand->add_option("PROJECT", play.projectPath, "Project file")->required();
    AddPatternChoice(*playCommand, play.choice);
    AddAmplification(*playCommand, playAmp);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            app.exit(e, out, err); // --help
            return 0;
        }
        err << kProgramName << ": " << e.what() << "\n\n" << app.help() << std::flush;
        return 2;
    }

    try {
        if (*renderCommand) {
            render.amplification = Amplification(renderAmp);
            return RenderCommand(render, context);
        }
        if (*infoCommand) return InfoCommand(info, context);
        if (*retimeCommand) {
            retime.startMark = marks.at(0);
            retime.endMark = marks.at(1);
            return RetimeCommand(retime, context);
        }
        if (*playCommand) {
            play.amplification = Amplification(playAmp);
            return PlayCommand(play, context);
        }
    } catch (const CRefusal& refusal) {
        services.Report(refusal.what());
    } catch (const std::bad_alloc&) {
        services.Report("Out of memory.");
    } catch (const std::exception& e) {
        services.Report(e.what());
    }
    return 1;
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    std::vector<const char*> argv{kProgramName};
    for (const auto& a : args)
        argv.push_back(a.c_str());
    return RunCli(int(argv.size()), argv.data(), out, err, errIsTerminal);
}
