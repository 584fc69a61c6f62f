// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/project.h"

struct CCliContext;
struct CPatternChoice;

// A sample data file that reading the project could open.
bool IsReadableFile(const std::string& path);

// Why the sample data file at path cannot be read, as the tool names it before
// the path: "missing", or what is there instead ("a folder, not a recording",
// "unreadable (Permission denied)"). Empty when it can be read.
std::string DataFileTrouble(const std::string& path);

// True when both paths name one file that is there.
bool SameFile(const std::string& a, const std::string& b);

// The project file a command names: a path, or "-" for one piped into
// standard input, whose bytes are read once (see ReadStandardInput) and kept
// for a second reading.
struct CProjectSource {
    std::string path;
    std::vector<std::uint8_t> piped;

    bool IsPiped() const;
    // What messages call it: the path, or "standard input".
    std::string Name() const;
};

enum class LoadOutcome {
    Loaded,
    Refused,              // the file is missing, damaged or not a project
    SampleDataUnreadable, // the project is sound but needs a sample data file it cannot read
};

// Reads the project file, looking for recordings that moved, with as much of
// the fragments' sound as asked; every failure is reported. A sample data file
// that loading needs and cannot read gets its read text (naming it) and a line
// for each recording still missing; the project is then left empty.
LoadOutcome LoadProject(CProject& project, CProjectSource& source, CCliContext& context,
                        FragmentSound sound = FragmentSound::Read);
// For the commands that need the project file by its name.
LoadOutcome LoadProject(CProject& project, const std::string& path, CCliContext& context,
                        FragmentSound sound = FragmentSound::Read);

// Reads the project again without the sound of fragments tied to a sample
// (sound is Skip or None), for showing what it holds when a recording has
// gone. Throws the refusals of ReadProjectFile.
void ReadWithoutSound(CProject& project, const CProjectSource& source, FragmentSound sound);

// The patterns to take, in list order. Empty (after a report) when there is
// nothing to take: no beat length, no such pattern, or no pattern in the group.
std::vector<CPattern*> ChoosePatterns(CProject& project, const CPatternChoice& choice, const char* verb,
                                      CCliContext& context);
