// SPDX-License-Identifier: MIT
#include "editor/source_wnd.h"

#include <new>
#include <vector>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include "editor/editor_app.h"
#include "graphics/wave_pictures.h"
#include "model/history.h"
#include "platform/app_services.h"
#include "platform/refusal.h"
#include "platform/texts.h"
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
    if (event->button() == Qt::LeftButton) {
        leftPressed = true;
    } else if (event->button() == Qt::RightButton) {
        // Qt keeps the mouse here until the button is up, so the release that
        // stops the sound comes here wherever it happens.
        rightPressed = true;
        const int slot = SlotAt(EventPixel(*this, *event));
        if (CSample* sample = slots.Sample(slot)) sample->PlayAll(app.Engine());
    }
}

void CSourceWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // A release whose press was in another window is none of ours.
        if (!leftPressed) return;
        leftPressed = false;
        LeftClick(EventPixel(*this, *event));
    } else if (event->button() == Qt::RightButton) {
        if (!rightPressed) return;
        rightPressed = false;
        app.Engine().Stop();
    }
}

void CSourceWnd::CancelDrag()
{
    // A box is opening: its clicks would swallow the releases.
    leftPressed = false;
    if (rightPressed) {
        rightPressed = false;
        if (app.HasEngine()) app.Engine().Stop();
    }
}

void CSourceWnd::LeftClick(QPoint p)
{
    if (kRemoveButton.Contains(p)) {
        RemoveSelected();
        return;
    }
    const int slot = SlotAt(p);
    if (slot == -1) return;
    if (!slots.Sample(slot)) {
        CFileDialogRequest request;
        request.defaultExtension = kSoundFilesExtension;
        request.filter = "Sound files (*.wav *.aif *.aiff *.flac *.ogg *.opus "
                         "*.mp3)|*.wav;*.aif;*.aiff;*.flac;*.ogg;*.opus;*.mp3|All files (*)|*||";
        request.mustExist = true;
        const std::optional<std::string> path = AskFilePath(request);
        if (!path || !Import(slot, *path)) return;
    }
    Select(slot);
}

bool CSourceWnd::Import(int slot, const std::string& path)
{
    CEditStep step(app.Project());
    try {
        slots.ImportWav(slot, path);
        return true;
    } catch (const CRefusal& refusal) {
        ShowWarning(refusal.FullText().c_str());
    } catch (const std::bad_alloc&) {
        ShowWarning(kImportOutOfMemoryText);
    }
    return false;
}

void CSourceWnd::Select(int slot)
{
    slots.selectedSlot = slot;
    Redraw();
    app.ShowSlot(slot);
}

void CSourceWnd::RemoveSelected()
{
    const int slot = slots.selectedSlot;
    if (slot == -1 || !slots.Sample(slot)) return;
    if (!AskConfirmation(kRemoveSampleQuestionText)) return;
    CEditStep step(app.Project());
    slots.RemoveSample(slot);
    slots.selectedSlot = -1;
    app.ShowSlot(-1);
    Redraw();
}

void CSourceWnd::ReloadSlot(int slot, std::string path)
{
    if (!slots.Sample(slot)) return;
    CEditStep step(app.Project()); // the removal and the import are one edit
    // Only once the file is known to import is the sample (with its grid, and
    // the tie of its fragments) given up.
    try {
        slots.CheckImport(slot, path);
    } catch (const CRefusal& refusal) {
        ShowWarning(refusal.FullText().c_str());
        return;
    } catch (const std::bad_alloc&) {
        ShowWarning(kImportOutOfMemoryText);
        return;
    }
    slots.RemoveSample(slot);
    if (!Import(slot, path)) {
        // The file went away between the check and the import.
        slots.selectedSlot = -1;
        app.ShowSlot(-1);
        Redraw();
        return;
    }
    Redraw();
    app.ShowSlot(slot);
}

void CSourceWnd::DropFiles(int slot, const QStringList& paths)
{
    if (paths.isEmpty()) {
        ShowWarning(kDropNoFilesText);
        return;
    }
    if (slot == -1 || slots.Sample(slot)) {
        ShowWarning(kDropOnEmptySlotText);
        return;
    }
    CEditStep step(app.Project()); // every file of one drop is one edit
    std::vector<int> targets{slot};
    for (int i = 0; i < kSlotCount; ++i)
        if (i != slot && !slots.Sample(i)) targets.push_back(i);
    std::size_t next = 0;
    int first = -1;
    for (const QString& path : paths) {
        if (next == targets.size()) {
            ShowWarning(kDropTooManyText);
            break;
        }
        // A file that is refused leaves its slot empty for the next one.
        if (!Import(targets[next], QFile::encodeName(path).toStdString())) continue;
        if (first == -1) first = targets[next];
        ++next;
    }
    if (first != -1) Select(first);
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
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile());
    const int slot = SlotAt(FloorPoint(event->position()));
    event->acceptProposedAction();
    // The file manager waits for the drop to finish: the imports, and any box
    // they show, come after it.
    QTimer::singleShot(0, this, [this, slot, paths] { DropFiles(slot, paths); });
}
