// SPDX-License-Identifier: MIT
#include "editor/beat_view.h"

#include <algorithm>

void CBeatView::Reset(std::int32_t beats)
{
    *this = CBeatView();
    beatCount = beats;
}

bool CBeatView::SelectAt(int vx)
{
    const std::int32_t beat = BeatAt(vx);
    // A column left of the view is refused by its own test, because BeatAt divides towards zero
    // and would take -5 for the first shown beat.
    if (vx < 0 || vx >= kViewColumns || beat >= beatCount) return false;
    selectionFirst = selectionLast = beat;
    lastDragVx = vx;
    return true;
}

bool CBeatView::ExtendTo(int vx)
{
    // The last column, 480, gives 480 / 32 = 15, so a drag reaches at most the sixteenth beat from
    // the left.
    const std::int32_t beat = BeatAt(std::clamp(vx, 0, kViewColumns - 1));
    if (beat < selectionFirst || beat >= beatCount || beat == selectionLast) return false;
    selectionLast = beat;
    return true;
}

bool CBeatView::Step(Direction direction)
{
    const std::int32_t before = firstShownBeat;
    if (direction == Direction::Left && firstShownBeat > 0) --firstShownBeat;
    // With 20 beats the view stops at beat 4; with 16 or fewer it never moves right.
    if (direction == Direction::Right && firstShownBeat < beatCount - 16) ++firstShownBeat;
    return firstShownBeat != before;
}

void CBeatView::MovedTo(int vx)
{
    lastDragVx = vx;
}

bool CBeatView::AutoScroll(Direction direction)
{
    if (autoScrollRunning && autoScrollDirection == direction) return false;
    autoScrollDirection = direction;
    autoScrollRunning = true;
    return true;
}
