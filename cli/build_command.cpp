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
#include "cli/standard_streams.h"
#include "cli/texts.h"
#include "platform/byte_output.h"
#include "platform/file.h"
#include "platform/refusal.h"

namespace {

std::string ReadDescriptionText(const std::string& path)
{
    if (IsStandardStream(path)) {
        const std::vector<std::uint8_t> bytes =
            ReadStandardInput(kMostPipedDescriptionBytes, "a description");
        return std::string(bytes.begin(), bytes.end());
    }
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

constexpr const char* kPipeOpenText = "Couldn't open the named pipe for the project.";
constexpr const char* kPipeWriteText =
    "Couldn't write the project into the pipe; the program reading it may have ended.";

// The project file's bytes into a pipe, which takes no rename: false (after
// the report) when they could not all go.
bool WriteProjectInto(CProject& project, OutputKind kind, const std::string& path, CCliContext& context)
{
    const std::unique_ptr<CByteOutput> output = OpenStreamOutput(kind, path, context.out, kPipeOpenText);
    const std::vector<std::uint8_t> bytes = ProjectFileBytes(project);
    try {
        output->Write(bytes.data(), bytes.size());
    } catch (const CFileError& error) {
        // Standard output's owner says why it failed (see CCliContext).
        if (kind == OutputKind::Pipe)
            context.services.Report(std::string(kPipeWriteText) + "\n" + error.Path() + ": " +
                                    error.Reason());
        return false;
    }
    // The side files stay only for a project that arrived.
    return kind == OutputKind::Pipe || context.out.flush();
}

} // namespace

int BuildCommand(const CBuildRequest& request, CCliContext& context)
{
    const OutputKind kind = OutputKindOf(request.outPath);
    if (kind == OutputKind::StandardOutput) CheckOutputNotTerminal(context.outIsTerminal, "a project file");
    const bool piped = IsStandardStream(request.descriptionPath);
    const CDescriptionJson description = ParseDescription(
        ReadDescriptionText(request.descriptionPath), piped ? kStandardInputName : request.descriptionPath);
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
        // A description piped in names its files from the folder the command runs in.
        const std::string folder =
            piped ? std::filesystem::current_path().string()
                  : std::filesystem::absolute(request.descriptionPath).parent_path().string();
        named = BuildProject(project, description, folder);
    }
    if (!piped) named.push_back(request.descriptionPath);
    for (const auto& sample : project.slots.slots)
        if (sample) named.push_back(sample->dataPath); // side files too
    for (const std::string& file : named)
        if (kind != OutputKind::StandardOutput && SameFile(request.outPath, file)) {
            context.services.Report(FillText(kBuildOverwriteText, {request.outPath}));
            return 1;
        }
    if (kind == OutputKind::File ? !SaveProjectFile(project, request.outPath)
                                 : !WriteProjectInto(project, kind, request.outPath, context))
        return 1;
    removal.Keep();
    return 0;
}
