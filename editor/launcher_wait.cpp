// SPDX-License-Identifier: MIT
#include "editor/launcher_wait.h"

#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include "platform/texts.h"

Q_LOGGING_CATEGORY(lcStartUp, "tamborillo.startup", QtWarningMsg)

namespace {

// A connection to a listening local socket is made by the kernel at once, as
// long as its queue of connections not yet taken has room.
constexpr int kConnectMilliseconds = 200;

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
    // Still connecting: the launcher listens but has not taken the earlier
    // looks off its queue yet (its event loop is busy). Its window is there.
    const bool queued = socket.state() == QLocalSocket::ConnectingState;
    socket.abort();
    return connected || queued;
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
