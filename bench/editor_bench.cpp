// SPDX-License-Identifier: MIT
// What a drag costs per mouse move, and what a paint of the editor costs, at
// display scales of 1 to 4, and what opening a project of 1000 fragments costs
// up to the first paint. Runs the whole editor on the offscreen platform
// (unless QT_QPA_PLATFORM says otherwise) with the scripted sound device. Qt
// reads the scale when its application is made, so each scale has an editor
// of its own, made with QT_SCALE_FACTOR set (a render into a 2x image in an
// editor at 1x would time Qt's scaling, not the editor's paint).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QRegion>
#include <QTest>
#include <QWindow>
#include <benchmark/benchmark.h>

#include "app/project_commands.h"
#include "editor/editor_app.h"
#include "editor/fragment_wnd.h"
#include "editor/main_wnd.h"
#include "editor/pattern_strip.h"
#include "editor/pattern_wnd.h"
#include "model/project.h"
#include "platform/settings.h"
#include "tests/support/scripted_device.h"

namespace {

constexpr int kBeatLength = 22050;

// One editor for every benchmark, with a strip full of what it can show: a
// fragment on every beat, flags, loop ends with their boxes.
struct CEditor {
    explicit CEditor(int displayScale) : scale(displayScale)
    {
        qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
        settings.Write("One-shot information", "1", "1"); // no welcome box
        app = std::make_unique<CEditorApp>(argc, argv, device, settings);
        app->launcherWait.windowExists = [] { return false; };
        app->launcherWait.sleep = [](int) {};
        app->Start({});
        (void)QTest::qWaitForWindowExposed(app->MainWindow());
        (void)QTest::qWaitFor([&] { return app->StartUpFinished(); });

        CProject& project = app->Project();
        project.slots.beatLength = kBeatLength;
        for (int beats : {1, 2, 3, 1}) {
            auto f = std::make_unique<CFragment>();
            f->id = project.NewFragmentId();
            f->lengthBeats = beats;
            f->frames.resize(std::size_t(beats) * kBeatLength * 2);
            for (std::size_t i = 0; i < f->frames.size(); ++i)
                f->frames[i] = std::int16_t((i * 7919) % 30000 - 15000);
            project.fragments.Append(std::move(f));
        }
        CPattern& pattern = project.patterns.Current();
        for (std::int32_t b = 0; b < 16;)
            for (std::int32_t id = 1; id <= 4 && b < 16; b += project.fragments.FindById(id++)->lengthBeats)
                pattern.PlaceFragment(b, id);
        for (std::int32_t b = 0; b < 16; b += 2) {
            pattern.SetFlag(b, b % 4);
            pattern.SetLoop(b + 1, (b + 1) % 4, 3);
            pattern.SetLoop(b + 1, (b + 2) % 4, 5);
        }
        app->fragmentWnd->Redraw();
        app->patternWnd->Redraw();
    }
    ~CEditor() { qunsetenv("QT_SCALE_FACTOR"); }

    QWindow* Window() { return app->MainWindow()->windowHandle(); }
    // A screen of the window's size at its scale, as the backing store is.
    QImage Screen(int height = 410) const
    {
        QImage screen(608 * scale, height * scale, QImage::Format_RGB32);
        screen.setDevicePixelRatio(scale);
        return screen;
    }

    inline static int argc = 1;
    inline static char name[] = "editor_bench";
    inline static char* argv[] = {name, nullptr};
    int scale;
    CScriptedDevice device;
    CMemorySettings settings;
    std::unique_ptr<CEditorApp> app;
};

// Made at the first use at a scale, ended before main returns (not among the
// statics, after Qt's own) or when another scale is asked for.
std::unique_ptr<CEditor> editorInUse;

CEditor& Editor(int scale = 1)
{
    if (editorInUse && editorInUse->scale != scale) editorInUse.reset();
    if (!editorInUse) editorInUse = std::make_unique<CEditor>(scale);
    if (editorInUse->app->MainWindow()->devicePixelRatio() != scale) {
        std::fprintf(stderr, "the editor did not take the display scale %d\n", scale);
        std::exit(1);
    }
    return *editorInUse;
}

// The preview's own work, without Qt: snapshot, place, compose the strip, restore.
void PreviewCompose(benchmark::State& state)
{
    CEditor& editor = Editor();
    CPattern& pattern = editor.app->Project().patterns.Current();
    CStripPictures pictures;
    pictures.Load();
    CCanvas canvas;
    canvas.Resize(608, 97);
    std::int32_t beat = 0;
    for (auto _ : state) {
        pattern.SaveSnapshot();
        pattern.PlaceFragment(beat, 3);
        DrawStrip(pattern, canvas, 0, 65, 26, kStripWidth, kStripHeight, 4, pictures, editor.app->Glyphs());
        pattern.RestoreSnapshot();
        beat = (beat + 5) % 15;
        benchmark::DoNotOptimize(canvas.Bits());
    }
}

// One mouse move of a fragment drag over the strip, as Qt delivers it to the
// pattern window, and the paint of the strip that it asks for, at the scale.
void DragPreviewPerMove(benchmark::State& state)
{
    CEditor& editor = Editor(int(state.range(0)));
    QImage screen = editor.Screen(97);
    CPatternWnd& pattern = *editor.app->patternWnd;
    const CRect first = editor.app->fragmentWnd->Layout(false).front().rect;
    const QPoint onFragment(first.left + 4, 309 + first.top + 10);
    QTest::mousePress(editor.Window(), Qt::LeftButton, Qt::NoModifier, onFragment);
    if (pattern.Dragging() != CPatternWnd::DragKind::Fragment) state.SkipWithError("no drag began");
    int x = 0;
    for (auto _ : state) {
        QTest::mouseMove(editor.Window(), QPoint(65 + 32 * x + 10, 212 + 50));
        pattern.render(&screen, QPoint(), QRegion(ToQRect(CPatternWnd::kStrip)));
        x = (x + 4) % 15;
    }
    QTest::mouseRelease(editor.Window(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
    if (pattern.Dragging() != CPatternWnd::DragKind::None) state.SkipWithError("the drag did not end");
}

// A paint of the whole 608 x 410 window from the children's composed frames.
void WindowPaint(benchmark::State& state)
{
    CEditor& editor = Editor(int(state.range(0)));
    QImage screen = editor.Screen();
    for (auto _ : state) {
        editor.app->MainWindow()->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
}

// What the whole window's paint is measured against: one copy of a frame of
// the window's size at the scale, as memcpy makes it.
void MemcpyOfTheScaledFrame(benchmark::State& state)
{
    const auto bytes = std::size_t(608 * 410 * 4) * std::size_t(state.range(0) * state.range(0));
    std::vector<char> from(bytes, 1), to(bytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

// The pattern window's share of that paint: one copy of its canvas.
void PatternWindowPaint(benchmark::State& state)
{
    CEditor& editor = Editor(int(state.range(0)));
    QImage screen = editor.Screen(97);
    for (auto _ : state) {
        editor.app->patternWnd->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
}

// What a redraw of the pattern window composes before it is painted.
void PatternWindowCompose(benchmark::State& state)
{
    CEditor& editor = Editor();
    for (auto _ : state)
        editor.app->patternWnd->Redraw();
}

// A project of 1000 fragments of two beats (176 MB), written once.
std::filesystem::path WriteLargeProject(benchmark::State& state)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("tamborillo-bench-" + std::to_string(getpid()) + ".Tamborillo");
    {
        CProject source;
        source.slots.beatLength = kBeatLength;
        for (int i = 0; i < 1000; ++i) {
            auto f = std::make_unique<CFragment>();
            f->id = source.NewFragmentId();
            f->lengthBeats = 2;
            f->frames.resize(std::size_t(2) * kBeatLength * 2);
            for (std::size_t k = 0; k < f->frames.size(); ++k)
                f->frames[k] = std::int16_t((k * 7919 + std::size_t(i)) % 30000 - 15000);
            source.fragments.Append(std::move(f));
        }
        if (!SaveProjectFile(source, file.string())) state.SkipWithError("the project was not written");
    }
    return file;
}

// Opening it as the command line does (from the page cache), up to the end of
// the first paint of the window.
void OpenLargeProject(benchmark::State& state)
{
    const std::filesystem::path file = WriteLargeProject(state);
    CEditor& editor = Editor(int(state.range(0)));
    QImage screen = editor.Screen();
    for (auto _ : state) {
        editor.app->OpenFromCommandLine(file.string());
        editor.app->MainWindow()->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
    if (editor.app->Project().fragments.Count() != 1000) state.SkipWithError("the project did not open");
    std::filesystem::remove(file);
}

// The windows' share of that: what the open asks them to redraw, the pictures
// of the fragments shown made anew, and the paint.
void FirstPaintOfLargeProject(benchmark::State& state)
{
    const std::filesystem::path file = WriteLargeProject(state);
    CEditor& editor = Editor(int(state.range(0)));
    editor.app->OpenFromCommandLine(file.string());
    std::filesystem::remove(file);
    if (editor.app->Project().fragments.Count() != 1000) state.SkipWithError("the project did not open");
    QImage screen = editor.Screen();
    CChanges all;
    all.slots = all.fragments = all.patterns = true;
    for (auto _ : state) {
        for (int i = 0; i < editor.app->Project().fragments.Count(); ++i)
            editor.app->Project().fragments.At(i)->picture.reset();
        editor.app->Show(all);
        editor.app->MainWindow()->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
}

BENCHMARK(PreviewCompose)->Unit(benchmark::kMicrosecond);
BENCHMARK(DragPreviewPerMove)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(WindowPaint)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(MemcpyOfTheScaledFrame)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(PatternWindowPaint)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(PatternWindowCompose)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpenLargeProject)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FirstPaintOfLargeProject)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The editor looks for the launcher's marker in the runtime folder.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray folder = QByteArray("/tmp/tamborillo-bench-") + QByteArray::number(getuid());
        mkdir(folder.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", folder);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    editorInUse.reset();
    return 0;
}
