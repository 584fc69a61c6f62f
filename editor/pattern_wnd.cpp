// SPDX-License-Identifier: MIT
#include "editor/pattern_wnd.h"

#include <QKeySequence>
#include <QMouseEvent>
#include <QShortcut>

#include "app/export_commands.h"
#include "app/pattern_commands.h"
#include "editor/editor_app.h"
#include "editor/program_cursors.h"
#include "model/project.h"
#include "sound/sound_output.h"

namespace {

// The legend, in the rows 12..20: four flags 4 columns wide from x = 226 and
// four loop ends 6 wide from x = 355, tracks 0 to 3 left to right, 10 apart.
constexpr int kLegendTop = 12, kLegendBottom = 20;
constexpr int kLegendFlags = 226, kLegendLoops = 355, kLegendStep = 10;

} // namespace

CPatternWnd::CPatternWnd(CEditorApp& editorApp, QWidget* parent)
    : CCanvasWnd("CPatternWnd", kRect, parent), patterns(editorApp.Project().patterns), app(editorApp),
      addCursor(ProgramCursor("Cursor303")), removeCursor(ProgramCursor("Cursor301")),
      carry(*this, editorApp.Services())
{
    mainBand.LoadBand("MainScreen", kRect.top, kRect.Height());
    altBand.LoadBand("AltScreen", kRect.top, kRect.Height());
    stripPictures.Load();

    // Keys of the whole main window, whichever child has the focus.
    const auto key = [this](QKeySequence keys, auto command) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, command);
    };
    key(QKeySequence(Qt::Key_Space), [this] { PlayOrStop(false); });
    key(QKeySequence(Qt::SHIFT | Qt::Key_Space), [this] { PlayOrStop(true); });
    key(QKeySequence(Qt::Key_PageUp), [this] { PageUp(); });
    key(QKeySequence(Qt::Key_PageDown), [this] { PageDown(); });
    // Every drag in progress, in whichever window, ends as a box would end it.
    key(QKeySequence(Qt::Key_Escape), [this] { app.Services().PrepareModal(); });

    Redraw();
}

CPatternWnd::~CPatternWnd() = default;

void CPatternWnd::ComposeCanvas(CCanvas& canvas)
{
    const CPattern& pattern = patterns.Current();
    canvas.Draw(mainBand, 0, 0);
    // An arrow has its filled look when it would act.
    const struct {
        CRect rect;
        bool enabled;
    } arrows[] = {
        {kLeftArrow, firstVisibleBeat > 0},
        {kRightArrow, firstVisibleBeat <= pattern.length - 1},
        {kUpArrow, patterns.currentPattern > 0},
        {kDownArrow, patterns.currentPattern < patterns.Count() - 1},
    };
    for (const auto& arrow : arrows)
        canvas.Draw(arrow.enabled ? altBand : mainBand, 0, 0, arrow.rect);
    if (pattern.groupNumber >= 0 && pattern.groupNumber <= 9)
        canvas.Draw(app.Glyphs().digits[std::size_t(pattern.groupNumber)], kGroupDigit.x(), kGroupDigit.y());
    ComposeStrip(canvas);
}

void CPatternWnd::ComposeStrip(CCanvas& canvas)
{
    CPattern& pattern = patterns.Current();
    const auto draw = [&] {
        DrawStrip(pattern, canvas, firstVisibleBeat, kStrip.left, kStrip.top, kStripWidth, kStripHeight,
                  patterns.barLength, stripPictures, app.Glyphs());
    };
    const bool dragging = gesture.item.kind != DragKind::None;
    const bool preview = dragging && gesture.point && kStripForMouse.Contains(*gesture.point);
    // Until the first move the strip shows what it showed at the press: the
    // item still in its place.
    const bool asPickedUp = dragging && !gesture.point && gesture.pickUp;
    if (preview)
        DrawWithDrop(app.Project(), gesture.item, BeatUnder(*gesture.point), draw);
    else if (asPickedUp)
        DrawArranged(app.Project(), *gesture.pickUp, draw);
    else
        draw();
    shownHeardBeat = HeardBeatNow();
    DrawHeardBeat(canvas, shownHeardBeat, firstVisibleBeat, kStrip.left, kStrip.top, kStripWidth);
}

void CPatternWnd::ShowStrip()
{
    ComposeStrip(CanvasToChange());
    ShowPart(kStrip);
}

std::int32_t CPatternWnd::HeardBeatNow() const
{
    if (!app.HasEngine()) return -1;
    const CSoundOutput& engine = app.Engine();
    const std::int64_t serial = engine.HeardBuffer();
    const CPattern& pattern = patterns.Current();
    if (serial < 0 || !engine.IsStreamSource(&pattern)) return -1;
    return pattern.HandedOutBeat(serial);
}

void CPatternWnd::ShowHeardBeat()
{
    if (HeardBeatNow() != shownHeardBeat) ShowStrip();
}

std::int32_t CPatternWnd::BeatUnder(QPoint p) const
{
    return CPattern::BeatAt(p.x() - kStrip.left, firstVisibleBeat);
}

void CPatternWnd::ScrollLeft()
{
    if (firstVisibleBeat <= 0) return;
    --firstVisibleBeat;
    Redraw();
}

void CPatternWnd::ScrollRight()
{
    // On to the beat just past the pattern's end, no further.
    if (firstVisibleBeat <= patterns.Current().length - 1) ++firstVisibleBeat;
    Redraw();
}

void CPatternWnd::mousePressEvent(QMouseEvent* event)
{
    Pressed(event->button());
    // A drag owns the mouse until its left release.
    if (gesture.item.kind != DragKind::None) return;
    const QPoint p = EventPixel(*this, *event);
    if (event->button() == Qt::LeftButton)
        LeftPress(p);
    else if (event->button() == Qt::RightButton)
        RightPress(p);
}

void CPatternWnd::LeftPress(QPoint p)
{
    if (PressControl(p)) return;
    if (kStripForMouse.Contains(p))
        PickUpFromStrip(p);
    else
        PickUpFromLegend(p);
}

bool CPatternWnd::PressControl(QPoint p)
{
    CProject& project = app.Project();
    if (kLeftArrow.Contains(p)) {
        ScrollLeft();
    } else if (kRightArrow.Contains(p)) {
        ScrollRight();
    } else if (kUpArrow.Contains(p)) {
        PageUp();
    } else if (kDownArrow.Contains(p)) {
        PageDown();
    } else if (kPlayButton.Contains(p)) {
        PlayCurrentPattern(project, app.Engine());
    } else if (kStopButton.Contains(p)) {
        app.Engine().Stop();
    } else if (kRenderButton.Contains(p)) {
        RenderCurrentPatternAs(project, app.Engine());
    } else if (kNewButton.Contains(p)) {
        app.Show(InsertPattern(project));
    } else if (kDeleteButton.Contains(p)) {
        app.Show(DeleteCurrentPattern(project, app.Engine()));
    } else if (kBarLengthButton.Contains(p)) {
        app.Show(CycleBarLength(project));
    } else if (kGroupBox.Contains(p)) {
        app.Show(RaiseGroupNumber(project));
    } else if (kPlayGroupButton.Contains(p)) {
        PlayCurrentGroup(project, app.Engine());
    } else if (kRenderGroupButton.Contains(p)) {
        RenderCurrentGroupAs(project, app.Engine());
    } else {
        return false;
    }
    return true;
}

void CPatternWnd::PickUpFromStrip(QPoint p)
{
    CPattern& pattern = patterns.Current();
    const int sx = p.x() - kStrip.left, sy = p.y() - kStrip.top;
    const std::int32_t beat = CPattern::BeatAt(sx, firstVisibleBeat);
    const int track = CPattern::TrackAt(sy);
    CProject& project = app.Project();
    CStripItem item;
    // Asked in this order; the first that hits decides.
    if (pattern.HitFragment(sx, sy, firstVisibleBeat))
        item.kind = CStripItem::Kind::Fragment;
    else if (pattern.HitFlag(sx, sy, firstVisibleBeat))
        item.kind = CStripItem::Kind::Flag;
    else if (pattern.HitLoop(sx, sy, firstVisibleBeat))
        item.kind = CStripItem::Kind::Loop;
    else if (pattern.HitBox(sx, sy, firstVisibleBeat))
        app.Show(RaiseLoopCount(project, beat));
    if (item.kind == CStripItem::Kind::None) return;

    // A drag is one edit from the pick-up to the release, begun before the
    // item is taken. The pattern as it was is kept, to put the item back if
    // the drag is cancelled.
    carry.Begin(project);
    gesture.pickUp = pattern.Arrangement();
    item.track = track;
    if (item.kind == CStripItem::Kind::Fragment) item.fragmentId = PickUpFragment(project, beat);
    if (item.kind == CStripItem::Kind::Flag) PickUpFlag(project, beat, track);
    if (item.kind == CStripItem::Kind::Loop) item.loopCount = PickUpLoop(project, beat, track);
    StartDrag(item, true, p);
}

void CPatternWnd::PickUpFromLegend(QPoint p)
{
    if (p.y() < kLegendTop || p.y() > kLegendBottom) return;
    const int fx = p.x() - kLegendFlags, lx = p.x() - kLegendLoops;
    CStripItem item;
    if (fx >= 0 && fx < 4 * kLegendStep && fx % kLegendStep <= 3) {
        item.kind = CStripItem::Kind::Flag;
        item.track = fx / kLegendStep;
    } else if (lx >= 0 && lx < 4 * kLegendStep && lx % kLegendStep <= 5) {
        item.kind = CStripItem::Kind::Loop;
        item.track = lx / kLegendStep;
    } else {
        return;
    }
    carry.Begin(app.Project());
    StartDrag(item, false, p);
}

void CPatternWnd::BeginFragmentDrag(std::int32_t id)
{
    if (gesture.item.kind != DragKind::None) return;
    carry.Begin(app.Project());
    StartDrag({CStripItem::Kind::Fragment, id}, false, QPoint(-1, -1));
}

void CPatternWnd::StartDrag(const CStripItem& item, bool fromStrip, QPoint p)
{
    gesture.item = item;
    gesture.fromStrip = fromStrip;
    gesture.point.reset();
    // Also when the press was in the fragment window: the moves and the
    // release come here, in this window's coordinates.
    carry.TakeMouse(DragCursor(kStripForMouse.Contains(p)));
}

QCursor CPatternWnd::DragCursor(bool inStrip) const
{
    if (inStrip) return gesture.fromStrip ? QCursor(Qt::ArrowCursor) : addCursor;
    return gesture.fromStrip ? removeCursor : QCursor(Qt::ForbiddenCursor);
}

void CPatternWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (gesture.item.kind == DragKind::None) return;
    const QPoint p = EventPixel(*this, *event);
    gesture.point = p;
    // One beat per move past either edge, no timer.
    const int sx = p.x() - kStrip.left;
    if (sx < 0)
        ScrollLeft();
    else if (sx > kStripWidth)
        ScrollRight();
    carry.ChangeCursor(DragCursor(kStripForMouse.Contains(p)));
    ShowStrip();
}

void CPatternWnd::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = EventPixel(*this, *event);
    const bool pressedHere = Released(event->button());
    if (event->button() == Qt::RightButton && gesture.item.kind == DragKind::None) {
        // A press that a cancel ended plays nothing at its release.
        const int sx = p.x() - kStrip.left, sy = p.y() - kStrip.top;
        if (pressedHere && kStripForMouse.Contains(p) && !patterns.Current().HitBox(sx, sy, firstVisibleBeat))
            PlayCurrentPatternFrom(app.Project(), app.Engine(), CPattern::BeatAt(sx, firstVisibleBeat));
        return;
    }
    if (event->button() != Qt::LeftButton || gesture.item.kind == DragKind::None) return;
    // Off the strip nothing more happens: an item from the strip has so left
    // the pattern (a fragment stays in the fragment list), one from the legend
    // or the fragment window is dropped.
    if (kStripForMouse.Contains(p)) app.Show(DropOnStrip(app.Project(), gesture.item, BeatUnder(p)));
    EndDrag(true);
}

void CPatternWnd::RightPress(QPoint p)
{
    if (kGroupBox.Contains(p)) app.Show(LowerGroupNumber(app.Project()));
    const int sx = p.x() - kStrip.left, sy = p.y() - kStrip.top;
    if (kStripForMouse.Contains(p) && patterns.Current().HitBox(sx, sy, firstVisibleBeat))
        app.Show(LowerLoopCount(app.Project(), CPattern::BeatAt(sx, firstVisibleBeat)));
}

void CPatternWnd::EndDrag(bool dropped)
{
    gesture = {};
    carry.End(dropped);
    Redraw();
}

void CPatternWnd::CancelDrag()
{
    if (gesture.item.kind == DragKind::None) return;
    if (gesture.fromStrip && gesture.pickUp) PutBack(app.Project(), std::move(*gesture.pickUp));
    EndDrag(false);
}

void CPatternWnd::ProjectCleared()
{
    // The patterns are new: nothing to put back.
    gesture = {};
    carry.End(false);
    CancelGesture();
    firstVisibleBeat = 0;
}

void CPatternWnd::PlayOrStop(bool group)
{
    CSoundOutput& engine = app.Engine();
    if (engine.IsPlaying() || engine.HeardBuffer() >= 0) {
        engine.Stop();
        return;
    }
    if (group)
        PlayCurrentGroup(app.Project(), engine);
    else
        PlayCurrentPattern(app.Project(), engine);
}

void CPatternWnd::PageUp()
{
    if (gesture.item.kind == DragKind::None) app.Show(SelectPreviousPattern(app.Project()));
}

void CPatternWnd::PageDown()
{
    if (gesture.item.kind == DragKind::None) app.Show(SelectNextPattern(app.Project()));
}
