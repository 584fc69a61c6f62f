// SPDX-License-Identifier: MIT
#pragma once

#include "editor/picture_wnd.h"
#include "graphics/picture.h"
#include "model/pattern.h"

class CEditorApp;

// Where patterns are arranged. The pattern list lives in the project, where
// the reader and the writer of project files find it; this window holds it and
// is the one that shows and edits it.
class CPatternWnd : public CPictureWnd {
public:
    static constexpr CRect kRect = {0, 212, 608, 309};

    CPatternWnd(CEditorApp& app, QWidget* parent);

    // The project's own container, shown and edited here.
    CPatternList& patterns;

protected:
    void Compose(CPicture& picture) override;

private:
    CEditorApp& app;
    CPicture background;
};
