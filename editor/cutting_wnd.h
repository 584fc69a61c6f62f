// SPDX-License-Identifier: MIT
#pragma once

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

protected:
    void Compose(CPicture& picture) override;

private:
    CEditorApp& app;
    CPicture background;
    int slot = -1;
};
