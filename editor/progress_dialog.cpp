// SPDX-License-Identifier: MIT
#include "editor/progress_dialog.h"

#include <algorithm>
#include <cmath>

#include "editor/texts.h"

namespace {

constexpr int kSteps = 1000;

} // namespace

CProgressDialog::CProgressDialog(QWidget* owner, const QString& what, int showAfterMs)
    : dialog(what, QString::fromUtf8(kCancelCaption), 0, kSteps, owner)
{
    dialog.setWindowTitle(what);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(showAfterMs);
    // It closes when the operation ends (the object goes), not at 100 %: the
    // last step (putting files in place) still follows.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setValue(0);
}

CProgressDialog::~CProgressDialog() = default;

bool CProgressDialog::Report(double done)
{
    if (dialog.wasCanceled()) return false;
    const int value = int(std::lround(std::clamp(done, 0.0, 1.0) * (kSteps - 1)));
    // setValue shows the dialog once the operation has run long enough, and
    // while it is shown delivers its events (Cancel) itself.
    dialog.setValue(std::max(value, dialog.value()));
    return !dialog.wasCanceled();
}
