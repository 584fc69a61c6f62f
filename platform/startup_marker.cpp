// SPDX-License-Identifier: MIT
#include "platform/startup_marker.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/texts.h"

namespace {

// An editor's look holds the lock exclusively for a moment; a launcher that
// meets it tries again shortly.
constexpr int kTakeAttempts = 50;
constexpr auto kTakeRetry = std::chrono::milliseconds(2);

// Close-on-exec: the editor that the launcher starts must not inherit the
// launcher's hold, or it would wait on itself. Non-blocking and no links, so a
// pipe or a link planted at the name can neither hang nor redirect us.
int OpenMarker(const std::string& path, int access)
{
    const int fd = open(path.c_str(), access | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

int Flock(int fd, int operation)
{
    int result;
    do
        result = flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

} // namespace

std::string StartUpMarkerPath(const std::string& runtimeFolder)
{
    return runtimeFolder + '/' + kStartUpWindowName + ".lock";
}

CStartUpLock::CStartUpLock(const std::string& path)
{
    const int file = OpenMarker(path, O_RDWR | O_CREAT);
    if (file < 0) return;
    for (int attempt = 0; attempt < kTakeAttempts; ++attempt) {
        if (Flock(file, LOCK_SH | LOCK_NB) == 0) {
            fd = file;
            return;
        }
        if (errno != EWOULDBLOCK) break;
        std::this_thread::sleep_for(kTakeRetry);
    }
    close(file);
}

CStartUpLock::~CStartUpLock()
{
    Release();
}

void CStartUpLock::Release()
{
    if (fd < 0) return;
    close(fd); // drops the lock
    fd = -1;
}

bool StartUpLockHeld(const std::string& path)
{
    const int fd = OpenMarker(path, O_RDONLY);
    if (fd < 0) return false;
    const bool held = Flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd); // and with it our own moment's hold, if we took it
    return held;
}
