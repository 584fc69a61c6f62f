// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>

#include <QProgressDialog>
#include <QString>

#include "editor/qt_services.h"
#include "platform/progress.h"

// The progress of one conversion or re-timing: a dialog with the work's name,
// a bar and Cancel, modal to the main window, from the moment the work has
// run past the delay until it ends. Cancel makes the next report answer stop.
class CProgressDialog final : public CProgress {
public:
    CProgressDialog(CQtServices& services, const CProgressTiming& timing, QString what);
    ~CProgressDialog() override;
    CProgressDialog(const CProgressDialog&) = delete;
    CProgressDialog& operator=(const CProgressDialog&) = delete;

    bool Report(double done) override;

private:
    CQtServices& services;
    const CProgressTiming& timing;
    QString what;
    std::int64_t start;
    std::unique_ptr<CQtServices::CModalScope> modal; // the arrow cursor over Cancel
    std::unique_ptr<QProgressDialog> dialog;
};

// Milliseconds of the steady clock.
std::int64_t SteadyClockMilliseconds();
