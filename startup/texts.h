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

// The launcher's command line (--help).
inline constexpr const char* kLauncherCommandLineDescription =
    "Tamborillo: take drum rhythms apart and put them back together.\n"
    "Shows the title for four seconds while it starts the editor (Tamborillo.dat, beside this\n"
    "program), which then opens the project file named.";
inline constexpr const char* kLauncherProjectArgumentHelp = "A project file for the editor to open.";
inline constexpr const char* kLauncherTooManyProjectsText = "one project file at most";

// Below the fixed text, which speaks of the current directory: where the
// launcher really looked.
inline constexpr const char* kLookedInText = "Looked for in: ";
