// SPDX-License-Identifier: MIT
#include "editor/editor_app.h"

#include <initializer_list>

#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QTimer>
#include <QWindow>

#include "app/project_commands.h"
#include "editor/control_wnd.h"
#include "editor/cutting_wnd.h"
#include "editor/fragment_wnd.h"
#include "editor/help_wnd.h"
#include "editor/main_wnd.h"
#include "editor/one_shot_dialog.h"
#include "editor/pattern_wnd.h"
#include "editor/preferences_dialog.h"
#include "editor/source_wnd.h"
#include "editor/texts.h"
#include "graphics/resources.h"
#include "platform/settings.h"
#include "platform/sound_backends.h"
#include "sound/sound_output.h"

namespace {

// Where the platform never says that the frame is shown, the welcome comes
// after this long anyway.
constexpr int kExposeWaitMilliseconds = 2000;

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
    icon = ProgramIcon();
    setWindowIcon(icon);
    setApplicationName(kWindowClass);
    setDesktopFileName(kDesktopEntryName);
}

CEditorApp::~CEditorApp()
{
    if (mainWnd) {
        mainWnd->close();
        ForgetWindows();
        mainWnd.reset();
    }
    history.engine = nullptr;
    engine.reset();
    project.history = nullptr;
    InstallAppServices(nullptr);
}

void CEditorApp::Start(const QStringList& arguments)
{
    amplification = ReadAmplification(settings);
    glyphs.Load();
    WaitForLauncher(launcherWait);

    qCInfo(lcStartUp) << "making the main window; process" << applicationPid();
    mainWnd = std::make_unique<CMainWnd>(*this);
    services.SetMainWindow(mainWnd.get());
    startArguments = arguments;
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
    COneShotDialog welcome(kWelcomeMessageId, settings, services, mainWnd.get());
    welcome.ShowUnlessSuppressed();
    if (!startArguments.isEmpty()) OpenFromCommandLine(startArguments.front());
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
    Show(::OnFileNew(project, engine.get()));
}

void CEditorApp::OnFileOpen()
{
    Show(::OnFileOpen(project, engine.get()));
}

void CEditorApp::OnFileSave()
{
    Show(::OnFileSave(project, engine.get()));
}

void CEditorApp::OpenFromCommandLine(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    services.SetLastFolder(QFileInfo(absolute).absolutePath());
    // Exactly the file named: the extension rule is the dialogs', for names typed there.
    Show(OpenNamedProject(project, engine.get(), QFile::encodeName(absolute).toStdString()));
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
    if (mainWnd) mainWnd->Show(changes);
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

void CEditorApp::OnPreferences()
{
    CPreferencesDialog dialog(services, services.Owner());
    dialog.modeIndex = amplification.manual != 0 ? 1 : 0;
    dialog.levelIndex = 4 - amplification.level;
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
}
