// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include <QCursor>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/app_services.h"
#include "platform/terminal_services.h"

// The editor's reports, questions, busy cursor and file dialogs. Every box and
// dialog of the editor opens through PrepareModal first: a widget that holds the
// mouse would otherwise receive the clicks meant for the box, so a drag in
// progress is cancelled and any grab released. Boxes show their texts as plain
// text, never as rich text.
//
// The cursor: one override entry on Qt's stack at most, owned here, showing the
// arrow while a box or dialog is open, else the wait cursor while busy, else the
// cursor of a drag in progress. One owner for all three, because
// changeOverrideCursor changes whatever is on top.
class CQtServices : public CAppServices {
public:
    using FileDialog = std::function<std::optional<std::string>(const CFileDialogRequest&)>;

    CQtServices();
    ~CQtServices() override;
    CQtServices(const CQtServices&) = delete;
    CQtServices& operator=(const CQtServices&) = delete;

    void Warning(const char* caption, const char* text) override;
    // Stops the sound (the hook below), then shows the box; the caller ends the
    // process with status 1 when it returns.
    void Fatal(const char* caption, const char* text) override;
    // No is the answer of Escape and of the close box.
    bool Confirm(const char* caption, const char* text) override;
    void SetBusy(bool busy) override;
    std::optional<std::string> AskFilePath(const CFileDialogRequest& request) override;
    // A progress dialog with Cancel (progress_dialog.h), shown once the
    // operation has taken half a second.
    std::unique_ptr<CProgress> BeginProgress(const std::string& what) override;

    // A box of the editor's own, shown as given (no suffix), owned by owner
    // (none when null).
    void ShowMessage(QMessageBox::Icon icon, const char* caption, const char* text, QWidget* owner);

    // A question with answers of its own: each a standard button (for its
    // role and its place in the row) with the editor's caption on it. Returns
    // the button chosen; escape is the answer of Escape and the close box.
    struct CAnswer {
        QMessageBox::StandardButton button;
        const char* caption;
    };
    QMessageBox::StandardButton Ask(const char* text, std::initializer_list<CAnswer> answers,
                                    QMessageBox::StandardButton defaultAnswer,
                                    QMessageBox::StandardButton escape);

    // Ends any drag in progress and lets go of the mouse. Every box and dialog
    // calls it before it opens.
    void PrepareModal();

    // While a box or dialog is open: the arrow cursor, and PrepareModal done.
    class CModalScope {
    public:
        explicit CModalScope(CQtServices& services);
        ~CModalScope();
        CModalScope(const CModalScope&) = delete;
        CModalScope& operator=(const CModalScope&) = delete;

    private:
        CQtServices& services;
    };

    // The window that owns boxes and dialogs while it is shown (not minimised).
    void SetMainWindow(QWidget* window) { mainWindow = window; }
    QWidget* Owner() const;

    // Hooks the windows and the application fill in.
    void SetDragCancel(std::function<void()> cancel) { dragCancel = std::move(cancel); }
    void SetSoundStop(std::function<void()> stop) { soundStop = std::move(stop); }
    // Replaces Qt's file dialog (tests script the answers).
    void SetFileDialog(FileDialog dialog) { fileDialog = std::move(dialog); }

    // The cursor of a drag, from its start to its end or cancellation.
    void BeginDragCursor(const QCursor& cursor);
    void ChangeDragCursor(const QCursor& cursor);
    void EndDragCursor();

    // The folder the next file dialog opens in: the last one chosen while the
    // editor runs, at first the user's home folder.
    QString LastFolder() const { return lastFolder; }
    void SetLastFolder(const QString& folder) { lastFolder = folder; }

private:
    QMessageBox::StandardButton RunBox(QMessageBox::Icon icon, const char* caption, const char* text,
                                       QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton escape, QWidget* owner);
    std::optional<std::string> RunFileDialog(const CFileDialogRequest& request);
    void ApplyCursor();

    CTerminalServices terminal; // before QApplication exists, and after it is gone
    QPointer<QWidget> mainWindow;
    std::function<void()> dragCancel;
    std::function<void()> soundStop;
    FileDialog fileDialog;
    QString lastFolder;

    bool busy = false;
    int modalDepth = 0;
    std::optional<QCursor> dragCursor;
    bool overridePushed = false;
};

// A filter of the form "Description (*.ext)|*.ext||" as Qt's file dialog takes it.
QStringList QtNameFilters(const char* filter);

// Whether the file dialogs are Qt's own rather than the desktop's: where the
// environment variable TAMBORILLO_QT_DIALOGS is set (to anything), and on the
// platforms without a desktop (offscreen, minimal). Qt's own is also what Qt
// falls back to when the platform theme offers no dialog.
inline constexpr const char* kQtsOwnDialogsVariable = "TAMBORILLO_QT_DIALOGS";
bool UseQtsOwnFileDialog();

// Where the file dialogs start: the folder the editor was started from (./run
// keeps the caller's), where a musician working from a terminal keeps the
// recordings; from a desktop entry that is the home folder. The root folder,
// where a service manager starts programs, says nothing: home then.
QString FirstDialogFolder();
