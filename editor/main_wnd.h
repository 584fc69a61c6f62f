// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include <QWidget>

#include "app/command.h"

class CControlWnd;
class CCuttingWnd;
class CEditorApp;
class CFragmentWnd;
class CHelpWnd;
class CPatternWnd;
class CSourceWnd;

// The editor's frame: a fixed 608 x 410 client area holding the five child
// windows, which together cover it. It makes the palette and the engine when it
// is made, gives the sound device up while it is minimised, and stops the
// engine before its children (and the patterns they show) go.
class CMainWnd : public QWidget {
public:
    static constexpr int kClientWidth = 608;
    static constexpr int kClientHeight = 410;

    explicit CMainWnd(CEditorApp& app);
    ~CMainWnd() override;

    // Opens the help at a page, making the help window on first use.
    void OpenHelp(const char* page);
    CHelpWnd* HelpWindow() const { return helpWnd.get(); }

    bool DeviceReleased() const { return deviceReleased; }

    // The title begins with "*" while the project has unsaved edits, and the
    // desktop is told (setWindowModified); otherwise it is the fixed caption.
    void ShowUnsaved(bool unsaved);

    // Redraws the windows that show what a command changed: the one place
    // where they learn of a change of the project.
    void Show(const CChanges& changes);

    // The five children, made in this order.
    CControlWnd* const controlWnd;
    CSourceWnd* const sourceWnd;
    CCuttingWnd* const cuttingWnd;
    CPatternWnd* const patternWnd;
    CFragmentWnd* const fragmentWnd;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // A project file dropped on any window but the slots' opens.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ReportRegainFailure();

    CEditorApp& app;
    std::unique_ptr<CHelpWnd> helpWnd;
    bool deviceReleased = false; // given up while minimised
    bool regainFailing = false;  // the regain box is on its way or open
};
