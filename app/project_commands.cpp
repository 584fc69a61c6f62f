// SPDX-License-Identifier: MIT
#include "app/project_commands.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "app/texts.h"
#include "model/history.h"
#include "model/project.h"
#include "model/texts.h"
#include "platform/app_services.h"
#include "platform/byte_stream.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/refusal.h"
#include "sound/sound_output.h"

const CProjectOpenTexts kEditorOpenTexts = {kNotAProjectText, kInvalidProjectText, kOpenNoMemoryText};

namespace {

constexpr const char* kFilter = "Tamborillo files (*.Tamborillo)|*.Tamborillo||";

// Past the magic, or refused as no project file.
void ReadMagic(CByteStream& in, const std::string& name)
{
    char magic[sizeof kProjectMagic] = {};
    if (in.Remaining() < sizeof magic) throw CRefusal(kNotAProjectText, RefusalKind::NotAProject, name);
    in.Read(magic, sizeof magic);
    if (std::memcmp(magic, kProjectMagic, sizeof kProjectMagic) != 0)
        throw CRefusal(kNotAProjectText, RefusalKind::NotAProject, name);
}

// Runs read (which reads the project, looking for moved recordings with the
// search it is given) and turns its refusal into the program's text, shown
// with ShowWarning; the project is then empty.
COpenResult OpenWith(CProject& project, const std::string& name, const CProjectOpenTexts& texts,
                     CDataFileSearch& used, const std::function<void(CDataFileSearch&)>& read)
{
    std::string failure;
    COpenResult result;
    result.where = name;
    const auto told = [&]() -> COpenResult& {
        result.moved = used.Moved();
        result.missing = used.Missing();
        result.skipped = used.Skipped();
        return result;
    };
    try {
        read(used);
        result.opened = true;
        return told();
    } catch (const CRefusal& refusal) {
        result.failure = refusal.Kind();
        if (!refusal.Detail().empty()) result.where = refusal.Detail();
        switch (refusal.Kind()) {
        case RefusalKind::NotAProject:
            failure = texts.notAProject;
            break;
        case RefusalKind::TooBig:
            failure = texts.noMemory;
            break;
        // The project is sound but for recordings that have moved or changed,
        // and were not found: the user must learn which ones.
        case RefusalKind::SampleData:
            failure = refusal.FullText();
            if (texts.listsMissing)
                for (const CMissingDataFile& m : used.Missing())
                    failure += std::string("\n") + kMissingRecordingLine + m.sample.dataPath;
            break;
        default:
            failure = texts.invalid;
            break;
        }
    } catch (const std::bad_alloc&) {
        result.failure = RefusalKind::TooBig;
        failure = texts.noMemory;
    } catch (const std::exception&) {
        result.failure = RefusalKind::DamagedFile;
        failure = texts.invalid;
    }
    // A refused recording's text names its file already.
    if (texts.namesFile && result.failure != RefusalKind::SampleData) failure += "\n" + result.where;
    ShowWarning(failure.c_str());
    project.Clear();
    return told();
}

} // namespace

void ReadProjectBytes(const std::string& path, const std::function<void(CByteStream&)>& read)
{
    CFile file;
    try {
        file = CFile::OpenRead(path);
    } catch (const CFileError& error) {
        throw CRefusal(kInvalidProjectText, RefusalKind::DamagedFile, path + ": " + error.Reason());
    }
    // Only a regular file: a pipe or a device could feed the reader for ever.
    if (!file.IsRegular())
        throw CRefusal(kInvalidProjectText, RefusalKind::DamagedFile, path + ": not a regular file");
    CFileStream in(file, kInvalidProjectText);
    ReadMagic(in, path);
    read(in);
}

void ReadProjectFile(CProject& project, const std::string& path, FragmentSound sound, CDataFileSearch* search)
{
    CDataFileSearch own(FolderOf(AbsolutePath(path)));
    ReadProjectBytes(path, [&](CByteStream& in) { project.Load(in, sound, search ? search : &own); });
}

namespace {

void LoadProjectData(CProject& project, std::span<const std::uint8_t> bytes, const std::string& name,
                     FragmentSound sound, CDataFileSearch& search)
{
    CSpanStream in(bytes, kInvalidProjectText);
    ReadMagic(in, name);
    project.Load(in, sound, &search);
}

} // namespace

void ReadProjectData(CProject& project, std::span<const std::uint8_t> bytes, const std::string& name,
                     const std::string& folder, FragmentSound sound)
{
    CDataFileSearch search(folder);
    LoadProjectData(project, bytes, name, sound, search);
}

COpenResult OpenProjectFile(CProject& project, const std::string& path, const CProjectOpenTexts& texts,
                            CDataFileSearch* search, FragmentSound sound)
{
    CDataFileSearch own(FolderOf(AbsolutePath(path)));
    COpenResult result = OpenWith(project, path, texts, search ? *search : own, [&](CDataFileSearch& used) {
        ReadProjectFile(project, path, sound, &used);
    });
    // A project that did not open is an empty one, of no file.
    project.filePath = result.opened ? path : std::string();
    return result;
}

COpenResult OpenProjectData(CProject& project, std::span<const std::uint8_t> bytes, const std::string& name,
                            const std::string& folder, const CProjectOpenTexts& texts, FragmentSound sound)
{
    CDataFileSearch search(folder);
    project.filePath.clear();
    return OpenWith(project, name, texts, search,
                    [&](CDataFileSearch& used) { LoadProjectData(project, bytes, name, sound, used); });
}

std::vector<std::uint8_t> ProjectFileBytes(CProject& project)
{
    std::vector<std::uint8_t> bytes(kProjectMagic, kProjectMagic + sizeof kProjectMagic);
    const std::vector<std::uint8_t> body = project.Save();
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

bool SaveProjectFile(CProject& project, const std::string& path)
{
    const CFileStatus there = FileStatus(path);
    try {
        const std::vector<std::uint8_t> bytes = ProjectFileBytes(project);
        // Written beside the old file and renamed over it only when complete, so
        // a failed save (a full disk) never destroys the project saved before.
        CReplacingFile file(path);
        file.File().WriteAll(bytes.data(), bytes.size());
        file.Commit();
        project.filePath = path;
        for (auto& s : project.slots.slots)
            if (s) {
                s->namedByProjectFile = true;
                project.namedDataFiles.insert(s->dataPath);
            }
        return true;
    } catch (const std::bad_alloc&) {
        ShowWarning(kSaveNoMemoryText);
    } catch (const CFileError& error) {
        // Which file, and what the system said (a read-only file system, a
        // folder in the way), as a failed render says it.
        const std::string detail =
            path + ": " + error.Reason() +
            (there.exists && there.regular ? "; the file there is unchanged." : "; nothing was written.");
        ShowWarning((std::string(kSaveFailedText) + "\n" + detail).c_str());
    } catch (const std::exception&) {
        ShowWarning(kSaveFailedText);
    }
    return false;
}

std::string ForceProjectExtension(const std::string& path)
{
    const std::string extension = kProjectExtension;
    if (path.size() >= extension.size()) {
        const std::string tail = path.substr(path.size() - extension.size());
        if (std::equal(tail.begin(), tail.end(), extension.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return path;
    }
    std::string base = path;
    const std::size_t slash = base.find_last_of("/\\");
    const std::size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.erase(dot);
    return base + extension;
}

namespace {

// A project that has been replaced (or cleared): every view starts from it.
CChanges Replaced(const CProject& project, bool cleared)
{
    CChanges changes = CChanges::Everything(project.slots.selectedSlot, CSlotSet().set());
    changes.cleared = cleared;
    return changes;
}

} // namespace

bool HasUnsavedEdits(const CProject& project)
{
    // Without a history nothing tells what was saved: ask, as if edited.
    return !project.history || project.history->HasUnsavedEdits();
}

CChanges OnFileNew(CProject& project, CSoundOutput* engine)
{
    if (engine) engine->Stop();
    // Nothing would be lost: no question.
    if (HasUnsavedEdits(project) && !AskConfirmation(kNewQuestionText)) return {};
    return ClearProject(project);
}

CChanges ClearProject(CProject& project)
{
    project.filePath.clear();
    try {
        // The history of the old project goes first, while its samples are
        // still there to say which side files stay.
        if (project.history) project.history->Clear();
        project.Clear();
    } catch (const std::exception&) {
        ShowFatalError(kClearFailedText);
    }
    return Replaced(project, true);
}

std::optional<std::string> AskProjectToOpen(CProject& project, CSoundOutput* engine)
{
    if (engine) engine->Stop();
    if (HasUnsavedEdits(project) && !AskConfirmation(kOpenQuestionText)) return std::nullopt;
    CFileDialogRequest request;
    request.defaultExtension = "Tamborillo";
    request.filter = kFilter;
    request.mustExist = true;
    const auto path = AskFilePath(request);
    if (!path) return std::nullopt;
    return ForceProjectExtension(*path);
}

CChanges OnFileOpen(CProject& project, CSoundOutput* engine)
{
    const auto path = AskProjectToOpen(project, engine);
    if (!path) return {};
    return OpenNamedProject(project, nullptr, *path);
}

CChanges OpenNamedProject(CProject& project, CSoundOutput* engine, const std::string& path,
                          CDataFileSearch* search, COpenResult* result)
{
    if (engine) engine->Stop();
    if (project.history) project.history->Clear();
    const COpenResult opened = OpenProjectFile(project, path, kEditorOpenTexts, search);
    // Recordings found elsewhere or left out: a save would write another file.
    if (project.history && opened.Edited()) project.history->MarkEdited();
    if (result) *result = opened;
    // A file that cannot be opened leaves an empty project.
    return Replaced(project, !opened);
}

std::optional<std::string> SaveProjectAs(CProject& project, CSoundOutput* engine, const std::string& current)
{
    if (engine) engine->Stop();
    CFileDialogRequest request;
    request.save = true;
    request.defaultExtension = "Tamborillo";
    request.filter = kFilter;
    request.overwritePrompt = true;
    request.initialPath = current;
    const auto path = AskFilePath(request);
    if (!path) return std::nullopt;
    return SaveProject(project, nullptr, ForceProjectExtension(*path));
}

std::optional<std::string> SaveProject(CProject& project, CSoundOutput* engine, const std::string& file)
{
    if (file.empty()) return SaveProjectAs(project, engine, file);
    if (engine) engine->Stop();
    if (!SaveProjectFile(project, file)) return std::nullopt;
    if (project.history) project.history->MarkSaved();
    return file;
}

CChanges OnFileSave(CProject& project, CSoundOutput* engine)
{
    SaveProjectAs(project, engine, {});
    return {};
}

CChanges OnUndo(CProject& project, CSoundOutput* engine)
{
    if (!project.history || !project.history->CanUndo()) return {};
    if (engine) engine->Stop();
    CBusyCursor busy;
    CSlotSet replaced;
    project.history->Undo(&replaced);
    return CChanges::Everything(project.slots.selectedSlot, replaced);
}

CChanges OnRedo(CProject& project, CSoundOutput* engine)
{
    if (!project.history || !project.history->CanRedo()) return {};
    if (engine) engine->Stop();
    CBusyCursor busy;
    CSlotSet replaced;
    project.history->Redo(&replaced);
    return CChanges::Everything(project.slots.selectedSlot, replaced);
}
