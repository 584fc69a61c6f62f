// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QBasicTimer>
#include <QPoint>

#include "app/command.h"
#include "editor/cutting_drawing.h"
#include "editor/picture_wnd.h"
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

    static constexpr std::int32_t kZoomFrames = 9620;
    static constexpr std::int32_t kZoomFramesPerColumn = 20;
    static constexpr int kAutoScrollMilliseconds = 100;
    static constexpr int kPlayLineMilliseconds = 30;

    enum class Zoom { Off, Start, End };
    enum class DragKind { None, StartMark, EndMark, Selection };
    enum class Direction { Left, Right };

    CCuttingWnd(CEditorApp& app, QWidget* parent);
    ~CCuttingWnd() override;

    // Shows the sample of a slot (0 to 3), or none (-1), and starts over.
    void ShowSlot(int newSlot);
    // Called by the fragment window when the left button goes up at the end of
    // a drag of this window's selection, with the screen point of the release.
    void FragmentDragEnded(const QPoint& globalPoint);

    // The state, for the owner's tests and the drawing.
    int Slot() const { return slot; }
    bool BeatMode() const;
    std::int32_t StartMark() const { return startMark; }
    std::int32_t EndMark() const { return endMark; }
    int MarkBeats() const { return markBeats; }
    Zoom ZoomView() const { return zoom; }
    std::int32_t ZoomFirstFrame() const { return zoomFirstFrame; }
    std::int32_t FirstShownBeat() const { return firstShownBeat; }
    std::int32_t SelectionFirst() const { return selectionFirst; }
    std::int32_t SelectionLast() const { return selectionLast; }
    DragKind Drag() const { return gesture; }
    bool AutoScrollRunning() const { return autoScrollRunning; }
    bool AutoScrollTimerActive() const { return scrollTimer.isActive(); }
    // The window column of the play position line, or -1 when none shows.
    int PlayColumn() const;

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
    CSample* Shown() const;
    // Frames and view columns; 64-bit products, and the magnified view's
    // division rounding down so that a frame left of the view lies left of it.
    int ColumnOfFrame(std::int32_t frame) const;
    std::int32_t FrameAtColumn(int vx) const;
    int StartColumn() const { return ColumnOfFrame(startMark); }
    int EndColumn() const { return ColumnOfFrame(endMark); }
    int DigitColumn() const { return (StartColumn() + EndColumn()) / 2; }
    bool OnDigit(int vx, int vy) const;
    std::int32_t BeatAt(int vx) const;

    void MarkingPress(int vx, int vy);
    void BeatPress(int vx, int vy, QPoint globalPoint);
    void RightPress(int vx, int vy);
    void MarkMove(int vx, bool ctrl);
    void SelectionMove(int vx);
    void ExtendSelection(int vx);
    void MarkingRelease(QPoint p);
    void BeatRelease(QPoint p);

    void ToggleZoom(Zoom around);
    void MakeZoomPicture();

    // No memory for the magnified view: one warning, after the event.
    class CZoomReport final : public CCommandReport {
    public:
        explicit CZoomReport(QObject& owner) : window(owner) {}
        void NoMemory(const char* text) const override;

    private:
        QObject& window;
        mutable bool reported = false;
    };
    void Apply();
    void Reset();
    void Step(Direction direction);
    void AutoScroll(Direction direction);
    void MakeBeatPicture();
    void EndDrag();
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
    std::int32_t startMark = 0;
    std::int32_t endMark = 0;
    int markBeats = 1;
    Zoom zoom = Zoom::Off;
    std::int32_t zoomFirstFrame = 0;
    std::int32_t firstShownBeat = 0;
    std::int32_t selectionFirst = -1;
    std::int32_t selectionLast = -1;

    DragKind gesture = DragKind::None; // the left drag in progress
    int lastDragVx = 0;                // where the pointer was at the last move of a selection drag
    bool autoScrollRunning = false;
    Direction autoScrollDirection = Direction::Left;
    QBasicTimer scrollTimer;
    QPoint pressPoint; // screen point of the press that began the last fragment drag
    CZoomReport zoomReport;

    // The stretch an audition plays over and over, while it plays.
    bool playing = false;
    std::int32_t playFirst = 0;
    std::int32_t playCount = 0;
    std::int64_t playStart = 0;
    int playColumnShown = -1;
    QBasicTimer playTimer;
};
