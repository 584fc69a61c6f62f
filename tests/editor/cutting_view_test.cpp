// SPDX-License-Identifier: MIT
// The cutting window's arithmetic between frames, beats and view columns, and
// the limits of its marks, digit, zoom, beat view and play line.
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "editor/beat_view.h"
#include "editor/cutting_marks.h"
#include "editor/play_line.h"

namespace {

using Mark = CCuttingMarks::Mark;
using Zoom = CCuttingMarks::Zoom;

// Marks on a sample of frameCount frames, moved to frames with Ctrl off.
CCuttingMarks MarksAt(std::int32_t frameCount, std::int32_t start, std::int32_t end)
{
    CCuttingMarks marks;
    marks.Reset(frameCount);
    // In the whole view of a sample of 481 * n frames, column c is frame c * n.
    marks.MoveMark(Mark::End, marks.ColumnOfFrame(end), false, -1);
    // Reset has put the marks on the first and last frame, and a mark is not moved onto or past
    // the other, so start must lie in an earlier column than end. A frame inside a column becomes
    // that column's first: with 48 100 frames, 10 450 goes to column 104 and so to 10 400.
    marks.MoveMark(Mark::Start, marks.ColumnOfFrame(start), false, -1);
    return marks;
}

// The whole view spreads the sample over 481 columns: a frame's column is frame * 481 / frameCount
// and a column's frame is column * frameCount / 481, both truncated. Going there and back can
// therefore lose frames: of 1000 frames, frame 999 is in column 480, which gives back frame 997.
TEST(CuttingMarks, FramesAndColumnsOfTheWholeView)
{
    struct Case {
        std::int32_t frameCount;
        std::int32_t frame;
        int column;            // of the frame
        int vx;                // a column
        std::int32_t atColumn; // its frame
    };
    // The largest count a sample can have in this type. Multiplied by 481 or 480 it passes 32
    // bits, so the products must be made in a wider type.
    constexpr std::int32_t kLargest = std::numeric_limits<std::int32_t>::max();
    const Case cases[] = {
        {48100, 0, 0, 0, 0},         {48100, 99, 0, 1, 100},
        {48100, 100, 1, 480, 48000}, {48100, 48099, 480, 479, 47900},
        {1000, 999, 480, 480, 997},                                                  // truncated both ways
        {1000, 2, 0, 1, 2},          {kLargest, kLargest - 1, 480, 480, 2143019024}, // no product overflows
        {0, 5, 0, 100, 0}, // no sample: everything at 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frameCount) + " frames, frame " + std::to_string(c.frame));
        CCuttingMarks marks;
        marks.Reset(c.frameCount);
        EXPECT_EQ(marks.ColumnOfFrame(c.frame), c.column);
        EXPECT_EQ(marks.FrameAtColumn(c.vx), c.atColumn);
    }
}

TEST(CuttingMarks, TheMagnifiedViewShowsTwentyFramesAColumnRoundingDown)
{
    CCuttingMarks marks = MarksAt(48100, 20000, 48099);
    marks.ToggleZoom(Zoom::Start);
    // The view begins 4810 frames before the mark, half of its 481 * 20 = 9620 frames, which puts
    // the mark in column 4810 / 20 = 240, the middle one.
    ASSERT_EQ(marks.ZoomFirstFrame(), 20000 - 4810);
    const std::int32_t z = marks.ZoomFirstFrame();
    struct Case {
        std::int32_t frame;
        int column;
    };
    // Frames left of the view must get negative columns. Plain integer division would turn z - 1
    // into -1 / 20 = 0 and show a mark just outside the view in its first column; rounding down
    // gives -1.
    const Case columns[] = {{z - 21, -2}, {z - 20, -1}, {z - 1, -1},     {z, 0},
                            {z + 19, 0},  {z + 20, 1},  {z + 9619, 480}, {z + 9620, 481}};
    for (const Case& c : columns)
        EXPECT_EQ(marks.ColumnOfFrame(c.frame), c.column) << "frame " << c.frame;
    EXPECT_EQ(marks.FrameAtColumn(0), z);
    EXPECT_EQ(marks.FrameAtColumn(480), z + 9600);

    // A sample shorter than the view: a column past its end is its last frame.
    CCuttingMarks short_ = MarksAt(5000, 0, 4999);
    short_.ToggleZoom(Zoom::End);
    EXPECT_EQ(short_.ZoomFirstFrame(), 0);
    EXPECT_EQ(short_.FrameAtColumn(249), 4980);
    // Column 250 would be frame 250 * 20 = 5000, one past the last, so it is held to 4999.
    EXPECT_EQ(short_.FrameAtColumn(250), 4999);
    EXPECT_EQ(short_.FrameAtColumn(480), 4999);
}

TEST(CuttingMarks, TheZoomButtonsCentreOnTheirMarkInsideTheSample)
{
    struct Case {
        const char* name;
        std::int32_t frameCount, start, end;
        Zoom around;
        std::int32_t first;
    };
    // The first frame is the mark less 4810, held between 0 and frameCount - 9621: 4900 gives 90,
    // and 4800 gives 0. An end mark on 48 099 would give 43 289 and is held to 38 479, which
    // leaves the mark at (48 099 - 38 479) / 20 = column 481, one past the last. For a sample
    // shorter than the view the upper limit is negative, and 0 wins.
    const Case cases[] = {
        {"a start mark near the start shows the first 9620 frames", 48100, 1000, 48099, Zoom::Start, 0},
        {"a start mark less than 4810 in", 48100, 4800, 48099, Zoom::Start, 0},
        {"a start mark more than 4810 in", 48100, 4900, 48099, Zoom::Start, 90},
        {"an end mark on the last frame lies just past the view", 48100, 0, 48099, Zoom::End, 48100 - 9621},
        {"a sample of exactly 9621 frames", 9621, 0, 9620, Zoom::End, 0},
        {"a sample shorter than the view, from its first frame", 5000, 0, 4999, Zoom::End, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCuttingMarks marks = MarksAt(c.frameCount, c.start, c.end);
        ASSERT_EQ(marks.StartMark(), c.start);
        marks.ToggleZoom(c.around);
        EXPECT_EQ(marks.ZoomView(), c.around);
        EXPECT_EQ(marks.ZoomFirstFrame(), c.first);
        // Row 45 at the digit's own column is a hit in the whole view, so it is the zoom that
        // makes this false.
        EXPECT_FALSE(marks.OnDigit(marks.DigitColumn(), 45)) << "no digit in the magnified view";
    }
    CCuttingMarks marks = MarksAt(48100, 20000, 40000);
    marks.ToggleZoom(Zoom::Start);
    marks.ToggleZoom(Zoom::End);
    EXPECT_EQ(marks.ZoomView(), Zoom::End) << "the other button moves the view to its mark";
    EXPECT_EQ(marks.ZoomFirstFrame(), 40000 - 4810);
    marks.ToggleZoom(Zoom::End);
    EXPECT_EQ(marks.ZoomView(), Zoom::Off) << "its own button goes back to the whole view";
}

TEST(CuttingMarks, APressTakesTheMarkWithinTwoColumnsTheStartMarkFirst)
{
    const CCuttingMarks marks = MarksAt(48100, 10000, 10400); // columns 100 and 104
    struct Case {
        int vx, vy;
        Mark taken;
    };
    // The start mark is taken from columns 98 to 102 and the end mark from 102 to 106. Column 102
    // is within reach of both and goes to the start mark. Rows count from 0 to 48.
    const Case cases[] = {
        {98, 20, Mark::Start}, {97, 20, Mark::None},  {102, 20, Mark::Start}, {103, 20, Mark::End},
        {106, 20, Mark::End},  {107, 20, Mark::None}, {100, 0, Mark::Start},  {100, 48, Mark::Start},
        {100, -1, Mark::None}, {100, 49, Mark::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(marks.MarkAt(c.vx, c.vy), c.taken) << c.vx << "," << c.vy;
}

TEST(CuttingMarks, MarksNeverCrossAndCtrlKeepsTheMarkBeatsApart)
{
    constexpr std::int32_t kBeat = 2000;
    struct Case {
        const char* name;
        Mark mark;
        int vx;
        bool ctrl;
        std::int32_t beatLength;
        std::int32_t start, end; // afterwards, from marks at 10 000 and 20 000
    };
    // A move that would meet or cross the other mark is refused whole, leaving both where they
    // were, not stopped at the nearest free column. With Ctrl the other mark is placed 3 beats
    // away and then held to the sample: 15 000 + 3 * 20 000 = 75 000 becomes 48 099, and 25 000 -
    // 60 000 becomes 0. With a beat length of -1 the other mark stays.
    const Case cases[] = {
        {"the start mark up to just before the end mark", Mark::Start, 199, false, kBeat, 19900, 20000},
        {"not onto the end mark", Mark::Start, 200, false, kBeat, 10000, 20000},
        {"nor past it", Mark::Start, 300, false, kBeat, 10000, 20000},
        {"the end mark down to just after the start mark", Mark::End, 101, false, kBeat, 10000, 10100},
        {"not onto the start mark", Mark::End, 100, false, kBeat, 10000, 20000},
        {"held to the view", Mark::Start, -50, false, kBeat, 0, 20000},
        {"Ctrl: the end mark follows", Mark::Start, 50, true, kBeat, 5000, 5000 + 3 * kBeat},
        {"Ctrl: held to the last frame", Mark::Start, 150, true, 20000, 15000, 48099},
        {"Ctrl: the start mark follows", Mark::End, 300, true, kBeat, 30000 - 3 * kBeat, 30000},
        {"Ctrl: held to the first frame", Mark::End, 250, true, 20000, 0, 25000},
        {"Ctrl without a beat length", Mark::Start, 50, true, -1, 5000, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, since a move changes the marks that the next case would start
        // from.
        CCuttingMarks marks = MarksAt(48100, 10000, 20000);
        marks.RaiseBeats();
        marks.RaiseBeats(); // 3 beats between the marks
        marks.MoveMark(c.mark, c.vx, c.ctrl, c.beatLength);
        EXPECT_EQ(marks.StartMark(), c.start);
        EXPECT_EQ(marks.EndMark(), c.end);
    }
}

TEST(CuttingMarks, TheReadoutFollowsADraggedMarkAndSaysWhenABeatIsLost)
{
    // A loop of 16 beats of 29 400 frames; in the whole view a column is 978
    // frames, so the drag reaches the frame of a column.
    constexpr std::int32_t kBeat = 29400, kFrames = 16 * kBeat;
    CCuttingMarks marks;
    marks.Reset(kFrames);
    for (int i = 1; i < 8; ++i)
        marks.RaiseBeats();
    // Eight beats of 29 400 frames are 44 100 * 60 / 29 400 = 90 beats a minute, and 16 of them
    // fill the sample exactly, so there is no warning.
    ASSERT_TRUE(marks.PlaceMarks(0, 8 * kBeat, 8));
    EXPECT_EQ(marks.Readout().text, "8 beats \u00b7 29 400 frames \u00b7 90.00 BPM");
    EXPECT_EQ(marks.Readout().warning, "");

    // A late end mark: the frames and the tempo jump as it is dragged, and
    // the grid it gives no longer holds the sixteenth beat.
    marks.MoveMark(Mark::End, marks.ColumnOfFrame(8 * kBeat) + 1, false, -1);
    // Frame 235 200 is in column 240, and column 241 is frame 235 691. An eighth of that is 29
    // 461.4 frames, or 89.81 beats a minute, and 470 400 / 29 461.4 = 15.97, so the sixteenth beat
    // no longer fits whole.
    ASSERT_GT(marks.EndMark(), 8 * kBeat);
    const CMarksReadout readout = marks.Readout();
    EXPECT_EQ(readout.text, "8 beats \u00b7 29 461 frames \u00b7 89.81 BPM");
    EXPECT_EQ(readout.warning, "15 beats fit, not 16");

    // The digit is part of it.
    marks.LowerBeats();
    // rfind at position 0 finds the text only at the very beginning, so this checks a prefix.
    EXPECT_EQ(marks.Readout().text.rfind("7 beats", 0), 0u) << marks.Readout().text;
}

TEST(CuttingMarks, DetectedMarksShowInTheWholeViewWhenTheyFitTheSample)
{
    struct Case {
        const char* name;
        std::int32_t start, end;
        int beats;
        bool placed;
    };
    // Marks are accepted when 0 <= start < end <= 48 099 and the beats are from 1 to 9, the range
    // of the digit.
    const Case cases[] = {
        {"inside", 1000, 40000, 4, true},
        {"from the first to the last frame", 0, 48099, 9, true},
        {"past the last frame", 1000, 48100, 4, false},
        {"before the first", -1, 40000, 4, false},
        {"start not before end", 2000, 2000, 1, false},
        {"no beat", 1000, 40000, 0, false},
        {"more than the digit says", 1000, 40000, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCuttingMarks marks = MarksAt(48100, 10000, 20000);
        // Zoomed in beforehand, so that the two outcomes differ: accepted marks bring back the
        // whole view, while refused ones leave the marks, the digit and the zoom untouched.
        marks.ToggleZoom(Zoom::End);
        EXPECT_EQ(marks.PlaceMarks(c.start, c.end, c.beats), c.placed);
        EXPECT_EQ(marks.StartMark(), c.placed ? c.start : 10000);
        EXPECT_EQ(marks.EndMark(), c.placed ? c.end : 20000);
        EXPECT_EQ(marks.MarkBeats(), c.placed ? c.beats : 1);
        EXPECT_EQ(marks.ZoomView(), c.placed ? Zoom::Off : Zoom::End);
    }
}

TEST(CuttingMarks, TheSnapReachesThreeColumnsOfTheViewShown)
{
    CCuttingMarks marks;
    marks.Reset(48100); // 100 frames a column
    // Three columns of the view shown: 3 * 100 frames here, 3 * 20 in the magnified view. For the
    // sample of 100 frames a column is less than one frame, and the reach is held to at least 1.
    // Reset also goes back to the whole view, so the zoom does not carry over.
    EXPECT_EQ(marks.SnapReach(), 300);
    marks.ToggleZoom(Zoom::Start);
    EXPECT_EQ(marks.SnapReach(), 60);
    marks.Reset(100); // less than a frame a column
    EXPECT_EQ(marks.SnapReach(), 1);
    // A snapped frame moves the mark as a drag would, never across the other.
    marks.Reset(48100);
    // Unlike MoveMark this takes a frame, so the mark can stand inside a column: 30 123 is not the
    // first frame of any.
    marks.MoveMarkTo(Mark::End, 30123, false, -1);
    EXPECT_EQ(marks.EndMark(), 30123);
    // The end mark is already on this frame, so the move is refused and the start mark stays at 0.
    marks.MoveMarkTo(Mark::Start, 30123, false, -1);
    EXPECT_EQ(marks.StartMark(), 0);
    EXPECT_EQ(marks.DragFrame(-20), 0);
    // The column is held to the view before it is turned into a frame: 600 becomes 480, which is
    // frame 48 000, not the last frame.
    EXPECT_EQ(marks.DragFrame(600), 48000);
}

TEST(CuttingMarks, TheDigitCountsFromOneToNine)
{
    CCuttingMarks marks;
    marks.Reset(48100);
    EXPECT_FALSE(marks.LowerBeats()) << "not below 1";
    // Reset leaves the digit at 1, so these eight raises end at 9.
    for (int beats = 2; beats <= 9; ++beats)
        EXPECT_TRUE(marks.RaiseBeats());
    EXPECT_EQ(marks.MarkBeats(), 9);
    EXPECT_FALSE(marks.RaiseBeats()) << "not above 9";
    EXPECT_EQ(marks.MarkBeats(), 9);
    EXPECT_TRUE(marks.LowerBeats());
    EXPECT_EQ(marks.MarkBeats(), 8);

    // The click zone: rows 41 to 48, columns from the digit's column - 3 to + 2.
    const int digit = marks.DigitColumn();
    // Halfway between the columns of the two marks, here 0 and 480.
    EXPECT_EQ(digit, 240);
    for (const auto& [vx, vy, on] : {std::tuple{digit - 3, 41, true},
                                     {digit + 2, 48, true},
                                     {digit - 4, 45, false},
                                     {digit + 3, 45, false},
                                     {digit, 40, false},
                                     {digit, 49, false}})
        EXPECT_EQ(marks.OnDigit(vx, vy), on) << vx << "," << vy;
}

TEST(BeatView, TheBeatUnderAColumnAndTheArrowsLimits)
{
    CBeatView view;
    view.Reset(20);
    struct Column {
        int vx;
        std::int32_t beat;
    };
    // A beat is 32 columns wide, so fifteen fill columns 0 to 479 and column 480 already belongs
    // to the sixteenth. Columns left of the view count as its first beat.
    for (const Column& c : {Column{-31, 0}, {-1, 0}, {0, 0}, {31, 0}, {32, 1}, {479, 14}, {480, 15}})
        EXPECT_EQ(view.BeatAt(c.vx), c.beat) << c.vx;

    struct Case {
        std::int32_t beats;
        std::int32_t lastFirstShown;
    };
    // The view counts sixteen beats, the last with column 480 alone, so it can begin no later than
    // beats - 16: 20 gives 4, and 16 or fewer give 0.
    for (const Case& c : {Case{20, 4}, {17, 1}, {16, 0}, {3, 0}}) {
        SCOPED_TRACE(c.beats);
        view.Reset(c.beats);
        // Step returns false once it can go no further, which is what ends the loop; a Step that
        // kept returning true would never let the test finish.
        while (view.Step(CBeatView::Direction::Right)) {
        }
        EXPECT_EQ(view.FirstShownBeat(), c.lastFirstShown);
        // BeatAt does not look at the number of beats: with 3 beats column 480 is still beat 15,
        // so a caller must check the result against the sample.
        EXPECT_EQ(view.BeatAt(480), c.lastFirstShown + 15);
        while (view.Step(CBeatView::Direction::Left)) {
        }
        EXPECT_EQ(view.FirstShownBeat(), 0);
    }
}

TEST(BeatView, TheSelectionRunsRightwardsFromThePressedBeatWithinTheSample)
{
    CBeatView view;
    view.Reset(10);
    EXPECT_FALSE(view.SelectAt(-1)) << "left of the view";
    EXPECT_FALSE(view.SelectAt(481)) << "right of the view";
    // Column 320 is inside the view, but its beat, 320 / 32 = 10, is one past the last of ten.
    EXPECT_FALSE(view.SelectAt(10 * 32)) << "past the last beat";
    EXPECT_FALSE(view.HasSelection());
    ASSERT_TRUE(view.SelectAt(3 * 32 + 5));
    EXPECT_EQ(view.SelectionFirst(), 3);
    EXPECT_EQ(view.SelectionLast(), 3);
    struct Move {
        int vx;
        bool changed;
        std::int32_t last;
    };
    // The moves build on one another, so their order matters. ExtendTo returns true when the last
    // beat changes, and otherwise leaves the selection alone: column 900 is held to 480, which is
    // beat 15, and that is ignored rather than cut to beat 9.
    const Move moves[] = {
        {5 * 32, true, 5},  {5 * 32 + 31, false, 5},
        {2 * 32, false, 5}, // left of the first: as it was
        {3 * 32, true, 3},  {9 * 32 + 5, true, 9},
        {900, false, 9}, // held to the view: beat 15, which the sample does not have
        {-100, false, 9},
    };
    for (const Move& m : moves) {
        EXPECT_EQ(view.ExtendTo(m.vx), m.changed) << m.vx;
        EXPECT_EQ(view.SelectionLast(), m.last) << m.vx;
    }
    // Both ends belong to the selection.
    EXPECT_TRUE(view.Selected(3));
    EXPECT_TRUE(view.Selected(9));
    EXPECT_FALSE(view.Selected(2));
}

TEST(BeatView, AutoScrollStartsOncePerDirectionUntilAMoveStopsIt)
{
    CBeatView view;
    view.Reset(30);
    EXPECT_TRUE(view.AutoScroll(CBeatView::Direction::Right));
    EXPECT_FALSE(view.AutoScroll(CBeatView::Direction::Right)) << "running that way already";
    EXPECT_TRUE(view.AutoScroll(CBeatView::Direction::Left)) << "the other way starts again";
    EXPECT_EQ(view.AutoScrollDirection(), CBeatView::Direction::Left);
    view.StopAutoScroll();
    EXPECT_FALSE(view.AutoScrollRunning());
    // Left was the last direction too, so this is true only because stopping forgets it.
    EXPECT_TRUE(view.AutoScroll(CBeatView::Direction::Left));
}

TEST(PlayLine, TheFrameHeardGoesRoundTheStretchAt44100FramesASecond)
{
    CPlayLine line;
    // The frame is the first one plus the elapsed milliseconds * 44.1, truncated and wrapped at
    // the length: after 1 ms 100 + 44, after 99 ms 100 + 4365, and after 100 ms 4410 wraps to 0
    // and gives 100 again. A time before the start gives the first frame.
    line.Start(100, 4410, 1000); // a tenth of a second, from frame 100, started at 1000 ms
    ASSERT_TRUE(line.Playing());
    struct Case {
        std::int64_t now;
        std::int32_t frame;
    };
    for (const Case& c :
         {Case{900, 100}, {1000, 100}, {1001, 144}, {1050, 2305}, {1099, 4465}, {1100, 100}, {1150, 2305}})
        EXPECT_EQ(line.FrameAt(c.now), c.frame) << c.now;
    line.Stop();
    EXPECT_FALSE(line.Playing());
    line.Start(0, 0, 0);
    EXPECT_FALSE(line.Playing()) << "an empty stretch plays nothing";
}

} // namespace
