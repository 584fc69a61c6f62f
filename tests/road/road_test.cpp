// SPDX-License-Identifier: MIT
// A musician's whole road through the editor as its main starts it: the sound
// card on the test's sound server, the settings of a first start, and nothing
// but mouse and key events sent to the main window. Two drum loops of
// different tempi become a grid each, fragments, two patterns of one group
// with loops; the group is heard, saved, opened again and rendered, and what
// the editor writes is what the command-line tool writes from the saved file.
//
// With TAMBORILLO_SCREENS set to a folder, each step leaves a screenshot of
// the main window (and of any box that is open) there: tools/screens runs the
// road so under Xvfb for anyone reviewing the look.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include "app/pattern_commands.h"
#include "app/project_commands.h"
#include "editor/cutting_wnd.h"
#include "editor/editor_app.h"
#include "editor/fragment_wnd.h"
#include "editor/main_wnd.h"
#include "editor/pattern_wnd.h"
#include "editor/run_editor.h"
#include "editor/source_wnd.h"
#include "platform/settings.h"
#include "platform/sound_backends.h"
#include "tests/support/modal_script.h"
#include "tests/support/monitor_recorder.h"
#include "tests/support/temp_dir.h"

// Libraries that the sound system loads for its plugins allocate when they
// are loaded and keep that to the end of the process. Full stacks at each
// allocation let the leak check match the loader's frame; ours are reported.
extern "C" const char* __asan_default_options();
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_options();
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:snd_dlopen\n";
}
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}

namespace {

using namespace std::chrono_literals;

constexpr double kRate = 44100.0;

// A kick: a low sine that falls in pitch and dies away; it starts at full
// height, so the first frame of the music is never silent.
void AddKick(std::vector<std::int16_t>& samples, std::size_t at, std::size_t length)
{
    double phase = 0;
    for (std::size_t i = 0; i < length && (at + i) * 2 + 1 < samples.size(); ++i) {
        const double t = double(i) / kRate;
        phase += 2 * M_PI * (50 + 60 * std::exp(-t * 30)) / kRate;
        const double v = 20000 * std::exp(-t * 9) * std::cos(phase);
        samples[(at + i) * 2] = std::int16_t(samples[(at + i) * 2] + v);
        samples[(at + i) * 2 + 1] = std::int16_t(samples[(at + i) * 2 + 1] + v * 0.9);
    }
}

// A snare: a burst of noise that dies away quickly.
void AddSnare(std::vector<std::int16_t>& samples, std::size_t at, std::size_t length, std::uint32_t seed)
{
    for (std::size_t i = 0; i < length && (at + i) * 2 + 1 < samples.size(); ++i) {
        const double fall = 9000 * std::exp(-double(i) / kRate * 22);
        for (int c = 0; c < 2; ++c) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = double(std::int32_t(seed >> 8) - (1 << 23)) / double(1 << 23);
            samples[(at + i) * 2 + std::size_t(c)] =
                std::int16_t(samples[(at + i) * 2 + std::size_t(c)] + fall * noise);
        }
    }
}

// A loop of frameCount frames: kick, snare, kick kick, snare... a beat every
// beatLength frames, with a quiet hum under it so no stretch is silent.
std::vector<std::int16_t> DrumLoop(int frameCount, int beatLength, std::uint32_t seed)
{
    std::vector<std::int16_t> samples(std::size_t(frameCount) * 2);
    for (std::size_t i = 0; i < std::size_t(frameCount); ++i) {
        const auto hum = std::int16_t(300 * std::sin(2 * M_PI * 220 * double(i) / kRate) + 301);
        samples[i * 2] = hum;
        samples[i * 2 + 1] = std::int16_t(hum / 2 + 1);
    }
    for (int beat = 0; beat * beatLength < frameCount; ++beat) {
        const std::size_t at = std::size_t(beat) * std::size_t(beatLength);
        if (beat % 2 == 0) {
            AddKick(samples, at, std::size_t(beatLength));
            if (beat % 4 == 2)
                AddKick(samples, at + std::size_t(beatLength) / 2, std::size_t(beatLength) / 2);
        } else {
            AddSnare(samples, at, std::size_t(beatLength), seed + std::uint32_t(beat));
        }
    }
    return samples;
}

// The first recording: 8 beats of 22 000 frames (about 120 BPM) and some
// tail, 400 frames to a column of the whole view. The second: 4 beats of
// 29 400 frames (90 BPM) and some tail, 300 frames to a column.
constexpr int kFirstFrames = 481 * 400, kFirstBeat = 22000;
constexpr int kSecondFrames = 481 * 300, kSecondBeat = 29400;

// The samples of a WAV file's data chunk.
std::vector<std::int16_t> WavSamples(const std::vector<std::uint8_t>& bytes)
{
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::size_t size =
            bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | std::size_t(bytes[at + 7]) << 24;
        if (std::string(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at) + 4) ==
            "data") {
            std::vector<std::int16_t> samples(std::min(size, bytes.size() - at - 8) / 2);
            for (std::size_t i = 0; i < samples.size(); ++i)
                samples[i] = std::int16_t(bytes[at + 8 + 2 * i] | bytes[at + 9 + 2 * i] << 8);
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    ADD_FAILURE() << "no data chunk";
    return {};
}

class CRoad {
public:
    CRoad(CEditorApp& editor, const CTempDir& folder) : app(editor), dir(folder)
    {
        const char* screens = std::getenv("TAMBORILLO_SCREENS");
        if (screens && *screens) shotFolder = screens;
    }

    void Walk();

private:
    // Points of the windows, in the main window.
    static QPoint Src(int x, int y) { return {x, 48 + y}; }
    static QPoint SlotPoint(int slot) { return Src(slot % 2 == 0 ? 150 : 400, slot / 2 == 0 ? 35 : 60); }
    static QPoint Cut(int x, int y) { return {x, 129 + y}; }
    static QPoint Wave(int vx, int vy) { return {65 + vx, 129 + 28 + vy}; }
    static QPoint Beat(int shown) { return Wave(shown * 32 + 10, 20); }
    static QPoint Pat(int x, int y) { return {x, 212 + y}; }
    static QPoint Strip(int x, int y) { return Pat(65 + x, 26 + y); }
    static QPoint OnBeat(int b) { return Strip(32 * b + 12, 30); }
    static QPoint LoopBox(int b) { return Strip(32 * b + 12, 10); }
    static QPoint LegendFlag(int track) { return Pat(226 + 10 * track, 15); }
    static QPoint LegendLoop(int track) { return Pat(355 + 10 * track, 15); }
    static QPoint Frag(int x, int y) { return {x, 309 + y}; }
    QPoint OnFragment(int index) const
    {
        const CRect r = app.fragmentWnd->Layout(false)[std::size_t(index)].rect;
        return Frag(r.left + 4, r.top + 12);
    }

    QWindow* Window() const { return app.MainWindow()->windowHandle(); }
    void Click(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(Window(), button, Qt::NoModifier, p);
    }
    void Press(QPoint p) { QTest::mousePress(Window(), Qt::LeftButton, Qt::NoModifier, p); }
    void Release(QPoint p) { QTest::mouseRelease(Window(), Qt::LeftButton, Qt::NoModifier, p); }
    void Move(QPoint p) { QTest::mouseEvent(QTest::MouseMove, Window(), Qt::NoButton, Qt::NoModifier, p); }
    // A drag as a hand makes it: a press, a few moves on the way, the release;
    // with a step's name, a screenshot just before the release.
    void Drag(QPoint from, QPoint to, const std::string& shot = "")
    {
        Press(from);
        for (int step = 1; step <= 4; ++step) {
            Move(from + (to - from) * step / 4);
            if (step == 4 && !shot.empty()) Shot(shot);
        }
        Release(to);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        // A box that closed took the activation, and offscreen nothing gives
        // it back as a window manager would.
        app.MainWindow()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app.MainWindow()));
        QTest::keyClick(Window(), key, modifiers);
    }

    // The file dialog's next answer.
    void Answer(const std::string& path)
    {
        app.Services().SetFileDialog(
            [path](const CFileDialogRequest&) { return std::optional<std::string>(path); });
    }
    // The next question box, answered Yes.
    void ExpectQuestion()
    {
        script.Then([this](QWidget* modal) {
            Shot("question");
            ClickBoxButton(modal, QMessageBox::Yes);
        });
    }
    void WaitForBoxes() { QTRY_COMPARE(script.Handled(), expectedBoxes); }

    void Shot(const std::string& step)
    {
        if (shotFolder.empty()) return;
        const std::string name = std::to_string(++shotCount) + "-" + step;
        QApplication::processEvents();
        app.MainWindow()->grab().save(QString::fromStdString(shotFolder + "/" + name + ".png"));
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->grab().save(QString::fromStdString(shotFolder + "/" + name + "-box.png"));
    }

    void LoadAndGrid(int slot, const std::string& wav, int endColumn, int beats);
    void CutFragment(int firstShown, int lastShown);
    void Arrange();
    std::vector<std::int16_t> Hear();

    CEditorApp& app;
    const CTempDir& dir;
    CModalScript script;
    int expectedBoxes = 0;
    std::string shotFolder;
    int shotCount = 0;
};

// A recording loaded into an empty slot, its end mark moved, its beats
// counted on the digit, its grid applied.
void CRoad::LoadAndGrid(int slot, const std::string& wav, int endColumn, int beats)
{
    Answer(wav);
    Click(SlotPoint(slot));
    ASSERT_NE(app.Project().slots.Sample(slot), nullptr) << wav;
    ASSERT_EQ(app.cuttingWnd->Slot(), slot);
    Shot("loaded-slot-" + std::to_string(slot));
    Drag(Wave(480, 20), Wave(endColumn, 20));
    for (int i = 1; i < beats; ++i)
        Click(Wave(endColumn / 2, 45));
    Shot("marked-slot-" + std::to_string(slot));
    // A look at the end mark magnified, and back.
    Click(Cut(588, 53));
    ASSERT_EQ(app.cuttingWnd->ZoomView(), CCuttingWnd::Zoom::End);
    Shot("zoomed-slot-" + std::to_string(slot));
    Click(Cut(588, 53));
    ASSERT_EQ(app.cuttingWnd->ZoomView(), CCuttingWnd::Zoom::Off);
    Click(Cut(588, 71));
    ASSERT_TRUE(app.cuttingWnd->BeatMode());
    Shot("grid-slot-" + std::to_string(slot));
}

// The beats shown from firstShown to lastShown selected, then dragged from
// the selection into the fragment window.
void CRoad::CutFragment(int firstShown, int lastShown)
{
    const int before = app.Project().fragments.Count();
    Drag(Beat(firstShown), Beat(lastShown));
    Press(Beat(firstShown));
    Move(Frag(300, 60));
    Move(Frag(320, 50));
    Shot("fragment-drag");
    Release(Frag(320, 50));
    ASSERT_EQ(app.Project().fragments.Count(), before + 1);
}

void CRoad::Arrange()
{
    CProject& p = app.Project();
    // The first pattern: the first loop's two fragments, the second's, the
    // reversed copy; a loop of beats 0..5 three times on track 0 and, inside
    // it, beats 2..3 twice on track 1.
    Drag(OnFragment(0), OnBeat(0), "pattern-drag");
    Drag(OnFragment(1), OnBeat(2));
    Drag(OnFragment(2), OnBeat(6));
    Drag(OnFragment(3), OnBeat(10));
    Drag(LegendFlag(0), OnBeat(0));
    Drag(LegendLoop(0), OnBeat(5));
    Click(LoopBox(5)); // from the legend's 2 to 3
    Drag(LegendFlag(1), OnBeat(2));
    Drag(LegendLoop(1), OnBeat(3));
    Click(Pat(112, 84)); // group 2
    const CPattern& first = p.patterns.Current();
    ASSERT_EQ(first.flags[0][0], 1);
    ASSERT_EQ(first.loopCounts[0][5], 3);
    ASSERT_EQ(first.flags[1][2], 1);
    ASSERT_EQ(first.loopCounts[1][3], 2);
    ASSERT_EQ(first.groupNumber, 2);
    const std::vector<std::int32_t> placed{1, -1, 2, -2, 0, 0, 3, -3, -3, -3, 4, -4};
    ASSERT_GE(first.beats.size(), placed.size());
    ASSERT_EQ(std::vector<std::int32_t>(first.beats.begin(), first.beats.begin() + 12), placed);
    Shot("first-pattern");

    // The second pattern, after it in group 2.
    Click(Pat(588, 32));
    ASSERT_EQ(p.patterns.Count(), 2);
    Drag(OnFragment(2), OnBeat(0));
    Drag(OnFragment(0), OnBeat(4));
    Click(Pat(112, 84));
    const CPattern& second = p.patterns.Current();
    ASSERT_EQ(std::vector<std::int32_t>(second.beats.begin(), second.beats.begin() + 6),
              (std::vector<std::int32_t>{3, -3, -3, -3, 1, -1}));
    ASSERT_EQ(second.groupNumber, 2);
    ASSERT_EQ(p.patterns.CurrentGroup().size(), 2u);
    Shot("second-pattern");
}

// The group played through the sound card from the current pattern's button
// and stopped: what the monitor of the test's sink heard, from its first sound.
std::vector<std::int16_t> CRoad::Hear()
{
    CMonitorRecorder recorder(dir.File("monitor.raw"));
    EXPECT_TRUE(recorder.WaitUntilRecording()) << "parec recorded nothing from " << MonitorName();
    Click(Pat(130, 84));
    QTest::qWait(300);
    Shot("playing");
    EXPECT_TRUE(app.Engine().IsPlaying());
    QTest::qWait(1700); // 1.5 s of music and the device's latency
    Click(Pat(505, 86));
    EXPECT_FALSE(app.Engine().IsPlaying());
    QTest::qWait(300);
    recorder.Stop();
    return FromFirstSound(recorder.Samples());
}

void CRoad::Walk()
{
    // A first start: the welcome box, answered.
    ++expectedBoxes;
    script.Then([this](QWidget* modal) {
        Shot("welcome");
        ClickWidget(modal->findChild<QPushButton*>("IDOK"));
    });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.MainWindow()));
    QTRY_VERIFY_WITH_TIMEOUT(app.StartUpFinished(), 10000);
    WaitForBoxes();
    Shot("started");

    const std::string first = dir.Write("funky.wav", WavBytes(DrumLoop(kFirstFrames, kFirstBeat, 1)));
    const std::string second = dir.Write("slow.wav", WavBytes(DrumLoop(kSecondFrames, kSecondBeat, 7)));
    // 8 beats from frame 0 to frame 176 000 (column 440); the second, re-timed,
    // 4 beats from 0 to 117 600 (column 392).
    ASSERT_NO_FATAL_FAILURE(LoadAndGrid(0, first, 440, 8));
    CProject& p = app.Project();
    ASSERT_EQ(p.BeatLength(), kFirstBeat);
    ASSERT_NO_FATAL_FAILURE(LoadAndGrid(1, second, 392, 4));
    ASSERT_EQ(p.slots.Sample(1)->beatCount, 4);
    ASSERT_EQ(p.slots.Sample(1)->frameCount, 4 * kFirstBeat) << "re-timed to the project's beat length";

    // Fragments: two beats of the second loop, then of the first beats 0..1
    // and 2..5; then a reversed copy of the first loop's two beats.
    ASSERT_NO_FATAL_FAILURE(CutFragment(0, 1));
    Click(SlotPoint(0));
    ASSERT_EQ(app.cuttingWnd->Slot(), 0);
    ASSERT_NO_FATAL_FAILURE(CutFragment(0, 1));
    ASSERT_NO_FATAL_FAILURE(CutFragment(2, 5));
    // In list order: slot 1's, then slot 0's (0..1), (2..5).
    Click(OnFragment(1));
    Click(Frag(588, 68));
    ASSERT_EQ(p.fragments.Count(), 4);
    const std::string secondData = p.slots.Sample(1)->dataPath;
    ASSERT_EQ(p.fragments.At(0)->sourcePath, secondData);
    ASSERT_TRUE(p.fragments.At(3)->IsInline());
    Shot("fragments");
    // Two more of four beats each: the list runs onto a second row.
    ASSERT_NO_FATAL_FAILURE(CutFragment(2, 5));
    ASSERT_NO_FATAL_FAILURE(CutFragment(2, 5));
    ASSERT_GT(app.fragmentWnd->Layout(false)[5].rect.top, app.fragmentWnd->Layout(false)[0].rect.top);
    Shot("fragment-rows");
    ASSERT_NO_FATAL_FAILURE(Arrange());

    // Heard as rendered.
    const std::string rendered = dir.File("group.wav");
    Answer(rendered);
    Click(Pat(155, 84));
    ASSERT_TRUE(std::filesystem::exists(rendered));
    const std::vector<std::uint8_t> renderedBytes = ReadBytes(rendered);
    const std::vector<std::int16_t> renderedFrames = WavSamples(renderedBytes);
    const std::vector<std::int16_t> heard = Hear();
    const std::size_t compared = std::size_t(kRate) * 2; // one second, both channels
    ASSERT_GE(heard.size(), compared) << "the recording holds less than a second of music";
    ASSERT_GE(renderedFrames.size(), compared);
    for (std::size_t i = 0; i < compared; ++i)
        ASSERT_EQ(heard[i], renderedFrames[i]) << "first difference at sample " << i;

    // Saved, cleared, opened again.
    const std::string saved = dir.File("road.Tamborillo");
    Answer(saved);
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(std::filesystem::exists(saved));
    const std::vector<std::uint8_t> savedBytes = ReadBytes(saved);
    // Saved: New and Open have nothing to ask.
    EXPECT_FALSE(app.MainWindow()->isWindowModified());
    Key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(p.fragments.Count(), 0);
    ASSERT_EQ(p.slots.Sample(0), nullptr);
    Shot("new");
    Answer(saved);
    Key(Qt::Key_O, Qt::ControlModifier);
    WaitForBoxes();
    ASSERT_EQ(p.fragments.Count(), 6);
    ASSERT_EQ(p.patterns.Count(), 2);
    const std::string again = dir.File("again.Tamborillo");
    ASSERT_TRUE(SaveProjectFile(p, again));
    EXPECT_EQ(ReadBytes(again), savedBytes) << "opened as it was saved";
    Shot("opened");

    // The render button's file is the tool's, byte for byte.
    const std::string fromEditor = dir.File("editor.wav");
    Answer(fromEditor);
    Click(Pat(155, 84));
    const std::string fromTool = dir.File("tool.wav");
    const std::string command = std::string(TAMBORILLO_CLI_PATH) + " render '" + saved + "' '" + fromTool +
                                "' --group " + std::to_string(p.patterns.Current().groupNumber);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_EQ(ReadBytes(fromEditor), ReadBytes(fromTool));
    EXPECT_EQ(ReadBytes(fromEditor), renderedBytes) << "the same as before saving";

    // The re-timed recording removed: its fragments travel inside the file.
    Click(SlotPoint(1));
    ++expectedBoxes;
    ExpectQuestion();
    Click(Src(588, 32));
    WaitForBoxes();
    ASSERT_EQ(p.slots.Sample(1), nullptr);
    ASSERT_TRUE(p.fragments.At(0)->IsInline()) << "its fragments keep their frames";
    Shot("removed");
    // Saved under another name (Save As): the edit is saved, Open asks nothing.
    const std::string savedAgain = dir.File("road-inline.Tamborillo");
    Answer(savedAgain);
    EXPECT_TRUE(app.MainWindow()->isWindowModified());
    Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(app.MainWindow()->isWindowModified());
    Answer(savedAgain);
    Key(Qt::Key_O, Qt::ControlModifier);
    WaitForBoxes();
    ASSERT_EQ(p.slots.Sample(1), nullptr);
    ASSERT_TRUE(p.fragments.At(0)->IsInline());
    const std::string afterRemoval = dir.File("inline.wav");
    Answer(afterRemoval);
    Click(Pat(155, 84));
    EXPECT_EQ(ReadBytes(afterRemoval), renderedBytes) << "the render is unchanged";
    Shot("opened-inline");

    // The window closed with Ctrl+Q while the music plays, after an edit
    // that is given up at the close question.
    Click(Pat(130, 84));
    QTest::qWait(200);
    EXPECT_TRUE(app.Engine().IsPlaying());
    app.Show(CycleBarLength(p));
    ++expectedBoxes;
    script.Then([this](QWidget* modal) {
        Shot("close-question");
        ClickBoxButton(modal, QMessageBox::Discard);
    });
    Key(Qt::Key_Q, Qt::ControlModifier);
}

TEST(Road, AMusicianMakesAndHearsAGroupOfPatternsFromTwoLoopsWithTheWholeEditor)
{
    REQUIRE_SOUND_SERVER();
    CTempDir dir;
    // Where the launcher's marker would be: no launcher runs.
    std::filesystem::create_directory(dir.path / "runtime");
    std::filesystem::permissions(dir.path / "runtime", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (dir.path / "runtime").c_str(), 1);
    setenv("XDG_STATE_HOME", (dir.path / "state").c_str(), 1); // no recovery copy from elsewhere
    // Offscreen unless a platform is asked for (tools/screens asks for xcb).
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    CMemorySettings settings; // a first start
    CChosenSoundDevice device(WithEnvironment({}));
    int argc = 1;
    char name[] = "Tamborillo.dat";
    char* argv[] = {name, nullptr};
    bool walked = false;
    std::unique_ptr<CRoad> road;
    const int status = RunEditor(argc, argv, device, settings, [&](CEditorApp& app) {
        road = std::make_unique<CRoad>(app, dir);
        // The script's timer goes with the application, not after it.
        QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] { road.reset(); });
        QTimer::singleShot(0, &app, [&, appPtr = &app] {
            road->Walk();
            walked = true;
            // A road that stopped halfway still ends the program, so that
            // its failures are reported.
            if (appPtr->MainWindow()->isVisible()) {
                QTimer::singleShot(500, appPtr, [appPtr] {
                    if (appPtr->MainWindow()->isVisible()) appPtr->MainWindow()->close();
                });
            }
        });
        // Never hang the suite on a road that is stuck in a loop of its own.
        QTimer::singleShot(240000, &app, [appPtr = &app] {
            ADD_FAILURE() << "the road took more than four minutes";
            appPtr->exit(3);
        });
    });
    road.reset();
    EXPECT_TRUE(walked);
    EXPECT_EQ(status, 0);
}

} // namespace
