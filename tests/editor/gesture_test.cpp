// SPDX-License-Identifier: MIT
// One rule for the gesture in progress in every window: when the editor loses
// the mouse (a box opens, another window is activated, the main window is
// minimised), a left drag ends without dropping anything, a sound played while
// the right button is held stops, and the releases that follow do nothing.
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>

#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

#include "app/command.h"
#include "editor/fragment_wnd.h"
#include "editor/pattern_wnd.h"
#include "model/history.h"
#include "tests/editor/cutting_fixture.h"
#include "tests/support/modal_script.h"

namespace {

enum class Button { Left, Right };
enum class Loss { Box, OtherWindow, Minimised };

class GestureTest : public SlotsTest, public testing::WithParamInterface<std::tuple<int, Button, Loss>> {
public:
    using SlotsTest::AnswerDialog;
    using SlotsTest::app;
    using SlotsTest::CountingWav;
    using SlotsTest::Cutting;
    using SlotsTest::Drag;
    using SlotsTest::Load;
    using SlotsTest::Move;
    using SlotsTest::Press;
    using SlotsTest::Release;
    using SlotsTest::requests;
    using SlotsTest::SlotPoint;
    using SlotsTest::Slots;
    using SlotsTest::Source;
    using SlotsTest::Wave;

    CProject& Project() { return app->Project(); }
    CPattern& P() { return Project().patterns.Current(); }

    // A recording of 8 beats of 400 frames in slot 0.
    void GriddedSample() { LoadWithGrid(0, CountingWav("beats.wav", 3200), 0, 3200, 8); }
    // An inline fragment of one beat at the project's beat length, shown.
    void InlineFragment()
    {
        auto f = std::make_unique<CFragment>();
        f->id = Project().NewFragmentId();
        f->lengthBeats = 1;
        f->frames.assign(std::size_t(Project().BeatLength()) * 2, 500);
        Project().fragments.Append(std::move(f));
        app->Show(CChanges::Fragments());
    }

protected:
    // With a box open, the held button's release goes to the main window,
    // which the box blocks: the user lets go first (letGo), then answers it.
    void LoseTheMouse(Loss loss, const std::function<void()>& letGo)
    {
        switch (loss) {
        case Loss::Box: {
            CModalScript script;
            script.Then([&](QWidget* modal) {
                letGo();
                ClickBoxButton(modal, QMessageBox::Ok);
            });
            QTimer::singleShot(0, [] { ShowWarning("meanwhile"); });
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return script.Handled() == 1 && !QApplication::activeModalWidget(); }));
            break;
        }
        case Loss::OtherWindow:
            other = std::make_unique<QWidget>();
            other->show();
            other->activateWindow();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !Main().isActiveWindow(); }));
            break;
        case Loss::Minimised:
            Main().showMinimized();
            Main().showNormal();
            break;
        }
        other.reset();
        Main().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Main()));
    }

    void TearDown() override
    {
        other.reset();
        SlotsTest::TearDown();
    }

    std::unique_ptr<QWidget> other; // made once the application is there
};

// One window's part: what a left drag and a right press there are, and what
// must not move once the gesture is lost.
struct CWindowCase {
    const char* name;
    std::function<void(GestureTest&)> prepare;
    // Everything the gesture could move, as text.
    std::function<std::string(GestureTest&)> state;
    // The press and a move: the drag is under way after it.
    std::function<void(GestureTest&)> leftDrag;
    std::function<bool(GestureTest&)> dragging;
    // What the user does next: the release, or a fresh press, move and release.
    std::function<void(GestureTest&)> leftAfter;
    // A cancel puts back what the drag took from the project; the marks of
    // the cutting window (its own view) stay where the drag left them.
    bool putsBack;
    QPoint rightAt;
    bool rightPlays; // the pattern window plays only at the release
};

QPoint Strip(int x, int y)
{
    return {65 + x, 212 + 26 + y};
}

const CWindowCase kWindows[] = {
    {"sample slots",
     [](GestureTest& t) {
         t.Load(0, t.CountingWav("slot.wav", 4000));
         t.AnswerDialog(t.CountingWav("other.wav", 100));
         t.requests.clear();
     },
     [](GestureTest& t) {
         return std::to_string(t.Slots().selectedSlot) + " asked " + std::to_string(t.requests.size()) +
                (t.Slots().Sample(1) ? " filled" : " empty");
     },
     [](GestureTest& t) { t.Press(t.SlotPoint(1)); }, // its release would load slot 1
     [](GestureTest& t) { return t.Source().LeftHeld(); }, [](GestureTest& t) { t.Release(t.SlotPoint(1)); },
     true, GestureTest::SlotPoint(0), true},
    {"cutting", [](GestureTest& t) { t.Load(0, t.CountingWav("marking.wav", 48100)); },
     [](GestureTest& t) {
         return std::to_string(t.Cutting().StartMark()) + ".." + std::to_string(t.Cutting().EndMark());
     },
     [](GestureTest& t) {
         t.Press(GestureTest::Wave(0, 20)); // the start mark
         t.Move(GestureTest::Wave(100, 20));
     },
     [](GestureTest& t) { return t.Cutting().Drag() == CCuttingWnd::DragKind::StartMark; },
     [](GestureTest& t) {
         // Away from both marks: a press there takes none.
         t.Press(GestureTest::Wave(300, 20));
         t.Move(GestureTest::Wave(200, 20));
         t.Release(GestureTest::Wave(200, 20));
     },
     false, GestureTest::Wave(200, 20), true},
    {"pattern",
     [](GestureTest& t) {
         t.GriddedSample();
         t.InlineFragment();
         t.P().PlaceFragment(1, 1);
         t.P().SetLoop(1, 2, 5);
         t.app->Show(CChanges::Patterns());
     },
     [](GestureTest& t) {
         std::ostringstream s;
         for (std::int32_t e : t.P().beats)
             s << e << ' ';
         for (std::int32_t c : t.P().loopCounts[2])
             s << c << ' ';
         return s.str() + "steps " + std::to_string(t.app->History().UndoSteps());
     },
     [](GestureTest& t) {
         t.Press(Strip(32 + 10, 30)); // the fragment on beat 1
         t.Move(Strip(32 * 5 + 10, 30));
     },
     [](GestureTest& t) { return t.app->patternWnd->Dragging() != CPatternWnd::DragKind::None; },
     [](GestureTest& t) { t.Release(Strip(32 * 5 + 10, 30)); }, true, Strip(32 + 10, 30), false},
    {"fragment",
     [](GestureTest& t) {
         t.GriddedSample();
         t.InlineFragment();
         t.Drag(GestureTest::Wave(2 * 32 + 10, 20), GestureTest::Wave(3 * 32 + 10, 20)); // beats 2 and 3
     },
     [](GestureTest& t) {
         return std::to_string(t.Project().fragments.Count()) + " fragments, steps " +
                std::to_string(t.app->History().UndoSteps());
     },
     [](GestureTest& t) {
         t.Press(GestureTest::Wave(2 * 32 + 10, 20)); // on the selection: the fragment window takes it
         t.Move(QPoint(300, 309 + 60));
     },
     [](GestureTest& t) { return t.app->fragmentWnd->NewFragmentDragging(); },
     [](GestureTest& t) { t.Release(QPoint(300, 309 + 60)); }, true, QPoint(70, 309 + 30), true},
};

TEST_P(GestureTest, ALostMouseEndsTheGestureStopsTheSoundAndMovesNothing)
{
    const auto [window, button, loss] = GetParam();
    const CWindowCase& c = kWindows[window];
    c.prepare(*this);

    if (button == Button::Left) {
        const std::string atPress = c.state(*this);
        c.leftDrag(*this);
        ASSERT_TRUE(c.dragging(*this)) << "the drag is under way";
        const std::string before = c.putsBack ? atPress : c.state(*this);
        LoseTheMouse(loss, [] {});
        EXPECT_FALSE(c.dragging(*this)) << "the gesture ended";
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(app->History().InEdit());
        EXPECT_EQ(c.state(*this), before) << "the cancel moved something";
        c.leftAfter(*this);
        EXPECT_EQ(c.state(*this), before) << "what followed the cancel moved something";
    } else {
        Press(c.rightAt, Qt::RightButton);
        if (c.rightPlays) {
            ASSERT_GT(device.QueuedCount(), 0u) << "the audition plays";
        }
        LoseTheMouse(loss, [&] { Release(c.rightAt, Qt::RightButton); });
        EXPECT_EQ(device.QueuedCount(), 0u) << "the audition stopped";
        EXPECT_EQ(Cutting().PlayColumn(), -1) << "no play line is left";
        Release(c.rightAt, Qt::RightButton);
        EXPECT_EQ(device.QueuedCount(), 0u) << "the release plays nothing";
    }
}

std::string CaseName(const testing::TestParamInfo<std::tuple<int, Button, Loss>>& info)
{
    const auto [window, button, loss] = info.param;
    std::string name = kWindows[window].name;
    for (char& ch : name)
        if (ch == ' ') ch = '_';
    name += button == Button::Left ? "_left_drag" : "_right_audition";
    name += loss == Loss::Box ? "_box" : loss == Loss::OtherWindow ? "_other_window" : "_minimised";
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, GestureTest,
                         testing::Combine(testing::Range(0, int(std::size(kWindows))),
                                          testing::Values(Button::Left, Button::Right),
                                          testing::Values(Loss::Box, Loss::OtherWindow, Loss::Minimised)),
                         CaseName);

} // namespace
