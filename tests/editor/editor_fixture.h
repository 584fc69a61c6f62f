// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <QStringList>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include "app/pattern_commands.h"
#include "editor/canvas_wnd.h"
#include "editor/editor_app.h"
#include "editor/main_wnd.h"
#include "editor/one_shot_dialog.h"
#include "platform/settings.h"
#include "sound/sound_output.h"
#include "tests/support/modal_script.h"
#include "tests/support/scripted_device.h"
#include "tests/support/temp_dir.h"

// The whole editor in the test's process: real widgets on the offscreen
// platform, the scripted sound device, settings in memory, no launcher, and a
// runtime folder of the test's own (where the launcher's marker would be).
class EditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(dir.path / "runtime");
        std::filesystem::permissions(dir.path / "runtime", std::filesystem::perms::owner_all);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString((dir.path / "runtime").string()));
        // Recovery copies of the test's own, none left from elsewhere.
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString((dir.path / "state").string()));
        // The welcome box only where a test asks for it.
        settings.Write(kOneShotSection, "1", "1");
    }

    void TearDown() override { app.reset(); }

    CEditorApp& MakeApp()
    {
        app = std::make_unique<CEditorApp>(argc, argv, device, settings);
        app->launcherWait.windowExists = [] { return false; };
        app->launcherWait.sleep = [](int) {};
        return *app;
    }

    CEditorApp& StartApp(const QStringList& arguments = {})
    {
        if (!app) MakeApp();
        app->Start(arguments);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(app->MainWindow()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return app->StartUpFinished(); }));
        return *app;
    }

    CMainWnd& Main() { return *app->MainWindow(); }

    // An edit as the pattern window's insert button makes it: one step of
    // the history, so that the project has unsaved edits.
    void MakeAnEdit() { app->Show(InsertPattern(app->Project())); }
    QWindow* Window() { return app->MainWindow()->windowHandle(); }

    // Lets the queued notices of the scripted device reach the engine.
    void DeliverNotices()
    {
        device.DeliverNotices();
        QCoreApplication::processEvents();
    }

    inline static int argc = 1;
    inline static char name[] = "editor_tests";
    inline static char* argv[] = {name, nullptr};

    CTempDir dir;
    // Pieces of one beat at the window tests' beat of 100 frames.
    CScriptedDevice device = [] {
        CScriptedDevice d;
        d.latencyFrames = 250;
        return d;
    }();
    CMemorySettings settings;
    std::unique_ptr<CEditorApp> app;
};

// The colour a child window's own 1x frame holds at a point of the main
// window: its 8-bit picture, or its canvas when it composes in true colour.
inline QRgb FramePixel(CMainWnd& main, int x, int y)
{
    for (CPictureWnd* child : main.findChildren<CPictureWnd*>(Qt::FindDirectChildrenOnly)) {
        if (!child->geometry().contains(x, y)) continue;
        const int cx = x - child->x(), cy = y - child->y();
        if (auto* canvasWnd = dynamic_cast<CCanvasWnd*>(child))
            return canvasWnd->Canvas().At(cx, cy) | 0xff000000u;
        const CPicture& frame = child->Frame();
        const CRgbQuad e = frame.ColourTable()[frame.At(cx, cy)];
        return qRgb(e.red, e.green, e.blue);
    }
    return 0;
}

// A pattern that plays for a while: two inline fragments on the current pattern
// at a beat length of 100 frames, the second looped.
inline void AddPlayablePattern(CProject& project)
{
    project.slots.beatLength = 100;
    for (std::int32_t beats : {2, 1}) {
        auto f = std::make_unique<CFragment>();
        f->id = project.NewFragmentId();
        f->lengthBeats = beats;
        f->frames.assign(std::size_t(beats) * 100 * 2, std::int16_t(100 * f->id));
        project.fragments.Append(std::move(f));
    }
    CPattern& pattern = project.patterns.Current();
    pattern.PlaceFragment(0, 1);
    pattern.PlaceFragment(2, 2);
    pattern.SetFlag(2, 0);
    pattern.SetLoop(2, 0, 9);
}
