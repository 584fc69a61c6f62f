// SPDX-License-Identifier: MIT
// The editor's start-up: its order, the wait for the launcher's window, the
// settings it reads, and the fatal report that ends it.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <QFile>
#include <QSettings>

#include "editor/launcher_wait.h"
#include "editor/qt_settings.h"
#include "platform/startup_marker.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/engine_fixture.h"

namespace {

using StartUpTest = EditorTest;

TEST_F(StartUpTest, ReadsSettingsAndPicturesThenWaitsThenMakesTheFrameThenWelcomes)
{
    settings.Write(kAmplificationSection, kManualEntry, "1");
    settings.Write(kAmplificationSection, kLevelEntry, "3");
    settings.Write(kOneShotSection, "1", "0");
    MakeApp();

    std::vector<std::string> steps;
    int looks = 0;
    app->launcherWait.sleep = [&](int ms) { steps.push_back("sleep " + std::to_string(ms)); };
    app->launcherWait.windowExists = [&] {
        steps.push_back("look");
        // Everything before the wait is done, nothing after it is.
        EXPECT_EQ(app->Amplification().manual, 1);
        EXPECT_EQ(app->Amplification().level, 3);
        EXPECT_GT(app->Glyphs().digits[9].Width(), 0);
        EXPECT_GT(app->Glyphs().smallFont.Width(), 0);
        EXPECT_EQ(app->MainWindow(), nullptr);
        EXPECT_EQ(device.openCount, 0);
        return ++looks < 3; // the launcher's window is there for two looks
    };
    CModalScript script;
    script.Then([&](QWidget* modal) {
        steps.push_back("welcome");
        EXPECT_EQ(modal->windowTitle().toStdString(), "For your information...");
        ASSERT_NE(app->MainWindow(), nullptr);
        EXPECT_TRUE(app->MainWindow()->isVisible());
        EXPECT_EQ(modal->parentWidget(), app->MainWindow());
        EXPECT_EQ(device.openCount, 1);
        PressKey(modal, Qt::Key_Escape);
    });
    StartApp();

    const std::vector<std::string> expected = {"sleep 50", "look", "sleep 50", "look",
                                               "sleep 50", "look", "welcome"};
    EXPECT_EQ(steps, expected);
    EXPECT_TRUE(Main().isVisible());
}

TEST_F(StartUpTest, WithoutALauncherTheFrameComesAfterOneSleepOf50Milliseconds)
{
    MakeApp();
    std::vector<int> sleeps;
    app->launcherWait.sleep = [&](int ms) {
        EXPECT_EQ(app->MainWindow(), nullptr);
        sleeps.push_back(ms);
    };
    app->launcherWait.windowExists = LauncherWindowExists; // the real look: nothing listens
    StartApp();
    EXPECT_EQ(sleeps, std::vector<int>{50});
}

TEST_F(StartUpTest, WaitsExactlyWhileTheLaunchersMarkerIsHeld)
{
    MakeApp();
    const std::string path = QFile::encodeName(StartUpMarkerPath()).toStdString();
    CStartUpLock marker(path);
    ASSERT_TRUE(marker.Held()) << path;
    int sleeps = 0;
    app->launcherWait.windowExists = LauncherWindowExists;
    app->launcherWait.sleep = [&](int) {
        EXPECT_EQ(app->MainWindow(), nullptr);
        if (++sleeps == 3) marker.Release(); // the launcher's window goes
    };
    StartApp();
    EXPECT_EQ(sleeps, 3);
}

TEST_F(StartUpTest, TheMarkerFileOfALauncherThatHasGoneDoesNotHoldTheEditor)
{
    const std::string path = QFile::encodeName(StartUpMarkerPath()).toStdString();
    CStartUpLock(path).Release(); // the file stays behind
    ASSERT_TRUE(std::filesystem::exists(path));

    MakeApp();
    int sleeps = 0;
    app->launcherWait.windowExists = LauncherWindowExists;
    app->launcherWait.sleep = [&](int) { ++sleeps; };
    StartApp();
    EXPECT_EQ(sleeps, 1);
}

// Docks and compositors find the window's entry and icon by the entry's file
// name (Wayland's app id) and by the class of WM_CLASS (the entry's StartupWMClass).
TEST_F(StartUpTest, TheWindowNamesTheDesktopEntryThatNamesIt)
{
    StartApp();
    std::ifstream entry(TAMBORILLO_DESKTOP_ENTRY);
    std::string line, windowClass;
    while (std::getline(entry, line))
        if (line.rfind("StartupWMClass=", 0) == 0) windowClass = line.substr(15);
    EXPECT_EQ(QCoreApplication::applicationName().toStdString(), windowClass);
    EXPECT_EQ(QGuiApplication::desktopFileName().toStdString() + ".desktop",
              std::filesystem::path(TAMBORILLO_DESKTOP_ENTRY).filename().string());
}

// The settings file is the user's to edit: whatever it holds, the editor starts
// with sound settings it can use.
TEST_F(StartUpTest, TheSettingsFileIsReadThroughTheRangeCheck)
{
    struct Case {
        const char* name;
        const char* file; // the INI text
        CAmplification expected;
    };
    const Case cases[] = {
        {"none", "", {0, 2}},
        {"written by the editor", "[Amplification]\nManual=1\nLevel=0\n", {1, 0}},
        {"out of range", "[Amplification]\nManual=2\nLevel=7\n", {0, 2}},
        {"negative level", "[Amplification]\nManual=1\nLevel=-1\n", {1, 2}},
        {"words", "[Amplification]\nManual=yes\nLevel=loud\n", {0, 2}},
        {"a fraction", "[Amplification]\nLevel=2.5\n", {0, 2}},
        {"a list", "[Amplification]\nManual=1, 0\nLevel=3\n", {0, 3}},
        {"not INI at all", "\x01\x02garbage\n===\n[[[\n", {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir config;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(config.path));
        std::filesystem::create_directory(config.path / "fennowick");
        WriteBytes(config / "fennowick/Tamborillo.conf",
                   std::vector<std::uint8_t>(c.file, c.file + std::char_traits<char>::length(c.file)));
        const CQtSettings store;
        const CAmplification read = ReadAmplification(store);
        EXPECT_EQ(read.manual, c.expected.manual);
        EXPECT_EQ(read.level, c.expected.level);
    }
}

TEST_F(StartUpTest, GarbageSettingsStartTheEditorAutomaticAtLevel2)
{
    CTempDir config;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config.path));
    std::filesystem::create_directory(config.path / "fennowick");
    const std::string garbage = "[Amplification]\nManual=7\nLevel=nine\n[One-shot%20information]\n1=1\n";
    WriteBytes(config / "fennowick/Tamborillo.conf",
               std::vector<std::uint8_t>(garbage.begin(), garbage.end()));
    CQtSettings store;
    app = std::make_unique<CEditorApp>(argc, argv, device, store);
    app->launcherWait = {[] { return false; }, [](int) {}};
    StartApp();
    EXPECT_EQ(app->Amplification().manual, 0);
    EXPECT_EQ(app->Amplification().level, 2);
    app.reset();
}

// A fatal report stops the sound at once (no buffer is refilled while its box
// is open), and ends the process with status 1 after the box.
void FatalWhilePlaying(CScriptedDevice& device, CEditorApp& app)
{
    CBeatSource source(50, 100, 10);
    app.Engine().AddSource(100, &source);
    const std::size_t queued = device.writes.size();
    const int resets = device.resetCount;
    CModalScript script;
    script.Then([&](QWidget* modal) {
        // The reset's buffers come back while the box is open: none may be refilled.
        device.DeliverNotices();
        QTimer::singleShot(50, modal, [&, modal] {
            std::fprintf(stderr, "queued %zu, written %zu, resets %d\n", queued, device.writes.size(),
                         device.resetCount - resets);
            ClickBoxButton(modal, QMessageBox::Ok);
        });
    });
    ShowFatalError("The disk went away.");
}

TEST_F(StartUpTest, AFatalReportStopsTheSoundAndEndsWithStatus1)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            StartApp();
            FatalWhilePlaying(device, *app);
        },
        testing::ExitedWithCode(1), "queued 5, written 5, resets 1");
}

// The first frame does not wait for the sound system: the device is opened
// once the frame is on the screen.
TEST_F(StartUpTest, TheSoundDeviceIsOpenedOnceTheFirstFrameIsShown)
{
    MakeApp();
    app->Start({});
    EXPECT_EQ(device.openCount, 0) << "opened before the frame was shown";
    EXPECT_TRUE(QTest::qWaitForWindowExposed(app->MainWindow()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->StartUpFinished(); }));
    EXPECT_EQ(device.openCount, 1);
    EXPECT_TRUE(app->Engine().HasDevice());
}

TEST_F(StartUpTest, ASoundDeviceThatCannotBeOpenedEndsTheEditorWithItsText)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            device.failOpen = DeviceResult::DeviceBusy;
            MakeApp();
            CModalScript script;
            script.Then([&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                // The device is opened once the first frame is shown: the
                // window owns the box.
                std::fprintf(stderr, "owner %s, frame shown %s\n%s\n",
                             modal->parentWidget() ? "some" : "none", app->MainWindow() ? "yes" : "no",
                             box->text().toUtf8().constData());
                ClickBoxButton(modal, QMessageBox::Ok);
            });
            app->Start({});
            (void)QTest::qWaitFor([] { return false; }, 10000);
            std::fprintf(stderr, "the editor went on without its sound device\n");
            std::exit(3);
        },
        testing::ExitedWithCode(1),
        "owner some, frame shown yes\nYour high-quality sound output hardware is already reserved");
}

} // namespace
