// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>

#include "editor/picture_wnd.h"
#include "graphics/picture.h"

class CEditorApp;

// Where the sample of the selected slot gets its beat grid and beats are cut
// out. It shows the slot that the sample slots window selects.
class CCuttingWnd : public CPictureWnd {
public:
    static constexpr CRect kRect = {0, 129, 608, 212};

    CCuttingWnd(CEditorApp& app, QWidget* parent);
    // Shows the sample of a slot (0 to 3), or none (-1), and starts over.
    void ShowSlot(int newSlot);
    int Slot() const { return slot; }
    // Called by the fragment window when the left button goes up at the end of
    // a drag of this window's selection, with the screen point of the release.
    void FragmentDragEnded(const QPoint& globalPoint);

protected:
    void Compose(CPicture& picture) override;

private:
    CEditorApp& app;
    CPicture background;
    int slot = -1;
};
