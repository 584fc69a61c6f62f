// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs check in a child process as a user that folder permissions hold back,
// so that a folder without write permission is one the check cannot write
// in: the tests' own user, or "nobody" when they run as root (whom the
// permissions do not stop). check returns what went wrong, empty when all
// held; that is the result. Nothing when the child cannot become nobody.
inline std::optional<std::string> RunHeldBackByPermissions(const std::function<std::string()>& check)
{
    constexpr uid_t kNobody = 65534;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "no pipe";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return "no child";
    if (pid == 0) {
        close(pipeEnds[0]);
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(77);
        const std::string complaints = check();
        for (std::size_t done = 0; done < complaints.size();) {
            const ssize_t n = write(pipeEnds[1], complaints.data() + done, complaints.size() - done);
            if (n <= 0) break;
            done += std::size_t(n);
        }
        _exit(complaints.empty() ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::string complaints;
    char buffer[512];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        complaints.append(buffer, std::size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return std::nullopt;
    if (complaints.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        return "the child ended with status " + std::to_string(status);
    return complaints;
}

// Adds a complaint to complaints when the values differ.
template <typename T>
void Compare(std::string& complaints, const char* what, const T& actual, const T& expected)
{
    if (actual == expected) return;
    std::ostringstream text;
    text << what << ": " << actual << ", where " << expected << " was expected\n";
    complaints += text.str();
}
