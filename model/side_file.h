// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Side files: the re-timed copies of a recording that the program writes beside
// it and names after it.

// The first free side-file name for a sample whose data file is dataPath: the
// path less its ".wav" (in any letter case; any other path whole), then
// ".resampled", an index and ".wav". A name is free only when nothing at all
// is there, not even an empty file or a link to nothing (or when it cannot be
// asked about).
std::string SideFileName(const std::string& dataPath);

// True only for a file we could have written as a side file: its name follows
// the side-file rule and it has exactly our header layout for its size.
bool IsOwnSideFile(const std::string& path);
