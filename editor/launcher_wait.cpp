// SPDX-License-Identifier: MIT
#include "editor/launcher_wait.h"

#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include "platform/texts.h"

Q_LOGGING_CATEGORY(lcStartUp, "tamborillo.startup", QtWarningMsg)

namespace {

// A connection to a listening local socket is made by the kernel at once,
// whatever the launcher's event loop is doing.
constexpr int kConnectMilliseconds = 1000;

} // namespace

QString StartUpMarkerPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + '/' + kStartUpWindowName;
}

bool LauncherWindowExists()
{
    QLocalSocket socket;
    socket.connectToServer(StartUpMarkerPath());
    const bool connected = socket.waitForConnected(kConnectMilliseconds);
    socket.abort();
    return connected;
}

void WaitForLauncher(const CLauncherWait& wait)
{
    const auto sleep =
        wait.sleep ? wait.sleep : [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    bool seen = false;
    do {
        sleep(kLauncherPollMilliseconds);
        if (!wait.windowExists()) break;
        if (!seen) qCInfo(lcStartUp) << "the launcher's window is shown; waiting until it goes";
        seen = true;
    } while (true);
}
