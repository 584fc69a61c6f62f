// SPDX-License-Identifier: MIT
#include "platform/file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folder.h"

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

void CFile::StartWriteback(std::uint64_t offset, std::uint64_t count)
{
#if defined(__linux__)
    (void)sync_file_range(fd, off_t(offset), off_t(count), SYNC_FILE_RANGE_WRITE);
#else
    (void)offset, (void)count;
#endif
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

std::atomic<bool> anonymousAllowed{true};

// A short name in the target's folder: the target's own name may already be as
// long as the file system allows. The process id tells a later save whether
// the writer is still at work.
std::string TemporaryPrefix(const std::string& target)
{
    const std::size_t slash = target.find_last_of('/');
    return (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + kTemporaryPrefix +
           std::to_string(getpid()) + "-";
}

// A file of no name in folder, or -1 where the file system (or the kernel)
// makes none, or where it could not be given a name later: it is linked in
// through /proc. Open for reading too, as a named temporary is: writers of
// other formats read back what they wrote to finish their headers.
int OpenAnonymous(const std::string& folder)
{
#ifdef O_TMPFILE
    if (!anonymousAllowed.load() || access("/proc/self/fd", X_OK) != 0) return -1;
    int fd = -1;
    do {
        fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
#else
    (void)folder;
    return -1;
#endif
}

std::string RandomSuffix()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string suffix(6, ' ');
    for (char& c : suffix)
        c = kLetters[pick(random)];
    return suffix;
}

// Gives the complete anonymous file a free temporary name beside the target
// (a link cannot replace a file; the rename after it does). Killed between
// the two, the writer leaves a named temporary that the next save removes.
std::string LinkAnonymous(int fd, const std::string& prefix)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = prefix + RandomSuffix();
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return name;
        if (errno != EEXIST) Fail("link", name);
    }
    Fail("link", prefix, EEXIST);
}

bool IsProcessId(std::string_view digits)
{
    return !digits.empty() && digits.size() <= 9 &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsOlderSuffix(std::string_view rest)
{
    return rest.size() == 6 && std::all_of(rest.begin(), rest.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
           });
}

// Whether nobody holds the lock of the file at fd. On a file system without
// locks the writer could take none either; its process id alone tells then.
bool Unlocked(int fd)
{
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    return errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL;
}

// A temporary of ours in the folder at dirFd whose writer has gone.
bool IsStale(int dirFd, const std::string& name)
{
    const std::string_view rest = std::string_view(name).substr(std::strlen(kTemporaryPrefix));
    const std::size_t dash = rest.find('-');
    if (dash != std::string_view::npos && IsProcessId(rest.substr(0, dash)) && rest.size() - dash - 1 == 6) {
        const pid_t pid = pid_t(std::stol(std::string(rest.substr(0, dash))));
        // A process that runs (EPERM: one of another user's) may still be writing.
        if (pid <= 0 || kill(pid, 0) == 0 || errno != ESRCH) return false;
        const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat info {};
        // The lock tells also where process ids do not (another pid namespace).
        const bool stale = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && Unlocked(fd);
        close(fd);
        return stale;
    }
    // The older naming held no process id: a day without a change is more
    // than any save takes.
    struct stat info {};
    return IsOlderSuffix(rest) && fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(info.st_mode) && std::time(nullptr) - info.st_mtime > 24 * 60 * 60;
}

} // namespace

int RemoveStaleTemporaries(const std::string& folder)
{
    if (!Nameable(folder)) return 0;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    // The names first: a folder changed while it is read may give some twice.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir))
        if (std::string_view(entry->d_name).starts_with(kTemporaryPrefix)) names.emplace_back(entry->d_name);
    int removed = 0;
    for (const std::string& name : names)
        if (IsStale(dirfd(dir), name) && unlinkat(dirfd(dir), name.c_str(), 0) == 0) ++removed;
    closedir(dir);
    return removed;
}

void CReplacingFile::AllowAnonymous(bool allow)
{
    anonymousAllowed.store(allow);
}

CReplacingFile::CReplacingFile(const std::string& targetPath) : target(targetPath)
{
    if (!Nameable(target)) Fail("create", target, EINVAL);
    const std::string folder = FolderOf(target);
    RemoveStaleTemporaries(folder);
    const int fd = OpenAnonymous(folder);
    if (fd >= 0) {
        file = CFile(fd, target);
        anonymous = true;
    } else {
        file = CFile::CreateUnique(TemporaryPrefix(target));
    }
    // Held until the end; where no lock can be had the process id still tells.
    const int holder = fcntl(file.fd, F_DUPFD_CLOEXEC, 0);
    if (holder >= 0) {
        (void)flock(holder, LOCK_EX | LOCK_NB);
        lockHolder = CFile(holder, file.Path());
    }
}

CReplacingFile::~CReplacingFile()
{
    if (committed) return;
    const std::string temporary = file.Path();
    file = CFile();
    if (!anonymous) RemoveFile(temporary); // an anonymous one goes with its descriptor
}

void CReplacingFile::Complete(Durability durability)
{
    if (!file.IsOpen()) return;
    file.SetModeLike(target);
    if (durability == Durability::Synced) file.Sync();
    if (anonymous) {
        file.path = LinkAnonymous(file.fd, TemporaryPrefix(target));
        anonymous = false; // from here on it has a name to remove on failure
    }
    file.Close();
}

void CReplacingFile::Commit(Durability durability)
{
    Complete(durability);
    ReplaceFile(file.Path(), target);
    committed = true;
    lockHolder = CFile();
}
