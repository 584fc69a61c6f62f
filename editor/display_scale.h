// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

class CSettingsStore;

// The editor's whole window is drawn at the display scale (see
// platform/display_scale.h) through Qt's own scale factor, so every coordinate
// in the code stays in the 608 x 410 logical space. Qt reads its factor only
// when QApplication is made, so it is chosen before: QT_SCALE_FACTOR when the
// user set it, else the setting, else the screen.
//
// Hands the factor to Qt through QT_SCALE_FACTOR; call before the QApplication
// is made, then ForgetDisplayScale once it is. The available screen is read
// from the X server when Qt will plainly use X11, else from a short-lived
// QGuiApplication, the one way to see any other screen before the real
// application exists. Returns the factor set, or nothing when the user's
// QT_SCALE_FACTOR is left to Qt.
std::optional<int> ChooseDisplayScale(int& argc, char** argv, const CSettingsStore& settings);

// Takes our factor out of the environment again, so that nothing started from
// here inherits it as if the user had set it.
void ForgetDisplayScale();
