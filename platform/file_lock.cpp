// SPDX-License-Identifier: MIT
#include "platform/file_lock.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"

namespace {

// Whether the open file is still the one at path: another holder may have
// removed the file (its lock with it) between the open and the lock.
bool StillNamed(int fd, const std::string& path)
{
    struct stat open {
    }, named{};
    return fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

} // namespace

std::optional<CFileLock> CFileLock::TryTake(const std::string& path)
{
    if (path.find('\0') != std::string::npos) throw CFileError("lock", path, EINVAL);
    for (;;) {
        int fd = -1;
        do {
            fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) throw CFileError("lock", path, errno);
        int result = 0;
        do {
            result = flock(fd, LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        const int code = errno;
        if (result == 0 && StillNamed(fd, path)) return CFileLock(fd, path);
        close(fd);
        if (result == 0) continue; // the file went away under us: a new one is made
        if (code == EWOULDBLOCK) return std::nullopt;
        throw CFileError("lock", path, code);
    }
}

CFileLock::CFileLock(CFileLock&& other) noexcept
    : fd(std::exchange(other.fd, -1)), path(std::move(other.path))
{
}

CFileLock& CFileLock::operator=(CFileLock&& other) noexcept
{
    if (this != &other) {
        if (fd >= 0) close(fd);
        fd = std::exchange(other.fd, -1);
        path = std::move(other.path);
    }
    return *this;
}

CFileLock::~CFileLock()
{
    if (fd >= 0) close(fd);
}

void CFileLock::WriteNote(const std::string& text)
{
    if (ftruncate(fd, 0) != 0) throw CFileError("write", path, errno);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = pwrite(fd, text.data() + done, text.size() - done, off_t(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) throw CFileError("write", path, put < 0 ? errno : ENOSPC);
        done += std::size_t(put);
    }
}
