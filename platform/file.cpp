// SPDX-License-Identifier: MIT
#include "platform/file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const char* operation, const std::string& path, int code = errno)
{
    throw CFileError(operation, path, code);
}

// A path holding a NUL (from a project or a description) names another file
// for the system, the part before the NUL, than for us: a side file made from
// "loop.wav\0" would be written over loop.wav. Such a path reaches no call.
bool Nameable(const std::string& path)
{
    return path.find('\0') == std::string::npos;
}

CFileStatus StatusOf(const struct stat& info)
{
    CFileStatus status;
    status.exists = true;
    status.regular = S_ISREG(info.st_mode);
    status.size = info.st_size > 0 ? std::uint64_t(info.st_size) : 0;
    return status;
}

} // namespace

CFileError::CFileError(const std::string& operation, std::string filePath, int errorCode)
    : std::runtime_error(operation + " " + filePath + ": " +
                         (errorCode ? std::strerror(errorCode) : "the file ends too early")),
      path(std::move(filePath)), code(errorCode)
{
}

std::string CFileError::Reason() const
{
    return code ? SystemReason(code) : "the file ends too early";
}

const int CFileStatus::kNoSuchFile = ENOENT;

namespace {

CFileStatus StatusBy(int (*query)(const char*, struct stat*), const std::string& path)
{
    struct stat info {};
    if (!Nameable(path) || query(path.c_str(), &info) != 0) {
        CFileStatus status;
        status.error = Nameable(path) ? errno : EINVAL;
        return status;
    }
    return StatusOf(info);
}

} // namespace

CFileStatus FileStatus(const std::string& path)
{
    return StatusBy(stat, path);
}

CFileStatus EntryStatus(const std::string& path)
{
    return StatusBy(lstat, path);
}

std::string CanonicalPath(const std::string& path)
{
    if (!Nameable(path)) return path;
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string canonical = resolved;
    std::free(resolved);
    return canonical;
}

std::string SystemReason(int code)
{
    return std::strerror(code);
}

CFile CFile::OpenRead(const std::string& path)
{
    if (!Nameable(path)) Fail("open", path, EINVAL);
    int fd = -1;
    do {
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) Fail("open", path);
    return CFile(fd, path);
}

CFile CFile::Create(const std::string& path)
{
    if (!Nameable(path)) Fail("create", path, EINVAL);
    int fd = -1;
    do {
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) Fail("create", path);
    return CFile(fd, path);
}

CFile CFile::CreateUnique(const std::string& prefix)
{
    std::string name = prefix + "XXXXXX";
    if (!Nameable(name)) Fail("create", name, EINVAL);
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) Fail("create", name);
    return CFile(fd, name);
}

CFile::CFile(CFile&& other) noexcept : fd(std::exchange(other.fd, -1)), path(std::move(other.path)) {}

CFile& CFile::operator=(CFile&& other) noexcept
{
    if (this != &other) {
        if (fd >= 0) close(fd);
        fd = std::exchange(other.fd, -1);
        path = std::move(other.path);
    }
    return *this;
}

CFile::~CFile()
{
    if (fd >= 0) close(fd);
}

CFileStatus CFile::Status() const
{
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) return {};
    return StatusOf(info);
}

std::size_t CFile::ReadAt(std::uint64_t offset, void* into, std::size_t count)
{
    auto* out = static_cast<std::uint8_t*>(into);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = pread(fd, out + got, count - got, off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail("read", path);
        if (n == 0) break;
        got += std::size_t(n);
    }
    return got;
}

void CFile::ReadExactlyAt(std::uint64_t offset, void* into, std::size_t count)
{
    if (ReadAt(offset, into, count) != count) Fail("read", path, 0);
}

std::vector<std::uint8_t> CFile::ReadAll()
{
    const CFileStatus status = Status();
    if (!status.regular) Fail("read", path, status.exists ? EINVAL : EBADF);
    std::vector<std::uint8_t> bytes(std::size_t(status.size));
    bytes.resize(ReadAt(0, bytes.data(), bytes.size()));
    return bytes;
}

void CFile::WriteAll(const void* bytes, std::size_t count)
{
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    while (count > 0) {
        const ssize_t put = write(fd, p, count);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) Fail("write", path);
        if (put == 0) Fail("write", path, ENOSPC);
        p += put;
        count -= std::size_t(put);
    }
}

void CFile::WriteAt(std::uint64_t offset, const void* bytes, std::size_t count)
{
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    while (count > 0) {
        const ssize_t put = pwrite(fd, p, count, off_t(offset));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) Fail("write", path);
        if (put == 0) Fail("write", path, ENOSPC);
        p += put;
        offset += std::uint64_t(put);
        count -= std::size_t(put);
    }
}

void CFile::SetModeLike(const std::string& like)
{
    struct stat old {};
    mode_t mode = 0;
    if (Nameable(like) && stat(like.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // Some filesystems keep no permissions; the file is still written.
    (void)fchmod(fd, mode);
}

void CFile::Sync()
{
    int result = 0;
    do {
        result = fsync(fd);
    } while (result != 0 && errno == EINTR);
    if (result != 0) Fail("sync", path);
}

void CFile::Close()
{
    if (fd < 0) return;
    // A close interrupted by a signal has still released the descriptor on
    // Linux; retrying could close another file's.
    const int closing = std::exchange(fd, -1);
    if (close(closing) != 0 && errno != EINTR) Fail("close", path);
}

bool RemoveFile(const std::string& path)
{
    return Nameable(path) && unlink(path.c_str()) == 0;
}

void ReplaceFile(const std::string& from, const std::string& to)
{
    if (!Nameable(from) || !Nameable(to)) Fail("rename", from + " to " + to, EINVAL);
    if (std::rename(from.c_str(), to.c_str()) != 0) Fail("rename", from + " to " + to);
}

namespace {

// A short name in the target's folder: the target's own name may already be as
// long as the file system allows.
std::string TemporaryPrefix(const std::string& target)
{
    const std::size_t slash = target.find_last_of('/');
    return (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + ".tamborillo-";
}

} // namespace

CReplacingFile::CReplacingFile(const std::string& targetPath)
    : target(targetPath), file(CFile::CreateUnique(TemporaryPrefix(targetPath)))
{
}

CReplacingFile::~CReplacingFile()
{
    if (committed) return;
    const std::string temporary = file.Path();
    file = CFile();
    RemoveFile(temporary);
}

void CReplacingFile::Commit(Durability durability)
{
    file.SetModeLike(target);
    if (durability == Durability::Synced) file.Sync();
    file.Close();
    ReplaceFile(file.Path(), target);
    committed = true;
}
