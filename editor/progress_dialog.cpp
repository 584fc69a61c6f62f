// SPDX-License-Identifier: MIT
#include "editor/progress_dialog.h"

#include <algorithm>
#include <chrono>

#include <QCoreApplication>
#include <QProgressDialog>

#include "editor/texts.h"
#include "platform/app_services.h"

namespace {

constexpr int kSteps = 1000;

} // namespace

std::int64_t SteadyClockMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

CProgressDialog::CProgressDialog(CQtServices& owner, const CProgressTiming& progressTiming, QString name)
    : services(owner), timing(progressTiming), what(std::move(name)),
      start(timing.clock ? timing.clock() : SteadyClockMilliseconds())
{
}

CProgressDialog::~CProgressDialog()
{
    if (dialog) dialog->close();
}

bool CProgressDialog::Report(double done)
{
    if (!dialog) {
        const std::int64_t now = timing.clock ? timing.clock() : SteadyClockMilliseconds();
        if (now - start < timing.delayMilliseconds) return true;
        modal = std::make_unique<CQtServices::CModalScope>(services);
        QWidget* parent = services.Owner();
        dialog =
            std::make_unique<QProgressDialog>(what, QString::fromUtf8(kCancelCaption), 0, kSteps, parent);
        dialog->setWindowTitle(QString::fromUtf8(kEditorReportTexts.caption));
        // The main window takes no input while it shows; without one shown, nothing does.
        dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
        dialog->setAutoReset(false);
        dialog->setAutoClose(false);
        dialog->setMinimumDuration(0);
        dialog->show();
    }
    dialog->setValue(std::clamp(int(done * kSteps), 0, kSteps));
    // The Cancel button's click comes through here: the work runs on this thread.
    QCoreApplication::processEvents();
    if (timing.onStep) timing.onStep(*dialog);
    return !dialog->wasCanceled();
}
