// SPDX-License-Identifier: MIT
#include "cli/standard_streams.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/cli_services.h"
#include "platform/file.h"
#include "platform/refusal.h"

namespace {

constexpr const char* kInputTerminalText =
    "Standard input is a terminal, not {0}: pipe one in, or give its name in place of -.";
// Two values go in: the limit in MiB as {0}, then the name of the expected file as {1}.
constexpr const char* kInputTooLargeText =
    "Standard input holds more than {0} MiB, more than {1} piped in may hold; give its name in place of -.";
constexpr const char* kInputReadText = "Couldn't read {0} from standard input ({1}).";
constexpr const char* kOutputTerminalText =
    "Standard output is a terminal, no place for {0}: send it into a pipe or a file (> FILE), "
    "or give a file's name in place of -.";

// Standard output through the command's stream. A write it does not take
// fails with no reason of its own: the owner of the stream knows it and says
// it (see CCliContext).
class CStandardOutputBytes : public CByteOutput {
public:
    explicit CStandardOutputBytes(std::ostream& stream) : out(stream) {}
    void Write(const void* bytes, std::size_t count) override
    {
        out.write(static_cast<const char*>(bytes), std::streamsize(count));
        // The stream stays failed once a write has failed, so every later call throws here as
        // well. EIO only fills the place of the errno that a stream does not carry.
        if (!out) throw CFileError("write", name, EIO);
    }
    const std::string& Name() const override { return name; }

private:
    std::ostream& out;
    const std::string name = kStandardOutputName;
};

// Owns the descriptor from construction on. Copying is ruled out because two objects would close
// the same number, and the second close could hit a descriptor opened in between.
class CPipeOutput : public CByteOutput {
public:
    CPipeOutput(int descriptor, std::string pipePath) : fd(descriptor), path(std::move(pipePath)) {}
    ~CPipeOutput() override { close(fd); } // a pipe keeps nothing for a close to fail on
    CPipeOutput(const CPipeOutput&) = delete;
    CPipeOutput& operator=(const CPipeOutput&) = delete;

    void Write(const void* bytes, std::size_t count) override
    {
        // A pipe may take only part of what it is offered: of 100000 bytes it may take 65536, and
        // the next round offers the remaining 34464 from where p then stands.
        const auto* p = static_cast<const std::uint8_t*>(bytes);
        while (count > 0) {
            const ssize_t put = write(fd, p, count);
            if (put < 0 && errno == EINTR) continue;
            // A write that returns 0 sets no errno and would keep the loop turning for ever, so it
            // counts as a failure too.
            if (put <= 0) throw CFileError("write", path, put < 0 ? errno : EIO);
            p += put;
            count -= std::size_t(put);
        }
    }
    const std::string& Name() const override { return path; }

private:
    int fd;
    std::string path;
};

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
        // Kept at once, since the resize that follows is free to change errno.
        const int error = errno;
        // Cuts the buffer back to what really arrived; after an error or at the end that is what
        // it held before this round.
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
        // Tested after each chunk, so an endless stream is stopped at most 64 KiB past the limit.
        // Exactly most bytes still pass. The shift turns bytes into MiB: 256 << 20 is shown as
        // 256.
        if (bytes.size() > most)
            throw CRefusal(FillText(kInputTooLargeText, {std::to_string(most >> 20), what}));
    }
}

OutputKind OutputKindOf(const std::string& argument)
{
    if (IsStandardStream(argument)) return OutputKind::StandardOutput;
    struct stat info {};
    // A path that does not exist yet is a File. stat follows symbolic links, so a link to a named
    // pipe counts as a Pipe.
    return stat(argument.c_str(), &info) == 0 && S_ISFIFO(info.st_mode) ? OutputKind::Pipe : OutputKind::File;
}

std::unique_ptr<CByteOutput> OpenStreamOutput(OutputKind kind, const std::string& path, std::ostream& out,
                                              const char* openText)
{
    if (kind == OutputKind::StandardOutput) return std::make_unique<CStandardOutputBytes>(out);
    // Never created: a pipe that went away since must not become a file that
    // is written in place, without the rename.
    int fd = -1;
    do {
        // Opening waits for a reader and a signal can interrupt that wait, hence the loop.
        fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw CRefusal(openText, RefusalKind::WriteFailed, path + ": " + SystemReason(errno));
    struct stat info {};
    // The kind was found by path earlier; this asks about what was really opened. Nothing owns fd
    // yet, so it is closed by hand before the throw.
    if (fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) {
        close(fd);
        throw CRefusal(openText, RefusalKind::WriteFailed, path + ": no longer a named pipe");
    }
    return std::make_unique<CPipeOutput>(fd, path);
}

void CheckOutputNotTerminal(bool outIsTerminal, const char* what)
{
    if (outIsTerminal) throw CRefusal(FillText(kOutputTerminalText, {what}));
}
