// SPDX-License-Identifier: MIT
#include "platform/folder.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <dirent.h>
#include <pwd.h>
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

std::string UserStateFolder()
{
    // Relative values are to be ignored, says the base directory rule.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') return state;
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable && variable[0] == '/') {
        home = variable;
    } else if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) {
        home = user->pw_dir;
    }
    return home + "/.local/state";
}

int ProcessId()
{
    return int(getpid());
}
