// SPDX-License-Identifier: MIT
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <iostream>
#include <streambuf>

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

// Standard output as the commands write it, which remembers why a write
// failed: output that never arrived (a full disk, /dev/full) fails the command
// instead of passing for success.
class CStandardOutput : public std::streambuf {
public:
    CStandardOutput() { setp(buffer, buffer + sizeof buffer); }
    CStandardOutput(const CStandardOutput&) = delete;
    CStandardOutput& operator=(const CStandardOutput&) = delete;

    // The system's error number of the first failed write; 0 when none failed.
    int Error() const { return error; }

protected:
    int_type overflow(int_type c) override
    {
        if (!Drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain() ? 0 : -1; }

private:
    // Once a write has failed, the rest is dropped: the command fails anyway.
    bool Drain()
    {
        const char* p = pbase();
        auto left = std::size_t(pptr() - pbase());
        while (left > 0 && error == 0) {
            const ssize_t put = write(STDOUT_FILENO, p, left);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                error = put < 0 ? errno : EIO;
                break;
            }
            p += put;
            left -= std::size_t(put);
        }
        setp(buffer, buffer + sizeof buffer);
        return error == 0;
    }

    char buffer[1 << 16];
    int error = 0;
};

// The command's status, or 1 when its output could not all be written.
int Finish(int status, CStandardOutput& output, std::ostream& out, std::ostream& err)
{
    out.flush();
    if (output.Error() == 0) return status;
    err << "tamborillo-cli: Couldn't write to standard output: " << std::strerror(output.Error()) << '\n'
        << std::flush;
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // A reader that goes away (the end of `| head`) must not end the tool
    // unannounced: writes then fail with EPIPE, and the command fails saying so.
    std::signal(SIGPIPE, SIG_IGN);
    const bool terminal = isatty(STDERR_FILENO) == 1;
    const bool outTerminal = isatty(STDOUT_FILENO) == 1;
    CStandardOutput output;
    std::ostream out(&output);
    const int real = SwapStandardError();
    if (real < 0)
        return Finish(RunCli(argc, argv, out, std::cerr, terminal, outTerminal), output, out, std::cerr);
    __gnu_cxx::stdio_filebuf<char> buffer(real, std::ios::out);
    std::ostream err(&buffer);
    const int status = Finish(RunCli(argc, argv, out, err, terminal, outTerminal), output, out, err);
    err.flush();
    return status;
}
