// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include <QSize>

class CSettingsStore;

// The editor's whole window is drawn at an integer scale, 1 to 4, through Qt's
// own scale factor, so every coordinate in the code stays in the 608 x 410
// logical space and the pictures stay crisp (nearest-neighbour at integer
// factors). Qt reads its factor only when QApplication is made, so it is chosen
// before: from QT_SCALE_FACTOR when the user set it, else from the setting
// "Display"/"Scale", else the largest factor at which the window fits in about
// 70 % of the primary screen's available area.
inline constexpr const char* kDisplaySection = "Display";
inline constexpr const char* kScaleEntry = "Scale";
constexpr int kMaxDisplayScale = 4;

// The factor the setting fixes (1 to 4), or nothing for automatic (missing,
// "0", or anything else).
std::optional<int> ScaleSetting(const std::optional<std::string>& value);

// The largest factor (1 to 4, at least 1) at which a window of the given client
// size fits into 70 % of the available area, both measured at factor 1.
int FittingScale(QSize available, QSize window);

// Chooses the factor and hands it to Qt through QT_SCALE_FACTOR; call before the
// QApplication is made, then ForgetDisplayScale once it is. The available screen
// size is read from a short-lived QGuiApplication, the only way to see the
// screen before the real application exists. Returns the factor set, or nothing
// when QT_SCALE_FACTOR was already set by the user and is left to Qt.
std::optional<int> ChooseDisplayScale(int& argc, char** argv, const CSettingsStore& settings);

// Takes our factor out of the environment again, so that nothing the editor
// starts inherits it as if the user had set it.
void ForgetDisplayScale();
