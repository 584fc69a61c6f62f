// SPDX-License-Identifier: MIT
#include "editor/fragment_wnd.h"

#include <algorithm>

#include <QKeySequence>
#include <QMouseEvent>
#include <QShortcut>

#include "app/fragment_commands.h"
#include "editor/editor_app.h"
#include "editor/program_cursors.h"
#include "graphics/wave_pictures.h"
#include "model/project.h"
#include "sound/sound_output.h"

namespace {

constexpr int kPictureRows = 24;

struct CRowPlace {
    CRect rect;
    bool beganRow; // did not fit the row before it
};

// The row layout from fragment `from` on, with a call of place for each
// fragment until it returns false.
template <typename Place> void LayOut(const CFragmentList& fragments, int from, Place place)
{
    int x = CFragmentWnd::kRowLeft;
    int room = CFragmentWnd::kRowRoom;
    int top = CFragmentWnd::kFirstRowTop;
    for (int i = from; i < fragments.Count(); ++i) {
        // Capped far past a row's room (so no sum below overflows): it still
        // never fits.
        const int width =
            int(std::min<std::int64_t>(std::int64_t(fragments.At(i)->lengthBeats) * kBeatColumns, 1 << 20));
        const bool fits = width < room;
        if (!fits) {
            top += CFragmentWnd::kRowStep;
            x = CFragmentWnd::kRowLeft;
            room = CFragmentWnd::kRowRoom;
        }
        const CRowPlace placed{{x, top, x + width, top + kPictureRows}, !fits};
        x += width + CFragmentWnd::kGap;
        room -= width + CFragmentWnd::kGap;
        if (!place(i, placed)) return;
    }
}

// The fragments with which a row begins, from fragment 0: the scroll stops.
std::vector<int> RowStarts(const CFragmentList& fragments)
{
    std::vector<int> starts;
    LayOut(fragments, 0, [&](int i, const CRowPlace& placed) {
        if (i == 0 || placed.beganRow) starts.push_back(i);
        return true;
    });
    return starts;
}

// A 1-pixel outline on the rectangle's own edge pixels.
void DrawOutline(CCanvas& canvas, const CRect& r, std::uint32_t pixel)
{
    canvas.Fill(CRect{r.left, r.top, r.right, r.top + 1}, pixel);
    canvas.Fill(CRect{r.left, r.bottom - 1, r.right, r.bottom}, pixel);
    canvas.Fill(CRect{r.left, r.top, r.left + 1, r.bottom}, pixel);
    canvas.Fill(CRect{r.right - 1, r.top, r.right, r.bottom}, pixel);
}

} // namespace

CFragmentWnd::CFragmentWnd(CEditorApp& editorApp, QWidget* parent)
    : CCanvasWnd("CFragmentWnd", kRect, parent), fragments(editorApp.Project().fragments), app(editorApp),
      addCursor(ProgramCursor("Cursor303")), carry(*this, editorApp.Services())
{
    mainBand.LoadBand("MainScreen", kRect.top, kRect.Height());
    altBand.LoadBand("AltScreen", kRect.top, kRect.Height());
    // The export starts from the fragments it writes; the key works in the
    // whole main window, whichever child has the focus.
    auto* exportKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this);
    exportKey->setContext(Qt::WindowShortcut);
    connect(exportKey, &QShortcut::activated, this, [this] { app.OnExport(); });
    Redraw();
}

CFragmentWnd::~CFragmentWnd() = default;

std::vector<CFragmentWnd::CPlaced> CFragmentWnd::Layout(bool drawnOnly) const
{
    std::vector<CPlaced> placed;
    LayOut(fragments, firstShown, [&](int i, const CRowPlace& p) {
        if (drawnOnly && p.rect.top >= kThirdRowTop) return false;
        placed.push_back({i, p.rect});
        return true;
    });
    return placed;
}

void CFragmentWnd::ComposeCanvas(CCanvas& canvas)
{
    // A list replaced under the window (an Open) may be shorter than before.
    if (firstShown >= fragments.Count()) firstShown = 0;

    canvas.Draw(mainBand, 0, 0);
    canvas.Draw(altBand, 0, 0, kAlternateArea);
    if (firstShown > 0) canvas.Draw(altBand, 0, 0, kScrollUpButton);

    const std::vector<CPlaced> shown = Layout(true);
    CProject& project = app.Project();
    for (const CPlaced& p : shown) {
        CFragment& fragment = *fragments.At(p.index);
        canvas.Draw(FragmentPicture(fragment, project, app.Glyphs()), p.rect.left, p.rect.top);
        if (p.index == selected) {
            DrawOutline(canvas, p.rect, CanvasPixel(0));
            DrawOutline(canvas, {p.rect.left + 1, p.rect.top + 1, p.rect.right - 1, p.rect.bottom - 1},
                        CanvasPixel(0));
        }
    }

    // The scroll-down button lights up when fragments remain undrawn.
    const int drawnEnd = shown.empty() ? firstShown : shown.back().index + 1;
    const bool more = drawnEnd < fragments.Count();
    canvas.Draw(more ? altBand : mainBand, 0, 0, kScrollDownButton);
}

int CFragmentWnd::FragmentAt(QPoint p) const
{
    for (const CPlaced& placed : Layout(false))
        if (placed.rect.Contains(p)) return placed.index;
    return -1;
}

void CFragmentWnd::ScrollUp()
{
    int next = 0;
    for (int start : RowStarts(fragments))
        if (start < firstShown) next = start;
    firstShown = next;
    Redraw();
}

void CFragmentWnd::ScrollDown()
{
    for (int start : RowStarts(fragments))
        if (start > firstShown) {
            firstShown = start;
            break;
        }
    Redraw();
}

void CFragmentWnd::mousePressEvent(QMouseEvent* event)
{
    Pressed(event->button());
    const QPoint p = EventPixel(*this, *event);
    if (event->button() == Qt::RightButton) {
        if (!gesture) PlayFragment(app.Project(), app.Engine(), FragmentAt(p));
        return;
    }
    if (event->button() != Qt::LeftButton || gesture) return;

    // The selected index stays through a delete: the fragment after the
    // deleted one moves into its place.
    if (kDeleteButton.Contains(p)) {
        app.Show(DeleteFragmentAsked(app.Project(), selected));
    } else if (kInvertedCopyButton.Contains(p)) {
        app.Show(AddInvertedCopy(app.Project(), selected));
    } else if (kReversedCopyButton.Contains(p)) {
        app.Show(AddReversedCopy(app.Project(), selected));
    } else if (kScrollUpButton.Contains(p)) {
        ScrollUp();
    } else if (kScrollDownButton.Contains(p)) {
        ScrollDown();
    } else if (const int index = FragmentAt(p); index >= 0) {
        // The pattern window takes the mouse inside this press and carries the
        // fragment from here on.
        HandedOver(Qt::LeftButton);
        app.BeginFragmentDrag(fragments.At(index)->id);
        selected = index;
        Redraw();
    }
}

void CFragmentWnd::BeginNewFragment(int slot, std::int32_t firstBeat, std::int32_t endBeat)
{
    if (gesture) return;
    // From the press to the release one edit: the id the cut takes is part
    // of it, and stays taken when the drag comes to nothing.
    carry.Begin(app.Project());
    gesture = CutNewFragment(app.Project(), slot, firstBeat, endBeat);
    if (!gesture) {
        carry.End(false);
        return;
    }
    carry.TakeMouse(QCursor(Qt::ForbiddenCursor));
}

void CFragmentWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (!gesture) return;
    const bool inside = kVisiblePart.Contains(EventPixel(*this, *event));
    carry.ChangeCursor(inside ? addCursor : QCursor(Qt::ForbiddenCursor));
}

void CFragmentWnd::mouseReleaseEvent(QMouseEvent* event)
{
    Released(event->button());
    if (event->button() == Qt::RightButton) {
        // Ends an audition begun anywhere in the window.
        app.Engine().Stop();
        return;
    }
    if (event->button() != Qt::LeftButton || !gesture) return;
    std::unique_ptr<CFragment> fragment = std::move(gesture);
    // Only the upper rows of the window are on the screen; the rest lies
    // below the main window, where the user cannot see a drop land.
    const bool inside = kVisiblePart.Contains(EventPixel(*this, *event));
    app.NewFragmentDragEnded(event->globalPosition().toPoint());
    // Outside, the fragment is discarded; the id it took stays used.
    if (inside) app.Show(AddFragment(app.Project(), std::move(fragment)));
    carry.End(inside);
}

void CFragmentWnd::CancelDrag()
{
    if (!gesture) return;
    gesture.reset();
    carry.End(false);
}

void CFragmentWnd::StopAudition()
{
    if (app.HasEngine()) app.Engine().Stop();
}

void CFragmentWnd::ProjectCleared()
{
    CancelGesture();
    selected = 0;
    firstShown = 0;
}
