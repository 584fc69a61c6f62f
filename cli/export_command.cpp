// SPDX-License-Identifier: MIT
#include <filesystem>
#include <system_error>

#include "app/export_commands.h"
#include "app/render_target.h"
#include "cli/cli_project.h"
#include "cli/cli_services.h"
#include "cli/commands.h"
#include "platform/refusal.h"

namespace {

// A folder the command made for the export, taken away again when the export
// fails, so that a failure leaves nothing behind.
class CMadeFolder {
public:
    explicit CMadeFolder(const std::string& folder) : path(folder)
    {
        std::error_code error;
        // False when the folder was there already, which keeps the destructor from removing a
        // folder the command did not make.
        made = std::filesystem::create_directories(path, error);
        if (error)
            throw CRefusal("The folder to export into could not be made.", RefusalKind::WriteFailed,
                           path + ": " + error.message());
    }
    ~CMadeFolder()
    {
        if (!made || kept) return;
        std::error_code ignored;
        std::filesystem::remove(path, ignored); // only while it is empty
    }
    CMadeFolder(const CMadeFolder&) = delete;
    CMadeFolder& operator=(const CMadeFolder&) = delete;
    void Keep() { kept = true; }

private:
    std::string path;
    bool made = false;
    bool kept = false;
};

std::string ProjectName(const std::string& projectPath)
{
    // Drops the folders and the last ending only: "sets/live.v2.txt" gives "live.v2".
    return std::filesystem::path(projectPath).stem().string();
}

} // namespace

int ExportCommand(const CExportCommandRequest& request, CCliContext& context)
{
    CProject project;
    if (LoadProject(project, request.projectPath, context) != LoadOutcome::Loaded) return 1;

    CExportRequest exportRequest;
    exportRequest.folder = request.folder;
    exportRequest.projectName = ProjectName(request.projectPath);
    exportRequest.format = request.format;
    exportRequest.replace = request.force;
    // With none of the three asked for, the request keeps its own default choice.
    if (request.fragments || request.sfz || request.midi)
        exportRequest.what = CExportChoice{request.fragments, request.sfz, request.midi};

    // Not even --force replaces what the project is made from.
    std::vector<std::string> there;
    // The targets are checked before the folder is made or a file written, so a refusal here
    // leaves the disk as it was. A project source ends the loop at once, force or not; files
    // merely in the way are gathered, so that the report can count them.
    for (const std::string& name : ExportFileNames(project, exportRequest)) {
        const std::string target = (std::filesystem::path(request.folder) / name).string();
        if (WouldOverwriteSource(project, target)) {
            context.services.Report(ExportOverSourceText(target));
            return 1;
        }
        std::error_code ignored;
        // symlink_status looks at the link itself, so a link whose target is gone still counts as
        // a file in the way.
        if (std::filesystem::exists(std::filesystem::symlink_status(target, ignored)))
            there.push_back(target);
    }
    if (!there.empty() && !request.force) {
        // One file in the way reads "a file" with its path; three read "3 files" with the first
        // path and ", ...".
        context.services.Report(Printable(request.folder) + " already holds " +
                                (there.size() == 1 ? "a file" : std::to_string(there.size()) + " files") +
                                " that the export would replace (" + Printable(there[0]) +
                                (there.size() > 1 ? ", ..." : "") + "). Give --force to replace them.");
        return 1;
    }

    CMadeFolder folder(request.folder);
    CExportProgress progress;
    // Without a terminal the progress callback stays empty, and no carriage returns end up in a
    // log.
    if (context.errIsTerminal)
        progress = [&](std::size_t done, std::size_t total) {
            context.err << "\rExporting file " << done << " of " << total << std::flush;
            if (done == total) context.err << '\n' << std::flush;
            return true;
        };
    std::vector<std::string> written;
    try {
        written = ExportProject(project, exportRequest, progress);
    } catch (...) {
        if (context.errIsTerminal) context.err << '\n' << std::flush; // the failure on a line of its own
        // The exception passes on to the caller; on its way the destructor of folder takes a newly
        // made, still empty folder away.
        throw;
    }
    // Only after ExportProject has returned: until then a failure must still be able to remove the
    // folder. The paths are printed later still, so a failed export lists none.
    folder.Keep();
    for (const std::string& path : written)
        context.out << Printable(path) << '\n';
    return 0;
}
