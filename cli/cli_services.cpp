// SPDX-License-Identifier: MIT
#include "cli/cli_services.h"

#include <chrono>
#include <csignal>

#include <signal.h>

#include "platform/refusal.h"

namespace {

// Writes the tool's messages to its error stream and turns SIGINT and SIGTERM into a cancel while
// a progress object lives. Report and a non-throwing Fatal both end in Warning, which escapes the
// text with Printable. BeginProgress hands out a CCliProgress whose signal handler sets stopAsked,
// and the running operation learns of it when its next progress report returns false. The flag and
// the signal actions belong to the whole process, and a new progress object clears the flag, so
// two must not overlap.
volatile std::sig_atomic_t stopAsked = 0;

void AskToStop(int)
{
    stopAsked = 1;
}

// While a long operation runs: its progress line, and an interrupt or a TERM
// taken as the user's cancel instead of ending the program with the
// operation's file half written.
class CCliProgress : public CProgress {
public:
    CCliProgress(std::ostream& errorStream, std::string whatRuns, bool showLine)
        : err(errorStream), what(std::move(whatRuns)), shown(showLine)
    {
        // Cleared before the handlers go in: a cancel of an earlier operation must not stop this
        // one, and a signal taken just after sigaction must not be wiped out.
        stopAsked = 0;
        struct sigaction action {};
        action.sa_handler = AskToStop;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInterrupt);
        sigaction(SIGTERM, &action, &oldTerminate);
    }
    ~CCliProgress() override
    {
        sigaction(SIGINT, &oldInterrupt, nullptr);
        sigaction(SIGTERM, &oldTerminate, nullptr);
        if (drawn) err << '\n' << std::flush; // what follows begins a line of its own
    }
    CCliProgress(const CCliProgress&) = delete;
    CCliProgress& operator=(const CCliProgress&) = delete;

    bool Report(double done) override
    {
        const auto now = std::chrono::steady_clock::now();
        // The first report and a finished one are drawn whatever the time; those between wait
        // until 100 ms have passed since the last drawing.
        if (shown && (!drawn || done >= 1.0 || now - drawnAt >= std::chrono::milliseconds(100))) {
            err << '\r' << what << " (" << int(done * 100) << "%)" << std::flush;
            drawn = true;
            drawnAt = now;
        }
        return stopAsked == 0;
    }

private:
    std::ostream& err;
    std::string what;
    bool shown;
    bool drawn = false;
    std::chrono::steady_clock::time_point drawnAt;
    struct sigaction oldInterrupt {};
    struct sigaction oldTerminate {};
};

} // namespace

const CReportTexts kCliReportTexts = {"tamborillo-cli", "", "", "tamborillo-cli"};

std::string Printable(const std::string& text, bool keepLineBreaks)
{
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        // Plain char may be signed, and a UTF-8 byte such as 0xC3 would then be negative, count as
        // below 0x20 and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && !(keepLineBreaks && c == '\n')) || byte == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 15];
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string FillText(const char* text, std::initializer_list<std::string> values)
{
    std::string filled;
    for (const char* c = text; *c; ++c) {
        // When c[1] is below '0', as the terminator is, the index wraps to a huge value; the digit
        // test keeps c[2] from being read past the end.
        const auto index = std::size_t(c[1] - '0');
        if (c[0] == '{' && c[1] >= '0' && c[1] <= '9' && c[2] == '}' && index < values.size()) {
            // The value is not scanned again, so a path that holds "{0}" goes in as it is. With a
            // single value, "{1}" stays in the text unchanged.
            filled += values.begin()[index];
            c += 2;
        } else {
            filled += *c;
        }
    }
    return filled;
}

void CCliServices::Warning(const char* caption, const char* text)
{
    err << caption << ": " << Printable(text, true) << '\n' << std::flush;
}

void CCliServices::Fatal(const char* caption, const char* text)
{
    if (fatalUnwinds) throw CRefusal(text);
    Warning(caption, text);
}

std::unique_ptr<CProgress> CCliServices::BeginProgress(const std::string& what)
{
    return std::make_unique<CCliProgress>(err, Printable(what), errIsTerminal);
}

void CCliServices::Report(const std::string& text)
{
    Warning(kCliReportTexts.caption, text.c_str());
}
