// SPDX-License-Identifier: MIT
#include "editor/launcher_wait.h"

#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include "platform/startup_marker.h"

// Holds start-up back while the launcher's window exists, by polling the lock on a marker file in
// the user's runtime folder.
Q_LOGGING_CATEGORY(lcStartUp, "tamborillo.startup", QtWarningMsg)

QString StartUpMarkerPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QFile::decodeName(StartUpMarkerPath(QFile::encodeName(folder).toStdString()).c_str());
}

bool LauncherWindowExists()
{
    return StartUpLockHeld(QFile::encodeName(StartUpMarkerPath()).toStdString());
}

void WaitForLauncher(const CLauncherWait& wait)
{
    // An empty sleep falls back to QThread::msleep. windowExists has no such fallback and must be
    // set, since calling an empty std::function throws.
    const auto sleep =
        wait.sleep ? wait.sleep : [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    bool seen = false;
    do {
        sleep(kLauncherPollMilliseconds);
        if (!wait.windowExists()) break;
        // Logged at the first sighting, not at each poll.
        if (!seen) qCInfo(lcStartUp) << "the launcher's window is shown; waiting until it goes";
        seen = true;
    } while (true);
}
