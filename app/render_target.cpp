// SPDX-License-Identifier: MIT
#include "app/render_target.h"

#include <set>

#include "model/history.h"
#include "model/project.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/refusal.h"

namespace {

// The text after the target's name, fixed: tamborillo-cli has said so since
// it first refused such a render.
constexpr const char* kRenderOverSourceText =
    " is the project file or one of the recordings it is made from; choose another file for the render.";
constexpr const char* kExportOverSourceText =
    " is the project file or one of the recordings it is made from; choose another folder for the export.";

// Where a path leads: every link followed, "." and ".." resolved. For a path
// where nothing is (or a link to nothing), the name in its folder's resolved
// path: a recording that has gone keeps its place, and a render made there
// would be taken for it.
std::string Resolved(const std::string& path)
{
    if (FileStatus(path).exists) return CanonicalPath(path);
    const std::string absolute = AbsolutePath(path);
    const std::string folder = FolderOf(absolute);
    const std::string name = absolute.substr(absolute.find_last_of('/') + 1);
    const std::string resolvedFolder = CanonicalPath(folder);
    return (resolvedFolder == "/" ? "" : resolvedFolder) + "/" + name;
}

} // namespace

bool WouldOverwriteSource(const CProject& project, const std::string& target)
{
    std::set<std::string> protectedFiles = project.namedDataFiles;
    if (!project.filePath.empty()) protectedFiles.insert(project.filePath);
    for (const auto& s : project.slots.slots) {
        if (!s) continue;
        protectedFiles.insert(s->dataPath);
        if (!s->previousPath.empty()) protectedFiles.insert(s->previousPath);
    }
    if (project.history) protectedFiles.merge(project.history->NamedFiles());

    const std::string resolved = Resolved(target);
    for (const std::string& file : protectedFiles)
        if (file == target || Resolved(file) == resolved) return true;
    return false;
}

void CheckRenderTarget(const CProject& project, const std::string& target)
{
    if (WouldOverwriteSource(project, target)) throw CRefusal(target + kRenderOverSourceText);
}

std::string ExportOverSourceText(const std::string& target)
{
    return target + kExportOverSourceText;
}
