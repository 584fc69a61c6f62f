// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>
#include <string>
#include <vector>

// The whole tool: parses the arguments, runs the command and returns the exit
// status (0 done, 1 failed, 2 wrong arguments). Installs its own report backend
// for the call, writing reports to err, and the default one again after it.
// A command that fails because out took no more reports nothing: the caller
// says why out failed. "-" in place of a file that a command reads is the
// process's standard input.
int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool errIsTerminal,
           bool outIsTerminal = false);

// The same with the arguments that follow the program name.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool errIsTerminal = false);
