// SPDX-License-Identifier: MIT
#pragma once

#include "editor/picture_wnd.h"
#include "graphics/picture.h"

class CAppCommands;

// The strip across the top: the logo and five buttons drawn in the artwork. A
// left press on a button runs its command; nothing else does anything, and the
// buttons have no pressed look.
class CControlWnd : public CPictureWnd {
public:
    static constexpr CRect kRect = {0, 0, 608, 48};
    // Tested in this order; they do not overlap.
    static constexpr CRect kNewButton = {372, 6, 419, 37};
    static constexpr CRect kOpenButton = {426, 6, 480, 37};
    static constexpr CRect kSaveButton = {485, 6, 533, 37};
    static constexpr CRect kHelpButton = {558, 6, 604, 37};
    static constexpr CRect kPreferencesButton = {308, 6, 365, 37};

    CControlWnd(CAppCommands& commands, QWidget* parent);

protected:
    void Compose(CPicture& picture) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CAppCommands& commands;
    CPicture band;
};
