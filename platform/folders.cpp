// SPDX-License-Identifier: MIT
#include "platform/folders.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string UserDataFolder()
{
    // The XDG rule: a relative value is to be ignored.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return std::string(data) + "/tamborillo";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/tamborillo";
    return {};
}

bool MakeFolders(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string step = path.substr(0, slash);
        if (!step.empty() && mkdir(step.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    return IsFolder(path);
}

bool CanWriteInFolder(const std::string& folder)
{
    if (folder.find('\0') != std::string::npos) return false;
    // The effective user's rights, as the creation of a file will meet them;
    // a read-only mount refuses even root.
    return IsFolder(folder) && faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}
