// SPDX-License-Identifier: MIT
// Undo and redo through the keys, of every kind of edit made with the mouse in
// the windows: each edit is one step, and undo gives back the saved bytes.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/fragment_wnd.h"
#include "editor/pattern_wnd.h"
#include "tests/editor/cutting_fixture.h"

namespace {

constexpr int kPatternTop = 212;
constexpr int kFragmentTop = 309;

QPoint Pat(int x, int y)
{
    return {x, kPatternTop + y};
}
QPoint OnBeat(int b) // the fragment row of beat b of the strip
{
    return Pat(65 + 32 * b + 12, 26 + 30);
}
QPoint Frag(int x, int y)
{
    return {x, kFragmentTop + y};
}
// Slot 0 holds 8 beats of 400 frames, the project's beat length; two
// fragments cut from it lie on the pattern, with a loop end of count 8 on
// track 1 at beat 1; the cutting window shows slot 0 in beat mode. None of
// that is in the history.
class UndoTest : public SlotsTest {
public:
    // For the table of edits.
    using SlotsTest::AnswerDialog;
    using SlotsTest::Click;
    using SlotsTest::CountingWav;
    using SlotsTest::Cut;
    using SlotsTest::Move;
    using SlotsTest::Press;
    using SlotsTest::Release;
    using SlotsTest::SlotPoint;
    using SlotsTest::Src;
    static QPoint CuttingBeat(int b) { return Wave(b * 32 + 10, 20); }

protected:
    void SetUp() override
    {
        SlotsTest::SetUp();
        LoadWithGrid(0, CountingWav("first.wav", 3200), 0, 3200, 8);
        CProject& p = app->Project();
        p.fragments.Append(p.fragments.CutFromSlot(0, 0, 2));
        p.fragments.Append(p.fragments.CutFromSlot(0, 2, 3));
        CPattern& pattern = p.patterns.Current();
        pattern.PlaceFragment(0, 1);
        pattern.PlaceFragment(2, 2);
        pattern.SetLoop(1, 1, 8);
        app->History().Clear();
        app->fragmentWnd->Redraw();
        app->patternWnd->Redraw();
    }

    std::vector<std::uint8_t> Saved() { return app->Project().Save(); }

    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        // A box that closed took the activation, and offscreen nothing gives
        // it back.
        Main().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
        QTest::keyClick(Window(), key, modifiers);
    }
    void Undo() { Key(Qt::Key_Z, Qt::ControlModifier); }
    void Redo(bool withY)
    {
        if (withY)
            Key(Qt::Key_Y, Qt::ControlModifier);
        else
            Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }

public:
    QPoint OnFragment(int index)
    {
        const CRect r = app->fragmentWnd->Layout(false)[std::size_t(index)].rect;
        return Frag(r.left + 4, r.top + 12);
    }
    void DragThrough(QPoint from, const std::vector<QPoint>& through)
    {
        Press(from);
        for (QPoint p : through)
            Move(p);
        Release(through.back());
    }
    // A click that a confirmation box follows, answered Yes.
    void ClickConfirmed(QPoint p)
    {
        CModalScript script;
        script.Then(Answer(QMessageBox::Yes));
        Click(p);
        QTRY_COMPARE(script.Handled(), 1);
    }
};

struct WindowEdit {
    const char* name;
    std::function<void(UndoTest&)> arrange; // not undone by the case
    std::function<void(UndoTest&)> edit;
};

const WindowEdit kWindowEdits[] = {
    {"a WAV loaded into a slot",
     {},
     [](UndoTest& t) {
         t.AnswerDialog(t.CountingWav("second.wav", 2400));
         t.Click(UndoTest::SlotPoint(2));
     }},
    {"a grid applied, re-timing the recording",
     [](UndoTest& t) {
         t.AnswerDialog(t.CountingWav("third.wav", 3000));
         t.Click(UndoTest::SlotPoint(1));
     },
     [](UndoTest& t) { t.Click(UndoTest::Cut(588, 71)); }},
    {"a fragment cut and dropped on the fragment window",
     [](UndoTest& t) {
         t.Click(UndoTest::SlotPoint(0));
         t.DragThrough(UndoTest::CuttingBeat(3), {UndoTest::CuttingBeat(5)});
     },
     [](UndoTest& t) {
         t.DragThrough(UndoTest::CuttingBeat(4), {Frag(300, 60), Frag(320, 50)});
     }},
    {"a fragment deleted", [](UndoTest& t) { t.Click(t.OnFragment(1)); },
     [](UndoTest& t) { t.ClickConfirmed(Frag(588, 32)); }},
    {"an inverted copy", {}, [](UndoTest& t) { t.Click(Frag(588, 50)); }},
    {"a reversed copy", {}, [](UndoTest& t) { t.Click(Frag(588, 68)); }},
    {"a fragment dropped on the strip",
     {},
     [](UndoTest& t) {
         t.DragThrough(t.OnFragment(1), {OnBeat(8), OnBeat(6), OnBeat(5)});
     }},
    {"a fragment moved along the strip in many moves",
     {},
     [](UndoTest& t) {
         t.DragThrough(OnBeat(0), {OnBeat(1), OnBeat(3), OnBeat(4), OnBeat(6)});
     }},
    {"a fragment dragged off the strip",
     {},
     [](UndoTest& t) { t.DragThrough(OnBeat(6), {Pat(300, 5)}); }}, // the one moved there
    {"a flag from the legend", {}, [](UndoTest& t) { t.DragThrough(Pat(226, 12), {OnBeat(3)}); }},
    {"a loop end from the legend", {}, [](UndoTest& t) { t.DragThrough(Pat(355, 15), {OnBeat(2)}); }},
    {"a loop count raised", {}, [](UndoTest& t) { t.Click(Pat(65 + 32 + 10, 26 + 12)); }},
    {"a loop count lowered", {}, [](UndoTest& t) { t.Click(Pat(65 + 32 + 10, 26 + 12), Qt::RightButton); }},
    {"a pattern inserted", {}, [](UndoTest& t) { t.Click(Pat(588, 32)); }},
    {"a pattern deleted", {}, [](UndoTest& t) { t.Click(Pat(588, 50)); }},
    {"the bar length changed", {}, [](UndoTest& t) { t.Click(Pat(588, 67)); }},
    {"the group number raised", {}, [](UndoTest& t) { t.Click(Pat(112, 84)); }},
    {"the group number lowered", [](UndoTest& t) { t.Click(Pat(112, 84)); },
     [](UndoTest& t) { t.Click(Pat(112, 84), Qt::RightButton); }},
    // Last: after their redo slot 0 has no grid, then no sample.
    {"a sample reset", [](UndoTest& t) { t.Click(UndoTest::SlotPoint(0)); },
     [](UndoTest& t) { t.Click(UndoTest::Cut(588, 34)); }},
    {"a sample removed", [](UndoTest& t) { t.Click(UndoTest::SlotPoint(0)); },
     [](UndoTest& t) { t.ClickConfirmed(UndoTest::Src(588, 32)); }},
};

TEST_F(UndoTest, EveryEditOfTheWindowsIsOneStepThatTheKeysUndoAndRedoToTheByte)
{
    bool withY = false;
    for (const WindowEdit& e : kWindowEdits) {
        SCOPED_TRACE(e.name);
        if (e.arrange) e.arrange(*this);
        const std::size_t steps = app->History().UndoSteps();
        const auto before = Saved();
        e.edit(*this);
        const auto after = Saved();
        ASSERT_NE(after, before) << "the edit changed nothing";
        EXPECT_EQ(app->History().UndoSteps(), steps + 1) << "one step, however many moves";
        Undo();
        EXPECT_EQ(Saved(), before);
        Redo(withY = !withY);
        EXPECT_EQ(Saved(), after);
        EXPECT_FALSE(app->History().InEdit());
    }
}

TEST_F(UndoTest, ACancelledDragIsNoStepAndUndoDuringADragCancelsItFirst)
{
    const auto before = Saved();
    Press(OnBeat(0));
    Move(OnBeat(4));
    Key(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(app->patternWnd->Dragging(), CPatternWnd::DragKind::None);
    EXPECT_EQ(Saved(), before) << "the fragment is back where it was";
    EXPECT_FALSE(app->History().CanUndo());
    Release(OnBeat(4));

    Click(Pat(588, 67)); // the bar length: one step to undo
    const auto stepped = Saved();
    Press(OnBeat(0));
    Move(OnBeat(4));
    Undo(); // while the fragment is held
    EXPECT_EQ(app->patternWnd->Dragging(), CPatternWnd::DragKind::None);
    Release(OnBeat(4));
    EXPECT_EQ(Saved(), before) << "the drag was given up, then the bar length undone";
    Redo(true);
    EXPECT_EQ(Saved(), stepped);
}

TEST_F(UndoTest, UndoShowsThePatternThatChanged)
{
    Click(Pat(588, 32)); // a new pattern before the current one, which becomes pattern 1
    Click(Pat(300, 90)); // down to pattern 1
    Click(Pat(112, 84)); // its group number
    Click(Pat(300, 10)); // up to pattern 0
    ASSERT_EQ(app->Project().patterns.currentPattern, 0);
    Undo();
    EXPECT_EQ(app->Project().patterns.currentPattern, 1);
    EXPECT_EQ(app->Project().patterns.Current().groupNumber, 1);
}

} // namespace
