// SPDX-License-Identifier: MIT
#include "cli/standard_streams.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

#include "cli/cli_services.h"
#include "platform/file.h"
#include "platform/refusal.h"

namespace {

constexpr const char* kInputTerminalText =
    "Standard input is a terminal, not {0}: pipe one in, or give its name in place of -.";
constexpr const char* kInputTooLargeText =
    "Standard input holds more than {0} MiB, more than {1} piped in may hold; give its name in place of -.";
constexpr const char* kInputReadText = "Couldn't read {0} from standard input ({1}).";

} // namespace

std::vector<std::uint8_t> ReadStandardInput(std::uint64_t most, const char* what)
{
    if (isatty(STDIN_FILENO) == 1) throw CRefusal(FillText(kInputTerminalText, {what}));
    std::vector<std::uint8_t> bytes;
    constexpr std::size_t kChunk = 1 << 16;
    for (;;) {
        const std::size_t had = bytes.size();
        bytes.resize(had + kChunk);
        const ssize_t got = read(STDIN_FILENO, bytes.data() + had, kChunk);
        const int error = errno;
        bytes.resize(had + std::size_t(got > 0 ? got : 0));
        if (got == 0) return bytes;
        if (got < 0 && error == EINTR) continue;
        // A descriptor handed over non-blocking still has an end to wait for.
        if (got < 0 && (error == EAGAIN || error == EWOULDBLOCK)) {
            pollfd ready{STDIN_FILENO, POLLIN, 0};
            (void)poll(&ready, 1, -1);
            continue;
        }
        if (got < 0) throw CRefusal(FillText(kInputReadText, {what, SystemReason(error)}));
        if (bytes.size() > most)
            throw CRefusal(FillText(kInputTooLargeText, {std::to_string(most >> 20), what}));
    }
}
