// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "-" in place of a file: standard input for a file the command reads,
// standard output for one it writes.
inline constexpr const char* kStandardStream = "-";
inline bool IsStandardStream(const std::string& argument)
{
    return argument == kStandardStream;
}

// What refusals call the bytes from standard input.
inline constexpr const char* kStandardInputName = "standard input";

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
