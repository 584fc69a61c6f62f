// SPDX-License-Identifier: MIT
#pragma once

// The fixed texts of the launcher.
// They are the system's own words, kept exactly, including their old
// spellings: a text marked "fixed" keeps a misspelling or an odd blank on
// purpose.

// The editor's program file, which the launcher starts from its own folder.
inline constexpr const char* kEditorProgramName = "Tamborillo.dat";
inline constexpr const char* kLoadingErrorCaption = "Loading error";
inline constexpr const char* kLoadingErrorText =
    "Failed to load a required file: Tamborillo.dat\n\nThis file must be present in the current directory, "
    "or Tamborillo cannot load.";
