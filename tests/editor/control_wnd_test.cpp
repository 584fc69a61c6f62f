// SPDX-License-Identifier: MIT
// The control bar's presses, through Qt's real routing from the top-level window.
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "editor/app_commands.h"
#include "editor/control_wnd.h"
#include "editor/editor_app.h"
#include "editor/help_wnd.h"
#include "tests/editor/editor_fixture.h"

namespace {

// Presses the control bar at window points and checks which application commands run. Here the
// commands object just appends a word per call to a list, and the fixture hands it to a bar inside
// a plain top-level widget; each test sends mouse events to that widget's native window and
// compares the list. The last test sends clicks to the whole editor instead, with its file dialog
// and modal windows answered by script, and checks what was asked for and in which order.
class CRecordedCommands : public CAppCommands {
public:
    void OnFileNew() override { ran.push_back("new"); }
    void OnFileOpen() override { ran.push_back("open"); }
    void OnFileSave() override { ran.push_back("save"); }
    void OnFileSaveAs() override { ran.push_back("save as"); }
    void OnHelpContents() override { ran.push_back("help"); }
    void OnPreferences() override { ran.push_back("prefs"); }
    std::vector<std::string> ran;
};

class ControlWndTest : public testing::Test {
protected:
    void SetUp() override
    {
        top.setFixedSize(608, 410);
        // The bar is a child of top, which deletes it, so this pointer is never freed here. It is
        // made before show() because a child added to a visible widget stays hidden until it is
        // shown itself.
        bar = new CControlWnd(commands, &top);
        top.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    }
    // Null until top has a native window, so this is of use only after SetUp has shown it.
    QWindow* Window() { return top.windowHandle(); }

    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // static and outlast it.
    inline static int argc = 1;
    inline static char name[] = "editor_tests";
    inline static char* argv[] = {name, nullptr};
    // The order of these members matters: the application must exist before any widget, and
    // commands is destroyed after top, and so after the bar that was given it.
    QApplication qt{argc, argv};
    CRecordedCommands commands;
    QWidget top;
    CControlWnd* bar = nullptr;
};

TEST_F(ControlWndTest, ALeftPressOnAButtonRunsItsCommand)
{
    struct Case {
        int x, y;
        const char* command; // "" for none
    };
    // The points sit on both sides of each edge, and the edges belong to the button: NEW takes
    // columns 372 to 418 and rows 6 to 36, so 371, 419, row 5 and row 37 run nothing.
    const Case cases[] = {
        {372, 6, "new"},   {418, 36, "new"},   {419, 6, ""},      {372, 37, ""},     {371, 20, ""},
        {372, 5, ""},      {426, 6, "open"},   {479, 36, "open"}, {480, 20, ""},     {485, 6, "save"},
        {532, 36, "save"}, {533, 20, ""},      {558, 6, "help"},  {603, 36, "help"}, {604, 20, ""},
        {308, 6, "prefs"}, {364, 36, "prefs"}, {365, 20, ""},     {307, 20, ""},     {420, 20, ""},
        {425, 20, ""},     {540, 20, ""},      {50, 20, ""},      {150, 30, ""},     {600, 45, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        commands.ran.clear();
        QTest::mousePress(Window(), Qt::LeftButton, Qt::NoModifier, QPoint(c.x, c.y));
        const std::vector<std::string> expected =
            *c.command ? std::vector<std::string>{c.command} : std::vector<std::string>{};
        EXPECT_EQ(commands.ran, expected);
        QTest::mouseRelease(Window(), Qt::LeftButton, Qt::NoModifier, QPoint(c.x, c.y));
        // The list is compared before and after the release, so a command that ran on the release,
        // or twice, would fail here.
        EXPECT_EQ(commands.ran, expected) << "the release does nothing more";
    }
}

TEST_F(ControlWndTest, ShiftMakesTheSaveButtonSaveAsAndChangesNoOtherButton)
{
    for (const auto& [point, command] :
         {std::pair{QPoint(500, 20), "save as"}, std::pair{QPoint(390, 20), "new"},
          std::pair{QPoint(440, 20), "open"}}) {
        commands.ran.clear();
        QTest::mouseClick(Window(), Qt::LeftButton, Qt::ShiftModifier, point);
        EXPECT_EQ(commands.ran, std::vector<std::string>{command});
    }
}

TEST_F(ControlWndTest, OnlyTheLeftPressActs)
{
    const QPoint onNew(390, 20);
    QTest::mouseMove(Window(), onNew);
    QTest::mousePress(Window(), Qt::RightButton, Qt::NoModifier, onNew);
    QTest::mouseRelease(Window(), Qt::RightButton, Qt::NoModifier, onNew);
    QTest::mousePress(Window(), Qt::MiddleButton, Qt::NoModifier, onNew);
    QTest::mouseRelease(Window(), Qt::MiddleButton, Qt::NoModifier, onNew);
    // A left press elsewhere released over a button is no press on the button.
    QTest::mousePress(Window(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
    // The pointer travels to NEW with the button held, so the release lands on a button whose
    // press went elsewhere.
    QTest::mouseMove(Window(), onNew);
    QTest::mouseRelease(Window(), Qt::LeftButton, Qt::NoModifier, onNew);
    EXPECT_TRUE(commands.ran.empty());
}

} // namespace

// The real commands behind the buttons, in the whole editor.
TEST_F(EditorTest, TheControlBarsButtonsReachTheApplicationsCommands)
{
    StartApp();
    std::vector<CFileDialogRequest> requests;
    // No path means the dialog was cancelled, so the requests are recorded and no file is read or
    // written.
    app->Services().SetFileDialog([&](const CFileDialogRequest& request) {
        requests.push_back(request);
        return std::nullopt;
    });
    CModalScript script;
    std::vector<std::string> seen;
    // Message boxes are answered with Yes, so the command goes on past the question; other modal
    // windows are closed with Escape.
    const auto note = [&](QWidget* modal) {
        seen.push_back(modal->windowTitle().toStdString());
        if (qobject_cast<QMessageBox*>(modal))
            ClickBoxButton(modal, QMessageBox::Yes);
        else
            PressKey(modal, Qt::Key_Escape);
    };
    script.Then(note).Then(note).Then(note);

    // New and Open ask only about unsaved edits.
    MakeAnEdit();
    QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier, QPoint(380, 20)); // NEW: asks, then clears
    // NEW has cleared the first edit, so without a second one OPEN would have nothing to ask
    // about.
    MakeAnEdit();
    QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(440, 20)); // OPEN: asks, then the dialog
    QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 20));    // SAVE: the dialog
    QTest::mouseClick(Window(), Qt::LeftButton, Qt::ShiftModifier, QPoint(500, 20)); // Save As: the dialog
    QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier, QPoint(330, 20));    // PREFS
    QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier, QPoint(580, 20));    // HELP

    EXPECT_EQ(seen, (std::vector<std::string>{"Tamborillo confirmation", "Tamborillo confirmation",
                                              "Tamborillo Preferences"}));
    // An assertion that stops the test, because the lines below index the requests: 0 is from
    // OPEN, 1 from SAVE and 2 from Save As.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_FALSE(requests[0].save);
    EXPECT_TRUE(requests[0].mustExist);
    EXPECT_TRUE(requests[1].save);
    EXPECT_TRUE(requests[1].overwritePrompt);
    EXPECT_TRUE(requests[2].save);
    EXPECT_STREQ(requests[1].filter, "Tamborillo files (*.Tamborillo)|*.Tamborillo||");
    ASSERT_NE(Main().HelpWindow(), nullptr);
    EXPECT_TRUE(Main().HelpWindow()->isVisible());
}
