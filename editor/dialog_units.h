// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QRect>

// Dialog templates are laid out in dialog units, a quarter of the font's average
// character width across and an eighth of its height down. They are converted
// with the metrics of the font the dialog really uses, so a layout made for one
// font keeps its proportions in another.
class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);

    int X(int units) const { return (units * baseX + 2) / 4; } // rounded, as templates are
    int Y(int units) const { return (units * baseY + 4) / 8; }
    QRect Rect(int x, int y, int width, int height) const { return QRect(X(x), Y(y), X(width), Y(height)); }

    // One pixel more per average character, for captions the font makes too long.
    void Widen() { ++baseX; }

private:
    int baseX;
    int baseY;
};
