// SPDX-License-Identifier: MIT
#pragma once

#include <QProgressDialog>
#include <QString>

#include "platform/progress.h"

class QWidget;

// The editor's display of one long operation (an export, an import): a modal
// progress dialog with Cancel that shows itself only once the operation has
// taken longer than showAfterMs, so that short ones pass without a flash.
// While it is shown, each report lets the dialog's own events through (Qt's
// progress dialog does that when it is modal): the dialog blocks the windows,
// so nothing the operation works on can change meanwhile.
class CProgressDialog : public CProgress {
public:
    static constexpr int kShowAfterMs = 500;

    CProgressDialog(QWidget* owner, const QString& what, int showAfterMs = kShowAfterMs);
    ~CProgressDialog() override;
    CProgressDialog(const CProgressDialog&) = delete;
    CProgressDialog& operator=(const CProgressDialog&) = delete;

    // done from 0 to 1; false once the user has pressed Cancel.
    bool Report(double done) override;

    QProgressDialog& Dialog() { return dialog; }

private:
    QProgressDialog dialog;
};
