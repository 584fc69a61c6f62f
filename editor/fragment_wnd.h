// SPDX-License-Identifier: MIT
#pragma once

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

    // The project's own container, shown and edited here.
    CFragmentList& fragments;

protected:
    void Compose(CPicture& picture) override;

private:
    CEditorApp& app;
    CPicture background;
};
