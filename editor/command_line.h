// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <variant>

#include <QString>
#include <QStringList>

// The editor's command line: Tamborillo.dat [options] [PROJECT], read twice.
// First the raw arguments, before anything needs a display: --help and
// --version are answered there, so they work on a machine without one. Then
// what QApplication leaves once it has taken Qt's own options out (-platform,
// -style, ...): any other option is refused there.

// --help or --version: the answer is printed on standard output and the status
// to end with is returned. Otherwise nothing, and the editor goes on.
std::optional<int> AnswerEditorInformation(int argc, char** argv);

// The project named (an empty list or one path, exactly as given), or the
// status to end with once the refusal is printed: one line on standard error,
// status 2.
std::variant<QStringList, int> EditorArguments(const QStringList& arguments);
