// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QDialog>
#include <QRect>

#include "editor/dialog_units.h"

// A dialog laid out from a template in dialog units: modal to its parent window
// only (so the help stays usable beside it), of fixed size, with a caption, a
// close box and nothing else in its frame. If a caption would not fit its
// control in the font at hand, the whole layout is widened a little, so the
// template's proportions hold and nothing is cut off.
class CTemplateDialog : public QDialog {
public:
    CTemplateDialog(const char* caption, int width, int height, QWidget* parent);

protected:
    // Places a control at its template rectangle (dialog units).
    template <typename W> W* Place(W* control, int x, int y, int w, int h)
    {
        placements.push_back({control, QRect(x, y, w, h)});
        return control;
    }
    // Sizes the dialog and its controls; call once every control is placed.
    void LayOut();

private:
    struct CPlacement {
        QWidget* control;
        QRect units;
    };
    void Apply(const CDialogUnits& units);
    bool CaptionsFit() const;

    int width;
    int height;
    std::vector<CPlacement> placements;
};
