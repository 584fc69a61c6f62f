// SPDX-License-Identifier: MIT
#include "editor/template_dialog.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

// Captions may widen the layout by at most this many pixels per average character.
constexpr int kMostWidening = 8;

// The room a push button's caption needs: the text and the button's margins
// (not the style's preferred minimum width).
int PushButtonNeeds(const QPushButton& button)
{
    // The caption's width plus, on each side, half the button margin and one frame width. The
    // margin is halved in whole numbers: a margin of 5 and a frame of 2 add 2 * (2 + 2) = 8
    // pixels.
    const QStyle* style = button.style();
    return button.fontMetrics().horizontalAdvance(button.text()) +
           2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button) / 2 +
                style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button));
}

bool Fits(const QWidget& control)
{
    // Push buttons go first, because they are QAbstractButtons too and would otherwise be judged
    // by their size hint.
    if (auto* push = qobject_cast<const QPushButton*>(&control))
        return PushButtonNeeds(*push) <= push->width() && push->fontMetrics().height() <= push->height();
    if (auto* button = qobject_cast<const QAbstractButton*>(&control)) // radio and check boxes
        return button->sizeHint().width() <= button->width() &&
               button->fontMetrics().height() <= button->height();
    if (auto* label = qobject_cast<const QLabel*>(&control))
        return label->text().isEmpty() || label->heightForWidth(label->width()) <= label->height();
    if (auto* group = qobject_cast<const QGroupBox*>(&control))
        return group->minimumSizeHint().width() <= group->width();
    // Other controls, such as a line edit, never cause a widening.
    return true;
}

} // namespace

CTemplateDialog::CTemplateDialog(const char* caption, int templateWidth, int templateHeight, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      width(templateWidth), height(templateHeight)
{
    setWindowTitle(caption);
    setWindowModality(Qt::WindowModal);
}

void CTemplateDialog::LayOut()
{
    CDialogUnits units(font());
    ensurePolished();
    // Polishing can change a control's font, so it comes before any caption is measured.
    for (const CPlacement& p : placements)
        p.control->ensurePolished();
    Apply(units);
    // Stops at the first width where every caption fits. After the eighth widening the layout
    // stays as it is, without another measurement.
    for (int step = 0; step < kMostWidening && !CaptionsFit(); ++step) {
        units.Widen();
        Apply(units);
    }
}

void CTemplateDialog::Apply(const CDialogUnits& units)
{
    // These are the template's size in dialog units, not QWidget's width() and height(). Each pass
    // starts from the template again, so widenings don't pile up on earlier geometry.
    setFixedSize(units.X(width), units.Y(height));
    for (const CPlacement& p : placements)
        p.control->setGeometry(units.Rect(p.units.x(), p.units.y(), p.units.width(), p.units.height()));
}

bool CTemplateDialog::CaptionsFit() const
{
    // Measures the controls as they now stand, so Apply must have run with the current units.
    for (const CPlacement& p : placements)
        if (!Fits(*p.control)) return false;
    return true;
}
