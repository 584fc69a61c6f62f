// SPDX-License-Identifier: MIT
#pragma once

#include <string>

struct CWavFileTexts;

// Side files: the re-timed and the converted copies of a recording that the
// program writes beside it (or, where it cannot, in the side-file folder of
// the user's data) and names after it.

// What each kind of side file has between the recording's name and its index.
inline constexpr const char* kRetimedStem = ".resampled";
inline constexpr const char* kConvertedStem = ".converted";

// What to say when a side file cannot be written.
extern const CWavFileTexts kSideFileTexts;

// The first free side-file name for a sample whose data file is dataPath: the
// path less its ".wav" (in any letter case; any other path whole), then the
// stem (".resampled"), an index and ".wav". A name is free only when nothing
// at all is there, not even an empty file or a link to nothing (or when it
// cannot be asked about).
std::string SideFileName(const std::string& dataPath, const char* stem = kRetimedStem);

enum class SideFileKind { Retimed, Converted };

// Where the side file of the recording at dataPath goes: the first free name
// beside it, re-timed as SideFileName says, converted with its extension
// dropped whatever it is (loop.flac gives loop.converted0.wav). When the
// recording's folder cannot be written (read-only, a mounted sample library),
// the same name in $XDG_DATA_HOME/tamborillo/side-files/ instead, which the
// user is told once for each such folder.
std::string SideFilePath(const std::string& dataPath, SideFileKind kind);

// The last part of a path, as progress shows a file.
std::string ShownName(const std::string& path);

// True for a name a converted side file has (whatever is in the file).
bool HasConvertedName(const std::string& path);

// True only for a file we could have written as a side file: its name follows
// the side-file rule of either kind and it has exactly our header layout for
// its size.
bool IsOwnSideFile(const std::string& path);
