// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "platform/display_scale.h"

// The available area of the primary monitor of an X display, measured as Qt's
// X11 platform measures it at factor 1: the monitor (RandR's primary output,
// else the whole screen) within the desktop's work area (_NET_WORKAREA, what
// panels leave), divided by the desktop's own ratio (Xft.dpi / 96, rounded).
// Read straight from the server in about a millisecond, so that the display
// scale is known before the application is made, without a throw-away one.
// displayName null: $DISPLAY. Nothing when the display cannot be reached.
std::optional<CScreenArea> X11AvailableArea(const char* displayName);
