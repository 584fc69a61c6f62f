// SPDX-License-Identifier: MIT
#include "editor/cutting_wnd.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <QMouseEvent>
#include <QTimer>
#include <QTimerEvent>

#include "app/sample_commands.h"
#include "editor/editor_app.h"
#include "editor/texts.h"
#include "graphics/wave_pictures.h"
#include "model/history.h"
#include "model/sample.h"
#include "model/sample_beats.h"
#include "platform/app_services.h"
#include "platform/refusal.h"
#include "sound/sound_output.h"

using namespace cutting;

namespace {

// The magnified view: 20 frames to a column from the first frame. A sample
// shorter than the view fills the columns its frames reach, and the rest of
// the view stays white.
std::unique_ptr<CPicture> ZoomPicture(CSample& sample, std::int32_t firstFrame)
{
    constexpr std::int32_t perColumn = CCuttingWnd::kZoomFramesPerColumn;
    const std::int32_t count =
        std::clamp<std::int32_t>(sample.frameCount - firstFrame, 0, CCuttingWnd::kZoomFrames);
    if (count == CCuttingWnd::kZoomFrames)
        return RangePicture(sample, firstFrame, count, kViewColumns, kViewRows);
    const int columns = std::min<int>((count + perColumn - 1) / perColumn, kViewColumns);
    const auto part = RangePicture(sample, firstFrame, count, columns, kViewRows);
    auto view = std::make_unique<CPicture>();
    view->FromPixels(kViewColumns, kViewRows, std::vector<std::uint8_t>(), std::uint32_t(sample.colour));
    for (int y = 0; y < kViewRows; ++y)
        std::copy_n(part->Row(y), columns, view->Row(y));
    return view;
}

std::int64_t SteadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

CCuttingWnd::CCuttingWnd(CEditorApp& editorApp, QWidget* parent)
    : CPictureWnd("CCuttingWnd", kRect, parent), clock(SteadyMilliseconds), zoomPictureMaker(ZoomPicture),
      app(editorApp), zoomReport(*this)
{
    mainBand.LoadBand("MainScreen", kRect.top, kRect.Height());
    altBand.LoadBand("AltScreen", kRect.top, kRect.Height());
    // The two looks share one colour table (the artwork is drawn that way),
    // so the frame takes its entries from either.
    const CPicture* bands[] = {&mainBand, &altBand};
    bandEntries = UsedEntries(bands);
    ShowSlot(-1);
}

CCuttingWnd::~CCuttingWnd() = default;

CSample* CCuttingWnd::Shown() const
{
    return app.Project().slots.Sample(slot);
}

bool CCuttingWnd::BeatMode() const
{
    const CSample* sample = Shown();
    return sample && sample->HasGrid();
}

void CCuttingWnd::ShowSlot(int newSlot)
{
    EndDrag();
    StopPlayLine();
    slot = newSlot;
    onsets.reset();
    wholePicture.reset();
    zoomPicture.reset();
    beatPicture.reset();
    CSample* sample = Shown();
    if (!sample) slot = -1;

    const std::uint32_t colour = std::uint32_t(sample ? sample->colour : kSlotColours[0]);
    const std::array<std::uint32_t, kRampCount> inks = {colour, LightColour(colour), MakeColour(0, 0, 0)};
    colours = CFrameColours(mainBand.ColourTable(), bandEntries, inks);

    marks.Reset(sample ? sample->frameCount : 0);
    beats.Reset(sample && sample->HasGrid() ? sample->beatCount : 0);
    if (sample) {
        // The pale look is the same picture drawn through the light ramp.
        if (!sample->HasGrid())
            wholePicture = WholePicture(*sample, kViewColumns, kViewRows);
        else
            MakeBeatPicture();
    }
    Redraw();
}

void CCuttingWnd::Compose(CPicture& picture)
{
    CCuttingLook look;
    if (Shown() && BeatMode()) {
        look.mode = CCuttingLook::Mode::Beats;
        look.beats = beatPicture.get();
        look.firstShownBeat = beats.FirstShownBeat();
        look.beatCount = Shown()->beatCount;
        look.selectionFirst = beats.SelectionFirst();
        look.selectionLast = beats.SelectionLast();
    } else if (Shown()) {
        look.mode = CCuttingLook::Mode::Marking;
        const bool zoomed = marks.ZoomView() != Zoom::Off;
        if (!zoomed) {
            look.wave = wholePicture.get();
            look.sign = true;
        } else if (zoomPicture) {
            look.wave = zoomPicture.get();
        } else {
            look.wave = wholePicture.get();
            look.allPale = true;
        }
        look.xs = kWaveArea.left + marks.StartColumn();
        look.xe = kWaveArea.left + marks.EndColumn();
        if (zoomed) {
            // A mark outside the magnified view lies outside the waveform area.
            look.xs = std::max(look.xs, kWaveArea.left - 1);
            look.xe = std::min(look.xe, kWaveArea.right);
        }
        look.markBeats = marks.MarkBeats();
        look.playColumn = playColumnShown;
        const CMarksReadout readout = marks.Readout();
        look.readout = readout.text;
        look.readoutWarning = readout.warning;
    }
    ComposeCutting(picture, {mainBand, altBand, app.Glyphs().digits, colours, app.Glyphs().smallFont}, look);
}

void CCuttingWnd::mousePressEvent(QMouseEvent* event)
{
    if (!Shown()) return;
    // Qt keeps the mouse here until the button is up: the release that stops
    // the sound comes here wherever it happens.
    Pressed(event->button());
    const QPoint p = EventPixel(*this, *event);
    const int vx = p.x() - kWaveArea.left, vy = p.y() - kWaveArea.top;
    if (event->button() == Qt::LeftButton) {
        if (BeatMode())
            BeatPress(vx, vy, event->globalPosition().toPoint());
        else
            MarkingPress(vx, vy);
    } else if (event->button() == Qt::RightButton) {
        RightPress(vx, vy);
    }
}

void CCuttingWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (!Shown()) return;
    // Any move ends the repetition; a move still outside steps and starts it again.
    beats.StopAutoScroll();
    const int vx = EventPixel(*this, *event).x() - kWaveArea.left;
    if (gesture == DragKind::StartMark || gesture == DragKind::EndMark) {
        // Ctrl keeps the marks the mark beats of the project apart; Shift snaps.
        marks.MoveMarkTo(gesture == DragKind::StartMark ? CCuttingMarks::Mark::Start
                                                        : CCuttingMarks::Mark::End,
                         DragFrame(vx, event->modifiers().testFlag(Qt::ShiftModifier)),
                         event->modifiers().testFlag(Qt::ControlModifier), app.Project().BeatLength());
        Redraw();
    } else if (gesture == DragKind::Selection) {
        SelectionMove(vx);
    }
}

void CCuttingWnd::mouseReleaseEvent(QMouseEvent* event)
{
    // A release whose press was in another window, or was cancelled since,
    // is none of ours.
    const bool pressedHere = Released(event->button());
    if (event->button() == Qt::LeftButton) {
        if (!Shown()) return;
        if (gesture != DragKind::None) {
            EndDrag();
            return;
        }
        if (!pressedHere) return;
        const QPoint p = EventPixel(*this, *event);
        if (BeatMode())
            BeatRelease(p);
        else
            MarkingRelease(p);
    } else if (event->button() == Qt::RightButton && pressedHere) {
        app.Engine().Stop();
        StopPlayLine();
    }
}

void CCuttingWnd::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == scrollTimer.timerId())
        AutoScrollTick();
    else if (event->timerId() == playTimer.timerId())
        PlayLineTick();
    else
        CPictureWnd::timerEvent(event);
}

void CCuttingWnd::CancelDrag()
{
    EndDrag();
}

void CCuttingWnd::StopAudition()
{
    if (app.HasEngine()) app.Engine().Stop();
    StopPlayLine();
}

void CCuttingWnd::EndDrag()
{
    gesture = DragKind::None;
    scrollTimer.stop();
    beats.StopAutoScroll();
}

// Marking mode.

void CCuttingWnd::MarkingPress(int vx, int vy)
{
    const CCuttingMarks::Mark mark = marks.MarkAt(vx, vy);
    if (mark == CCuttingMarks::Mark::Start) gesture = DragKind::StartMark;
    if (mark == CCuttingMarks::Mark::End) gesture = DragKind::EndMark;
    // Independently: the digit counts up.
    if (marks.OnDigit(vx, vy) && marks.RaiseBeats()) Redraw();
}

std::int32_t CCuttingWnd::DragFrame(int vx, bool snap)
{
    const std::int32_t reached = marks.DragFrame(vx);
    if (!snap) return reached;
    if (!onsets) {
        // The hits are found at the first snap; where none can be heard (or
        // the build has no detector) the zero crossings still serve.
        onsets.emplace();
        if (BeatDetectionAvailable())
            RunCommand(kSilentReport, [&] {
                *onsets = DetectSampleBeats(*Shown(), kMaxMarkBeats, Shown()->frameCount - 1).estimate.onsets;
            });
    }
    return SnapMark(*Shown(), *onsets, reached, marks.SnapReach());
}

void CCuttingWnd::Detect()
{
    if (!Shown() || BeatMode()) return;
    EndDrag();
    CSample& sample = *Shown();
    std::optional<CSampleBeats> found;
    // A build without a detector, or no beat heard, is refused with its text.
    if (!RunCommand(kWarningReport,
                    [&] { found = DetectSampleBeats(sample, kMaxMarkBeats, sample.frameCount - 1); }))
        return;
    onsets = found->estimate.onsets;
    if (!found->marks) {
        ShowWarning(kNoWholeBeatText);
        return;
    }
    if (!marks.PlaceMarks(std::int32_t(found->marks->start), std::int32_t(found->marks->end),
                          found->marks->beats))
        return;
    zoomPicture.reset();
    Redraw();
}

void CCuttingWnd::MarkingRelease(QPoint p)
{
    if (kZoomStartButton.Contains(p))
        ToggleZoom(Zoom::Start);
    else if (kZoomEndButton.Contains(p))
        ToggleZoom(Zoom::End);
    else if (kApplyButton.Contains(p))
        Apply();
}

void CCuttingWnd::ToggleZoom(Zoom around)
{
    marks.ToggleZoom(around);
    zoomPicture.reset();
    if (marks.ZoomView() != Zoom::Off) MakeZoomPicture();
    Redraw();
}

void CCuttingWnd::MakeZoomPicture()
{
    // Without memory for it the view is drawn pale and whole instead; the user
    // hears of it once the event that asked for the view is over, never from
    // inside a paint.
    RunCommand(
        zoomReport, [&] { zoomPicture = zoomPictureMaker(*Shown(), marks.ZoomFirstFrame()); },
        kZoomOutOfMemoryText);
}

void CCuttingWnd::CZoomReport::NoMemory(const char* text) const
{
    if (reported) return;
    reported = true;
    QTimer::singleShot(0, &window, [this, text] {
        ShowWarning(text);
        reported = false;
    });
}

void CCuttingWnd::Apply()
{
    // On success the window shows the slot again, now in beat mode.
    app.Show(ApplyGrid(app.Project(), slot, marks.StartMark(), marks.EndMark(), marks.MarkBeats()));
}

// Beat mode.

void CCuttingWnd::BeatPress(int vx, int vy, QPoint globalPoint)
{
    if (vy < 0 || vy >= kViewRows) return;
    const bool inView = vx >= 0 && vx < kViewColumns;
    if (inView && beats.Selected(beats.BeatAt(vx))) {
        // The fragment window takes the mouse, and with it this press's release.
        HandedOver(Qt::LeftButton);
        pressPoint = globalPoint;
        app.BeginNewFragment(slot, beats.SelectionFirst(), beats.SelectionLast() + 1);
        return;
    }
    if (beats.SelectAt(vx)) {
        gesture = DragKind::Selection;
        Redraw();
    }
}

void CCuttingWnd::SelectionMove(int vx)
{
    if (vx < 0)
        AutoScroll(Direction::Left);
    else if (vx >= kViewColumns)
        AutoScroll(Direction::Right);
    beats.MovedTo(vx);
    ExtendSelection(vx);
}

void CCuttingWnd::ExtendSelection(int vx)
{
    // The selection runs from the pressed beat rightwards: left of it, it
    // stays as it was.
    if (beats.ExtendTo(vx)) Redraw();
}

void CCuttingWnd::AutoScroll(Direction direction)
{
    if (!beats.AutoScroll(direction)) return;
    Step(direction);
    scrollTimer.start(kAutoScrollMilliseconds, this);
}

void CCuttingWnd::AutoScrollTick()
{
    if (gesture != DragKind::Selection) {
        scrollTimer.stop();
        return;
    }
    if (!beats.AutoScrollRunning()) return;
    Step(beats.AutoScrollDirection());
    // The selection follows the beats that scroll in under the pointer.
    ExtendSelection(beats.LastDragColumn());
}

void CCuttingWnd::Step(Direction direction)
{
    if (!BeatMode()) return;
    if (beats.Step(direction)) MakeBeatPicture();
    Redraw();
}

void CCuttingWnd::MakeBeatPicture()
{
    beatPicture = BeatPicture(*Shown(), beats.FirstShownBeat(), kViewColumns, kViewRows);
}

void CCuttingWnd::BeatRelease(QPoint p)
{
    if (kLeftArrow.Contains(p))
        Step(Direction::Left);
    else if (kRightArrow.Contains(p))
        Step(Direction::Right);
    else if (kResetButton.Contains(p))
        Reset();
}

void CCuttingWnd::Reset()
{
    app.Show(ResetSample(app.Project(), slot));
}

void CCuttingWnd::FragmentDragEnded(const QPoint& globalPoint)
{
    if (!BeatMode()) return;
    // Let go where it was pressed: a click on the selection, which clears it.
    if (globalPoint != pressPoint) return;
    beats.ClearSelection();
    Redraw();
}

// The right button.

void CCuttingWnd::RightPress(int vx, int vy)
{
    const CSample& sample = *Shown();
    CProject& project = app.Project();
    CSoundOutput& engine = app.Engine();
    if (!BeatMode()) {
        if (marks.OnDigit(vx, vy)) {
            // The digit counts down; nothing plays.
            if (marks.LowerBeats()) Redraw();
            return;
        }
        const bool inArea = vy > 0 && vy < kViewRows && vx > 0 && vx < kViewColumns;
        const std::int32_t start = marks.StartMark(), end = marks.EndMark();
        if (vx > marks.StartColumn() && vx < marks.EndColumn() && vy > 0 && vy < kViewRows) {
            PlaySampleFrames(project, engine, slot, start, end - start);
            StartPlayLine(start, end - start);
        } else if (inArea) {
            PlaySample(project, engine, slot);
            StartPlayLine(0, sample.frameCount);
        }
        return;
    }
    if (vy < 0) return;
    const std::int32_t beat = beats.BeatAt(vx);
    if (vy < kRect.Height() && beats.Selected(beat))
        PlaySampleBeats(project, engine, slot, beats.SelectionFirst(),
                        beats.SelectionLast() - beats.SelectionFirst() + 1);
    else if (vy > 0 && vy < kViewRows && vx > 0 && vx < kViewColumns && beat < sample.beatCount)
        PlaySampleBeats(project, engine, slot, beat, 1);
}

// The play position line of an audition in marking mode.

void CCuttingWnd::StartPlayLine(std::int32_t first, std::int32_t count)
{
    // A box that opened while the sound started has stopped it again.
    if (!RightHeld() || count <= 0) return;
    playLine.Start(first, count, clock());
    playTimer.start(kPlayLineMilliseconds, this);
    PlayLineTick();
}

void CCuttingWnd::StopPlayLine()
{
    playTimer.stop();
    playLine.Stop();
    const QRect old = PlayLineRect();
    playColumnShown = -1;
    if (!old.isEmpty()) Redraw(old);
}

QRect CCuttingWnd::PlayLineRect() const
{
    if (playColumnShown < 0) return {};
    return QRect(playColumnShown, kWaveArea.top, 1, kViewRows);
}

void CCuttingWnd::PlayLineTick()
{
    if (!playLine.Playing() || BeatMode() || !Shown()) return;
    // The sound loops over the stretch from the moment it started.
    const int column = kWaveArea.left + marks.ColumnOfFrame(playLine.FrameAt(clock()));
    const int shown = column >= kWaveArea.left && column < kWaveArea.right ? column : -1;
    if (shown == playColumnShown) return;
    const QRect old = PlayLineRect();
    playColumnShown = shown;
    // Only the two columns are brought up to date and painted again.
    Redraw(QRegion(old) + PlayLineRect());
}
