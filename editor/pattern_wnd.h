// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

#include <QCursor>
#include <QPoint>

#include "app/pattern_commands.h"
#include "editor/canvas_wnd.h"
#include "editor/drag_state.h"
#include "editor/pattern_strip.h"
#include "graphics/picture.h"
#include "model/pattern.h"

class CEditorApp;

// Where patterns are arranged: the current pattern as a strip of 15 beats with
// its fragments and the loop marks of its four tracks, the legend of flags and
// loop ends above it, and the controls around it. Fragments arrive from the
// fragment window; fragments, flags and loop ends are moved within the strip
// and dragged off it to take them out. Every drop is previewed on the strip at
// each mouse move; while a stream plays, a cursor shows the beat being heard.
//
// The pattern list lives in the project, where the reader and the writer of
// project files find it; this window holds it and is the one that shows and
// edits it.
class CPatternWnd : public CCanvasWnd {
public:
    static constexpr CRect kRect = {0, 212, 608, 309};
    // The controls, tested in this order on a left press.
    static constexpr CRect kLeftArrow = {43, 38, 55, 62};
    static constexpr CRect kRightArrow = {556, 38, 568, 62};
    static constexpr CRect kUpArrow = {293, 8, 317, 20};
    static constexpr CRect kDownArrow = {293, 81, 317, 93};
    static constexpr CRect kPlayButton = {479, 81, 494, 93};
    static constexpr CRect kStopButton = {498, 81, 514, 93};
    static constexpr CRect kRenderButton = {530, 81, 546, 93};
    static constexpr CRect kNewButton = {572, 25, 604, 40};
    static constexpr CRect kDeleteButton = {572, 43, 604, 58};
    static constexpr CRect kBarLengthButton = {572, 60, 604, 75};
    static constexpr CRect kGroupBox = {106, 76, 119, 92};
    static constexpr CRect kPlayGroupButton = {123, 78, 138, 90};
    static constexpr CRect kRenderGroupButton = {148, 78, 164, 90};
    // The strip as drawn, and as the mouse finds it: one column and one row
    // more, so that x - 65 = 480 addresses the beat just right of the view.
    static constexpr CRect kStrip = {65, 26, 545, 75};
    static constexpr CRect kStripForMouse = {65, 26, 546, 76};
    static constexpr QPoint kGroupDigit = {110, 80};
    // The project's tempo in the small font, ending left of the pattern's
    // play controls; a click opens the tempo dialog.
    static constexpr CRect kTempoReadout = {330, 82, 431, 93};
    static constexpr QPoint kTempoTextEnd = {430, 84};

    using DragKind = CStripItem::Kind;

    CPatternWnd(CEditorApp& app, QWidget* parent);
    ~CPatternWnd() override;

    // Called by the fragment window inside its left press on a fragment: this
    // window takes the mouse and carries the fragment until the release.
    void BeginFragmentDrag(std::int32_t id);

    void ScrollLeft();
    void ScrollRight();

    // The project has been cleared: the view starts over and a drag ends
    // (there is nothing to put back into).
    void ProjectCleared();
    // The engine's buffer notices: the cursor follows the beat being heard.
    void ShowHeardBeat();

    // The keys: play or stop the pattern or its group, page.
    void PlayOrStop(bool group);
    void PageUp();
    void PageDown();

    std::int32_t FirstVisibleBeat() const { return firstVisibleBeat; }
    DragKind Dragging() const { return gesture.item.kind; }
    bool DragFromStrip() const { return gesture.fromStrip; }
    // The beat the cursor shows, -1 for none.
    std::int32_t HeardBeat() const { return shownHeardBeat; }

    // The project's own container, shown and edited here.
    CPatternList& patterns;

protected:
    void ComposeCanvas(CCanvas& canvas) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // A drag ends without a drop, and an item picked up from the strip is put
    // back where it was.
    void CancelDrag() override;

private:
    void LeftPress(QPoint p);
    void RightPress(QPoint p);
    bool PressControl(QPoint p);
    void PickUpFromStrip(QPoint p);
    void PickUpFromLegend(QPoint p);
    void StartDrag(const CStripItem& item, bool fromStrip, QPoint p);
    void EndDrag(bool dropped);
    QCursor DragCursor(bool inStrip) const;
    std::int32_t BeatUnder(QPoint p) const;

    // The strip as the drag and the sound now stand, into the canvas.
    void ComposeStrip(CCanvas& canvas);
    void ShowStrip();
    std::int32_t HeardBeatNow() const;

    CEditorApp& app;
    CPicture mainBand;
    CPicture altBand;
    CStripPictures stripPictures;
    QCursor addCursor;    // 303
    QCursor removeCursor; // 301

    std::int32_t firstVisibleBeat = 0;
    // The gesture in progress: what a left drag carries (nothing: no drag),
    // whether it was picked up from the strip, where the pointer was at its
    // last move (none before the first, when the strip still shows what it
    // showed at the press), and the current pattern as it was before the item
    // was picked up.
    struct CStripGesture {
        CStripItem item;
        bool fromStrip = false;
        std::optional<QPoint> point;
        std::optional<CPattern::CArrangement> pickUp;
    };
    CStripGesture gesture;
    CDragState carry;
    std::int32_t shownHeardBeat = -1;
};
