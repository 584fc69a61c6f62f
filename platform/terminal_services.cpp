// SPDX-License-Identifier: MIT
#include "platform/terminal_services.h"

#include <cstdio>

#include <unistd.h>

// Writes reports to standard error and flushes them at once; Fatal returns like Warning and does
// not end the program.
void CTerminalServices::Warning(const char* caption, const char* text)
{
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
}

void CTerminalServices::Fatal(const char* caption, const char* text)
{
    Warning(caption, text);
}

bool CTerminalServices::Confirm(const char* caption, const char* text)
{
    if (!isatty(STDIN_FILENO)) return false;
    std::fprintf(stderr, "%s: %s [y/N] ", caption, text);
    std::fflush(stderr);
    char line[16] = {};
    // End of input means no, and so does an empty line, whose first character is the newline.
    if (!std::fgets(line, sizeof line, stdin)) return false;
    return line[0] == 'y' || line[0] == 'Y';
}
