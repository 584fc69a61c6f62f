// SPDX-License-Identifier: MIT
#include "app/moved_recordings.h"

#include <memory>
#include <vector>

#include "app/project_commands.h"
#include "model/fragment.h"
#include "model/pattern.h"
#include "model/project.h"
#include "platform/folder.h"

namespace {

// Finds out which recordings of a project file are not in place, and words the question and the
// warning about them. The search is returned with its open cases, for the caller to settle before
// the project is opened.
std::string Counted(int count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

CDataFileSearch LookForDataFiles(const std::string& projectPath, const std::string& searchFolder)
{
    // Made absolute first, so that a bare file name also leads to a folder.
    CDataFileSearch search(searchFolder.empty() ? FolderOf(AbsolutePath(projectPath)) : searchFolder);
    ReadProjectBytes(projectPath, [&](CByteStream& in) {
        CProjectHead head = ReadProjectHead(in);
        // Only the samples: what the fragments and patterns are does not
        // change which recordings must be found.
        std::vector<std::unique_ptr<CFragment>> fragments;
        std::vector<std::unique_ptr<CPattern>> patterns;
        search.Resolve(head.slots, fragments, patterns);
    });
    return search;
}

std::string MissingName(const CMissingDataFile& missing)
{
    const std::string& path = missing.sample.dataPath;
    // Either separator ends the folder part, on every platform: both a/kick.wav and a\kick.wav
    // give kick.wav.
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string SkippedText(const CSkipCount& count)
{
    // One sample, 2 fragments and 1 beat give "The skipped recording took 2 fragments with it and
    // emptied 1 beat of the patterns."
    return "The skipped " + std::string(count.samples == 1 ? "recording" : "recordings") + " took " +
           Counted(count.fragments, "fragment", "fragments") + " with " +
           (count.samples == 1 ? "it" : "them") + " and emptied " + Counted(count.beats, "beat", "beats") +
           " of the patterns.";
}
