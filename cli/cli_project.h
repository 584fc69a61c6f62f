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

// The head of the project file at path (see ReadProjectHead). Nothing when the file cannot be read or its
// start is damaged (the full reader then says why).
std::optional<CProjectHead> ReadProjectHead(const std::string& path);

// A sample data file that reading the project could open.
bool IsReadableFile(const std::string& path);

// True when both paths name one file that is there.
bool SameFile(const std::string& a, const std::string& b);

enum class LoadOutcome {
    Loaded,
    Refused,              // the file is missing, damaged or not a project
    SampleDataUnreadable, // the project is sound but needs a sample data file it cannot read
};

// Reads the project file, with as much of the fragments' sound as asked; every
// failure is reported. A sample data file that loading needs and cannot read
// gets its read text (naming it) and a list of the missing files; the project
// is then left empty.
LoadOutcome LoadProject(CProject& project, const std::string& path, CCliContext& context,
                        FragmentSound sound = FragmentSound::Read);

// The patterns to take, in list order. Empty (after a report) when there is
// nothing to take: no beat length, no such pattern, or no pattern in the group.
std::vector<CPattern*> ChoosePatterns(CProject& project, const CPatternChoice& choice, const char* verb,
                                      CCliContext& context);
