// SPDX-License-Identifier: MIT
#include "cli/cli_services.h"

const CReportTexts kCliReportTexts = {"tamborillo-cli", "", "", "tamborillo-cli"};

void CCliServices::Warning(const char* caption, const char* text)
{
    err << caption << ": " << text << '\n' << std::flush;
}

void CCliServices::Fatal(const char* caption, const char* text)
{
    if (deferFatal > 0) throw CDeferredFatal{text};
    Warning(caption, text);
}

void CCliServices::Report(const std::string& text)
{
    Warning(kCliReportTexts.caption, text.c_str());
}
