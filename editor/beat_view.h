// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "model/pattern.h"

// The cutting window's beat mode without the window: which beats of a
// gridded sample are shown (15 at a time, 32 columns apiece), the selection
// of a run of beats, and the auto-scroll of a selection drag past either side
// of the view.
class CBeatView {
public:
    static constexpr int kViewColumns = 481;

    enum class Direction { Left, Right };

    // Starts over on a sample of beatCount beats: from its first beat, with
    // no selection.
    void Reset(std::int32_t beats);

    std::int32_t FirstShownBeat() const { return firstShownBeat; }
    std::int32_t SelectionFirst() const { return selectionFirst; }
    std::int32_t SelectionLast() const { return selectionLast; }
    bool HasSelection() const { return selectionFirst != -1; }
    bool AutoScrollRunning() const { return autoScrollRunning; }
    Direction AutoScrollDirection() const { return autoScrollDirection; }

    // The beat under view column vx, dividing towards zero: vx -31 .. -1 is
    // the first shown beat too.
    std::int32_t BeatAt(int vx) const { return firstShownBeat + vx / kBeatColumns; }
    bool Selected(std::int32_t beat) const
    {
        return HasSelection() && selectionFirst <= beat && beat <= selectionLast;
    }
    // A press at column vx in the view on a beat the sample has selects that
    // beat alone; false (nothing changed) elsewhere.
    bool SelectAt(int vx);
    void ClearSelection() { selectionFirst = selectionLast = -1; }
    // The selection runs from its first beat rightwards to the beat at column
    // vx (held to the view): left of the first, and past the sample's last
    // beat, it stays. False when it did not change.
    bool ExtendTo(int vx);
    // One beat left or right, within the sample: the right arrow stops where
    // the last 16 beats begin. False when the view did not move.
    bool Step(Direction direction);

    // A move of a selection drag to column vx: any move ends the repetition,
    // a move outside the view starts it (AutoScroll). The drag's last column
    // is kept for the ticks.
    void MovedTo(int vx);
    int LastDragColumn() const { return lastDragVx; }
    // Scrolling starts in the direction unless it runs that way already;
    // true when it starts (the caller steps at once and starts its timer).
    bool AutoScroll(Direction direction);
    void StopAutoScroll() { autoScrollRunning = false; }

private:
    std::int32_t beatCount = 0;
    std::int32_t firstShownBeat = 0;
    std::int32_t selectionFirst = -1; // -1: no selection
    std::int32_t selectionLast = -1;
    int lastDragVx = 0;
    bool autoScrollRunning = false;
    Direction autoScrollDirection = Direction::Left;
};
