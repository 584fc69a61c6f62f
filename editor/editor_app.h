// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QIcon>
#include <QPoint>
#include <QString>
#include <QStringList>

#include "app/command.h"
#include "app/live_midi.h"
#include "editor/app_commands.h"
#include "editor/launcher_wait.h"
#include "editor/project_files.h"
#include "editor/qt_owner_thread.h"
#include "editor/qt_services.h"
#include "graphics/glyphs.h"
#include "graphics/palette.h"
#include "model/history.h"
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
class CEditorApp : public QApplication, public CAppCommands {
public:
    CEditorApp(int& argc, char** argv, CSoundDevice& device, CSettingsStore& settings);
    ~CEditorApp() override;

    // The start-up: settings, glyph pictures, the wait for the launcher, the main
    // window (with the palette and the engine). Once the window is on the
    // screen, the welcome message, then a project named on the command line.
    void Start(const QStringList& arguments);
    // The same with the project files' names as the system has them.
    void StartWithFiles(const std::vector<std::string>& projectFiles);
    bool StartUpFinished() const { return startUpFinished; }

    // The wait for the launcher, replaceable in tests.
    CLauncherWait launcherWait;
    // Opens the MIDI input the editor listens to while it runs (the system's
    // ports); replaceable in tests.
    std::function<void(CLiveMidi&)> openMidi = [](CLiveMidi& midi) { midi.Open(); };
    CLiveMidi* LiveMidi() const { return liveMidi.get(); }

    // The commands. The SAVE button is Save As, with or without Shift: it
    // always asks for a name, starting at the project's file; Ctrl+S saves
    // to that file without a dialog (OnFileSaveInPlace).
    void OnFileNew() override;
    void OnFileOpen() override;
    void OnFileSave() override;
    void OnFileSaveAs() override;
    void OnFileSaveInPlace();
    // The close question, when there are unsaved edits: whether the main
    // window may close. Never asked as the application object goes.
    bool MayClose();
    CProjectFiles& Files() { return files; }
    void OnHelpContents() override;
    void OnPreferences() override;
    // The EXPORT dialog, then the export of what it asks for.
    void OnExport();
    // Opens a project as Open does, without the dialog (and with its
    // question only when restored work would be lost).
    void OpenFromCommandLine(const std::string& path);
    // A project file dropped on the editor (anywhere but on a slot) opens,
    // through Open's question when there are unsaved edits. False when none
    // of the files is a project file, which leaves the drop to others.
    bool OpenDropped(const std::vector<std::string>& files);
    static bool IsProjectFileName(const std::string& path);
    // Undo and redo of the last edit; a drag in progress is cancelled first.
    void OnEditUndo();
    void OnEditRedo();

    // A command's changes, shown by the main window in the windows that
    // show what changed.
    void Show(const CChanges& changes);

    // The hand-overs of a drag from one window to another, in one place:
    // inside its press, the window that takes the mouse carries on. A press
    // on the cutting window's selection goes to the fragment window, which
    // cuts the beats firstBeat .. endBeat - 1 of the slot into a new fragment;
    // its release goes back to the cutting window, at that screen point. A
    // press on a fragment goes to the pattern window.
    void BeginNewFragment(int slot, std::int32_t firstBeat, std::int32_t endBeat);
    void NewFragmentDragEnded(const QPoint& globalPoint);
    void BeginFragmentDrag(std::int32_t fragmentId);

    // Made by the main window while it is made.
    void CreatePalette();
    void CreateEngine();
    void RegisterWindows(CMainWnd& window);

    CProject& Project() { return project; }
    // The project's undo history; the commands and the drags reach it
    // through the project (CEditStep).
    CEditHistory& History() { return history; }
    CSoundOutput& Engine() { return *engine; }
    bool HasEngine() const { return engine != nullptr; }
    CQtServices& Services() { return services; }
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
    std::unique_ptr<CDeviceVoices> liveVoices;
    std::unique_ptr<CLiveMidi> liveMidi;
    std::unique_ptr<CMainWnd> mainWnd;
    CProjectFiles files{*this};
    bool closingUnasked = false; // the application object is going: no question
    std::vector<std::string> startFiles;
    // What the last EXPORT dialog was given, offered again by the next.
    QString exportFolder;
    QString exportName;
    bool startUpStarted = false;
    bool startUpFinished = false;
};
