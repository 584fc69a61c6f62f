// SPDX-License-Identifier: MIT
#pragma once

#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>

#include "app/command.h"
#include "platform/terminal_services.h"

// The tool's report texts: the editor's advice to save your work makes no sense
// here, so a report is the system's own text, prefixed with the tool's name.
extern const CReportTexts kCliReportTexts;

// The text with its control characters (other than line breaks, when kept)
// written as \xNN: a crafted path must not send commands to the terminal.
std::string Printable(const std::string& text, bool keepLineBreaks = false);

// A fixed text with {0}, {1}, ... replaced by the values.
std::string FillText(const char* text, std::initializer_list<std::string> values);

// Reports to the tool's error stream. Questions are never asked: the tool runs
// no destructive step, and a script must never hang on one.
class CCliServices : public CTerminalServices {
public:
    explicit CCliServices(std::ostream& errorStream, bool errorIsTerminal = false)
        : err(errorStream), errIsTerminal(errorIsTerminal)
    {
    }

    void Warning(const char* caption, const char* text) override;
    void Fatal(const char* caption, const char* text) override;
    bool Confirm(const char*, const char*) override { return false; }
    // A progress line on a terminal only; on any stream, an interrupt (Ctrl-C)
    // or a TERM cancels the operation, which then removes its unfinished file.
    std::unique_ptr<CProgress> BeginProgress(const std::string& what) override;

    // Writes one report line as the reports do.
    void Report(const std::string& text);

    // While set, a fatal report is thrown as a refusal of its text instead of
    // ending the program, for a command that can undo what it did so far (a
    // failed build removes the side files it wrote) and then fails as for any
    // refusal.
    void SetFatalUnwinds(bool unwinds) { fatalUnwinds = unwinds; }

private:
    std::ostream& err;
    bool errIsTerminal;
    bool fatalUnwinds = false;
};

// What the tool says when memory runs out, whatever the command.
inline constexpr const char* kCliOutOfMemoryText = "Out of memory.";

// A refused command as the tool reports it: the refusal's text, its detail on
// the next line, and its own words for no memory.
class CCliReport final : public CCommandReport {
public:
    // Untold: for a step whose refusal the command has told of already.
    enum class Refusals { Told, Untold };
    explicit CCliReport(CCliServices& cliServices, Refusals refusals = Refusals::Told)
        : services(cliServices), tell(refusals == Refusals::Told)
    {
    }
    void Refused(const CRefusal& refusal) const override
    {
        if (tell) services.Report(refusal.FullText());
    }
    void NoMemory(const char*) const override { services.Report(kCliOutOfMemoryText); }

private:
    CCliServices& services;
    bool tell;
};

// Fatal reports unwind as refusals for as long as it lives.
class CFatalUnwinding {
public:
    explicit CFatalUnwinding(CCliServices& cliServices) : services(cliServices)
    {
        services.SetFatalUnwinds(true);
    }
    ~CFatalUnwinding() { services.SetFatalUnwinds(false); }
    CFatalUnwinding(const CFatalUnwinding&) = delete;
    CFatalUnwinding& operator=(const CFatalUnwinding&) = delete;

private:
    CCliServices& services;
};
