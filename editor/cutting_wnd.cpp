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
#include "graphics/wave_pictures.h"
#include "model/history.h"
#include "model/sample.h"
#include "platform/app_services.h"
#include "platform/refusal.h"
#include "platform/texts.h"
#include "sound/sound_output.h"

using namespace cutting;

namespace {

constexpr int kFramesPerSecond = 44100;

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

// Division rounding towards minus infinity.
std::int64_t FloorDivide(std::int64_t a, std::int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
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

int CCuttingWnd::ColumnOfFrame(std::int32_t f) const
{
    const CSample* sample = Shown();
    if (!sample) return 0;
    if (zoom == Zoom::Off)
        return sample->frameCount > 0 ? int(std::int64_t(f) * kViewColumns / sample->frameCount) : 0;
    return int(FloorDivide(std::int64_t(f) - zoomFirstFrame, kZoomFramesPerColumn));
}

std::int32_t CCuttingWnd::FrameAtColumn(int vx) const
{
    const CSample* sample = Shown();
    if (!sample) return 0;
    if (zoom == Zoom::Off) return std::int32_t(std::int64_t(sample->frameCount) * vx / kViewColumns);
    // A sample shorter than the view: a mark is held to the last frame.
    const std::int64_t f = std::int64_t(kZoomFramesPerColumn) * vx + zoomFirstFrame;
    return std::int32_t(std::min<std::int64_t>(f, sample->frameCount - 1));
}

bool CCuttingWnd::OnDigit(int vx, int vy) const
{
    const int digit = DigitColumn();
    return zoom == Zoom::Off && vy >= 41 && vy <= 48 && vx >= digit - 3 && vx <= digit + 2;
}

std::int32_t CCuttingWnd::BeatAt(int vx) const
{
    return firstShownBeat + vx / kBeatColumns; // towards zero: vx -31 .. -1 is the first shown beat
}

void CCuttingWnd::ShowSlot(int newSlot)
{
    EndDrag();
    StopPlayLine();
    slot = newSlot;
    zoom = Zoom::Off;
    wholePicture.reset();
    zoomPicture.reset();
    beatPicture.reset();
    CSample* sample = Shown();
    if (!sample) slot = -1;

    const std::uint32_t colour = std::uint32_t(sample ? sample->colour : kSlotColours[0]);
    const std::array<std::uint32_t, kRampCount> inks = {colour, LightColour(colour), MakeColour(0, 0, 0)};
    colours = CFrameColours(mainBand.ColourTable(), bandEntries, inks);

    startMark = 0;
    endMark = sample ? sample->frameCount - 1 : 0;
    markBeats = 1;
    firstShownBeat = 0;
    selectionFirst = selectionLast = -1;
    autoScrollRunning = false;
    autoScrollDirection = Direction::Left;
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
        look.firstShownBeat = firstShownBeat;
        look.beatCount = Shown()->beatCount;
        look.selectionFirst = selectionFirst;
        look.selectionLast = selectionLast;
    } else if (Shown()) {
        look.mode = CCuttingLook::Mode::Marking;
        if (zoom == Zoom::Off) {
            look.wave = wholePicture.get();
            look.sign = true;
        } else if (zoomPicture) {
            look.wave = zoomPicture.get();
        } else {
            look.wave = wholePicture.get();
            look.allPale = true;
        }
        look.xs = kWaveArea.left + StartColumn();
        look.xe = kWaveArea.left + EndColumn();
        if (zoom != Zoom::Off) {
            // A mark outside the magnified view lies outside the waveform area.
            look.xs = std::max(look.xs, kWaveArea.left - 1);
            look.xe = std::min(look.xe, kWaveArea.right);
        }
        look.markBeats = markBeats;
        look.playColumn = playColumnShown;
    }
    ComposeCutting(picture, {mainBand, altBand, app.Glyphs().digits, colours}, look);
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
    autoScrollRunning = false;
    const int vx = EventPixel(*this, *event).x() - kWaveArea.left;
    if (gesture == DragKind::StartMark || gesture == DragKind::EndMark)
        MarkMove(vx, event->modifiers().testFlag(Qt::ControlModifier));
    else if (gesture == DragKind::Selection)
        SelectionMove(vx);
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
    autoScrollRunning = false;
}

// Marking mode.

void CCuttingWnd::MarkingPress(int vx, int vy)
{
    if (vy >= 0 && vy < kViewRows) {
        // Within 2 pixels of both marks, the start mark is taken.
        if (std::abs(std::int64_t(vx) - StartColumn()) <= 2)
            gesture = DragKind::StartMark;
        else if (std::abs(std::int64_t(vx) - EndColumn()) <= 2)
            gesture = DragKind::EndMark;
    }
    if (OnDigit(vx, vy) && markBeats < 9) {
        ++markBeats;
        Redraw();
    }
}

void CCuttingWnd::MarkMove(int vx, bool ctrl)
{
    const CSample& sample = *Shown();
    const std::int32_t f = FrameAtColumn(std::clamp(vx, 0, kViewColumns - 1));
    const std::int32_t beatLength = app.Project().slots.beatLength;
    // Ctrl keeps the marks the mark beats of the project apart.
    const std::int64_t apart = std::int64_t(markBeats) * beatLength;
    if (gesture == DragKind::StartMark && f < endMark) {
        startMark = f;
        if (ctrl && beatLength != -1)
            endMark = std::int32_t(std::min<std::int64_t>(startMark + apart, sample.frameCount - 1));
    } else if (gesture == DragKind::EndMark && f > startMark) {
        endMark = f;
        if (ctrl && beatLength != -1) startMark = std::int32_t(std::max<std::int64_t>(endMark - apart, 0));
    }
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
    if (zoom == around) {
        zoom = Zoom::Off;
        zoomPicture.reset();
        Redraw();
        return;
    }
    const std::int32_t frameCount = Shown()->frameCount;
    std::int64_t first = std::int64_t(around == Zoom::Start ? startMark : endMark) - kZoomFrames / 2;
    if (first < 0) first = 0;
    if (frameCount - first - 1 < kZoomFrames) first = std::int64_t(frameCount) - kZoomFrames - 1;
    // A sample shorter than the view is shown from its first frame.
    if (first < 0) first = 0;
    zoom = around;
    zoomFirstFrame = std::int32_t(first);
    MakeZoomPicture();
    Redraw();
}

void CCuttingWnd::MakeZoomPicture()
{
    // Without memory for it the view is drawn pale and whole instead; the user
    // hears of it once the event that asked for the view is over, never from
    // inside a paint.
    zoomPicture.reset();
    RunCommand(
        zoomReport, [&] { zoomPicture = zoomPictureMaker(*Shown(), zoomFirstFrame); }, kZoomOutOfMemoryText);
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
    app.Show(ApplyGrid(app.Project(), slot, startMark, endMark, markBeats));
}

// Beat mode.

void CCuttingWnd::BeatPress(int vx, int vy, QPoint globalPoint)
{
    if (vy < 0 || vy >= kViewRows) return;
    const std::int32_t beat = BeatAt(vx);
    const bool inView = vx >= 0 && vx < kViewColumns;
    if (selectionFirst != -1 && inView && selectionFirst <= beat && beat <= selectionLast) {
        // The fragment window takes the mouse, and with it this press's release.
        HandedOver(Qt::LeftButton);
        pressPoint = globalPoint;
        app.BeginNewFragment(slot, selectionFirst, selectionLast + 1);
        return;
    }
    if (inView && beat < Shown()->beatCount) {
        selectionFirst = selectionLast = beat;
        gesture = DragKind::Selection;
        lastDragVx = vx;
        Redraw();
    }
}

void CCuttingWnd::SelectionMove(int vx)
{
    if (vx < 0)
        AutoScroll(Direction::Left);
    else if (vx >= kViewColumns)
        AutoScroll(Direction::Right);
    lastDragVx = vx;
    ExtendSelection(vx);
}

void CCuttingWnd::ExtendSelection(int vx)
{
    // The selection runs from the pressed beat rightwards: left of it, it
    // stays as it was.
    const std::int32_t beat = BeatAt(std::clamp(vx, 0, kViewColumns - 1));
    if (beat < selectionFirst || beat >= Shown()->beatCount || beat == selectionLast) return;
    selectionLast = beat;
    Redraw();
}

void CCuttingWnd::AutoScroll(Direction direction)
{
    if (autoScrollRunning && autoScrollDirection == direction) return;
    if (autoScrollRunning) scrollTimer.stop();
    autoScrollDirection = direction;
    Step(direction);
    scrollTimer.start(kAutoScrollMilliseconds, this);
    autoScrollRunning = true;
}

void CCuttingWnd::AutoScrollTick()
{
    if (gesture != DragKind::Selection) {
        scrollTimer.stop();
        return;
    }
    if (!autoScrollRunning) return;
    Step(autoScrollDirection);
    // The selection follows the beats that scroll in under the pointer.
    ExtendSelection(lastDragVx);
}

void CCuttingWnd::Step(Direction direction)
{
    if (!BeatMode()) return;
    const std::int32_t before = firstShownBeat;
    if (direction == Direction::Left && firstShownBeat > 0) --firstShownBeat;
    if (direction == Direction::Right && firstShownBeat < Shown()->beatCount - 16) ++firstShownBeat;
    if (firstShownBeat != before) MakeBeatPicture();
    Redraw();
}

void CCuttingWnd::MakeBeatPicture()
{
    beatPicture = BeatPicture(*Shown(), firstShownBeat, kViewColumns, kViewRows);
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
    selectionFirst = selectionLast = -1;
    Redraw();
}

// The right button.

void CCuttingWnd::RightPress(int vx, int vy)
{
    const CSample& sample = *Shown();
    CProject& project = app.Project();
    CSoundOutput& engine = app.Engine();
    if (!BeatMode()) {
        if (OnDigit(vx, vy)) {
            // The digit counts down; nothing plays.
            if (markBeats > 1) {
                --markBeats;
                Redraw();
            }
            return;
        }
        const bool inArea = vy > 0 && vy < kViewRows && vx > 0 && vx < kViewColumns;
        if (vx > StartColumn() && vx < EndColumn() && vy > 0 && vy < kViewRows) {
            PlaySampleFrames(project, engine, slot, startMark, endMark - startMark);
            StartPlayLine(startMark, endMark - startMark);
        } else if (inArea) {
            PlaySample(project, engine, slot);
            StartPlayLine(0, sample.frameCount);
        }
        return;
    }
    if (vy < 0) return;
    const std::int32_t beat = BeatAt(vx);
    if (selectionFirst != -1 && vy < kRect.Height() && selectionFirst <= beat && beat <= selectionLast)
        PlaySampleBeats(project, engine, slot, selectionFirst, selectionLast - selectionFirst + 1);
    else if (vy > 0 && vy < kViewRows && vx > 0 && vx < kViewColumns && beat < sample.beatCount)
        PlaySampleBeats(project, engine, slot, beat, 1);
}

// The play position line of an audition in marking mode.

void CCuttingWnd::StartPlayLine(std::int32_t first, std::int32_t count)
{
    // A box that opened while the sound started has stopped it again.
    if (!RightHeld() || count <= 0) return;
    playing = true;
    playFirst = first;
    playCount = count;
    playStart = clock();
    playTimer.start(kPlayLineMilliseconds, this);
    PlayLineTick();
}

void CCuttingWnd::StopPlayLine()
{
    playTimer.stop();
    playing = false;
    const QRect old = PlayLineRect();
    playColumnShown = -1;
    if (!old.isEmpty()) Redraw(old);
}

QRect CCuttingWnd::PlayLineRect() const
{
    if (playColumnShown < 0) return {};
    return QRect(playColumnShown, kWaveArea.top, 1, kViewRows);
}

int CCuttingWnd::PlayColumn() const
{
    return playColumnShown;
}

void CCuttingWnd::PlayLineTick()
{
    if (!playing || BeatMode() || !Shown()) return;
    // The sound loops over the stretch from the moment it started.
    const std::int64_t elapsed = std::max<std::int64_t>(clock() - playStart, 0);
    const std::int64_t f = playFirst + elapsed * kFramesPerSecond / 1000 % playCount;
    const int column = kWaveArea.left + ColumnOfFrame(std::int32_t(f));
    const int shown = column >= kWaveArea.left && column < kWaveArea.right ? column : -1;
    if (shown == playColumnShown) return;
    const QRect old = PlayLineRect();
    playColumnShown = shown;
    // Only the two columns are painted again.
    Redraw(PlayLineRect().isEmpty() ? old : PlayLineRect());
    if (!old.isEmpty()) update(old);
}
