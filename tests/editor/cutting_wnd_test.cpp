// SPDX-License-Identifier: MIT
// The cutting window's input through Qt's real routing from the top-level
// window: marks, the digit, zoom, apply, the beat selection, the arrows,
// auto-scroll, the hand-over to the fragment window and the auditions.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QMouseEvent>

#include "editor/fragment_wnd.h"
#include "editor/pattern_wnd.h"
#include "model/texts.h"
#include "platform/texts.h"
#include "sound/retime.h"
#include "tests/editor/cutting_fixture.h"
#include "tests/import/wav_bytes.h"

namespace {

using DragKind = CCuttingWnd::DragKind;
using Zoom = CCuttingWnd::Zoom;

// A sample of 48 100 frames: 100 frames to a column of the whole view.
constexpr int kFrames = 48100;

class CuttingWndTest : public SlotsTest {
protected:
    void LoadMarking(int frames = kFrames) { Load(0, CountingWav("marking.wav", frames)); }
    // 20 beats of 400 frames.
    void LoadBeats(int beats = 20) { LoadWithGrid(0, CountingWav("beats.wav", 400 * beats), 0, 4000, 10); }

    // Moves a mark from its column to another, in the view shown.
    void MoveMark(int fromColumn, int toColumn, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Drag(Wave(fromColumn, 20), Wave(toColumn, 20), modifiers);
    }
    void ClickDigit(Qt::MouseButton button = Qt::LeftButton)
    {
        const int digit = (Column(Cutting().StartMark()) + Column(Cutting().EndMark())) / 2;
        Click(Wave(digit, 45), button);
    }
    // The column of a frame in the whole view of the shown sample.
    int Column(std::int32_t frame)
    {
        return int(std::int64_t(frame) * 481 / Slots().Sample(Cutting().Slot())->frameCount);
    }

    QPoint ZoomStart() const { return Cut(588, 34); }
    QPoint ZoomEnd() const { return Cut(588, 53); }
    QPoint ApplyButton() const { return Cut(588, 71); }
    QPoint LeftArrow() const { return Cut(49, 52); }
    QPoint RightArrow() const { return Cut(562, 52); }
    static QPoint Beat(int shownBeat, int vy = 20) { return Wave(shownBeat * 32 + 10, vy); }

    std::vector<std::int16_t> FramesOf(int first, int count)
    {
        const auto all = CountingFrames(first + count);
        return {all.begin() + 2 * first, all.end()};
    }
};

TEST_F(CuttingWndTest, APressWithinTwoPixelsTakesAMarkTheStartMarkFirst)
{
    LoadMarking();
    MoveMark(0, 100);   // start mark at frame 10 000
    MoveMark(480, 104); // end mark at 10 400
    ASSERT_EQ(Cutting().StartMark(), 10000);
    ASSERT_EQ(Cutting().EndMark(), 10400);
    struct Case {
        int vx, vy;
        DragKind taken;
    };
    const Case cases[] = {
        {98, 20, DragKind::StartMark}, {97, 20, DragKind::None},       {102, 20, DragKind::StartMark},
        {103, 20, DragKind::EndMark},  {106, 20, DragKind::EndMark},   {107, 20, DragKind::None},
        {100, 0, DragKind::StartMark}, {100, 48, DragKind::StartMark}, {100, -1, DragKind::None},
        {100, 49, DragKind::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.vx) + "," + std::to_string(c.vy));
        Press(Wave(c.vx, c.vy));
        EXPECT_EQ(Cutting().Drag(), c.taken);
        Release(Wave(c.vx, c.vy));
        EXPECT_EQ(Cutting().Drag(), DragKind::None);
    }
}

TEST_F(CuttingWndTest, MarksStayInTheViewAndNeverMeet)
{
    LoadMarking();
    MoveMark(0, -50); // held to the first column
    EXPECT_EQ(Cutting().StartMark(), 0);
    MoveMark(480, 600); // and the last
    EXPECT_EQ(Cutting().EndMark(), 48000);
    MoveMark(480, 200);
    ASSERT_EQ(Cutting().EndMark(), 20000);

    // Past the other mark, the mark stays where the last move left it.
    Press(Wave(0, 20));
    Move(Wave(150, 20));
    EXPECT_EQ(Cutting().StartMark(), 15000);
    Move(Wave(200, 20));
    Move(Wave(250, 20));
    Release(Wave(250, 20));
    EXPECT_EQ(Cutting().StartMark(), 15000);
    MoveMark(200, 100);
    EXPECT_EQ(Cutting().EndMark(), 20000);
    MoveMark(200, 151);
    EXPECT_EQ(Cutting().EndMark(), 15100);
}

TEST_F(CuttingWndTest, CtrlKeepsTheMarksTheMarkBeatsOfTheProjectApart)
{
    LoadMarking();
    // Without a project beat length, Ctrl changes nothing.
    MoveMark(0, 100, Qt::ControlModifier);
    EXPECT_EQ(Cutting().EndMark(), kFrames - 1);
    Click(SlotPoint(0)); // start over

    Slots().beatLength = 1000;
    for (int i = 0; i < 3; ++i)
        ClickDigit();
    ASSERT_EQ(Cutting().MarkBeats(), 4);
    struct Case {
        const char* name;
        bool startMark;
        int toColumn;
        std::int32_t start, end;
    };
    const Case cases[] = {
        {"start mark", true, 100, 10000, 14000},
        {"end mark", false, 300, 26000, 30000},
        {"end mark to the last column", false, 480, 44000, 48000},
        {"start mark near the end: the end mark stops at the last frame", true, 470, 47000, kFrames - 1},
        {"start mark back", true, 10, 1000, 5000},
        {"end mark near the start: the start mark stops at 0", false, 20, 0, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int from = Column(c.startMark ? Cutting().StartMark() : Cutting().EndMark());
        MoveMark(from, c.toColumn, Qt::ControlModifier);
        EXPECT_EQ(Cutting().StartMark(), c.start);
        EXPECT_EQ(Cutting().EndMark(), c.end);
    }
}

TEST_F(CuttingWndTest, TheDigitCountsUpToNineAndDownToOneAndNeverPlays)
{
    LoadMarking();
    const std::size_t writes = Writes();
    for (int i = 0; i < 10; ++i)
        ClickDigit();
    EXPECT_EQ(Cutting().MarkBeats(), 9);
    for (int i = 0; i < 10; ++i)
        ClickDigit(Qt::RightButton);
    EXPECT_EQ(Cutting().MarkBeats(), 1);
    EXPECT_EQ(Writes(), writes) << "a right click on the digit plays nothing, at the limit too";

    // The digit's zone: columns digit - 3 to digit + 2, rows 41 to 48.
    struct Case {
        int dx, vy;
        bool counts;
    };
    const Case cases[] = {{-3, 41, true}, {2, 48, true},  {-4, 45, false},
                          {3, 45, false}, {0, 40, false}, {0, 49, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.vy));
        const int before = Cutting().MarkBeats();
        Click(Wave(240 + c.dx, c.vy));
        EXPECT_EQ(Cutting().MarkBeats(), before + (c.counts ? 1 : 0));
    }
    // In the magnified view the digit is not there.
    Click(ZoomStart());
    const int before = Cutting().MarkBeats();
    Click(Wave(240, 45));
    EXPECT_EQ(Cutting().MarkBeats(), before);
}

TEST_F(CuttingWndTest, TheZoomButtonsShowTheFramesAroundAMark)
{
    LoadMarking();
    MoveMark(0, 200);   // start 20 000
    MoveMark(480, 400); // end 40 000
    Click(ZoomStart());
    EXPECT_EQ(Cutting().ZoomView(), Zoom::Start);
    EXPECT_EQ(Cutting().ZoomFirstFrame(), 20000 - 4810);
    // Twenty frames to a column: the start mark lies in column 240.
    Drag(Wave(242, 20), Wave(250, 20));
    EXPECT_EQ(Cutting().StartMark(), 15190 + 20 * 250);

    Click(ZoomEnd()); // moves the view to the end mark
    EXPECT_EQ(Cutting().ZoomView(), Zoom::End);
    EXPECT_EQ(Cutting().ZoomFirstFrame(), 40000 - 4810);
    Click(ZoomEnd()); // and off again
    EXPECT_EQ(Cutting().ZoomView(), Zoom::Off);

    // Near the start: the view begins at frame 0.
    MoveMark(Column(Cutting().StartMark()), 20); // 2 000
    Click(ZoomStart());
    EXPECT_EQ(Cutting().ZoomFirstFrame(), 0);
    Click(ZoomStart());

    // On the last frame: the 9620 frames that end one frame before it.
    Click(SlotPoint(0));
    Click(ZoomEnd());
    EXPECT_EQ(Cutting().EndMark(), kFrames - 1);
    EXPECT_EQ(Cutting().ZoomFirstFrame(), kFrames - 9621);
}

TEST_F(CuttingWndTest, ASampleShorterThanTheMagnifiedViewIsShownFromItsStart)
{
    Load(0, CountingWav("short.wav", 5000));
    Click(ZoomEnd());
    EXPECT_EQ(Cutting().ZoomFirstFrame(), 0);
    // The end mark (frame 4999) lies in column 249; dragged right, it is held
    // to the last frame.
    Drag(Wave(249, 20), Wave(100, 20));
    EXPECT_EQ(Cutting().EndMark(), 2000);
    Drag(Wave(100, 20), Wave(400, 20));
    EXPECT_EQ(Cutting().EndMark(), 4999);
}

TEST_F(CuttingWndTest, ApplySetsTheBeatLengthFirstAndReTimesLaterSamples)
{
    LoadMarking();
    MoveMark(0, 10);    // 1 000
    MoveMark(480, 410); // 41 000
    for (int i = 0; i < 3; ++i)
        ClickDigit();
    Click(ApplyButton());
    const CSample& first = *Slots().Sample(0);
    EXPECT_EQ(Slots().beatLength, 10000);
    EXPECT_EQ(first.framesPerBeat, 10000);
    EXPECT_EQ(first.firstFrame, 1000);
    EXPECT_EQ(first.dataPath, dir / "marking.wav");
    EXPECT_TRUE(Cutting().BeatMode());
    EXPECT_EQ(Cutting().FirstShownBeat(), 0);

    // The second sample has beats of 6 000 frames: re-timed to 10 000.
    const std::string second = CountingWav("second.wav", kFrames);
    Load(1, second);
    MoveMark(480, 240); // 24 000
    for (int i = 0; i < 3; ++i)
        ClickDigit();
    Click(ApplyButton());
    const CSample& retimed = *Slots().Sample(1);
    EXPECT_EQ(retimed.framesPerBeat, 10000);
    EXPECT_EQ(retimed.beatCount, 8);
    EXPECT_EQ(retimed.frameCount, 80000);
    EXPECT_EQ(retimed.previousPath, second);
    ASSERT_TRUE(std::filesystem::exists(retimed.dataPath));
    std::vector<std::int16_t> expected(80000 * 2);
    const auto source = CountingFrames(kFrames);
    RetimeFrames(source, 0, 6000, 10000, expected);
    const auto bytes = ReadBytes(retimed.dataPath);
    ASSERT_EQ(bytes.size(), 46 + expected.size() * 2);
    EXPECT_EQ(WavBytes(expected), bytes) << "the side file holds the model's re-timing";
    EXPECT_TRUE(Cutting().BeatMode());
}

TEST_F(CuttingWndTest, MarksTooCloseForTheBeatsAreRefusedWithAWarning)
{
    // Ten frames: the columns of the whole view fall on frames 0 to 9.
    Load(0, CountingWav("tiny.wav", 10));
    for (int i = 0; i < 8; ++i)
        ClickDigit();
    ASSERT_EQ(Cutting().MarkBeats(), 9);
    Drag(Wave(0, 20), Wave(60, 20)); // start mark at frame 1: 8 frames for 9 beats
    ASSERT_EQ(Cutting().StartMark(), 1);
    CModalScript script;
    script.Then(Answer(QMessageBox::Ok));
    Click(ApplyButton());
    QTRY_COMPARE(script.Handled(), 1);
    EXPECT_EQ(boxTexts.at(0).rfind(kMarksTooCloseText, 0), 0u);
    EXPECT_FALSE(Slots().Sample(0)->HasGrid());
    EXPECT_EQ(Slots().beatLength, -1);
    EXPECT_FALSE(Cutting().BeatMode());
    EXPECT_EQ(Cutting().StartMark(), 1) << "the marks stay";
}

TEST_F(CuttingWndTest, TheSelectionRunsFromThePressedBeatRightwards)
{
    LoadBeats();
    Press(Beat(2));
    EXPECT_EQ(Cutting().SelectionFirst(), 2);
    EXPECT_EQ(Cutting().SelectionLast(), 2);
    Move(Beat(5));
    EXPECT_EQ(Cutting().SelectionLast(), 5);
    Move(Beat(3)); // back: it shrinks
    EXPECT_EQ(Cutting().SelectionLast(), 3);
    Move(Beat(0)); // left of the pressed beat: as it was
    EXPECT_EQ(Cutting().SelectionLast(), 3);
    Release(Beat(0));
    EXPECT_EQ(Cutting().SelectionFirst(), 2);
    EXPECT_EQ(Cutting().SelectionLast(), 3);

    // A press outside the selection starts a new one; released, it stays.
    Click(Beat(8));
    EXPECT_EQ(Cutting().SelectionFirst(), 8);
    EXPECT_EQ(Cutting().SelectionLast(), 8);
    // Column 480 reaches the sixteenth beat shown; above and below the area,
    // nothing.
    Click(Wave(480, 20));
    EXPECT_EQ(Cutting().SelectionFirst(), 15);
    Click(Wave(100, -1));
    Click(Wave(100, 49));
    EXPECT_EQ(Cutting().SelectionFirst(), 15);
}

TEST_F(CuttingWndTest, TheArrowsStepOneBeatWithinTheirLimits)
{
    struct Case {
        int beats;
        int lastFirstShown;
    };
    for (const Case c : {Case{20, 4}, Case{16, 0}, Case{40, 24}}) {
        SCOPED_TRACE(c.beats);
        LoadWithGrid(0, CountingWav("beats" + std::to_string(c.beats) + ".wav", 400 * c.beats), 0, 400, 1);
        for (int i = 0; i < c.beats; ++i)
            Click(RightArrow());
        EXPECT_EQ(Cutting().FirstShownBeat(), c.lastFirstShown);
        Click(LeftArrow());
        EXPECT_EQ(Cutting().FirstShownBeat(), std::max(c.lastFirstShown - 1, 0));
        for (int i = 0; i < c.beats; ++i)
            Click(LeftArrow());
        EXPECT_EQ(Cutting().FirstShownBeat(), 0);
        Slots().RemoveSample(0);
        app->Show(CChanges::Replaced(0) | CChanges::Slots(-1));
    }
    // In marking mode they do nothing.
    LoadMarking();
    Click(RightArrow());
    EXPECT_EQ(Cutting().FirstShownBeat(), 0);
}

TEST_F(CuttingWndTest, DraggingPastAnEdgeScrollsAtOnceAndThenOnEveryTick)
{
    LoadBeats();
    Press(Beat(10));
    Move(Wave(500, 20)); // leaves the area to the right
    EXPECT_EQ(Cutting().FirstShownBeat(), 1);
    EXPECT_TRUE(Cutting().AutoScrollRunning());
    EXPECT_TRUE(Cutting().AutoScrollTimerActive());
    EXPECT_EQ(Cutting().SelectionLast(), 16) << "column 480 of the view that has moved";

    Cutting().AutoScrollTick();
    EXPECT_EQ(Cutting().FirstShownBeat(), 2);
    EXPECT_EQ(Cutting().SelectionLast(), 17) << "the beats that scroll in are selected";
    Cutting().AutoScrollTick();
    Cutting().AutoScrollTick();
    Cutting().AutoScrollTick();
    EXPECT_EQ(Cutting().FirstShownBeat(), 4) << "the right arrow's limit";
    EXPECT_EQ(Cutting().SelectionLast(), 19);

    // A move inside stops the repetition; the ticks then do nothing.
    Move(Wave(300, 20));
    EXPECT_FALSE(Cutting().AutoScrollRunning());
    Cutting().AutoScrollTick();
    EXPECT_EQ(Cutting().FirstShownBeat(), 4);
    EXPECT_EQ(Cutting().SelectionLast(), 13);

    // Out to the left: one beat at once, a move out there one more.
    Move(Wave(-5, 20));
    EXPECT_EQ(Cutting().FirstShownBeat(), 3);
    Move(Wave(-20, 20));
    EXPECT_EQ(Cutting().FirstShownBeat(), 2);
    EXPECT_EQ(Cutting().SelectionLast(), 13) << "left of the pressed beat it stays";

    Release(Wave(-20, 20));
    EXPECT_FALSE(Cutting().AutoScrollTimerActive()) << "the release stops it";
    Cutting().AutoScrollTick();
    EXPECT_EQ(Cutting().FirstShownBeat(), 2);
}

TEST_F(CuttingWndTest, APressOnTheSelectionHandsTheMouseToTheFragmentWindow)
{
    LoadBeats();
    Drag(Beat(2), Beat(5));
    CFragmentWnd& fragments = *app->fragmentWnd;

    // Dragged away and let go anywhere (here over the reset button, which
    // does nothing then): the selection stays.
    Press(Beat(3));
    EXPECT_TRUE(fragments.NewFragmentDragging());
    EXPECT_EQ(Cutting().Drag(), DragKind::None);
    Move(Cut(588, 34));
    Release(Cut(588, 34));
    EXPECT_FALSE(fragments.NewFragmentDragging());
    EXPECT_TRUE(Slots().Sample(0)->HasGrid());
    EXPECT_EQ(Cutting().SelectionFirst(), 2);
    EXPECT_EQ(Cutting().SelectionLast(), 5);

    // A click on the selection clears it.
    Click(Beat(4));
    EXPECT_EQ(Cutting().SelectionFirst(), -1);
    EXPECT_EQ(Cutting().SelectionLast(), -1);
}

TEST_F(CuttingWndTest, TheRightButtonPlaysInMarkingModeUntilItIsLetGo)
{
    LoadMarking();
    MoveMark(0, 100);   // 10 000
    MoveMark(480, 300); // 30 000
    struct Case {
        const char* name;
        int vx, vy;
        std::optional<std::pair<int, int>> plays; // first frame, count
        QPoint release;
    };
    const Case cases[] = {
        {"between the marks: the stretch", 200, 10, std::pair{10000, 20000}, Wave(200, 10)},
        {"outside the stretch: the whole sample", 50, 10, std::pair{0, kFrames}, QPoint(700, 500)},
        {"the last column and row", 480, 48, std::pair{0, kFrames}, Cut(300, -100)},
        {"the first column", 0, 10, std::nullopt, Wave(0, 10)},
        {"the first row", 200, 0, std::nullopt, Wave(200, 0)},
        {"below the area", 200, 49, std::nullopt, Wave(200, 49)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t writes = Writes();
        Press(Wave(c.vx, c.vy), Qt::RightButton);
        ASSERT_EQ(Writes(), writes + (c.plays ? 1 : 0));
        if (c.plays) {
            EXPECT_TRUE(device.writes.back().looping);
            EXPECT_EQ(device.writes.back().frames, FramesOf(c.plays->first, c.plays->second));
        }
        const int resets = Resets();
        Move(c.release);
        Release(c.release, Qt::RightButton);
        EXPECT_EQ(Resets(), resets + 1) << "the release stops the sound wherever it happens";
    }
    // A right release whose press was not here stops nothing.
    const int resets = Resets();
    QTest::mouseRelease(&Cutting(), Qt::RightButton, Qt::NoModifier, QPoint(200, 40));
    EXPECT_EQ(Resets(), resets);
}

TEST_F(CuttingWndTest, TheRightButtonPlaysABeatOrTheSelectionInBeatMode)
{
    LoadBeats();
    struct Case {
        const char* name;
        QPoint at;
        std::optional<std::pair<int, int>> plays; // first frame, count
    };
    const auto check = [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const std::size_t writes = Writes();
        Press(c.at, Qt::RightButton);
        ASSERT_EQ(Writes(), writes + (c.plays ? 1 : 0));
        if (c.plays) {
            EXPECT_EQ(device.writes.back().frames, FramesOf(c.plays->first, c.plays->second));
        }
        Release(c.at, Qt::RightButton);
    };
    for (const Case& c :
         {Case{"a beat", Beat(3), std::pair{1200, 400}}, Case{"below the area", Beat(3, 52), std::nullopt},
          Case{"the first column", Wave(0, 20), std::nullopt}})
        check(c);
    Drag(Beat(2), Beat(5));
    for (const Case& c : {Case{"the selection", Beat(4), std::pair{800, 1600}},
                          Case{"the selection, below the area", Beat(4, 52), std::pair{800, 1600}},
                          Case{"a beat outside it, below the area", Beat(7, 52), std::nullopt},
                          Case{"a beat outside it", Beat(7), std::pair{2800, 400}}})
        check(c);
}

TEST_F(CuttingWndTest, APlayLineFollowsTheStretchWhileItPlays)
{
    LoadMarking();
    MoveMark(0, 100);   // 10 000
    MoveMark(480, 300); // 30 000
    std::int64_t now = 0;
    Cutting().clock = [&] { return now; };
    Press(Wave(200, 10), Qt::RightButton);
    EXPECT_EQ(Cutting().PlayColumn(), 65 + 100);
    now = 100; // 4 410 frames on
    Cutting().PlayLineTick();
    EXPECT_EQ(Cutting().PlayColumn(), 65 + 144);
    now = 1000; // round the stretch once: 44 100 - 20 000 - 20 000 frames on
    Cutting().PlayLineTick();
    EXPECT_EQ(Cutting().PlayColumn(), 65 + 141);
    Release(Wave(200, 10), Qt::RightButton);
    EXPECT_EQ(Cutting().PlayColumn(), -1);

    // The whole sample, in the magnified view: the line leaves the view.
    Click(ZoomStart()); // frames 5 190 to 14 809
    now = 0;
    Press(Wave(100, 10), Qt::RightButton); // left of the start mark
    EXPECT_EQ(Cutting().PlayColumn(), -1) << "frame 0 lies left of the view";
    now = 200; // frame 8 820
    Cutting().PlayLineTick();
    EXPECT_EQ(Cutting().PlayColumn(), 65 + (8820 - 5190) / 20);
    Release(Wave(100, 10), Qt::RightButton);
}

TEST_F(CuttingWndTest, ABoxOpeningEndsEveryDragAndAudition)
{
    LoadMarking();
    // A mark drag.
    Press(Wave(0, 20));
    Move(Wave(50, 20));
    app->Services().PrepareModal();
    EXPECT_EQ(Cutting().Drag(), DragKind::None);
    Move(Wave(80, 20));
    Release(Wave(80, 20));
    EXPECT_EQ(Cutting().StartMark(), 5000);

    // An audition.
    Press(Wave(200, 10), Qt::RightButton);
    int resets = Resets();
    app->Services().PrepareModal();
    EXPECT_EQ(Resets(), resets + 1);
    EXPECT_EQ(Cutting().PlayColumn(), -1);
    Release(Wave(200, 10), Qt::RightButton);
    EXPECT_EQ(Resets(), resets + 1);

    // A selection drag with its timer.
    Slots().RemoveSample(0);
    LoadBeats();
    Press(Beat(3));
    Move(Wave(500, 20));
    ASSERT_TRUE(Cutting().AutoScrollTimerActive());
    app->Services().PrepareModal();
    EXPECT_FALSE(Cutting().AutoScrollTimerActive());
    EXPECT_EQ(Cutting().Drag(), DragKind::None);
    Release(Wave(500, 20));
    EXPECT_EQ(Cutting().SelectionFirst(), 3);
}

TEST_F(CuttingWndTest, WithNoSlotShownTheMouseDoesNothing)
{
    const std::size_t writes = Writes();
    const int resets = Resets();
    for (const QPoint p : {Wave(0, 10), Wave(240, 45), ZoomStart(), ApplyButton(), RightArrow()}) {
        Click(p);
        Click(p, Qt::RightButton);
    }
    EXPECT_EQ(Cutting().Slot(), -1);
    EXPECT_EQ(Writes(), writes);
    EXPECT_EQ(Resets(), resets);
    EXPECT_EQ(Cutting().ZoomView(), Zoom::Off);
}

TEST_F(CuttingWndTest, APressOnTheDigitNextToAMarkTakesTheMarkAndCountsUp)
{
    LoadMarking();
    MoveMark(0, 100);   // start mark in column 100
    MoveMark(480, 104); // end mark in column 104: the digit's zone is 99 to 104
    struct Case {
        int vx, vy;
        DragKind taken;
        bool counts;
    };
    const Case cases[] = {
        {100, 45, DragKind::StartMark, true}, {102, 41, DragKind::StartMark, true},
        {99, 48, DragKind::StartMark, true},  {103, 45, DragKind::EndMark, true},
        {104, 41, DragKind::EndMark, true},   {98, 45, DragKind::StartMark, false},
        {105, 45, DragKind::EndMark, false},  {102, 40, DragKind::StartMark, false},
        {102, 49, DragKind::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.vx) + "," + std::to_string(c.vy));
        const int before = Cutting().MarkBeats();
        Press(Wave(c.vx, c.vy));
        EXPECT_EQ(Cutting().Drag(), c.taken);
        EXPECT_EQ(Cutting().MarkBeats(), before + (c.counts ? 1 : 0));
        Release(Wave(c.vx, c.vy));
    }
    // The mark taken that way follows the pointer, and the count stays raised.
    const int before = Cutting().MarkBeats();
    Drag(Wave(101, 45), Wave(60, 45));
    EXPECT_EQ(Cutting().StartMark(), 6000);
    EXPECT_EQ(Cutting().EndMark(), 10400);
    EXPECT_EQ(Cutting().MarkBeats(), before + 1);
}

TEST_F(CuttingWndTest, FractionalMousePositionsLieInThePixelTheyFallIn)
{
    // At a display scale of 2, or with a fine-grained mouse, a position falls
    // between two whole points; it belongs to the pixel it lies in. The event
    // goes to the top-level window, so that Qt routes it as it routes the
    // platform's.
    CModalScript noBox; // none is expected: one that opens fails the test
    const auto click = [&](QPointF p) {
        const QPointF global = Window()->mapToGlobal(p);
        QMouseEvent press(QEvent::MouseButtonPress, p, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(Window(), &press);
        const DragKind markTaken = Cutting().Drag();
        const auto patternTaken = Main().patternWnd->Dragging();
        QMouseEvent release(QEvent::MouseButtonRelease, p, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(Window(), &release);
        return std::pair{markTaken, patternTaken};
    };

    struct SlotCase {
        QPointF at;
        int slot; // the slot the click loads into, -1 for none
    };
    const std::string wav = CountingWav("slot.wav", 500);
    const SlotCase slotCases[] = {
        {Src(303, 30) + QPointF(0.5, 0), 0},   {Src(307, 30) + QPointF(0.5, 0), -1},
        {Src(64, 30) + QPointF(0.5, 0), -1},   {Src(546, 60) + QPointF(0.5, 0), 3},
        {Src(150, 48) + QPointF(0, 0.5), 0},   {Src(150, 52) + QPointF(0, 0.5), -1},
        {Src(308, 75) + QPointF(0.5, 0.5), 3},
    };
    for (const SlotCase& c : slotCases) {
        SCOPED_TRACE("slots at " + std::to_string(c.at.x()) + "," + std::to_string(c.at.y()));
        AnswerDialog(wav);
        click(c.at);
        for (int s = 0; s < kSlotCount; ++s)
            EXPECT_EQ(Slots().Sample(s) != nullptr, s == c.slot) << "slot " << s;
        for (int s = 0; s < kSlotCount; ++s)
            Slots().RemoveSample(s);
        Slots().selectedSlot = -1;
    }

    LoadMarking();
    MoveMark(0, 100); // the start mark in column 100, the end mark in column 480
    struct MarkCase {
        QPointF at;
        DragKind taken;
    };
    const MarkCase markCases[] = {
        {Wave(102, 20) + QPointF(0.5, 0), DragKind::StartMark},
        {Wave(97, 20) + QPointF(0.5, 0), DragKind::None},
        {Wave(482, 20) + QPointF(0.5, 0), DragKind::EndMark},
        {Wave(100, 48) + QPointF(0, 0.5), DragKind::StartMark},
        {Wave(100, -1) + QPointF(0, 0.5), DragKind::None},
    };
    for (const MarkCase& c : markCases) {
        SCOPED_TRACE("marks at " + std::to_string(c.at.x()) + "," + std::to_string(c.at.y()));
        EXPECT_EQ(click(c.at).first, c.taken);
        EXPECT_EQ(Cutting().StartMark(), 10000) << "a click moves no mark";
    }

    // The last column of the pattern strip, where a flag of track 0 lies.
    CPattern& pattern = app->Project().patterns.Current();
    pattern.SetFlag(15, 0);
    EXPECT_EQ(click(QPointF(545.5, 212 + 26 + 18)).second, CPatternWnd::DragKind::Flag);
    EXPECT_EQ(pattern.flags[0][15], 1) << "dropped where it was picked up";
}

TEST_F(CuttingWndTest, ApplyWhoseSideFileCannotBeWrittenWarnsAndLeavesTheSampleWithoutItsGrid)
{
    Slots().beatLength = 10000; // the project's: the next grid is re-timed to it
    struct Case {
        const char* name;
        std::string file;
        std::optional<rlim_t> sizeLimit;
        const char* warning;
    };
    const Case cases[] = {
        {"a full disk", "loop.wav", 1000, kSideFileWriteText},
        // The side file's name is longer than the file system allows, even for root.
        {"a name the file system refuses", std::string(245, 'x') + ".wav", std::nullopt, kSideFileCreateText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = dir.path / "recordings";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        const std::string wav = (folder / c.file).string();
        WriteBytes(wav, WavBytes(CountingFrames(kFrames)));
        Load(0, wav);
        MoveMark(480, 240); // frame 24 000: four beats of 6 000
        for (int i = 0; i < 3; ++i)
            ClickDigit();
        const std::size_t steps = app->History().UndoSteps();

        std::optional<CFileSizeLimit> fullDisk;
        if (c.sizeLimit) fullDisk.emplace(*c.sizeLimit);
        boxTexts.clear();
        CModalScript script;
        script.Then([&](QWidget* modal) {
            fullDisk.reset(); // the box itself may write what it likes
            Answer(QMessageBox::Ok)(modal);
        });
        Click(ApplyButton());
        fullDisk.reset();
        ASSERT_EQ(boxTexts.size(), 1u);
        EXPECT_EQ(boxTexts[0].rfind(c.warning, 0), 0u) << boxTexts[0];
        EXPECT_NE(boxTexts[0].find(kEditorWarningSuffix), std::string::npos) << "a warning, not the end";

        EXPECT_EQ(
            std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()),
            1)
            << "only the recording: no side file, whole or in part";
        const CSample& sample = *Slots().Sample(0);
        EXPECT_FALSE(sample.HasGrid());
        EXPECT_EQ(sample.dataPath, wav);
        EXPECT_EQ(sample.frameCount, kFrames);
        EXPECT_EQ(Slots().beatLength, 10000);
        EXPECT_EQ(app->History().UndoSteps(), steps) << "nothing to undo";
        // The window stays in marking mode with the marks and the count as set.
        EXPECT_FALSE(Cutting().BeatMode());
        EXPECT_EQ(Cutting().StartMark(), 0);
        EXPECT_EQ(Cutting().EndMark(), 24000);
        EXPECT_EQ(Cutting().MarkBeats(), 4);
        Slots().RemoveSample(0);
        app->Show(CChanges::Replaced(0) | CChanges::Slots(-1));
    }
}

TEST_F(CuttingWndTest, EscapeDuringANewFragmentDragEndsItWithoutAFragment)
{
    LoadBeats();
    Drag(Beat(2), Beat(5));
    CFragmentWnd& fragments = *app->fragmentWnd;
    const QPoint overFragments(300, 309 + 40);
    const std::size_t steps = app->History().UndoSteps();

    Press(Beat(3));
    Move(overFragments);
    ASSERT_TRUE(fragments.NewFragmentDragging());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr) << "the drag shows its cursor";
    const std::int32_t taken = app->Project().fragmentCounter;
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    QTest::keyClick(Window(), Qt::Key_Escape);
    EXPECT_FALSE(fragments.NewFragmentDragging());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the cursor is the windows' own again";
    EXPECT_FALSE(app->History().InEdit());

    Move(overFragments + QPoint(20, 0));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    Release(overFragments + QPoint(20, 0));
    EXPECT_EQ(app->Project().fragments.Count(), 0) << "the release after Escape drops nothing";
    EXPECT_EQ(app->History().UndoSteps(), steps);
    EXPECT_EQ(Cutting().SelectionFirst(), 2) << "the selection stays";
    EXPECT_EQ(Cutting().SelectionLast(), 5);

    // The next drag of the selection makes its fragment, with the id after
    // the one the cancelled drag took.
    Press(Beat(3));
    Move(overFragments);
    Release(overFragments);
    ASSERT_EQ(app->Project().fragments.Count(), 1);
    const CFragment& made = *app->Project().fragments.At(0);
    EXPECT_EQ(made.id, taken + 1);
    EXPECT_EQ(made.firstBeat, 2);
    EXPECT_EQ(made.lengthBeats, 4);
    EXPECT_EQ(app->History().UndoSteps(), steps + 1);
}

} // namespace
