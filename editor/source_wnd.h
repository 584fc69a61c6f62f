// SPDX-License-Identifier: MIT
#pragma once

#include "editor/picture_wnd.h"
#include "graphics/picture.h"
#include "model/sample.h"

class CEditorApp;

// The four sample slots. The slot table lives in the project, where the reader
// and the writer of project files find it; this window holds it and is the one
// that shows and edits it.
class CSourceWnd : public CPictureWnd {
public:
    static constexpr CRect kRect = {0, 48, 608, 129};

    CSourceWnd(CEditorApp& app, QWidget* parent);

    // The project's own container, shown and edited here.
    CSampleSlots& slots;

protected:
    void Compose(CPicture& picture) override;

private:
    CEditorApp& app;
    CPicture background;
};
