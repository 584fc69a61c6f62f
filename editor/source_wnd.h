// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <QStringList>

#include "editor/picture_wnd.h"
#include "graphics/frame_compose.h"
#include "graphics/picture.h"
#include "model/sample.h"

class CEditorApp;

// The four sample slots. The slot table lives in the project, where the reader
// and the writer of project files find it; this window holds it and is the one
// that shows and edits it.
//
// A left click on an empty slot loads a WAV file into it, on a filled one
// selects it for the cutting window; the right button held on a filled slot
// plays it; the remove button takes the selected sample out. A release acts
// only when the press of its button was in this window.
class CSourceWnd : public CPictureWnd {
public:
    static constexpr CRect kRect = {0, 48, 608, 129};
    static constexpr CRect kRemoveButton = {572, 25, 604, 40};
    static constexpr int kLabelWidth = 238;
    static constexpr int kLabelHeight = 22;
    // Top-left corners of the label pictures, by slot.
    static constexpr std::array<QPoint, kSlotCount> kLabelOrigins = {QPoint(65, 26), QPoint(308, 26),
                                                                     QPoint(65, 53), QPoint(308, 53)};

    CSourceWnd(CEditorApp& app, QWidget* parent);

    // The slot under a point, or -1: the inclusive ranges x 65..303 and
    // 308..546, y 26..48 and 53..75, one pixel wider and taller than the
    // pictures.
    static int SlotAt(QPoint p);

    // The slot was filled or emptied: its label picture is made or dropped.
    void SlotChanged(int slot);
    // Loads dropped files as clicks with the dialog would: the first into the
    // slot, which must be empty, the next ones into the other empty slots in
    // slot order.
    void DropFiles(int slot, const std::vector<std::string>& files);

    const CPicture* Label(int slot) const { return labels.at(std::size_t(slot)).get(); }

    // The project's own container, shown and edited here.
    CSampleSlots& slots;

protected:
    void Compose(CPicture& picture) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void StopAudition() override;

private:
    void LeftClick(QPoint p);
    void UpdateColours();

    CEditorApp& app;
    CPicture background;
    std::array<std::unique_ptr<CPicture>, kSlotCount> labels;
    int backgroundEntries = 0;
    CFrameColours colours;
};
