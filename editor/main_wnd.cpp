// SPDX-License-Identifier: MIT
#include "editor/main_wnd.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QShortcut>
#include <QTimer>

#include "editor/control_wnd.h"
#include "editor/cutting_wnd.h"
#include "editor/editor_app.h"
#include "editor/file_names.h"
#include "editor/fragment_wnd.h"
#include "editor/help_wnd.h"
#include "editor/pattern_wnd.h"
#include "editor/source_wnd.h"
#include "editor/texts.h"
#include "platform/app_services.h"
#include "sound/sound_output.h"

CMainWnd::CMainWnd(CEditorApp& editorApp)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      controlWnd(new CControlWnd(editorApp, this)), sourceWnd(new CSourceWnd(editorApp, this)),
      cuttingWnd(new CCuttingWnd(editorApp, this)), patternWnd(new CPatternWnd(editorApp, this)),
      fragmentWnd(new CFragmentWnd(editorApp, this)), app(editorApp)
{
    // Qt puts the "*" in place of the mark while the window is modified.
    setWindowTitle(QString("[*]") + kMainWindowCaption);
    setFixedSize(kClientWidth, kClientHeight);
    setWindowIcon(editorApp.Icon());

    setAcceptDrops(true);
    editorApp.CreatePalette();
    editorApp.CreateEngine(); // the sound device is opened once the first frame is shown
    editorApp.RegisterWindows(*this);

    const auto shortcut = [this](const char* keys, auto command) {
        connect(new QShortcut(QKeySequence(keys), this), &QShortcut::activated, this, command);
    };
    shortcut("Ctrl+N", [this] { app.OnFileNew(); });
    shortcut("Ctrl+O", [this] { app.OnFileOpen(); });
    shortcut("Ctrl+S", [this] { app.OnFileSaveInPlace(); });
    shortcut("Ctrl+Shift+S", [this] { app.OnFileSaveAs(); });
    shortcut("Ctrl+Z", [this] { app.OnEditUndo(); });
    shortcut("Ctrl+Shift+Z", [this] { app.OnEditRedo(); });
    shortcut("Ctrl+Y", [this] { app.OnEditRedo(); });
    shortcut("F1", [this] { app.OnHelpContents(); });
    shortcut("T", [this] { app.OnTempo(); });
    shortcut("D", [this] { cuttingWnd->Detect(); });
    shortcut("Ctrl+Q", [this] { close(); });
}

CMainWnd::~CMainWnd() = default;

void CMainWnd::Show(const CChanges& changes)
{
    if (changes.cleared) {
        fragmentWnd->ProjectCleared();
        patternWnd->ProjectCleared();
    }
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (changes.replacedSlots.test(std::size_t(slot))) sourceWnd->SlotChanged(slot);
    if (changes.slots) sourceWnd->Redraw();
    if (changes.shownSlot) cuttingWnd->ShowSlot(*changes.shownSlot);
    if (changes.fragments) fragmentWnd->Redraw();
    // The tempo readout is drawn with the patterns.
    if (changes.patterns || changes.tempo) patternWnd->Redraw();
}

void CMainWnd::ShowUnsaved(bool unsaved)
{
    setWindowModified(unsaved);
}

void CMainWnd::OpenHelp(const char* page)
{
    if (!helpWnd) {
        helpWnd = std::make_unique<CHelpWnd>();
        helpWnd->setWindowIcon(windowIcon());
    }
    helpWnd->Open(page);
}

void CMainWnd::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    if (isMinimized()) {
        // Let other programs have the card while the editor is put away.
        if (!deviceReleased) {
            deviceReleased = true;
            app.Engine().ReleaseDevice();
        }
    } else if (deviceReleased && !regainFailing) {
        if (app.Engine().RegainDevice()) {
            deviceReleased = false;
        } else {
            // Never a box inside the state change; and a second restore while it
            // is on its way or open waits for it.
            regainFailing = true;
            QTimer::singleShot(0, this, &CMainWnd::ReportRegainFailure);
        }
    }
}

void CMainWnd::ReportRegainFailure()
{
    showMinimized();
    app.Services().ShowMessage(QMessageBox::Warning, kEditorReportTexts.caption, kRegainDeviceFailedText,
                               nullptr);
    // Still released: the next restore tries again. A restore while the box was
    // open found regainFailing set and did nothing, so put the window away again.
    if (!isMinimized()) showMinimized();
    regainFailing = false;
}

namespace {

bool HoldsProjectFile(const QMimeData* data)
{
    if (!data || !data->hasUrls()) return false;
    const std::vector<std::string> files = LocalFilesOf(data->urls());
    return std::any_of(files.begin(), files.end(), CEditorApp::IsProjectFileName);
}

} // namespace

void CMainWnd::dragEnterEvent(QDragEnterEvent* event)
{
    if (HoldsProjectFile(event->mimeData())) event->acceptProposedAction();
}

void CMainWnd::dragMoveEvent(QDragMoveEvent* event)
{
    if (HoldsProjectFile(event->mimeData())) event->acceptProposedAction();
}

void CMainWnd::dropEvent(QDropEvent* event)
{
    if (!event->mimeData() || !event->mimeData()->hasUrls()) return;
    if (app.OpenDropped(LocalFilesOf(event->mimeData()->urls()))) event->acceptProposedAction();
}

void CMainWnd::closeEvent(QCloseEvent* event)
{
    // Unsaved work is asked about first; Cancel, or a save that did not
    // happen, keeps the editor open.
    if (!app.MayClose()) {
        event->ignore();
        return;
    }
    // The engine may still be mixing the patterns the children hold: it stops
    // before they go.
    if (app.HasEngine()) app.Engine().Stop();
    if (helpWnd) helpWnd->close();
    event->accept();
}
