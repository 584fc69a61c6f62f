// SPDX-License-Identifier: MIT
// The launcher: its title window, the marker it holds for exactly as long as
// the window exists, the start of the editor, and what a failed start shows.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

#include "startup/launcher.h"
#include "startup/startup_wnd.h"
#include "startup/texts.h"
#include "tests/support/modal_script.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// What the editor does to find the launcher's window.
bool MarkerAnswers()
{
    // The question goes by the marker's path alone, so it also works on a marker held by another
    // process, as the last test does with the real launcher.
    return StartUpLockHeld(CStartUpMarker::Path().toStdString());
}

// Each test gets its own temporary directory, runtime directory and QApplication. Members are made
// in the order they are declared, so the application already exists when the constructor body
// points XDG_RUNTIME_DIR at the private directory. That still comes before a test body makes its
// first window or asks for the marker.
class LauncherTest : public testing::Test {
protected:
    LauncherTest()
    {
        std::filesystem::create_directory(runtime);
        // The XDG rules want a runtime directory that its owner alone can enter.
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
    }

    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
    // static and outlast every fixture.
    inline static int argc = 1;
    inline static char name[] = "startup_tests";
    inline static char* argv[] = {name, nullptr};
    CTempDir dir;
    std::filesystem::path runtime = dir.path / "runtime";
    QApplication qt{argc, argv};
};

TEST_F(LauncherTest, TheTitleWindowIsThePictureCentredFramelessAndOnTop)
{
    CStartUpWnd window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size(), QSize(600, 400));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // On a 1920 by 1080 screen at the origin this expects 960 - 300 = 660 and 540 - 200 = 340.
    EXPECT_EQ(window.geometry().topLeft(),
              QPoint(screen.width() / 2 - 300, screen.height() / 2 - 200) + screen.topLeft());
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window.windowTitle().toStdString(), "StartUpWindow");

    // Every pixel of the window is the title picture's: no unpainted strip.
    const CPicture& title = window.Title();
    ASSERT_EQ(title.Width(), 600);
    ASSERT_EQ(title.Height(), 400);
    // RGB32 has full alpha in each pixel, as qRgb gives it, so the two can be compared as whole
    // numbers.
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(600, 400));
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x) {
            const CRgbQuad e = title.ColourTable()[title.At(x, y)];
            // The first difference ends the test; a wrong picture would otherwise report up to
            // 240,000 failures.
            if (shown.pixel(x, y) != qRgb(e.red, e.green, e.blue)) {
                ADD_FAILURE() << "pixel " << x << "," << y << " differs";
                return;
            }
        }
}

TEST_F(LauncherTest, TheMarkerLivesExactlyAsLongAsTheWindow)
{
    EXPECT_FALSE(MarkerAnswers());
    {
        CStartUpWnd window;
        EXPECT_TRUE(MarkerAnswers()) << "from the window's making on, before it is shown";
        window.show();
        // Four seconds at one look per 50 ms make 80 looks, so a hundred cover the whole wait. A
        // look that disturbed the marker would be caught by the next one.
        for (int i = 0; i < 100; ++i) // the editor looks every 50 ms for four seconds
            ASSERT_TRUE(MarkerAnswers()) << "look " << i;
        // The window object lives on until the end of the block, so it is TimeUp and not the
        // destructor that has to give up the marker here.
        window.TimeUp(); // the four seconds are over
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(MarkerAnswers());
    }
    {
        CStartUpWnd window;
        EXPECT_TRUE(MarkerAnswers());
    }
    EXPECT_FALSE(MarkerAnswers()) << "a window destroyed any other way takes its marker along";
}

TEST_F(LauncherTest, TheFourSecondsBeginWhenTheWindowIsShown)
{
    CStartUpWnd window;
    QTest::qWait(300); // the editor being started
    EXPECT_EQ(window.RemainingMilliseconds(), -1) << "counted from the making";
    window.show();
    // A count begun at the making would have at most 3700 ms left after the wait of 300.
    EXPECT_GT(window.RemainingMilliseconds(), 3900);
    QTest::qWait(100);
    window.hide();
    window.show(); // shown again: the count goes on
    // After the wait of 100 ms at most 3900 are left, while a count begun anew by the second show
    // would be back near 4000.
    EXPECT_LT(window.RemainingMilliseconds(), 3950);
}

TEST_F(LauncherTest, TheWindowGoesAfterFourSecondsAndTheLauncherEndsWithIt)
{
    CStartUpWnd window;
    window.show();
    // The exit code 2 tells a window that never went from the ordinary end with 0.
    QTimer::singleShot(20000, &qt, [&] { qt.exit(2); }); // the test's own limit
    EXPECT_EQ(qt.exec(), 0) << "the event loop ends when the window goes";
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(MarkerAnswers());
}

TEST_F(LauncherTest, TheEditorIsTheProgramBesideTheLauncherStartedWithTheArgumentsHere)
{
    EXPECT_EQ(EditorProgramPath(),
              QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("Tamborillo.dat"));

    // A stand-in editor that writes down where it runs and what it was given.
    const std::string report = dir / "report.txt";
    const std::string editor = dir / "Tamborillo.dat";
    {
        std::ofstream script(editor);
        // The report is written under another name and then moved, so once report.txt exists it is
        // complete. Its first line is the working directory, followed by one line for each
        // argument.
        script << "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > '" << report << ".part'\n"
               << "mv '" << report << ".part' '" << report << "'\n";
    }
    std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
    const std::filesystem::path work = dir.path / "songs";
    std::filesystem::create_directory(work);
    const QString before = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(work.string()));
    // A name that is no text in any encoding goes on as its bytes.
    const std::string bad = "bad-\xff\xfe-name.Tamborillo";
    // The started program inherits the directory set just above. An EXPECT does not leave the
    // test, so the old directory is restored even when the start fails.
    EXPECT_TRUE(StartEditor(QString::fromStdString(editor), {"my song.Tamborillo", bad}));
    QDir::setCurrent(before);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(report); }, 10000));
    std::ifstream in(report);
    std::string where, argument, second;
    std::getline(in, where);
    std::getline(in, argument);
    std::getline(in, second);
    // The temporary path may contain symbolic links, so both sides are resolved before they are
    // compared.
    EXPECT_EQ(std::filesystem::canonical(where), std::filesystem::canonical(work));
    EXPECT_EQ(argument, "my song.Tamborillo");
    EXPECT_EQ(second, bad);
    std::string given = bad;
    char program[] = "tamborillo";
    char* words[] = {program, given.data(), nullptr};
    // Decoding a name with such bytes to a QString can lose them, so RawArgument has to find the
    // original among the words of the command line.
    EXPECT_EQ(RawArgument(QFile::decodeName(QByteArray::fromStdString(bad)), 2, words), bad);

    EXPECT_FALSE(StartEditor(QString::fromStdString(dir / "missing.dat"), {}));
    const std::string notExecutable = dir.Write("plain.dat", {'x'});
    EXPECT_FALSE(StartEditor(QString::fromStdString(notExecutable), {}));
}

TEST_F(LauncherTest, AnEditorThatCannotStartGivesOnlyTheLoadingErrorAndStatus1)
{
    CModalScript script;
    // The answer is set up first because RunLauncher comes back only after the box has been
    // closed.
    script.Then([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle().toStdString(), "Loading error");
        // The fixed text, then where the editor was looked for.
        EXPECT_EQ(box->text().toStdString(),
                  std::string(kLoadingErrorText) + "\nLooked for in: " + dir.path.string());
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->parentWidget(), nullptr);
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible() && w != box) << "only the box is seen";
        ClickBoxButton(modal, QMessageBox::Ok);
    });
    EXPECT_EQ(RunLauncher(qt, QString::fromStdString(dir / "Tamborillo.dat"), {}), 1);
    EXPECT_FALSE(MarkerAnswers());
}

// No fixture here: Qt reads QT_SCALE_FACTOR when the application is made, so the choice has to
// work before there is one.
TEST(TitleScale, TheUsersFactorWinsThenTheSettingThenTheScreen)
{
    qunsetenv("QT_SCALE_FACTOR");
    CTempDir config;
    // Settings objects take the path in force when they are made, so this comes before the first
    // of them.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config.path));
    char name[] = "startup_tests", option[] = "-platform", platform[] = "offscreen";
    char* argv[] = {name, option, platform, nullptr};
    int argc = 3;

    // The temporary object is destroyed at the end of the statement, which writes the value out
    // for ChooseTitleScale to read.
    QSettings("fennowick", "Tamborillo").setValue("Display/Scale", "3");
    EXPECT_TRUE(ChooseTitleScale(argc, argv));
    EXPECT_EQ(qgetenv("QT_SCALE_FACTOR"), "3");
    // The factor just chosen would otherwise count as the user's own in the next call.
    qunsetenv("QT_SCALE_FACTOR");

    QSettings("fennowick", "Tamborillo").setValue("Display/Scale", "big");
    EXPECT_TRUE(ChooseTitleScale(argc, argv));
    EXPECT_EQ(qgetenv("QT_SCALE_FACTOR"), "1") << "the offscreen screen is small";
    // A QApplication removes the options it knows from the argc and argv it is given, so a count
    // below 3 would mean that -platform was lost.
    ASSERT_EQ(argc, 3) << "Qt's options are left for the real application";
    EXPECT_STREQ(argv[1], "-platform");

    qputenv("QT_SCALE_FACTOR", "2");
    EXPECT_FALSE(ChooseTitleScale(argc, argv));
    EXPECT_EQ(qgetenv("QT_SCALE_FACTOR"), "2");
    qunsetenv("QT_SCALE_FACTOR");
}

// The real programs: the editor's frame is made only once the launcher's
// window, and with it the marker, has gone.
TEST_F(LauncherTest, TheRealEditorMakesItsFrameOnlyAfterTheTitleHasGone)
{
    const std::string log = dir / "log.txt";
    const std::string config = dir / "config";
    const pid_t launcher = fork();
    ASSERT_GE(launcher, 0);
    if (launcher == 0) {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        // The editor inherits this stderr from the launcher, so its messages reach the same log.
        dup2(out, STDERR_FILENO);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QT_LOGGING_RULES", "tamborillo.startup.info=true", 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1); // no recovery copy to offer
        // Whatever sound there is: the editor is stopped before it matters.
        setenv("PULSE_SERVER", "unix:/nonexistent", 1);
        execl(TAMBORILLO_LAUNCHER_PATH, TAMBORILLO_LAUNCHER_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }

    const auto read = [&] {
        std::ifstream in(log);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::regex framed(R"(making the main window; process (\d+))");
    std::smatch match;
    // The match holds iterators into this string, so it must outlive the match and stay unchanged
    // after the last search.
    std::string text;
    bool markerSeen = false;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!std::regex_search(text = read(), match, framed) && std::chrono::steady_clock::now() < deadline) {
        // Looks are taken only while the log has no line about the frame, so markerSeen means that
        // the title was up before it.
        markerSeen = markerSeen || MarkerAnswers();
        std::this_thread::sleep_for(20ms);
    }
    // A match has two parts, the whole line and the process number; a failed search leaves none.
    ASSERT_TRUE(match.size() == 2) << "the editor never made its frame:\n" << text;
    EXPECT_FALSE(MarkerAnswers()) << "the frame came while the title was still shown";
    EXPECT_TRUE(markerSeen);
    EXPECT_NE(text.find("the launcher's window is shown; waiting"), std::string::npos)
        << "the editor did not see the title window:\n"
        << text;
    // The editor is the launcher's child and not this test's, so it is stopped by the number from
    // its own message. The launcher is left to end by itself with status 0.
    kill(std::stoi(match[1]), SIGKILL);

    int status = 0;
    ASSERT_EQ(waitpid(launcher, &status, 0), launcher);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
