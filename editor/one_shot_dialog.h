// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "editor/template_dialog.h"

class CQtServices;
class CSettingsStore;
class QCheckBox;

// Where the suppressed messages are remembered: one entry per message, named by
// its number in decimal, value 1.
inline constexpr const char* kOneShotSection = "One-shot information";
inline constexpr std::int32_t kWelcomeMessageId = 1;

// The message of the program's string table with that number ("" for none).
const char* OneShotMessage(std::int32_t messageId);

// One message with a "Don't show this again" box. OK with the box ticked stores
// the suppression; Escape and the close box store nothing. Once suppressed, a
// message stays suppressed.
class COneShotDialog : public CTemplateDialog {
public:
    COneShotDialog(std::int32_t messageId, CSettingsStore& settings, CQtServices& services, QWidget* parent);

    std::int32_t messageId;
    bool dontShowAgain; // read from the settings at construction

    // Accepted at once, showing nothing, when the message is suppressed.
    int ShowUnlessSuppressed();

    void accept() override;

private:
    CSettingsStore& settings;
    CQtServices& services;
    QCheckBox* check;
};
