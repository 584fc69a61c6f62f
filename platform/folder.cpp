// SPDX-License-Identifier: MIT
#include "platform/folder.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"

std::string AbsolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/') return path;
    std::unique_ptr<char, decltype(&std::free)> here(getcwd(nullptr, 0), &std::free);
    if (!here) return path; // the working folder is gone: nothing to make it absolute against
    const std::string folder = here.get();
    return folder + (folder.ends_with('/') ? "" : "/") + path;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    if (folder.find('\0') != std::string::npos) throw CFileError("list", folder, EINVAL);
    DIR* dir = opendir(folder.c_str());
    if (!dir) throw CFileError("list", folder, errno);
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
}

void MakeFolders(const std::string& folder, bool privateToUser)
{
    if (folder.find('\0') != std::string::npos) throw CFileError("make folder", folder, EINVAL);
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        struct stat info {};
        if (!part.empty() && stat(part.c_str(), &info) != 0) {
            if (mkdir(part.c_str(), privateToUser ? 0700 : 0777) != 0 && errno != EEXIST)
                throw CFileError("make folder", part, errno);
            if (stat(part.c_str(), &info) != 0) throw CFileError("make folder", part, errno);
        }
        if (!part.empty() && !S_ISDIR(info.st_mode)) throw CFileError("make folder", part, ENOTDIR);
        if (end == std::string::npos) return;
    }
}

bool RemoveEmptyFolder(const std::string& folder)
{
    return folder.find('\0') == std::string::npos && rmdir(folder.c_str()) == 0;
}

std::optional<std::int64_t> ModifiedAt(const std::string& path)
{
    struct stat info {};
    if (path.find('\0') != std::string::npos || stat(path.c_str(), &info) != 0) return std::nullopt;
    return std::int64_t(info.st_mtime);
}

namespace {

// The base directory rule: the variable when it holds an absolute path (a
// relative one is to be ignored), else the home folder's fallback.
std::string UserFolder(const char* variable, const char* fallback)
{
    if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
    std::string home;
    if (const char* homeVariable = std::getenv("HOME"); homeVariable && homeVariable[0] == '/') {
        home = homeVariable;
    } else if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) {
        home = user->pw_dir;
    }
    return home + fallback;
}

} // namespace

std::string UserStateFolder()
{
    return UserFolder("XDG_STATE_HOME", "/.local/state");
}

std::string UserDataFolder()
{
    return UserFolder("XDG_DATA_HOME", "/.local/share");
}

bool CanWriteInFolder(const std::string& folder)
{
    if (folder.find('\0') != std::string::npos) return false;
    struct stat info {};
    // The effective user's rights, as the creation of a file will meet them;
    // a read-only mount refuses even root.
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

int ProcessId()
{
    return int(getpid());
}

bool StartProgram(const std::string& path, const std::vector<std::string>& arguments)
{
    std::string file = path;
    std::vector<std::string> words = arguments;
    std::vector<char*> argv = {file.data()};
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // glibc's posix_spawn reports an exec that failed; the child is the
    // system's once this process ends, and this one never waits for it.
    pid_t pid = 0;
    return posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}
