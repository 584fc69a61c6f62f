// SPDX-License-Identifier: MIT
#include "editor/project_files.h"

#include <optional>

#include <QFile>
#include <QFileInfo>

#include "app/moved_recordings.h"
#include "app/project_commands.h"
#include "editor/editor_app.h"
#include "editor/main_wnd.h"
#include "model/history.h"
#include "platform/app_services.h"
#include "platform/refusal.h"
#include "sound/sound_output.h"

namespace {

// The close question's name for a project that has no file yet.
constexpr const char* kUntitledName = "Untitled";
constexpr const char* kSaveButtonCaption = "Save";
constexpr const char* kDiscardButtonCaption = "Discard";
constexpr const char* kCancelButtonCaption = "Cancel";
constexpr const char* kLocateButtonCaption = "Locate it…";
constexpr const char* kSkipButtonCaption = "Skip";
// A recording may have been renamed to anything: all files too.
constexpr const char* kRecordingFilter = "Sounds (*.wav *.WAV)|*.wav;*.WAV|All files (*)|*||";

std::string DisplayName(const std::string& file)
{
    if (file.empty()) return kUntitledName;
    return QFileInfo(QFile::decodeName(QByteArray::fromStdString(file))).fileName().toStdString();
}

} // namespace

CProjectFiles::CProjectFiles(CEditorApp& editor) : app(editor) {}

void CProjectFiles::New()
{
    const CChanges changes = ::OnFileNew(app.Project(), app.HasEngine() ? &app.Engine() : nullptr);
    if (changes.cleared) file.clear();
    app.Show(changes);
}

void CProjectFiles::Open()
{
    const auto path = AskProjectToOpen(app.Project(), app.HasEngine() ? &app.Engine() : nullptr);
    if (path) OpenFile(*path);
}

void CProjectFiles::OpenFile(const std::string& path)
{
    CSoundOutput* engine = app.HasEngine() ? &app.Engine() : nullptr;
    if (engine) engine->Stop();
    // The recordings that are not in place are asked about before anything
    // changes, so that a Cancel leaves the project as it was. A file that
    // cannot be read at all is the opener's to report.
    std::optional<CDataFileSearch> search;
    try {
        search.emplace(LookForDataFiles(path));
    } catch (const CRefusal&) {
    } catch (const std::bad_alloc&) {
    }
    while (search && !search->Missing().empty()) {
        const std::string stored = search->Missing().front().sample.dataPath;
        const std::string question = MissingName(search->Missing().front()) + " was not found.";
        const auto answer = app.Services().Ask(question.c_str(),
                                               {{QMessageBox::Open, kLocateButtonCaption},
                                                {QMessageBox::Ignore, kSkipButtonCaption},
                                                {QMessageBox::Cancel, kCancelButtonCaption}},
                                               QMessageBox::Open, QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel) return;
        if (answer == QMessageBox::Ignore) {
            search->Skip(stored);
            continue;
        }
        CFileDialogRequest request;
        request.defaultExtension = "wav";
        request.filter = kRecordingFilter;
        request.mustExist = true;
        request.initialPath = path; // the project's folder, where recordings mostly lie
        const std::optional<std::string> chosen = AskFilePath(request);
        if (!chosen) continue; // asked again
        try {
            search->Locate(stored, *chosen);
        } catch (const CRefusal& refusal) {
            ShowWarning(refusal.FullText().c_str()); // then asked again
        }
    }
    COpenResult opened;
    app.Show(OpenNamedProject(app.Project(), nullptr, path, search ? &*search : nullptr, &opened));
    file = opened ? path : std::string();
    if (opened && opened.skipped.samples > 0) ShowWarning(SkippedText(opened.skipped).c_str());
    Changed();
}

void CProjectFiles::Save()
{
    if (const auto saved = SaveProject(app.Project(), app.HasEngine() ? &app.Engine() : nullptr, file))
        file = *saved;
    Changed();
}

void CProjectFiles::SaveAs()
{
    if (const auto saved = SaveProjectAs(app.Project(), app.HasEngine() ? &app.Engine() : nullptr, file))
        file = *saved;
    Changed();
}

bool CProjectFiles::MayClose()
{
    if (!app.History().HasUnsavedEdits()) return true;
    const std::string question = "Save changes to " + DisplayName(file) + " before closing?";
    const auto answer = app.Services().Ask(question.c_str(),
                                           {{QMessageBox::Save, kSaveButtonCaption},
                                            {QMessageBox::Discard, kDiscardButtonCaption},
                                            {QMessageBox::Cancel, kCancelButtonCaption}},
                                           QMessageBox::Save, QMessageBox::Cancel);
    if (answer == QMessageBox::Discard) return true;
    if (answer != QMessageBox::Save) return false;
    Save();
    return !app.History().HasUnsavedEdits();
}

void CProjectFiles::Changed()
{
    if (CMainWnd* window = app.MainWindow()) window->ShowUnsaved(app.History().HasUnsavedEdits());
}
