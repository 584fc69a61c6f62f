// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>

// What kind of refusal it is, where a caller must tell them apart: a command
// chooses its own text by kind and never by comparing texts.
enum class RefusalKind {
    Plain,       // shown word for word
    NotAProject, // the file does not begin as a project file
    DamagedFile, // a file holds something our writer could not have written
    WriteFailed, // a file being written could not be completed
};

// A refusal the user is told about: model operations throw it, the commands
// report it through the platform hooks (a box, a line on standard error).
class CRefusal : public std::runtime_error {
public:
    explicit CRefusal(const std::string& text, RefusalKind refusalKind = RefusalKind::Plain)
        : std::runtime_error(text), kind(refusalKind)
    {
    }

    RefusalKind Kind() const { return kind; }

private:
    RefusalKind kind;
};
