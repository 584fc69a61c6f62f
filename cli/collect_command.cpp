// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "app/project_commands.h"
#include "cli/cli_project.h"
#include "cli/cli_services.h"
#include "cli/commands.h"
#include "cli/texts.h"
#include "model/data_file_search.h"
#include "platform/file.h"
#include "platform/refusal.h"
#include "sound/mixer.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSamplesFolder = "samples";

// What collect made so far, removed again unless the copy is kept: a copy
// that failed part-way must not look complete. Removed in the reverse order of
// making, so the folders are empty when their turn comes.
class CMadeFiles {
public:
    explicit CMadeFiles(CCliServices& reports) : services(reports) {}
    ~CMadeFiles()
    {
        if (kept) return;
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
            std::error_code failed;
            fs::remove(*it, failed);
            if (failed) services.Report("could not remove " + *it + ": " + failed.message());
        }
    }
    CMadeFiles(const CMadeFiles&) = delete;
    CMadeFiles& operator=(const CMadeFiles&) = delete;

    void Add(const std::string& path) { made.push_back(path); }
    void Keep() { kept = true; }

private:
    CCliServices& services;
    std::vector<std::string> made;
    bool kept = false;
};

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The name with a number before its ending: "kick-2.wav", and for a side file
// "hats-2.resampled0.wav" or "take-2.converted0.wav", so that it still reads
// as one.
std::string Numbered(const std::string& name, int number)
{
    std::size_t cut = name.rfind(".resampled");
    if (cut == std::string::npos || cut == 0) cut = name.rfind(".converted");
    if (cut == std::string::npos || cut == 0) cut = name.rfind('.');
    if (cut == std::string::npos || cut == 0) cut = name.size();
    return name.substr(0, cut) + "-" + std::to_string(number) + name.substr(cut);
}

// Where each file goes in the samples folder: its own name, numbered when
// another file has it already. Names are compared without letter case, as the
// folder may lie on a file system that does not tell them apart.
class CNames {
public:
    std::string For(const std::string& source)
    {
        if (const auto known = chosen.find(source); known != chosen.end()) return known->second;
        const std::string name = fs::path(source).filename().string();
        std::string candidate = name;
        for (int number = 2; used.contains(Lower(candidate)); ++number)
            candidate = Numbered(name, number);
        used.insert(Lower(candidate));
        return chosen[source] = candidate;
    }

private:
    std::map<std::string, std::string> chosen; // source path: name in the folder
    std::set<std::string> used;
};

void CopyFileContents(const std::string& from, const std::string& to)
{
    try {
        CFile in = CFile::OpenRead(from);
        if (!in.IsRegular())
            throw CRefusal(kCollectCopyFailedText, RefusalKind::WriteFailed, from + ": not a file");
        CReplacingFile out(to);
        std::vector<std::uint8_t> block(1 << 20);
        for (std::uint64_t at = 0;;) {
            const std::size_t got = in.ReadAt(at, block.data(), block.size());
            if (got == 0) break;
            out.File().WriteAll(block.data(), got);
            at += got;
        }
        out.Commit(); // the musician's recordings: on the disk before the project names them
    } catch (const CFileError& error) {
        throw CRefusal(kCollectCopyFailedText, RefusalKind::WriteFailed,
                       error.Path() + ": " + error.Reason());
    }
}

// Whether the two sets of patterns mix into the same frames, beat by beat,
// without keeping either mix: a group may play for hours. At full scale (no
// shift), so that no difference hides in the bits a shift drops; the mixing
// otherwise is a render's.
bool MixTheSame(const std::vector<CPattern*>& original, const std::vector<CPattern*>& copy,
                std::int32_t beatLength)
{
    const CAmplification fullScale{1, 0};
    CMixer mixers[2] = {CMixer(fullScale), CMixer(fullScale)};
    const std::vector<CPattern*>* sets[2] = {&original, &copy};
    for (int i = 0; i < 2; ++i) {
        mixers[i].BeginCollection();
        for (CPattern* pattern : *sets[i]) {
            pattern->Rewind(0);
            mixers[i].AddSource(beatLength, pattern);
        }
        mixers[i].Start(beatLength, mixers[i].CollectedCount(), mixers[i].CollectedSources());
    }
    std::vector<std::int16_t> a(std::size_t(beatLength) * 2), b(a.size());
    for (;;) {
        mixers[0].MixNext(a.data());
        mixers[1].MixNext(b.data());
        if (mixers[0].IsPlaying() != mixers[1].IsPlaying()) return false;
        if (!mixers[0].IsPlaying()) return true;
        if (a != b) return false;
    }
}

// What in the copy differs from the original, or empty: every fragment's
// sound, then every group's mix.
std::string Difference(const CProject& original, const CProject& copy)
{
    if (original.fragments.Count() != copy.fragments.Count()) return "its fragments";
    for (int i = 0; i < original.fragments.Count(); ++i)
        if (!std::equal(original.fragments.At(i)->frames.begin(), original.fragments.At(i)->frames.end(),
                        copy.fragments.At(i)->frames.begin(), copy.fragments.At(i)->frames.end()))
            return "fragment " + std::to_string(original.fragments.At(i)->id);
    if (original.BeatLength() < 1) return {};
    for (std::int32_t group = 1; group <= 9; ++group) {
        const std::vector<CPattern*> patterns = original.patterns.Group(group);
        if (!patterns.empty() && !MixTheSame(patterns, copy.patterns.Group(group), original.BeatLength()))
            return "group " + std::to_string(group);
    }
    return {};
}

// Refuses a folder that holds anything; says whether it must be made.
bool CheckFolder(const std::string& folder)
{
    std::error_code failed;
    const fs::file_status status = fs::status(folder, failed);
    if (fs::exists(status)) {
        if (!fs::is_directory(status)) throw CRefusal(FillText(kCollectNotAFolderText, {folder}));
        if (!fs::is_empty(folder, failed) || failed) throw CRefusal(FillText(kCollectNotEmptyText, {folder}));
        return false;
    }
    const std::string parent = fs::path(folder).parent_path().string();
    if (!fs::is_directory(parent, failed)) throw CRefusal(FillText(kCollectNoParentText, {parent, folder}));
    return true;
}

void MakeFolder(const std::string& folder, CMadeFiles& made)
{
    std::error_code failed;
    if (!fs::create_directory(folder, failed) && failed)
        throw CRefusal(kCollectCopyFailedText, RefusalKind::WriteFailed, folder + ": " + failed.message());
    made.Add(folder);
}

// Copies every recording of the project into the samples folder and gives the
// project the copies' paths.
void CopyRecordings(CProject& project, const std::string& samples, CMadeFiles& made, CCliContext& context)
{
    CNames names;
    std::set<std::string> copied;
    const auto copy = [&](const std::string& source) {
        const std::string target = samples + "/" + names.For(source);
        if (copied.insert(target).second) {
            CopyFileContents(source, target);
            made.Add(target);
        }
        return target;
    };
    for (auto& sample : project.slots.slots) {
        if (!sample) continue;
        const std::string stored = sample->dataPath;
        sample->dataPath = copy(stored);
        for (int i = 0; i < project.fragments.Count(); ++i)
            if (CFragment* f = project.fragments.At(i); !f->IsInline() && f->sourcePath == stored)
                f->sourcePath = sample->dataPath;
        if (sample->previousPath.empty()) continue;
        if (FileStatus(sample->previousPath).regular)
            sample->previousPath = copy(sample->previousPath);
        else
            context.services.Report(FillText(kCollectPreviousMissingNote, {sample->previousPath}));
    }
}

} // namespace

int CollectCommand(const CCollectRequest& request, CCliContext& context)
{
    const std::string folder = fs::absolute(request.folder).lexically_normal().string();
    const std::string projectFolder = folder.ends_with('/') ? folder.substr(0, folder.size() - 1) : folder;
    const bool makeFolder = CheckFolder(projectFolder);

    CProject project;
    if (LoadProject(project, request.projectPath, context) != LoadOutcome::Loaded) return 1;
    for (const auto& sample : project.slots.slots)
        if (sample && !DataFileInPlace(*sample))
            throw CRefusal(kCollectRecordingMissingText, RefusalKind::SampleData,
                           "missing: " + sample->dataPath);

    CMadeFiles made(context.services);
    if (makeFolder) MakeFolder(projectFolder, made);
    const std::string samples = projectFolder + "/" + kSamplesFolder;
    MakeFolder(samples, made);
    CopyRecordings(project, samples, made, context);

    // Under a hidden name until the copy is known to sound as the original:
    // only a checked copy has a project file that looks complete.
    const std::string name = fs::path(request.projectPath).filename().string();
    const std::string unchecked = projectFolder + "/." + name + ".unchecked";
    if (!SaveProjectFile(project, unchecked)) return 1;
    made.Add(unchecked);
    // The project in memory still holds the sound read from the originals.
    CProject copy;
    if (LoadProject(copy, unchecked, context) != LoadOutcome::Loaded) return 1;
    if (const std::string difference = Difference(project, copy); !difference.empty())
        throw CRefusal(FillText(kCollectNotTheSameText, {difference}));

    const std::string target = projectFolder + "/" + name;
    try {
        ReplaceFile(unchecked, target);
    } catch (const CFileError& error) {
        throw CRefusal(kCollectCopyFailedText, RefusalKind::WriteFailed, target + ": " + error.Reason());
    }
    made.Keep();
    context.out << target << '\n';
    return 0;
}
