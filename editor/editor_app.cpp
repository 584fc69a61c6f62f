// SPDX-License-Identifier: MIT
#include "editor/editor_app.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>
#include <QWindow>

#include "app/export_commands.h"
#include "app/project_commands.h"
#include "app/sample_commands.h"
#include "app/texts.h"
#include "editor/control_wnd.h"
#include "editor/cutting_wnd.h"
#include "editor/export_dialog.h"
#include "editor/file_names.h"
#include "editor/fragment_wnd.h"
#include "editor/help_wnd.h"
#include "editor/main_wnd.h"
#include "editor/one_shot_dialog.h"
#include "editor/pattern_wnd.h"
#include "editor/preferences_dialog.h"
#include "editor/source_wnd.h"
#include "editor/tempo_dialog.h"
#include "editor/texts.h"
#include "graphics/resources.h"
#include "model/retime_mode.h"
#include "model/tempo.h"
#include "model/texts.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/refusal.h"
#include "platform/settings.h"
#include "platform/sound_backends.h"
#include "sound/sound_output.h"

namespace {

// Where the platform never says that the frame is shown, the welcome comes
// after this long anyway.
constexpr int kExposeWaitMilliseconds = 2000;

// The stored re-timing choice, as this build can follow it: a keep-pitch
// choice made in a build with the stretch re-times the classic way in one
// without it (the preferences show it so), and stays stored for the other.
RetimeMode UsableRetimeMode(const CSettingsStore& settings)
{
    const RetimeMode mode = ReadRetimeMode(settings);
    return mode == RetimeMode::KeepPitch && !KeepPitchAvailable() ? RetimeMode::Classic : mode;
}

QIcon ProgramIcon()
{
    QPixmap pixmap;
    const auto bytes = FindResource("Icon128");
    pixmap.loadFromData(bytes.data(), static_cast<uint>(bytes.size()), "PNG");
    return QIcon(pixmap);
}

} // namespace

CEditorApp::CEditorApp(int& argc, char** argv, CSoundDevice& soundDevice, CSettingsStore& store)
    : QApplication(argc, argv), device(soundDevice), settings(store), ownerThread(*this)
{
    InstallAppServices(&services);
    // A fatal report stops the sound at the device and drops every later notice,
    // so nothing of the engine runs while the box is open.
    services.SetSoundStop([this] {
        ownerThread.Block();
        (void)device.Reset();
    });
    // Before any box or dialog: the gesture in progress, in whichever window,
    // is cancelled.
    services.SetDragCancel([this] {
        for (CPictureWnd* window :
             std::initializer_list<CPictureWnd*>{sourceWnd, cuttingWnd, patternWnd, fragmentWnd})
            if (window) window->CancelGesture();
    });
    project.history = &history;
    history.SetChangeNotice([this] { files.Changed(); });
    icon = ProgramIcon();
    setWindowIcon(icon);
    setApplicationName(kWindowClass);
    setDesktopFileName(kDesktopEntryName);
}

CEditorApp::~CEditorApp()
{
    if (mainWnd) {
        closingUnasked = true;
        mainWnd->close();
        ForgetWindows();
        mainWnd.reset();
    }
    // No note may start a voice once the device goes.
    liveMidi.reset();
    history.engine = nullptr;
    engine.reset();
    project.history = nullptr;
    InstallAppServices(nullptr);
}

void CEditorApp::Start(const QStringList& arguments)
{
    std::vector<std::string> named;
    for (const QString& argument : arguments)
        named.push_back(QFile::encodeName(argument).toStdString());
    StartWithFiles(named);
}

void CEditorApp::StartWithFiles(const std::vector<std::string>& projectFiles)
{
    amplification = ReadAmplification(settings);
    project.slots.retimer = RetimerFor(UsableRetimeMode(settings));
    glyphs.Load();
    WaitForLauncher(launcherWait);

    qCInfo(lcStartUp) << "making the main window; process" << applicationPid();
    mainWnd = std::make_unique<CMainWnd>(*this);
    services.SetMainWindow(mainWnd.get());
    startFiles = projectFiles;
    mainWnd->show();
    // The welcome waits until the window manager has put the frame on the
    // screen: shown earlier, it is centred on where the frame is not yet. The
    // exposure arrives through the event loop, so the filter is in time.
    mainWnd->windowHandle()->installEventFilter(this);
    QTimer::singleShot(kExposeWaitMilliseconds, this, &CEditorApp::FinishStartUp);
}

bool CEditorApp::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && mainWnd && watched == mainWnd->windowHandle() &&
        mainWnd->windowHandle()->isExposed()) {
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, &CEditorApp::FinishStartUp);
    }
    return QApplication::eventFilter(watched, event);
}

void CEditorApp::FinishStartUp()
{
    if (startUpStarted || !mainWnd) return;
    startUpStarted = true;
    qCInfo(lcStartUp) << "first frame shown";
    // Before the welcome, so that a device that cannot be opened is told of
    // first, as it always was.
    if (engine) engine->OpenDevice();
    // The MIDI ports too: their module brings in ALSA and JACK, and through
    // ALSA's configuration the PulseAudio client, which the first frame
    // need not wait for.
    if (liveMidi && openMidi) openMidi(*liveMidi);
    COneShotDialog welcome(kWelcomeMessageId, settings, services, mainWnd.get());
    welcome.ShowUnlessSuppressed();
    files.OfferRecovery();
    if (!startFiles.empty()) OpenFromCommandLine(startFiles.front());
    startUpFinished = true;
}

void CEditorApp::CreatePalette()
{
    palette.emplace(CreateGlobalPalette());
}

void CEditorApp::CreateEngine()
{
    // The device is opened once the first frame is on the screen: the sound
    // system's start-up (its library loaded, a connection to its server) need
    // not hold the window back. An audition or a play before then opens it.
    engine = std::make_unique<CSoundOutput>(device, ownerThread.Poster(), amplification,
                                            CSoundOutput::OpenWhen::Later);
    history.engine = engine.get();
    // The pattern window's cursor follows the buffers as they come back.
    engine->SetHeardNotice([this] {
        if (patternWnd) patternWnd->ShowHeardBeat();
    });
    // Fragments played from MIDI notes while the editor runs, from the ports
    // opened once the first frame is shown: a port that cannot be opened (no
    // sequencer, no JACK server) is no failure.
    liveVoices = std::make_unique<CDeviceVoices>(device, amplification);
    liveMidi = std::make_unique<CLiveMidi>(project, *liveVoices, ownerThread.Poster());
}

void CEditorApp::RegisterWindows(CMainWnd& window)
{
    controlWnd = window.controlWnd;
    sourceWnd = window.sourceWnd;
    cuttingWnd = window.cuttingWnd;
    patternWnd = window.patternWnd;
    fragmentWnd = window.fragmentWnd;
}

void CEditorApp::ForgetWindows()
{
    controlWnd = nullptr;
    sourceWnd = nullptr;
    cuttingWnd = nullptr;
    patternWnd = nullptr;
    fragmentWnd = nullptr;
    services.SetMainWindow(nullptr);
}

void CEditorApp::OnFileNew()
{
    files.New();
}

void CEditorApp::OnFileOpen()
{
    files.Open();
}

void CEditorApp::OnFileSave()
{
    files.SaveAs();
}

void CEditorApp::OnFileSaveAs()
{
    files.SaveAs();
}

void CEditorApp::OnFileSaveInPlace()
{
    files.Save();
}

bool CEditorApp::MayClose()
{
    return closingUnasked || files.MayClose();
}

void CEditorApp::OpenFromCommandLine(const std::string& path)
{
    const std::string absolute = AbsolutePath(path);
    services.SetLastFolder(ShownFileName(FolderOf(absolute)));
    // Work restored from a recovery copy is not given up unasked.
    if (HasUnsavedEdits(project) && !AskConfirmation(kOpenQuestionText)) return;
    // Exactly the file named: the extension rule is the dialogs', for names typed there.
    files.OpenFile(absolute);
}

bool CEditorApp::IsProjectFileName(const std::string& path)
{
    return !path.empty() && ForceProjectExtension(path) == path;
}

bool CEditorApp::OpenDropped(const std::vector<std::string>& dropped)
{
    const auto found = std::find_if(dropped.begin(), dropped.end(), IsProjectFileName);
    if (found == dropped.end()) return false;
    // The file manager waits for the drop to end: the question and the
    // opening come after it.
    QTimer::singleShot(0, this, [this, path = *found] {
        if (engine) engine->Stop();
        if (HasUnsavedEdits(project) && !AskConfirmation(kOpenQuestionText)) return;
        files.OpenFile(path);
    });
    return true;
}

void CEditorApp::OnEditUndo()
{
    services.PrepareModal(); // ends a drag, whose edit is then given up
    Show(::OnUndo(project, engine.get()));
}

void CEditorApp::OnEditRedo()
{
    services.PrepareModal();
    Show(::OnRedo(project, engine.get()));
}

void CEditorApp::Show(const CChanges& changes)
{
    if (!mainWnd) return;
    // The slots whose pictures are made anew: a recording that cannot be read
    // there (deleted, moved, cut short while the editor ran) is drawn as
    // silence, and said once, by name; what memory holds is not lost for it.
    CSlotSet drawn = changes.replacedSlots;
    if (changes.shownSlot && *changes.shownSlot >= 0 && *changes.shownSlot < kSlotCount)
        drawn.set(std::size_t(*changes.shownSlot));
    const std::string unreadable = UnreadableRecordingsText(project, drawn);
    mainWnd->Show(changes);
    if (!unreadable.empty()) ShowWarning(unreadable.c_str());
}

void CEditorApp::BeginNewFragment(int slot, std::int32_t firstBeat, std::int32_t endBeat)
{
    if (fragmentWnd) fragmentWnd->BeginNewFragment(slot, firstBeat, endBeat);
}

void CEditorApp::NewFragmentDragEnded(const QPoint& globalPoint)
{
    if (cuttingWnd) cuttingWnd->FragmentDragEnded(globalPoint);
}

void CEditorApp::BeginFragmentDrag(std::int32_t fragmentId)
{
    if (patternWnd) patternWnd->BeginFragmentDrag(fragmentId);
}

void CEditorApp::OnHelpContents()
{
    if (mainWnd) mainWnd->OpenHelp(kHelpContentsPage);
}

void CEditorApp::OnTempo()
{
    if (!mainWnd) return;
    CTempoDialog dialog(services, HasAnyGrid(project), project.BeatLength(), services.Owner());
    dialog.onHelp = [this] {
        if (mainWnd) mainWnd->OpenHelp(kHelpTempoPage);
    };
    if (dialog.DoModal() != QDialog::Accepted) return;
    CTempoChange done;
    const CChanges changes = SetBeatLength(project, engine.get(), dialog.beatLength, &done);
    Show(changes);
    if (!changes.refused && done.inlineFragmentsKept > 0)
        ShowNote(InlineFragmentsKeptText(done.inlineFragmentsKept).c_str());
}

void CEditorApp::OnExport()
{
    if (!engine || !fragmentWnd) return;
    // Nothing to export: said at once, before the dialog asks for anything.
    if (project.BeatLength() == -1 || project.fragments.Count() == 0) {
        Show(RunExport(project, *engine, CExportRequest{}));
        return;
    }
    std::optional<int> selected;
    if (fragmentWnd->Selected() >= 0 && fragmentWnd->Selected() < project.fragments.Count())
        selected = fragmentWnd->Selected();
    CExportRequest request;
    {
        CQtServices::CModalScope modal(services);
        // The files are named after the project file, once it has one.
        QString name = exportName;
        if (name.isEmpty() && !project.filePath.empty())
            name =
                QFileInfo(QFile::decodeName(QByteArray::fromStdString(project.filePath))).completeBaseName();
        CExportDialog dialog(services.Owner(), exportFolder.isEmpty() ? services.LastFolder() : exportFolder,
                             name, selected);
        if (dialog.exec() != QDialog::Accepted) return;
        request = dialog.Request();
        exportFolder = dialog.folderEdit->text();
        exportName = dialog.nameEdit->text();
    }
    // A folder typed that is not there yet is made, as the command line's is.
    QDir().mkpath(exportFolder);
    Show(RunExport(project, *engine, request));
}

void CEditorApp::OnPreferences()
{
    CPreferencesDialog dialog(services, services.Owner());
    dialog.modeIndex = amplification.manual != 0 ? 1 : 0;
    dialog.levelIndex = 4 - amplification.level;
    dialog.retimeIndex = ReadRetimeMode(settings) == RetimeMode::KeepPitch ? 1 : 0;
    dialog.keepPitchAvailable = KeepPitchAvailable();
    dialog.onHelp = [this] {
        if (mainWnd) mainWnd->OpenHelp(kHelpSoundPage);
    };
    const CAudioChoice audioBefore = ReadAudioChoice(settings);
    dialog.audio = audioBefore;
    dialog.listDevices = [](CAudioBackend backend) {
        // Loads that system's module to ask it; one whose server does not
        // answer has nothing to offer.
        const CSoundBackendModule* module = LoadSoundBackend(backend);
        if (!module || (backend != CAudioBackend::Alsa && !module->answers()))
            return std::vector<CDeviceName>{};
        return module->devices();
    };
    if (dialog.DoModal() != QDialog::Accepted) return;
    // The engine reads both fields for every beat it mixes, and mixes again
    // what is not yet heard: heard from the next beat on.
    amplification.manual = dialog.modeIndex == 1 ? 1 : 0;
    amplification.level = 4 - dialog.levelIndex;
    WriteAmplification(settings, amplification);
    if (engine) engine->Remix();
    if (dialog.audio != audioBefore) {
        WriteAudioChoice(settings, dialog.audio);
        // The device plays through the new choice from here on (the sound
        // stops); TAMBORILLO_AUDIO, when set, still has the last word.
        if (auto* chosen = dynamic_cast<CChosenSoundDevice*>(&device); chosen && engine) {
            engine->ReleaseDevice();
            chosen->Choose(WithEnvironment(dialog.audio));
            if (!engine->RegainDevice()) ShowWarning(kOutputNotOpenedText);
        }
    }
    // Every re-timing from now on: grids applied, tempo changes, reloads.
    const RetimeMode retime = dialog.retimeIndex == 1 ? RetimeMode::KeepPitch : RetimeMode::Classic;
    WriteRetimeMode(settings, retime);
    project.slots.retimer = RetimerFor(retime);
}
