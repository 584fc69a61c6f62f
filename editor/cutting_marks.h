// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "model/tempo.h"

// The cutting window's marking mode without the window: the two marks on a
// sample of frameCount frames, the number of beats between them (the digit),
// and the magnified view, with the arithmetic between frames and the 481
// columns of the view. Every product is formed in 64 bits.
class CCuttingMarks {
public:
    static constexpr int kViewColumns = 481;
    static constexpr std::int32_t kZoomFrames = 9620;
    static constexpr std::int32_t kZoomFramesPerColumn = 20;
    static constexpr int kMaxMarkBeats = 9;

    enum class Zoom { Off, Start, End };
    enum class Mark { None, Start, End };

    // Starts over on a sample: the marks on its first and last frame, one
    // beat between them, the whole view.
    void Reset(std::int32_t sampleFrames);

    std::int32_t StartMark() const { return startMark; }
    std::int32_t EndMark() const { return endMark; }
    int MarkBeats() const { return markBeats; }
    Zoom ZoomView() const { return zoom; }
    std::int32_t ZoomFirstFrame() const { return zoomFirstFrame; }

    // The view column of a frame and the frame at a view column. The whole
    // view divides towards zero; the magnified one rounds down, so that a
    // frame left of the view lies left of it, and holds a mark to the last
    // frame of a sample shorter than the view.
    int ColumnOfFrame(std::int32_t frame) const;
    std::int32_t FrameAtColumn(int vx) const;
    int StartColumn() const { return ColumnOfFrame(startMark); }
    int EndColumn() const { return ColumnOfFrame(endMark); }
    int DigitColumn() const { return (StartColumn() + EndColumn()) / 2; }
    // The digit's click zone (the whole view only), in view coordinates.
    bool OnDigit(int vx, int vy) const;
    // The mark a press at the point takes: within 2 columns of one, the start
    // mark first, inside the view's rows.
    Mark MarkAt(int vx, int vy) const;

    // What the marks give as they stand: beats, frames per beat and tempo, and
    // a beat the grid would lose over the sample (MarksReadout). Shown the
    // whole time marking lasts, so a late mark shows as it is dragged.
    CMarksReadout Readout() const { return MarksReadout(startMark, endMark, markBeats, frameCount); }

    // The digit counts up to 9 and down to 1; false at the limit.
    bool RaiseBeats();
    bool LowerBeats();
    // A mark drag's move to column vx (held to the view). A mark never reaches
    // or passes the other one. With keepApart and a beat length, the other
    // mark follows at the mark beats' length of the project's beats, held to
    // the sample.
    void MoveMark(Mark mark, int vx, bool keepApart, std::int32_t beatLength);
    // The same to a frame (a column's frame moved on by the snap of Shift).
    void MoveMarkTo(Mark mark, std::int32_t frame, bool keepApart, std::int32_t beatLength);
    // The frame a drag to column vx reaches (held to the view).
    std::int32_t DragFrame(int vx) const;
    // How far a snapping mark looks for an onset or a zero crossing: three
    // columns of the view shown, at least one frame.
    std::int32_t SnapReach() const;
    // The marks found by detection, with the beats between them (1 to 9),
    // shown in the whole view; marks outside the sample, or not start before
    // end, change nothing and give false.
    bool PlaceMarks(std::int32_t start, std::int32_t end, int beats);
    // The zoom buttons: the magnified view around the mark, or back to the
    // whole view when it is shown around that mark already. The 9620 frames
    // shown centre on the mark and stay inside the sample, one frame short of
    // its end; a sample shorter than the view is shown from its first frame.
    void ToggleZoom(Zoom around);

private:
    std::int32_t frameCount = 0;
    std::int32_t startMark = 0;
    std::int32_t endMark = 0;
    int markBeats = 1;
    Zoom zoom = Zoom::Off;
    std::int32_t zoomFirstFrame = 0;
};
