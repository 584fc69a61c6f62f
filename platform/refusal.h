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
    TooBig,      // more than the program takes on: refused before any memory is asked for
    SampleData,  // a sample data file that a project needs cannot be read
    Cancelled,   // the user stopped a long operation, which undid what it had done
};

// A refusal the user is told about: model operations throw it, the commands
// report it through the platform hooks (a box, a line on standard error).
// The text is the fixed text of the refusal; the detail, when there is one,
// says which file and the system's reason, for the programs that show it on a
// line of its own.
class CRefusal : public std::runtime_error {
public:
    explicit CRefusal(const std::string& text, RefusalKind refusalKind = RefusalKind::Plain,
                      std::string detailLine = {})
        : std::runtime_error(text), kind(refusalKind), detail(std::move(detailLine))
    {
    }

    RefusalKind Kind() const { return kind; }
    const std::string& Detail() const { return detail; }
    // The text with its detail on the next line.
    std::string FullText() const { return detail.empty() ? what() : what() + ("\n" + detail); }

private:
    RefusalKind kind;
    std::string detail;
};
