// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/byte_output.h"

// "-" in place of a file: standard input for a file the command reads,
// standard output for one it writes.
inline constexpr const char* kStandardStream = "-";
inline bool IsStandardStream(const std::string& argument)
{
    return argument == kStandardStream;
}

// What refusals call the standard streams.
inline constexpr const char* kStandardInputName = "standard input";
inline constexpr const char* kStandardOutputName = "standard output";

// The most a project file piped in may hold: a project's frames are in its
// file only for reversed and inverted fragments, and this is half an hour of
// them. Larger projects are read by name, as ever.
inline constexpr std::uint64_t kMostPipedProjectBytes = std::uint64_t(256) << 20;
// The most a description piped in may hold: it carries no frames, and this is
// more than one of a pattern of the longest length takes.
inline constexpr std::uint64_t kMostPipedDescriptionBytes = std::uint64_t(64) << 20;

// All of the process's standard input, up to its end. Refuses (with a
// refusal that says what to do instead) a terminal, which would wait for
// typing, more than most bytes, which a stream that never ends would reach,
// and a read the system fails. what names the file expected ("a project file").
std::vector<std::uint8_t> ReadStandardInput(std::uint64_t most, const char* what);

// Where a command's output file goes. A file is written beside its place and
// renamed into it once complete; a pipe cannot be renamed over, so standard
// output and a named pipe that is there are written front to back.
enum class OutputKind { File, StandardOutput, Pipe };
OutputKind OutputKindOf(const std::string& argument);

// The output a command writes into for a kind other than File: out (the
// command's standard output, so that what it writes keeps one order), or the
// named pipe at path, opened for writing (which waits, as every writer of a
// pipe does, until a program opens it for reading). A pipe that cannot be
// opened throws a refusal with openText and the path and reason as detail.
std::unique_ptr<CByteOutput> OpenStreamOutput(OutputKind kind, const std::string& path, std::ostream& out,
                                              const char* openText);

// Refuses standard output on a terminal, which would show a file's bytes as
// characters. what names the file ("a render").
void CheckOutputNotTerminal(bool outIsTerminal, const char* what);
