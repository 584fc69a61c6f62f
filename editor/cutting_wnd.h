// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QBasicTimer>
#include <QPoint>

#include "app/command.h"
#include "editor/beat_view.h"
#include "editor/cutting_drawing.h"
#include "editor/cutting_marks.h"
#include "editor/picture_wnd.h"
#include "editor/play_line.h"
#include "graphics/frame_compose.h"
#include "graphics/picture.h"

class CEditorApp;
class CSample;

// Where the sample of the selected slot gets its beat grid and beats are cut
// out. It shows the slot that the sample slots window selects: in marking mode
// (no grid yet) the whole waveform with two marks and the beats between them,
// in beat mode the beats 32 columns apiece, 15 at a time. The right button
// plays while it is held; a left release acts only when its press was here.
class CCuttingWnd : public CPictureWnd {
public:
    static constexpr CRect kRect = {0, 129, 608, 212};
    static constexpr CRect kZoomStartButton = {572, 27, 604, 42};
    static constexpr CRect kZoomEndButton = {572, 46, 604, 61};
    static constexpr CRect kApplyButton = {572, 64, 604, 79};
    static constexpr CRect kResetButton = {572, 27, 604, 42};
    static constexpr CRect kLeftArrow = cutting::kLeftArrow;
    static constexpr CRect kRightArrow = cutting::kRightArrow;

    static constexpr std::int32_t kZoomFrames = CCuttingMarks::kZoomFrames;
    static constexpr std::int32_t kZoomFramesPerColumn = CCuttingMarks::kZoomFramesPerColumn;
    static constexpr int kAutoScrollMilliseconds = 100;
    static constexpr int kPlayLineMilliseconds = 30;

    using Zoom = CCuttingMarks::Zoom;
    enum class DragKind { None, StartMark, EndMark, Selection };
    using Direction = CBeatView::Direction;

    CCuttingWnd(CEditorApp& app, QWidget* parent);
    ~CCuttingWnd() override;

    // Shows the sample of a slot (0 to 3), or none (-1), and starts over.
    void ShowSlot(int newSlot);
    // DETECT (the key D): in marking mode, the beats of the sample found and
    // the two marks placed around the most whole beats the digit can say,
    // snapped to its hits; nothing is applied until APPLY. A build without
    // beat detection, or a sample in which no beat can be heard, is told so.
    void Detect();
    // Called by the fragment window when the left button goes up at the end of
    // a drag of this window's selection, with the screen point of the release.
    void FragmentDragEnded(const QPoint& globalPoint);

    // The state, for the owner's tests and the drawing.
    int Slot() const { return slot; }
    bool BeatMode() const;
    std::int32_t StartMark() const { return marks.StartMark(); }
    std::int32_t EndMark() const { return marks.EndMark(); }
    int MarkBeats() const { return marks.MarkBeats(); }
    Zoom ZoomView() const { return marks.ZoomView(); }
    std::int32_t ZoomFirstFrame() const { return marks.ZoomFirstFrame(); }
    std::int32_t FirstShownBeat() const { return beats.FirstShownBeat(); }
    std::int32_t SelectionFirst() const { return beats.SelectionFirst(); }
    std::int32_t SelectionLast() const { return beats.SelectionLast(); }
    DragKind Drag() const { return gesture; }
    bool AutoScrollRunning() const { return beats.AutoScrollRunning(); }
    bool AutoScrollTimerActive() const { return scrollTimer.isActive(); }
    // The window column of the play position line, or -1 when none shows.
    int PlayColumn() const { return playColumnShown; }

    // What the two timers do on each tick, for tests that step them.
    void AutoScrollTick();
    void PlayLineTick();

    // Milliseconds since some fixed moment; replaceable in tests.
    std::function<std::int64_t()> clock;
    // Makes the magnified view of 9620 frames from the first frame, 481 x 49;
    // replaceable in tests. Throws std::bad_alloc when memory runs out.
    std::function<std::unique_ptr<CPicture>(CSample&, std::int32_t firstFrame)> zoomPictureMaker;

protected:
    void Compose(CPicture& picture) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void CancelDrag() override;
    void StopAudition() override;

private:
    // No memory for the magnified view: one warning, after the event.
    class CZoomReport final : public CCommandReport {
    public:
        explicit CZoomReport(QObject& owner) : window(owner) {}
        void NoMemory(const char* text) const override;

    private:
        QObject& window;
        mutable bool reported = false;
    };

    CSample* Shown() const;
    // Where a mark dragged to column vx goes: with Shift, snapped to the
    // nearest hit of the sample, or a zero crossing where no hit is near.
    std::int32_t DragFrame(int vx, bool snap);

    // Marking mode.
    void MarkingPress(int vx, int vy);
    void MarkingRelease(QPoint p);
    void ToggleZoom(Zoom around);
    void MakeZoomPicture();
    void Apply();
    // Beat mode.
    void BeatPress(int vx, int vy, QPoint globalPoint);
    void BeatRelease(QPoint p);
    void SelectionMove(int vx);
    void ExtendSelection(int vx);
    void AutoScroll(Direction direction);
    void Step(Direction direction);
    void MakeBeatPicture();
    void Reset();
    // Both.
    void RightPress(int vx, int vy);
    void EndDrag();
    // The play position line of an audition in marking mode.
    void StartPlayLine(std::int32_t first, std::int32_t count);
    void StopPlayLine();
    QRect PlayLineRect() const;

    CEditorApp& app;
    CPicture mainBand;
    CPicture altBand;
    int bandEntries = 0;
    CFrameColours colours;

    int slot = -1;
    std::unique_ptr<CPicture> wholePicture; // marking mode
    std::unique_ptr<CPicture> zoomPicture;  // while zoomed; null if it could not be made
    std::unique_ptr<CPicture> beatPicture;  // beat mode
    CCuttingMarks marks;
    // The hits of the shown sample, found once by DETECT or the first snap
    // (empty when none could be heard); none before.
    std::optional<std::vector<std::int64_t>> onsets;
    CBeatView beats;
    CZoomReport zoomReport;

    DragKind gesture = DragKind::None; // the left drag in progress
    QBasicTimer scrollTimer;
    QPoint pressPoint; // screen point of the press that began the last fragment drag

    CPlayLine playLine;
    int playColumnShown = -1;
    QBasicTimer playTimer;
};
