// SPDX-License-Identifier: MIT
#pragma once

// The fixed texts of the player library.
// They are the system's own words, kept exactly, including their old
// spellings: a text marked "fixed" keeps a misspelling or an odd blank on
// purpose.

// Project files, in the player library.
inline constexpr const char* kPlayerNotAProjectText =
    "The file isn't a valid Quorvantix 1.0 format file. It may have been corrupted in some way.";
inline constexpr const char* kPlayerFatalSuffix = "\n\nUnfortunately, it's not possible for the music system "
                                                  "to continue running. You should try to fix the "
                                                  "problem before re-running this.";

// qvLoad given a null or an empty path: there is no file to name, nor a reason.
inline constexpr const char* kNoFileNamedText =
    "No project file was named (qvLoad was given no path), so none was opened.";
