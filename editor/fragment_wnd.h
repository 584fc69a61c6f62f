// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QCursor>

#include "editor/canvas_wnd.h"
#include "editor/drag_state.h"
#include "graphics/picture.h"
#include "model/fragment.h"

class CEditorApp;

// Every fragment of the project as its picture, in rows, in the order of the
// list. Fragments arrive from the cutting window (BeginNewFragment) and leave
// for the pattern window (a press hands them over); buttons delete the selected
// fragment or add a reversed or an inverted copy of it, two small ones scroll
// by a row, and the right button held on a fragment plays it.
//
// Its rectangle reaches 19 rows below the main window, which shows only the
// upper 101: a drop is tested against that visible part. The fragment list
// lives in the project, where the reader and the writer of project files find
// it; this window holds it and is the one that shows and edits it.
class CFragmentWnd : public CCanvasWnd {
public:
    static constexpr CRect kRect = {0, 309, 608, 429};
    static constexpr CRect kVisiblePart = {0, 0, 608, 101};
    // Tested in this order on a left press; they do not overlap.
    static constexpr CRect kDeleteButton = {572, 25, 604, 40};
    static constexpr CRect kInvertedCopyButton = {572, 43, 604, 58};
    static constexpr CRect kReversedCopyButton = {572, 61, 604, 76};
    static constexpr CRect kScrollUpButton = {293, 10, 317, 22};
    static constexpr CRect kScrollDownButton = {293, 83, 317, 95};
    // Always drawn from the alternate band.
    static constexpr CRect kAlternateArea = {435, 83, 567, 410};

    // The row layout: each row has 481 columns of room from x = 65, the first
    // row's top is y = 26 and every further row lies 25 lower; a picture fits
    // when it is narrower than the room left, and takes its width and 4 more.
    static constexpr int kRowLeft = 65;
    static constexpr int kRowRoom = 481;
    static constexpr int kFirstRowTop = 26;
    static constexpr int kRowStep = 25;
    static constexpr int kGap = 4;
    static constexpr int kThirdRowTop = kFirstRowTop + 2 * kRowStep;

    CFragmentWnd(CEditorApp& app, QWidget* parent);
    ~CFragmentWnd() override;

    // Called by the cutting window when the user presses on its selection of
    // beats, inside that press: cuts the beats firstBeat .. endBeat - 1 of the
    // slot's sample into a new fragment and takes the mouse until the left
    // button goes up. There the cutting window is told FragmentDragEnded, and
    // the fragment is appended when the release lies in this window's visible
    // part, else discarded (its id stays used).
    void BeginNewFragment(int slot, std::int32_t firstBeat, std::int32_t endBeat);
    bool NewFragmentDragging() const { return gesture != nullptr; }

    // The project has been cleared: the first fragment is selected again.
    void ProjectCleared();

    // Where a fragment lies: its index in the list and its rectangle.
    struct CPlaced {
        int index;
        CRect rect;
    };
    // The fragments laid out from the first shown one. Drawn: only those in
    // the first two rows. Otherwise all of them, as a press finds them.
    std::vector<CPlaced> Layout(bool drawnOnly) const;
    int FirstShown() const { return firstShown; }
    // While it is not below the count, no fragment is selected.
    int Selected() const { return selected; }

    // The project's own container, shown and edited here.
    CFragmentList& fragments;

protected:
    void ComposeCanvas(CCanvas& canvas) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // A new-fragment drag ends without a drop: the fragment is discarded (its
    // id stays used).
    void CancelDrag() override;
    void StopAudition() override;

private:
    // Index of the shown fragment under the point, or -1; also in the rows
    // beyond the second, which are not drawn.
    int FragmentAt(QPoint p) const;
    void ScrollUp();
    void ScrollDown();

    CEditorApp& app;
    CPicture mainBand;
    CPicture altBand;
    QCursor addCursor; // 303
    int firstShown = 0;
    int selected = 0;
    // The gesture in progress: a new fragment cut from the cutting window's
    // selection, carried until it is dropped.
    std::unique_ptr<CFragment> gesture;
    CDragState carry;
};
