// SPDX-License-Identifier: MIT
#include <iostream>

#include <unistd.h>

#include "cli/cli_app.h"

int main(int argc, char** argv)
{
    return RunCli(argc, argv, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}
