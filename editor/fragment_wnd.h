// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>

#include "editor/picture_wnd.h"
#include "graphics/picture.h"
#include "model/fragment.h"

class CEditorApp;

// Every fragment of the project, in rows. Its rectangle reaches 19 rows below
// the main window, which shows only the upper 101. The fragment list lives in
// the project, where the reader and the writer of project files find it; this
// window holds it and is the one that shows and edits it.
class CFragmentWnd : public CPictureWnd {
public:
    static constexpr CRect kRect = {0, 309, 608, 429};

    CFragmentWnd(CEditorApp& app, QWidget* parent);

    // Called by the cutting window when the user presses on its selection of
    // beats, inside that press: cuts the beats firstBeat .. endBeat - 1 of the
    // slot's sample into a new fragment and takes the mouse until the left
    // button goes up. There the cutting window is told FragmentDragEnded, and
    // the fragment is appended when the release lies in this window's visible
    // part, else discarded (its id stays used). For now every such drag is
    // discarded: the drop arrives with the rest of this window.
    void BeginNewFragment(int slot, std::int32_t firstBeat, std::int32_t endBeat);
    bool NewFragmentDragging() const { return pendingFragment != nullptr; }

    // The project's own container, shown and edited here.
    CFragmentList& fragments;

    void CancelDrag() override;

protected:
    void Compose(CPicture& picture) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CEditorApp& app;
    CPicture background;
    std::unique_ptr<CFragment> pendingFragment; // cut, not yet dropped
};
