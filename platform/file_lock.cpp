// SPDX-License-Identifier: MIT
#include "platform/file_lock.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/file.h"

std::optional<CFileLock> CFileLock::TryTake(const std::string& path)
{
    if (path.find('\0') != std::string::npos) throw CFileError("lock", path, EINVAL);
    int fd = -1;
    do {
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw CFileError("lock", path, errno);
    int result = 0;
    do {
        result = flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return CFileLock(fd, path);
    const int code = errno;
    close(fd);
    if (code == EWOULDBLOCK) return std::nullopt;
    throw CFileError("lock", path, code);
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
