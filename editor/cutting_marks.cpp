// SPDX-License-Identifier: MIT
#include "editor/cutting_marks.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Division rounding towards minus infinity.
std::int64_t FloorDivide(std::int64_t a, std::int64_t b)
{
    // Plain division would turn -1 / 20 into 0; here -1 and -20 both give -1, and -21 gives -2. b
    // must be positive.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

void CCuttingMarks::Reset(std::int32_t sampleFrames)
{
    frameCount = sampleFrames;
    startMark = 0;
    // An empty sample gets both marks on frame 0, not an end mark at -1.
    endMark = std::max(sampleFrames - 1, 0);
    markBeats = 1;
    zoom = Zoom::Off;
    zoomFirstFrame = 0;
}

int CCuttingMarks::ColumnOfFrame(std::int32_t f) const
{
    // The guard keeps an empty sample from dividing by zero. With 48100 frames, frame 250 falls in
    // column 2, and FrameAtColumn(2) gives back 200, the column's first frame.
    if (zoom == Zoom::Off) return frameCount > 0 ? int(std::int64_t(f) * kViewColumns / frameCount) : 0;
    return int(FloorDivide(std::int64_t(f) - zoomFirstFrame, kZoomFramesPerColumn));
}

std::int32_t CCuttingMarks::FrameAtColumn(int vx) const
{
    if (zoom == Zoom::Off) return std::int32_t(std::int64_t(frameCount) * vx / kViewColumns);
    const std::int64_t f = std::int64_t(kZoomFramesPerColumn) * vx + zoomFirstFrame;
    return std::int32_t(std::min<std::int64_t>(f, frameCount - 1));
}

bool CCuttingMarks::OnDigit(int vx, int vy) const
{
    const int digit = DigitColumn();
    // The zone follows the digit as ComposeMarking draws it: three columns left of the middle,
    // from row 41 of the view, which is window row 69.
    return zoom == Zoom::Off && vy >= 41 && vy <= 48 && vx >= digit - 3 && vx <= digit + 2;
}

CCuttingMarks::Mark CCuttingMarks::MarkAt(int vx, int vy) const
{
    if (vy < 0 || vy > 48) return Mark::None;
    // Widened before subtracting, so a far-off column cannot overflow. Where both marks are in
    // reach, the start mark wins.
    if (std::abs(std::int64_t(vx) - StartColumn()) <= 2) return Mark::Start;
    if (std::abs(std::int64_t(vx) - EndColumn()) <= 2) return Mark::End;
    return Mark::None;
}

bool CCuttingMarks::RaiseBeats()
{
    if (markBeats >= kMaxMarkBeats) return false;
    ++markBeats;
    return true;
}

bool CCuttingMarks::LowerBeats()
{
    if (markBeats <= 1) return false;
    --markBeats;
    return true;
}

std::int32_t CCuttingMarks::DragFrame(int vx) const
{
    return FrameAtColumn(std::clamp(vx, 0, kViewColumns - 1));
}

void CCuttingMarks::MoveMark(Mark mark, int vx, bool keepApart, std::int32_t beatLength)
{
    MoveMarkTo(mark, DragFrame(vx), keepApart, beatLength);
}

std::int32_t CCuttingMarks::SnapReach() const
{
    const std::int64_t perColumn =
        zoom == Zoom::Off ? std::int64_t(frameCount) / kViewColumns : std::int64_t(kZoomFramesPerColumn);
    // With fewer than 481 frames perColumn is 0, and the floor of 1 applies; 48100 frames give
    // 300.
    return std::int32_t(std::max<std::int64_t>(3 * perColumn, 1));
}

bool CCuttingMarks::PlaceMarks(std::int32_t start, std::int32_t end, int beats)
{
    if (start < 0 || end >= frameCount || start >= end || beats < 1 || beats > kMaxMarkBeats) return false;
    startMark = start;
    endMark = end;
    markBeats = beats;
    zoom = Zoom::Off;
    return true;
}

void CCuttingMarks::MoveMarkTo(Mark mark, std::int32_t f, bool keepApart, std::int32_t beatLength)
{
    // A beat length of -1 means there is none, so the other mark stays put.
    const bool apart = keepApart && beatLength != -1;
    const std::int64_t length = std::int64_t(markBeats) * beatLength;
    // A move that would reach or pass the other mark changes neither. With 2 mark beats of 1000
    // frames kept apart, a start at 500 pulls the end to 2500.
    if (mark == Mark::Start && f < endMark) {
        startMark = f;
        if (apart) endMark = std::int32_t(std::min<std::int64_t>(startMark + length, frameCount - 1));
    } else if (mark == Mark::End && f > startMark) {
        endMark = f;
        if (apart) startMark = std::int32_t(std::max<std::int64_t>(endMark - length, 0));
    }
}

void CCuttingMarks::ToggleZoom(Zoom around)
{
    if (zoom == around) {
        zoom = Zoom::Off;
        return;
    }
    std::int64_t first = std::int64_t(around == Zoom::Start ? startMark : endMark) - kZoomFrames / 2;
    if (first < 0) first = 0;
    // For 10000 frames and a mark on 9999, first drops from 5189 to 379, so the view ends on frame
    // 9998.
    if (frameCount - first - 1 < kZoomFrames) first = std::int64_t(frameCount) - kZoomFrames - 1;
    // Needed again, as a sample of 5000 frames has just given -4621.
    if (first < 0) first = 0;
    zoom = around;
    zoomFirstFrame = std::int32_t(first);
}
