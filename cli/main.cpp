// SPDX-License-Identifier: MIT
#include <ext/stdio_filebuf.h>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

#include "cli/cli_app.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __sanitizer_set_report_fd(void* fd);
#endif

namespace {

// The sound libraries under PortAudio print on standard error from threads of
// their own (a sound server that goes away leaves three lines of theirs), with
// no hook to silence them. The tool owns its process: descriptor 2 goes to
// /dev/null, and the tool's own reports go to a copy of the real standard
// error. Returns that copy, or -1 when the swap could not be made.
int SwapStandardError()
{
    const int real = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (real < 0 || null < 0 || dup2(null, STDERR_FILENO) < 0) {
        if (real >= 0) close(real);
        if (null >= 0) close(null);
        return -1;
    }
    close(null);
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<long>(real)));
#endif
    return real;
}

} // namespace

int main(int argc, char** argv)
{
    const bool terminal = isatty(STDERR_FILENO) == 1;
    const int real = SwapStandardError();
    if (real < 0) return RunCli(argc, argv, std::cout, std::cerr, terminal);
    __gnu_cxx::stdio_filebuf<char> buffer(real, std::ios::out);
    std::ostream err(&buffer);
    const int status = RunCli(argc, argv, std::cout, err, terminal);
    err.flush();
    return status;
}
