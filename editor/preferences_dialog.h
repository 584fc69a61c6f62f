// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>

#include <QButtonGroup>

#include "editor/template_dialog.h"

class CQtServices;
class QLabel;
class QPushButton;
class QRadioButton;

// The amplification preferences: Automatic or Manual, and for Manual one of five
// levels. The caller sets the two indices, runs DoModal and reads them back
// after OK; Cancel and Escape leave them as they were. Controls are named after
// their template ids ("IDOK", "1000" ...).
class CPreferencesDialog : public CTemplateDialog {
public:
    CPreferencesDialog(CQtServices& services, QWidget* parent);

    std::int32_t modeIndex = -1;  // 0 Automatic, 1 Manual
    std::int32_t levelIndex = -1; // 0 "Very quiet" .. 4 "Very loud"

    // What the Help button does (the dialog itself gives it no action).
    std::function<void()> onHelp;

    int DoModal();

    QRadioButton* ModeRadio(int index) const;
    QRadioButton* LevelRadio(int index) const;

    // The re-timing block: 0 changes the pitch with the tempo (classic), 1
    // keeps it; without keepPitchAvailable the second is disabled, saying why.
    std::int32_t retimeIndex = 0;
    bool keepPitchAvailable = true;
    QRadioButton* RetimeRadio(int index) const;

private:
    void EnableLevels(bool enable);
    void PlaceRetiming(int top);

    CQtServices& services;
    QButtonGroup modeGroup;
    QButtonGroup levelGroup;
    QButtonGroup retimeGroup;
    QLabel* keepPitchReason = nullptr;
};
