// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>

#include <QApplication>
#include <QIcon>
#include <QString>
#include <QStringList>

#include "editor/app_commands.h"
#include "editor/launcher_wait.h"
#include "editor/qt_owner_thread.h"
#include "editor/qt_services.h"
#include "graphics/glyphs.h"
#include "graphics/palette.h"
#include "model/history.h"
#include "model/model_view.h"
#include "model/project.h"
#include "platform/settings.h"

class CControlWnd;
class CCuttingWnd;
class CFragmentWnd;
class CMainWnd;
class CPatternWnd;
class CSettingsStore;
class CSoundDevice;
class CSoundOutput;
class CSourceWnd;

// The one application object of the editor. It starts and ends the editor and
// holds what the windows share: the project, the engine, the palette, the glyph
// pictures and the amplification settings, and the services behind the reports.
// main owns the sound device and the settings store, which outlive it.
//
// Teardown order: the main window (its closeEvent has stopped the engine) with
// its children, then the engine, which closes the device and so ends its notice
// thread before QApplication goes, then the project.
class CEditorApp : public QApplication, public CAppCommands, public CModelView {
public:
    CEditorApp(int& argc, char** argv, CSoundDevice& device, CSettingsStore& settings);
    ~CEditorApp() override;

    // The start-up: settings, glyph pictures, the wait for the launcher, the main
    // window (with the palette and the engine). Once the window is on the
    // screen, the welcome message, then a project named on the command line.
    void Start(const QStringList& arguments);
    bool StartUpFinished() const { return startUpFinished; }

    // The wait for the launcher, replaceable in tests.
    CLauncherWait launcherWait;

    // The commands.
    void OnFileNew() override;
    void OnFileOpen() override;
    void OnFileSave() override;
    void OnHelpContents() override;
    void OnPreferences() override;
    // Opens a project as Open does, without the question and the dialog.
    void OpenFromCommandLine(const QString& path);
    // Undo and redo of the last edit; a drag in progress is cancelled first.
    void OnEditUndo();
    void OnEditRedo();

    // Made by the main window while it is made.
    void CreatePalette();
    void CreateEngine();
    void RegisterWindows(CMainWnd& window);

    CProject& Project() { return project; }
    // The windows report an edit's beginning and end here (CEditStep for an
    // edit within one event; Begin, End or Abandon around a drag).
    CEditHistory& History() { return history; }
    CSoundOutput& Engine() { return *engine; }
    bool HasEngine() const { return engine != nullptr; }
    CQtServices& Services() { return services; }
    CQtOwnerThread& OwnerThread() { return ownerThread; }
    CSettingsStore& Settings() { return settings; }
    const CAmplification& Amplification() const { return amplification; }
    const CGlyphSet& Glyphs() const { return glyphs; }
    const QIcon& Icon() const { return icon; }
    CMainWnd* MainWindow() const { return mainWnd.get(); }

    // The windows, once the main window has made them; null before and after.
    CControlWnd* controlWnd = nullptr;
    CSourceWnd* sourceWnd = nullptr;
    CCuttingWnd* cuttingWnd = nullptr;
    CPatternWnd* patternWnd = nullptr;
    CFragmentWnd* fragmentWnd = nullptr;

    // What the model tells the windows.
    void ShowSlot(int slot) override;
    void SlotChanged(int slot) override;
    void RedrawSampleSlots() override;
    void RedrawFragments() override;
    void RedrawPatterns() override;
    void ProjectCleared() override;
    void ProjectEdited() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FinishStartUp();
    void ForgetWindows();

    CSoundDevice& device;
    CSettingsStore& settings;
    CQtServices services;
    CQtOwnerThread ownerThread;
    CAmplification amplification;
    CGlyphSet glyphs;
    std::optional<CGlobalPalette> palette;
    QIcon icon;
    CProject project;
    // After the project: when the editor ends, the side files that only the
    // history still named are deleted while the project is there to ask.
    CEditHistory history{project};
    std::unique_ptr<CSoundOutput> engine;
    std::unique_ptr<CMainWnd> mainWnd;
    QStringList startArguments;
    bool startUpStarted = false;
    bool startUpFinished = false;
};
