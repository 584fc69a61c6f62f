// SPDX-License-Identifier: MIT
#include "cli/cli_project.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "app/project_commands.h"
#include "cli/cli_services.h"
#include "cli/commands.h"
#include "cli/standard_streams.h"
#include "platform/refusal.h"

bool IsReadableFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), R_OK) == 0;
}

std::string DataFileTrouble(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR
                   ? "missing"
                   : std::string("unreachable (") + std::strerror(errno) + ")";
    if (S_ISDIR(info.st_mode)) return "a folder, not a recording";
    if (S_ISFIFO(info.st_mode)) return "a named pipe, not a recording";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device, not a recording";
    if (S_ISSOCK(info.st_mode)) return "a socket, not a recording";
    if (!S_ISREG(info.st_mode)) return "not a file";
    if (access(path.c_str(), R_OK) != 0) return std::string("unreadable (") + std::strerror(errno) + ")";
    return {};
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ignored;
    return std::filesystem::equivalent(a, b, ignored);
}

namespace {

// Where recordings that moved are looked for when the project comes from
// standard input: the folder the command runs in, where a musician piping a
// project in most likely keeps it.
std::string PipedProjectFolder()
{
    std::error_code ignored;
    return std::filesystem::current_path(ignored).string();
}

} // namespace

bool CProjectSource::IsPiped() const
{
    return IsStandardStream(path);
}

std::string CProjectSource::Name() const
{
    return IsPiped() ? kStandardInputName : path;
}

void ReadWithoutSound(CProject& project, const CProjectSource& source, FragmentSound sound)
{
    if (source.IsPiped())
        ReadProjectData(project, source.piped, source.Name(), PipedProjectFolder(), sound);
    else
        ReadProjectFile(project, source.path, sound);
}

LoadOutcome LoadProject(CProject& project, const std::string& path, CCliContext& context, FragmentSound sound)
{
    CProjectSource source{path, {}};
    return LoadProject(project, source, context, sound);
}

LoadOutcome LoadProject(CProject& project, CProjectSource& source, CCliContext& context, FragmentSound sound)
{
    // The recordings still missing are listed below, each with what stands in
    // its place.
    CProjectOpenTexts texts = kEditorOpenTexts;
    texts.listsMissing = false;
    if (source.IsPiped()) source.piped = ReadStandardInput(kMostPipedProjectBytes, "a project file");
    const COpenResult result =
        source.IsPiped()
            ? OpenProjectData(project, source.piped, source.Name(), PipedProjectFolder(), texts, sound)
            : OpenProjectFile(project, source.path, texts, nullptr, sound);
    // A note, not a failure: the project file still names the old place.
    for (const CMovedDataFile& m : result.moved)
        context.services.Report("found: " + m.storedPath + " at " + m.foundPath);
    if (result) return LoadOutcome::Loaded;
    if (result.failure == RefusalKind::SampleData) {
        // The project itself is sound; say which recordings to put back, and
        // what stands in their place.
        for (const CMissingDataFile& m : result.missing) {
            std::string trouble = DataFileTrouble(m.sample.dataPath);
            // A file is there, but it does not hold the frames the project names.
            if (trouble.empty()) trouble = "not the recording the project was made with";
            context.services.Report(trouble + ": " + m.sample.dataPath);
        }
        return LoadOutcome::SampleDataUnreadable;
    }
    // The system's text says the file may be damaged but not which one, nor
    // that it is simply not there: say both.
    context.services.Report(result.where);
    return LoadOutcome::Refused;
}

std::vector<CPattern*> ChoosePatterns(CProject& project, const CPatternChoice& choice, const char* verb,
                                      CCliContext& context)
{
    if (project.BeatLength() == -1) {
        context.services.Report(std::string("The project has no beat length yet, so there is nothing to ") +
                                verb + ". Give a sample a beat grid in the editor first.");
        return {};
    }
    const CPatternList& list = project.patterns;
    if (choice.pattern >= 0) {
        if (choice.pattern >= list.Count()) {
            context.services.Report("The project has no pattern " + std::to_string(choice.pattern) +
                                    ": its patterns are numbered 0 to " + std::to_string(list.Count() - 1) +
                                    ".");
            return {};
        }
        return {list.patterns[std::size_t(choice.pattern)].get()};
    }
    if (choice.group > 0) {
        auto group = list.Group(choice.group);
        if (group.empty())
            context.services.Report("No pattern of the project is in group " + std::to_string(choice.group) +
                                    ", so there is nothing to " + verb + ".");
        return group;
    }
    return {&list.Current()};
}
