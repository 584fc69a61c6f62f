// SPDX-License-Identifier: MIT
#include "editor/project_files.h"

#include <optional>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "app/command.h"
#include "app/moved_recordings.h"
#include "app/project_commands.h"
#include "editor/editor_app.h"
#include "editor/main_wnd.h"
#include "model/history.h"
#include "platform/app_services.h"
#include "platform/file.h"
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

CProjectFiles::CProjectFiles(CEditorApp& editor) : app(editor)
{
    // On the GUI thread, between events: never on the sound path, and never
    // inside a command.
    recoveryTimer.setSingleShot(true);
    recoveryTimer.setInterval(kRecoveryIntervalMs);
    QObject::connect(&recoveryTimer, &QTimer::timeout, [this] { WriteRecoveryCopy(); });
}

// The session goes with its copy: a clean end.
CProjectFiles::~CProjectFiles() = default;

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
    RunCommand(kSilentReport, [&] { search.emplace(LookForDataFiles(path)); });
    if (search && !AskAboutMissing(*search, path)) return;
    COpenResult opened;
    app.Show(OpenNamedProject(app.Project(), nullptr, path, search ? &*search : nullptr, &opened));
    file = opened ? path : std::string();
    if (opened && opened.skipped.samples > 0) ShowWarning(SkippedText(opened.skipped).c_str());
    Changed();
}

bool CProjectFiles::AskAboutMissing(CDataFileSearch& search, const std::string& startAt)
{
    while (!search.Missing().empty()) {
        const std::string stored = search.Missing().front().sample.dataPath;
        const std::string question = MissingName(search.Missing().front()) + " was not found.";
        const auto answer = app.Services().Ask(question.c_str(),
                                               {{QMessageBox::Open, kLocateButtonCaption},
                                                {QMessageBox::Ignore, kSkipButtonCaption},
                                                {QMessageBox::Cancel, kCancelButtonCaption}},
                                               QMessageBox::Open, QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel) return false;
        if (answer == QMessageBox::Ignore) {
            search.Skip(stored);
            continue;
        }
        CFileDialogRequest request;
        request.defaultExtension = "wav";
        request.filter = kRecordingFilter;
        request.mustExist = true;
        request.initialPath = startAt; // the project's folder, where recordings mostly lie
        const std::optional<std::string> chosen = AskFilePath(request);
        if (!chosen) continue;                                               // asked again
        RunCommand(kWarningReport, [&] { search.Locate(stored, *chosen); }); // then asked again
    }
    return true;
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
    const bool unsaved = app.History().HasUnsavedEdits();
    if (CMainWnd* window = app.MainWindow()) window->ShowUnsaved(unsaved);
    if (unsaved) {
        // Not restarted by each edit: a long run of edits is still copied.
        if (!recoveryTimer.isActive()) recoveryTimer.start();
    } else {
        // Saved, New, Open, or undone back to the saved state: nothing to recover.
        recoveryTimer.stop();
        if (session) session->Remove();
    }
}

CRecoverySession* CProjectFiles::Session()
{
    if (!session && !sessionFailed) {
        // No state folder to write in (read-only home): the editor works on
        // without copies, as it did before there were any.
        session = OpenRecoverySession();
        sessionFailed = !session;
    }
    return session.get();
}

void CProjectFiles::WriteRecoveryCopy()
{
    if (!app.History().HasUnsavedEdits()) return;
    // In the middle of a drag the project is a preview: after it.
    if (app.History().InEdit()) {
        recoveryTimer.start();
        return;
    }
    CRecoverySession* recovery = Session();
    if (!recovery) return;
    ::WriteRecoveryCopy(*recovery, app.Project(), file); // a full disk: the next edit tries again
}

std::string CProjectFiles::RecoveryCopyPath() const
{
    return session && session->HasCopy() ? session->CopyPath() : std::string();
}

void CProjectFiles::OfferRecovery()
{
    for (const CRecoveryCopy& copy : FindLeftCopies()) {
        const QString time =
            QLocale().toString(QDateTime::fromSecsSinceEpoch(copy.writtenAt), QLocale::ShortFormat);
        const std::string question =
            "Tamborillo did not close normally. Restore the unsaved work from " + time.toStdString() + "?";
        if (!AskConfirmation(question.c_str())) {
            DiscardCopy(copy);
            continue;
        }
        CDataFileSearch search(RecoverySearchFolder(copy));
        // A copy that cannot be read: restoring it says so.
        RunCommand(kSilentReport, [&] { search = LookForDataFiles(copy.path, RecoverySearchFolder(copy)); });
        // Cancelled: the copy stays for the next start.
        if (!AskAboutMissing(search, copy.origin.empty() ? copy.path : copy.origin)) return;
        if (app.HasEngine()) app.Engine().Stop();
        app.History().Clear();
        const COpenResult restored = RestoreCopy(app.Project(), copy, &search);
        CChanges everything = CChanges::Everything(app.Project().slots.selectedSlot, CSlotSet().set());
        everything.cleared = true;
        app.Show(everything);
        if (!restored) return; // said why; the copy stays
        file = copy.origin;
        if (restored.skipped.samples > 0) ShowWarning(SkippedText(restored.skipped).c_str());
        // Taken over, so that it stays until this work is saved or discarded;
        // one another editor took first is copied anew.
        CRecoverySession* recovery = Session();
        const bool adopted = recovery && recovery->Adopt(copy);
        app.History().MarkEdited();
        if (!adopted) WriteRecoveryCopy();
        return;
    }
}
