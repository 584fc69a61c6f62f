// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <variant>

#include <QStringList>

// The launcher's command line: tamborillo [options] [PROJECT], the project
// being passed on to the editor. Read as the editor reads its own: the raw
// arguments first, for --help and --version without a display; then what
// QApplication leaves once it has taken Qt's own options out, where any other
// option is refused.

// --help or --version: the answer is printed on standard output and the status
// to end with is returned. Otherwise nothing.
std::optional<int> AnswerLauncherInformation(int argc, char** argv);

// The project named (an empty list or one path), or the status to end with
// once the refusal is printed: one line on standard error, status 2.
std::variant<QStringList, int> LauncherArguments(const QStringList& arguments);
