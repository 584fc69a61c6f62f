// SPDX-License-Identifier: MIT
// The main window: its children and what they draw, minimising and restoring
// with the sound device, closing while the engine plays, and the keyboard.
#include <array>
#include <functional>

#include <QCloseEvent>
#include <QImage>
#include <QShortcut>

#include "app/pattern_commands.h"
#include "app/texts.h"
#include "editor/control_wnd.h"
#include "editor/cutting_wnd.h"
#include "editor/fragment_wnd.h"
#include "editor/help_wnd.h"
#include "editor/pattern_wnd.h"
#include "editor/source_wnd.h"
#include "editor/texts.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/modal_script.h"

namespace {

using MainWndTest = EditorTest;

TEST_F(MainWndTest, MakesTheFiveChildrenInOrderWithTheirRectangles)
{
    StartApp();
    struct Child {
        const char* name;
        CPictureWnd* window;
        CRect rect;
    };
    const Child children[] = {
        {"CControlWnd", Main().controlWnd, {0, 0, 608, 48}},
        {"CSourceWnd", Main().sourceWnd, {0, 48, 608, 129}},
        {"CCuttingWnd", Main().cuttingWnd, {0, 129, 608, 212}},
        {"CPatternWnd", Main().patternWnd, {0, 212, 608, 309}},
        {"CFragmentWnd", Main().fragmentWnd, {0, 309, 608, 429}},
    };
    // Qt keeps children in the order they were made.
    QList<CPictureWnd*> made = Main().findChildren<CPictureWnd*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(made.size(), 5);
    for (int i = 0; i < 5; ++i) {
        const Child& c = children[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(made[i], c.window);
        EXPECT_EQ(c.window->objectName().toStdString(), c.name);
        EXPECT_EQ(c.window->geometry(), ToQRect(c.rect));
        EXPECT_FALSE(c.window->testAttribute(Qt::WA_NativeWindow)) << "children stay alien";
    }
    EXPECT_EQ(app->controlWnd, Main().controlWnd);
    EXPECT_EQ(app->fragmentWnd, Main().fragmentWnd);
    EXPECT_EQ(Main().size(), QSize(608, 410));
    EXPECT_EQ(Main().minimumSize(), Main().maximumSize());
    EXPECT_EQ(Window()->title().toStdString(), "fennowick -Tamborillo- v1.0");
    EXPECT_FALSE(Main().isWindowModified());
    EXPECT_FALSE(Main().windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(Main().windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(Main().windowIcon().isNull());
}

TEST_F(MainWndTest, TheChildrenShowTheirBandsAndTogetherPaintTheWholeWindow)
{
    StartApp();
    CPicture screen;
    screen.LoadWhole("MainScreen");
    ASSERT_EQ(screen.Width(), 608);
    ASSERT_EQ(screen.Height(), 410);

    // The windows that draw only their band of the background (the fragment and
    // the pattern window draw more, even when empty: their own tests say what)...
    for (CPictureWnd* child :
         {static_cast<CPictureWnd*>(Main().controlWnd), static_cast<CPictureWnd*>(Main().sourceWnd),
          static_cast<CPictureWnd*>(Main().cuttingWnd)}) {
        SCOPED_TRACE(child->objectName().toStdString());
        const CPicture& frame = child->Frame();
        ASSERT_EQ(frame.Width(), child->width());
        ASSERT_EQ(frame.Height(), child->height());
        for (int y = 0; y < frame.Height(); ++y) {
            const int row = child->y() + y;
            for (int x = 0; x < frame.Width(); ++x)
                if (frame.At(x, y) != (row < 410 ? screen.At(x, row) : 0)) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " of the band differs";
                    return;
                }
        }
    }
    // ...and every child's own frame reaches the screen, so that together they
    // paint every pixel of the window.
    const QImage shown = Main().grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(608, 410));
    for (int y = 0; y < 410; ++y)
        for (int x = 0; x < 608; ++x)
            if (shown.pixel(x, y) != FramePixel(Main(), x, y)) {
                ADD_FAILURE() << "pixel " << x << "," << y << " of the window differs";
                return;
            }
}

TEST_F(MainWndTest, MinimisingReleasesTheDeviceOnceAndRestoringRegainsIt)
{
    StartApp();
    AddPlayablePattern(app->Project());
    PlayCurrentPattern(app->Project(), app->Engine());
    ASSERT_TRUE(app->Engine().IsPlaying());

    Main().showMinimized();
    Main().showMinimized();
    Main().setWindowState(Qt::WindowMinimized | Qt::WindowActive);
    EXPECT_EQ(device.closeCount, 1);
    EXPECT_FALSE(app->Engine().IsPlaying());
    EXPECT_TRUE(Main().DeviceReleased());

    Main().showNormal();
    EXPECT_EQ(device.openCount, 2);
    EXPECT_TRUE(app->Engine().HasDevice());
    EXPECT_FALSE(Main().DeviceReleased());
    EXPECT_FALSE(app->Engine().IsPlaying()) << "nothing resumes by itself";
}

TEST_F(MainWndTest, AFailedRegainMinimisesAgainShowsItsBoxAndTheNextRestoreTriesAgain)
{
    StartApp();
    Main().showMinimized();
    device.failOpen = DeviceResult::DeviceBusy;

    CModalScript script;
    script.Then([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle().toStdString(), "Tamborillo error");
        EXPECT_EQ(box->text().toStdString(), kRegainDeviceFailedText);
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->parentWidget(), nullptr) << "the box has no owner";
        EXPECT_TRUE(Main().isMinimized());
        // Restored again while the box is open: nothing is tried meanwhile.
        const int opens = device.openCount;
        Main().showNormal();
        EXPECT_EQ(device.openCount, opens);
        ClickBoxButton(modal, QMessageBox::Ok);
    });
    Main().showNormal(); // the regain fails: the box comes from a later call
    EXPECT_EQ(script.Handled(), 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return script.Handled() == 1 && QApplication::activeModalWidget() == nullptr; }));
    EXPECT_TRUE(Main().isMinimized());
    EXPECT_TRUE(Main().DeviceReleased());
    EXPECT_FALSE(app->Engine().HasDevice());

    const int opens = device.openCount;
    Main().showNormal();
    EXPECT_EQ(device.openCount, opens + 1);
    EXPECT_TRUE(app->Engine().HasDevice());
    EXPECT_FALSE(Main().DeviceReleased());
}

TEST_F(MainWndTest, ClosingWhilePlayingStopsTheEngineBeforeTheWindowsGo)
{
    StartApp();
    AddPlayablePattern(app->Project());
    PlayCurrentPattern(app->Project(), app->Engine());
    // Two buffers come back; their notices wait in the event queue.
    device.FinishHead();
    device.FinishHead();
    device.DeliverNotices();
    const std::size_t written = device.writes.size();

    EXPECT_TRUE(Main().close());
    EXPECT_FALSE(app->Engine().IsPlaying());
    EXPECT_GE(device.resetCount, 1);
    QCoreApplication::processEvents(); // the late notices find a stopped engine
    EXPECT_EQ(device.writes.size(), written);
    device.DeliverNotices();
    app.reset(); // notices still queued die with the application
}

TEST_F(MainWndTest, TheKeyboardRunsTheCommands)
{
    StartApp();
    // A box that closes gives the activation back through the window manager;
    // offscreen there is none, so the test activates the window before each key.
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Main().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
        QTest::keyClick(Window(), k, modifiers);
    };
    std::vector<bool> dialogs; // save or open, in order
    app->Services().SetFileDialog([&](const CFileDialogRequest& request) {
        dialogs.push_back(request.save);
        return std::nullopt;
    });
    CModalScript script;
    std::vector<std::string> questions;
    const auto answerNo = [&](QWidget* modal) {
        questions.push_back(qobject_cast<QMessageBox*>(modal)->text().toStdString());
        ClickBoxButton(modal, QMessageBox::No);
    };
    script.Then(answerNo).Then(answerNo);

    MakeAnEdit(); // else New and Open would not ask
    key(Qt::Key_N, Qt::ControlModifier);
    key(Qt::Key_O, Qt::ControlModifier);
    key(Qt::Key_S, Qt::ControlModifier); // no file yet: the dialog
    key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(questions, (std::vector<std::string>{kNewQuestionText, kOpenQuestionText}));
    EXPECT_EQ(dialogs, (std::vector<bool>{true, true}));

    key(Qt::Key_F1);
    ASSERT_NE(Main().HelpWindow(), nullptr);
    EXPECT_TRUE(Main().HelpWindow()->isVisible());
    EXPECT_EQ(Main().HelpWindow()->Page().toStdString(), "index.html");

    script.Then([](QWidget* modal) { ClickBoxButton(modal, QMessageBox::Discard); });
    key(Qt::Key_Q, Qt::ControlModifier); // the edit is still unsaved: asked, and discarded
    EXPECT_FALSE(Main().isVisible());
    EXPECT_FALSE(Main().HelpWindow()->isVisible()) << "the help closes with the main window";
}

TEST_F(MainWndTest, TheUndoKeysGoBackAndForthThroughTheEdits)
{
    StartApp();
    CProject& project = app->Project();
    const std::int32_t before = project.patterns.barLength;
    {
        CEditStep step(project);
        project.patterns.CycleBarLength();
    }
    const std::int32_t after = project.patterns.barLength;
    ASSERT_NE(after, before);
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(Window(), k, modifiers);
        return project.patterns.barLength;
    };
    EXPECT_EQ(key(Qt::Key_Z, Qt::ControlModifier), before);
    EXPECT_EQ(key(Qt::Key_Z, Qt::ControlModifier), before) << "nothing more to undo";
    EXPECT_EQ(key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier), after);
    EXPECT_EQ(key(Qt::Key_Z, Qt::ControlModifier), before);
    EXPECT_EQ(key(Qt::Key_Y, Qt::ControlModifier), after);
}

// A command says what it changed and the main window redraws those windows,
// each once: a deleted fragment leaves its patterns too, and nothing else is
// composed again.
TEST_F(MainWndTest, EachCommandRedrawsTheWindowsThatShowWhatItChangedOnce)
{
    StartApp();
    AddPlayablePattern(app->Project());
    Main().fragmentWnd->Redraw();
    Main().patternWnd->Redraw();
    struct Case {
        const char* name;
        std::function<void()> command;
        std::array<int, 4> redraws; // slots, cutting, pattern, fragment window
    };
    const Case cases[] = {
        {"an inverted copy",
         [&] { QTest::mouseClick(Window(), Qt::LeftButton, {}, QPoint(580, 309 + 50)); },
         {0, 0, 0, 1}},
        {"a fragment deleted",
         [&] {
             CModalScript script;
             script.Then([](QWidget* modal) { ClickBoxButton(modal, QMessageBox::Yes); });
             QTest::mouseClick(Window(), Qt::LeftButton, {}, QPoint(580, 309 + 30));
         },
         {0, 0, 1, 1}},
        {"a new pattern",
         [&] { QTest::mouseClick(Window(), Qt::LeftButton, {}, QPoint(580, 212 + 30)); },
         {0, 0, 1, 0}},
        {"undone", [&] { QTest::keyClick(Window(), Qt::Key_Z, Qt::ControlModifier); }, {1, 1, 1, 1}},
    };
    CPictureWnd* const windows[] = {Main().sourceWnd, Main().cuttingWnd, Main().patternWnd,
                                    Main().fragmentWnd};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Main().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
        std::array<int, 4> before{};
        for (std::size_t i = 0; i < 4; ++i)
            before[i] = windows[i]->Redraws();
        c.command();
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(windows[i]->Redraws() - before[i], c.redraws[i])
                << windows[i]->objectName().toStdString();
    }
    EXPECT_EQ(app->Project().fragments.Count(), 2) << "the undo took back the new pattern only";
}

} // namespace
