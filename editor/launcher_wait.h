// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QLoggingCategory>
#include <QString>

// Start-up notes ("tamborillo.startup"), off unless asked for with
// QT_LOGGING_RULES="tamborillo.startup.info=true": when the launcher's window
// was seen and when the main window is made.
Q_DECLARE_LOGGING_CATEGORY(lcStartUp)

// The launcher holds a lock on a file named after its window, in the user's
// runtime folder, for exactly as long as its title window exists (see
// platform/startup_marker.h). A crashed launcher holds nothing.
QString StartUpMarkerPath();
bool LauncherWindowExists();

constexpr int kLauncherPollMilliseconds = 50;

// The two steps of the wait, replaceable in tests.
struct CLauncherWait {
    std::function<bool()> windowExists = LauncherWindowExists;
    std::function<void(int milliseconds)> sleep;
};

// Sleeps 50 ms, then looks for the launcher's window, and repeats while it
// exists: the editor always waits at least 50 ms, and as long as the title is
// shown. Blocks the GUI thread; no window of the editor exists yet.
void WaitForLauncher(const CLauncherWait& wait);
