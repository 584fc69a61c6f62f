// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "editor/template_dialog.h"

class CQtServices;
class QLineEdit;

// What the pattern window shows of the project's tempo: "Tempo 90.00 BPM",
// or that none is set before the first grid.
std::string TempoReadoutText(std::int32_t beatLength);

// What the user is told when a change of tempo kept fragments that hold their
// own sound as they were.
std::string InlineFragmentsKeptText(int count);

// The project's tempo, typed in beats per minute. Before any grid it is the
// tempo every grid is re-timed to, the first one included; once a recording
// has a grid, OK re-times every one of them to it, and the dialog says so
// beforehand. The caller runs DoModal and reads beatLength after OK. A tempo
// that is no number, or that gives no beat length, is refused with a warning
// and the dialog stays open.
class CTempoDialog : public CTemplateDialog {
public:
    CTempoDialog(CQtServices& services, bool hasGrid, std::int32_t beatLength, QWidget* parent);

    std::int32_t beatLength = -1; // after OK: the frames of a beat at the tempo typed

    // What the Help button does.
    std::function<void()> onHelp;

    int DoModal();
    QLineEdit* TempoField() const { return field; }

protected:
    void accept() override;

private:
    CQtServices& services;
    QLineEdit* field = nullptr;
};
