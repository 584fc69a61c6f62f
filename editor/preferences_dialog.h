// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QButtonGroup>

#include "editor/template_dialog.h"
#include "platform/sound_backends.h"

class CQtServices;
class QLabel;
class QComboBox;
class QPushButton;
class QRadioButton;

// The amplification preferences: Automatic or Manual, and for Manual one of five
// levels; below them the sound output, a sound system and one of its devices.
// The caller sets the two indices and the output, runs DoModal and reads them
// back after OK; Cancel and Escape leave them as they were. Controls are named
// after their template ids ("IDOK", "1000" ...; the output's "1010", "1011").
class CPreferencesDialog : public CTemplateDialog {
public:
    CPreferencesDialog(CQtServices& services, QWidget* parent);

    std::int32_t modeIndex = -1;  // 0 Automatic, 1 Manual
    std::int32_t levelIndex = -1; // 0 "Very quiet" .. 4 "Very loud"
    CAudioChoice audio;           // the sound system and device
    // The devices of a sound system now (asked when it is chosen in the list).
    std::function<std::vector<CDeviceName>(CAudioBackend)> listDevices;

    // What the Help button does (the dialog itself gives it no action).
    std::function<void()> onHelp;

    int DoModal();

    QRadioButton* ModeRadio(int index) const;
    QRadioButton* LevelRadio(int index) const;
    QComboBox* SystemBox() const { return systemBox; }
    QComboBox* DeviceBox() const { return deviceBox; }

    // The re-timing block: 0 changes the pitch with the tempo (classic), 1
    // keeps it; without keepPitchAvailable the second is disabled, saying why.
    std::int32_t retimeIndex = 0;
    bool keepPitchAvailable = true;
    QRadioButton* RetimeRadio(int index) const;

private:
    void EnableLevels(bool enable);
    void PlaceRetiming(int top);
    void FillDevices(const std::string& selected);
    CAudioChoice ChosenAudio() const;

    CQtServices& services;
    QButtonGroup modeGroup;
    QButtonGroup levelGroup;
    QButtonGroup retimeGroup;
    QLabel* keepPitchReason = nullptr;
    QComboBox* systemBox = nullptr;
    QComboBox* deviceBox = nullptr;
};
