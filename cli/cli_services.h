// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>
#include <string>

#include "platform/terminal_services.h"

// The tool's report texts: the editor's advice to save your work makes no sense
// here, so a report is the system's own text, prefixed with the tool's name.
extern const CReportTexts kCliReportTexts;

// A fatal report that a command asked to catch (see CFatalDeferral). Not a
// std::exception, so that no handler of the model mistakes it for a refusal.
struct CDeferredFatal {
    std::string text;
};

// Reports to the tool's error stream. Questions are never asked: the tool runs
// no destructive step, and a script must never hang on one.
class CCliServices : public CTerminalServices {
public:
    explicit CCliServices(std::ostream& errorStream) : err(errorStream) {}

    void Warning(const char* caption, const char* text) override;
    void Fatal(const char* caption, const char* text) override;
    bool Confirm(const char*, const char*) override { return false; }

    // Writes one report line as the reports do.
    void Report(const std::string& text);

private:
    friend class CFatalDeferral;
    std::ostream& err;
    int deferFatal = 0;
};

// While one exists, a fatal report throws CDeferredFatal instead of ending the
// process. Only for calls that hold nothing a half-done step could leave broken
// (reading a project: nothing is replaced before the sample files are read).
class CFatalDeferral {
public:
    explicit CFatalDeferral(CCliServices& s) : services(s) { ++services.deferFatal; }
    ~CFatalDeferral() { --services.deferFatal; }
    CFatalDeferral(const CFatalDeferral&) = delete;
    CFatalDeferral& operator=(const CFatalDeferral&) = delete;

private:
    CCliServices& services;
};
