// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <string>

// What a shell command prints on its standard output (pactl, nm, ...).
inline std::string Capture(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe))
            out += line;
        pclose(pipe);
    }
    return out;
}
