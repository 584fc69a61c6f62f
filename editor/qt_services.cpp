// SPDX-License-Identifier: MIT
#include "editor/qt_services.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>

#include "editor/progress_dialog.h"
#include "editor/texts.h"

namespace {

// Reports, questions and file dialogs go through Qt while a QApplication exists, and otherwise to
// the terminal or to a plain answer such as escape or no path. Boxes and file dialogs open inside
// a CModalScope, which cancels a drag and counts in modalDepth; the progress dialog only gets
// PrepareModal. The scope, SetBusy and the drag cursor calls each change their own piece of state
// and then call ApplyCursor, which works out the one cursor to show from all of it.
bool HaveApplication()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

QStringList QtNameFilters(const char* filter)
{
    const QStringList parts = QString::fromUtf8(filter).split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        QString patterns = parts[i + 1];
        if (description.isEmpty() && patterns.isEmpty()) break;
        patterns.replace(';', ' ');
        filters.push_back(description.contains('(' + patterns + ')') ? description
                                                                     : description + " (" + patterns + ')');
    }
    return filters;
}

bool UseQtsOwnFileDialog()
{
    if (!qEnvironmentVariableIsEmpty(kQtsOwnDialogsVariable)) return true;
    // Platforms without a desktop: tests, and remote sessions.
    const QString platform = QGuiApplication::platformName();
    return platform == "offscreen" || platform == "minimal";
}

QString FirstDialogFolder()
{
    const QString current = QDir::currentPath();
    return current == QDir::rootPath() ? QDir::homePath() : current;
}

CQtServices::CQtServices() : lastFolder(FirstDialogFolder()) {}

CQtServices::~CQtServices()
{
    // The override cursor belongs to the application, so it is popped only if this object pushed
    // one and the application is still there.
    if (overridePushed && HaveApplication()) QGuiApplication::restoreOverrideCursor();
}

CQtServices::CModalScope::CModalScope(CQtServices& owner) : services(owner)
{
    // The drag is cancelled before the depth goes up. The depth is a count, not a flag, so that a
    // box opened over a file dialog can close (2 to 1) and the arrow stays for the dialog.
    services.PrepareModal();
    ++services.modalDepth;
    services.ApplyCursor();
}

CQtServices::CModalScope::~CModalScope()
{
    --services.modalDepth;
    services.ApplyCursor();
}

QWidget* CQtServices::Owner() const
{
    // The QPointer turns null when the window is destroyed. Without a usable window the box simply
    // has no parent.
    if (mainWindow && mainWindow->isVisible() && !mainWindow->isMinimized()) return mainWindow;
    return nullptr;
}

void CQtServices::PrepareModal()
{
    if (dragCancel) dragCancel();
    // Whatever still holds the mouse (a window that forgot, or had no drag
    // hook) would take the box's clicks.
    if (HaveApplication())
        if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
}

QMessageBox::StandardButton CQtServices::RunBox(QMessageBox::Icon icon, const char* caption, const char* text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton escape, QWidget* owner)
{
    CModalScope modal(*this);
    QMessageBox box(icon, QString::fromUtf8(caption), QString::fromUtf8(text), buttons, owner);
    box.setTextFormat(Qt::PlainText);
    if (escape != QMessageBox::NoButton) box.setEscapeButton(escape);
    return QMessageBox::StandardButton(box.exec());
}

void CQtServices::Warning(const char* caption, const char* text)
{
    if (!HaveApplication()) return terminal.Warning(caption, text);
    RunBox(QMessageBox::Warning, caption, text, QMessageBox::Ok, QMessageBox::Ok, Owner());
}

void CQtServices::Fatal(const char* caption, const char* text)
{
    // Before the application check, so the sound stops on the terminal route too, and before the
    // box, whose event loop would otherwise run with the sound still going.
    if (soundStop) soundStop();
    if (!HaveApplication()) return terminal.Fatal(caption, text);
    RunBox(QMessageBox::Warning, caption, text, QMessageBox::Ok, QMessageBox::Ok, Owner());
}

bool CQtServices::Confirm(const char* caption, const char* text)
{
    if (!HaveApplication()) return terminal.Confirm(caption, text);
    return RunBox(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                  Owner()) == QMessageBox::Yes;
}

QMessageBox::StandardButton CQtServices::Ask(const char* text, std::initializer_list<CAnswer> answers,
                                             QMessageBox::StandardButton defaultAnswer,
                                             QMessageBox::StandardButton escape)
{
    // With no application the question is not shown at all: the caller gets the cancelling answer.
    if (!HaveApplication()) return escape;
    CModalScope modal(*this);
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kEditorReportTexts.confirmCaption),
                    QString::fromUtf8(text), QMessageBox::NoButton, Owner());
    box.setTextFormat(Qt::PlainText);
    // The buttons must be in the box before the default and escape buttons are set, since both are
    // looked up among those already added.
    for (const CAnswer& answer : answers)
        box.addButton(answer.button)->setText(QString::fromUtf8(answer.caption));
    box.setDefaultButton(defaultAnswer);
    box.setEscapeButton(escape);
    box.exec();
    // The close box of a box with an escape button answers as Escape.
    const QMessageBox::StandardButton chosen = box.standardButton(box.clickedButton());
    return chosen == QMessageBox::NoButton ? escape : chosen;
}

void CQtServices::ShowMessage(QMessageBox::Icon icon, const char* caption, const char* text, QWidget* owner)
{
    if (!HaveApplication()) return terminal.Warning(caption, text);
    RunBox(icon, caption, text, QMessageBox::Ok, QMessageBox::Ok, owner);
}

void CQtServices::SetBusy(bool isBusy)
{
    busy = isBusy;
    ApplyCursor();
}

std::optional<std::string> CQtServices::AskFilePath(const CFileDialogRequest& request)
{
    if (!HaveApplication()) return std::nullopt;
    CModalScope modal(*this);
    return fileDialog ? fileDialog(request) : RunFileDialog(request);
}

std::unique_ptr<CProgress> CQtServices::BeginProgress(const std::string& what)
{
    if (!HaveApplication()) return nullptr;
    // No CModalScope here: the returned dialog outlives this call, so the arrow is not forced and
    // a busy cursor stays.
    PrepareModal();
    return std::make_unique<CProgressDialog>(Owner(), QString::fromStdString(what));
}

std::optional<std::string> CQtServices::RunFileDialog(const CFileDialogRequest& request)
{
    // A request that names a file starts there: its folder, and for a save its name.
    const QFileInfo initial(QFile::decodeName(QByteArray::fromStdString(request.initialPath)));
    // For "/home/a/x.wav" the folder is "/home/a"; lastFolder serves only requests without a path.
    const QString folder = request.initialPath.empty() ? lastFolder : initial.absolutePath();
    QFileDialog dialog(Owner(), request.save ? kSaveDialogCaption : kOpenDialogCaption, folder);
    // The desktop's own chooser (GTK, KDE, the portal) where the platform
    // theme offers one; Qt's own where none does, and where asked for.
    dialog.setOption(QFileDialog::DontUseNativeDialog, UseQtsOwnFileDialog());
    const QStringList filters = QtNameFilters(request.filter);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QString::fromUtf8(request.defaultExtension));
    // chosenFilter is both input and output, an index into the filter pairs counted from 0. One
    // out of range leaves the dialog's own first choice.
    if (request.chosenFilter && *request.chosenFilter >= 0 && *request.chosenFilter < filters.size())
        dialog.selectNameFilter(filters[*request.chosenFilter]);
    if (request.chosenFilter) {
        // A name typed without an extension gets the chosen kind's.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& chosen) {
            // "Wave (*.wav *.WAV)" gives "wav": the text after "(*." up to the first space or
            // bracket. "All files (*)" has no "(*.", so the suffix stays as it was.
            const qsizetype star = chosen.indexOf("(*.");
            if (star >= 0)
                dialog.setDefaultSuffix(chosen.mid(star + 3).section(QRegularExpression("[ )]"), 0, 0));
        });
    }
    if (request.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    // Only a save proposes the name; an open request uses just its folder.
    if (request.save && !request.initialPath.empty()) dialog.selectFile(initial.fileName());
    // A cancelled dialog leaves both lastFolder and the caller's filter index unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    lastFolder = dialog.directory().absolutePath();
    if (request.chosenFilter) *request.chosenFilter = int(filters.indexOf(dialog.selectedNameFilter()));
    return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}

void CQtServices::BeginDragCursor(const QCursor& cursor)
{
    dragCursor = cursor;
    ApplyCursor();
}

void CQtServices::ChangeDragCursor(const QCursor& cursor)
{
    dragCursor = cursor;
    ApplyCursor();
}

void CQtServices::EndDragCursor()
{
    dragCursor.reset();
    ApplyCursor();
}

void CQtServices::ApplyCursor()
{
    if (!HaveApplication()) return;
    std::optional<QCursor> wanted;
    // An open box wins over busy, and busy over a drag. The states that lose are kept, so the
    // cursor falls back to them when the box closes or the work ends.
    if (modalDepth > 0)
        wanted = QCursor(Qt::ArrowCursor);
    else if (busy)
        wanted = QCursor(Qt::WaitCursor);
    else
        wanted = dragCursor;

    // Pushes once and afterwards changes that same entry, so one restore undoes it. Busy, then a
    // box, then both over: push wait, change to arrow, change to wait, restore.
    if (wanted && !overridePushed) {
        QGuiApplication::setOverrideCursor(*wanted);
        overridePushed = true;
    } else if (wanted) {
        QGuiApplication::changeOverrideCursor(*wanted);
    } else if (overridePushed) {
        QGuiApplication::restoreOverrideCursor();
        overridePushed = false;
    }
}
