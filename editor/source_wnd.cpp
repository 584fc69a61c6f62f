// SPDX-License-Identifier: MIT
#include "editor/source_wnd.h"

#include <vector>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include "app/sample_commands.h"
#include "editor/editor_app.h"
#include "editor/file_names.h"
#include "graphics/wave_pictures.h"
#include "sound/sound_output.h"

namespace {

// The frame's ramps: one per slot, then black for the selection frame.
constexpr std::size_t kBlackRamp = kSlotCount;

} // namespace

CSourceWnd::CSourceWnd(CEditorApp& editorApp, QWidget* parent)
    : CPictureWnd("CSourceWnd", kRect, parent), slots(editorApp.Project().slots), app(editorApp)
{
    background.LoadBand("MainScreen", kRect.top, kRect.Height());
    const CPicture* bands[] = {&background};
    backgroundEntries = UsedEntries(bands);
    setAcceptDrops(true);
    for (int i = 0; i < kSlotCount; ++i)
        if (slots.Sample(i))
            labels[std::size_t(i)] = SlotPicture(*slots.Sample(i), app.Glyphs(), kLabelWidth, kLabelHeight);
    UpdateColours();
    Redraw();
}

int CSourceWnd::SlotAt(QPoint p)
{
    const int x = p.x(), y = p.y();
    if (x < 65 || x > 546 || y < 26 || y > 75) return -1;
    if ((x >= 304 && x <= 307) || (y >= 49 && y <= 52)) return -1;
    return 2 * (y >= 53 ? 1 : 0) + (x >= 308 ? 1 : 0);
}

void CSourceWnd::UpdateColours()
{
    std::array<std::uint32_t, kSlotCount + 1> inks{};
    for (int i = 0; i < kSlotCount; ++i)
        inks[std::size_t(i)] =
            std::uint32_t(slots.Sample(i) ? slots.Sample(i)->colour : kSlotColours[std::size_t(i)]);
    inks[kBlackRamp] = MakeColour(0, 0, 0);
    colours = CFrameColours(background.ColourTable(), backgroundEntries, inks);
}

void CSourceWnd::SlotChanged(int slot)
{
    if (slot < 0 || slot >= kSlotCount) return;
    CSample* sample = slots.Sample(slot);
    labels[std::size_t(slot)] =
        sample ? SlotPicture(*sample, app.Glyphs(), kLabelWidth, kLabelHeight) : nullptr;
    UpdateColours();
    Redraw();
}

void CSourceWnd::Compose(CPicture& picture)
{
    picture = background;
    picture.SetColourTable(colours.Table());
    const std::uint8_t black = colours.Ink(kBlackRamp)[255];
    for (int i = 0; i < kSlotCount; ++i) {
        const CPicture* label = labels[std::size_t(i)].get();
        if (!label) continue;
        const QPoint at = kLabelOrigins[std::size_t(i)];
        DrawThrough(picture, *label, at.x(), at.y(), {0, 0, picture.Width(), picture.Height()},
                    colours.Ink(std::size_t(i)));
        if (i != slots.selectedSlot) continue;
        // Two rings of one pixel: the outer two rings of the picture's pixels.
        for (int ring = 0; ring < 2; ++ring) {
            const int l = at.x() + ring, t = at.y() + ring;
            const int r = at.x() + kLabelWidth - ring, b = at.y() + kLabelHeight - ring;
            FillRect(picture, {l, t, r, t + 1}, black);
            FillRect(picture, {l, b - 1, r, b}, black);
            FillRect(picture, {l, t, l + 1, b}, black);
            FillRect(picture, {r - 1, t, r, b}, black);
        }
    }
}

void CSourceWnd::mousePressEvent(QMouseEvent* event)
{
    // Qt keeps the mouse here until the button is up, so the release that
    // stops the sound comes here wherever it happens.
    Pressed(event->button());
    if (event->button() == Qt::RightButton)
        PlaySample(app.Project(), app.Engine(), SlotAt(EventPixel(*this, *event)));
}

void CSourceWnd::mouseReleaseEvent(QMouseEvent* event)
{
    // A release whose press was in another window, or was cancelled since,
    // is none of ours.
    if (!Released(event->button())) return;
    if (event->button() == Qt::LeftButton)
        LeftClick(EventPixel(*this, *event));
    else
        app.Engine().Stop();
}

void CSourceWnd::StopAudition()
{
    if (app.HasEngine()) app.Engine().Stop();
}

void CSourceWnd::LeftClick(QPoint p)
{
    if (kRemoveButton.Contains(p)) {
        app.Show(RemoveSelectedSampleAsked(app.Project()));
        return;
    }
    const int slot = SlotAt(p);
    if (slot == -1) return;
    app.Show(slots.Sample(slot) ? SelectSlot(app.Project(), slot) : LoadSampleAsked(app.Project(), slot));
}

void CSourceWnd::DropFiles(int slot, const std::vector<std::string>& files)
{
    app.Show(DropSamples(app.Project(), slot, files));
}

void CSourceWnd::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CSourceWnd::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CSourceWnd::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasUrls()) return;
    // As bytes: a name need not be text (see file_names.h).
    const std::vector<std::string> files = LocalFilesOf(event->mimeData()->urls());
    const int slot = SlotAt(FloorPoint(event->position()));
    event->acceptProposedAction();
    // A project dropped beside the slots opens as a drop anywhere else would.
    if (slot == -1 && app.OpenDropped(files)) return;
    // The file manager waits for the drop to finish: the imports, and any box
    // they show, come after it.
    QTimer::singleShot(0, this, [this, slot, files] { DropFiles(slot, files); });
}
