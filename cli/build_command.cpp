// SPDX-License-Identifier: MIT
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/project_commands.h"
#include "cli/cli_project.h"
#include "cli/cli_services.h"
#include "cli/commands.h"
#include "cli/project_description.h"
#include "cli/texts.h"
#include "platform/file.h"
#include "platform/refusal.h"

namespace {

std::string ReadDescriptionText(const std::string& path)
{
    try {
        CFile file = CFile::OpenRead(path);
        if (!file.IsRegular()) throw CRefusal(path + ": " + kDescriptionReadText + " (not a file)");
        const std::vector<std::uint8_t> bytes = file.ReadAll();
        return std::string(bytes.begin(), bytes.end());
    } catch (const CFileError& error) {
        throw CRefusal(path + ": " + kDescriptionReadText + " (" + error.Reason() + ")");
    }
}

// Until the project is saved, removing its samples deletes the side files
// that their grids wrote (and nothing else: the user's recordings are never
// the project's own), so a failed build leaves nothing behind.
class CSampleRemoval {
public:
    explicit CSampleRemoval(CProject& built) : project(built) {}
    ~CSampleRemoval()
    {
        if (kept) return;
        for (int slot = 0; slot < kSlotCount; ++slot)
            project.slots.RemoveSample(slot);
    }
    CSampleRemoval(const CSampleRemoval&) = delete;
    CSampleRemoval& operator=(const CSampleRemoval&) = delete;

    void Keep() { kept = true; }

private:
    CProject& project;
    bool kept = false;
};

} // namespace

int BuildCommand(const CBuildRequest& request, CCliContext& context)
{
    const CDescriptionJson description =
        ParseDescription(ReadDescriptionText(request.descriptionPath), request.descriptionPath);
    const std::filesystem::path outFolder = std::filesystem::path(request.outPath).parent_path();
    std::error_code ignored;
    if (!outFolder.empty() && !std::filesystem::is_directory(outFolder, ignored)) {
        context.services.Report(FillText(kBuildNoFolderText, {outFolder.string()}));
        return 1;
    }

    CProject project;
    CSampleRemoval removal(project);
    std::vector<std::string> named;
    {
        CFatalUnwinding unwinding(context.services);
        const std::string folder = std::filesystem::absolute(request.descriptionPath).parent_path().string();
        named = BuildProject(project, description, folder);
    }
    named.push_back(request.descriptionPath);
    for (const auto& sample : project.slots.slots)
        if (sample) named.push_back(sample->dataPath); // side files too
    for (const std::string& file : named)
        if (SameFile(request.outPath, file)) {
            context.services.Report(FillText(kBuildOverwriteText, {request.outPath}));
            return 1;
        }
    if (!SaveProjectFile(project, request.outPath)) return 1;
    removal.Keep();
    return 0;
}
