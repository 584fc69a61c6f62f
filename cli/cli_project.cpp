// SPDX-License-Identifier: MIT
#include "cli/cli_project.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "app/project_commands.h"
#include "cli/cli_services.h"
#include "cli/commands.h"
#include "platform/byte_stream.h"
#include "platform/file.h"
#include "platform/refusal.h"
#include "platform/texts.h"

std::optional<CProjectHead> ReadProjectHead(const std::string& path)
{
    try {
        // The head is at the start: the rest of the file (the fragments'
        // frames, perhaps hundreds of megabytes) is not read.
        CFile file = CFile::OpenRead(path);
        if (!file.IsRegular()) return std::nullopt;
        CFileStream in(file, kInvalidProjectText);
        char magic[sizeof kProjectMagic] = {};
        if (in.Remaining() < sizeof magic) return std::nullopt;
        in.Read(magic, sizeof magic);
        if (std::memcmp(magic, kProjectMagic, sizeof kProjectMagic) != 0) return std::nullopt;
        return ReadProjectHead(in);
    } catch (const CFileError&) {
        return std::nullopt;
    } catch (const CRefusal&) {
        return std::nullopt;
    }
}

bool IsReadableFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), R_OK) == 0;
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ignored;
    return std::filesystem::equivalent(a, b, ignored);
}

LoadOutcome LoadProject(CProject& project, const std::string& path, CCliContext& context, FragmentSound sound)
{
    const COpenResult result = OpenProjectFile(project, path, kEditorOpenTexts, sound);
    if (result) return LoadOutcome::Loaded;
    if (result.failure == RefusalKind::SampleData) {
        // The project itself is sound; say which recordings to put back.
        if (const auto head = ReadProjectHead(path))
            for (const auto& s : head->slots)
                if (s && !IsReadableFile(s->dataPath)) context.services.Report("missing: " + s->dataPath);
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
