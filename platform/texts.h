// SPDX-License-Identifier: MIT
#pragma once

// The fixed texts that every layer may show: running out of memory, the
// programs' report suffixes, a cancelled operation, and the name by which the
// launcher and the editor find each other.
// They are the system's own words, kept exactly, including their old
// spellings: a text marked "fixed" keeps a misspelling or an odd blank on
// purpose.

// Memory, in a state that cannot go on.
inline constexpr const char* kOutOfMemoryText = "Out of memory in a critical state.";

// The report suffixes. Fixed: "progam".
inline constexpr const char* kEditorWarningSuffix = "\n\nYou can continue working with the progam, but it's "
                                                    "best to fix the problem before you do so, and save "
                                                    "your work as soon as possible.";
inline constexpr const char* kEditorFatalSuffix =
    "\n\nUnfortunately, it's not possible for the program to continue running. You should try to fix the "
    "problem before starting any more work in Tamborillo.";

// The launcher's window, for which the editor waits.
inline constexpr const char* kStartUpWindowName = "StartUpWindow";

// A long operation the user stopped.
inline constexpr const char* kCancelledText = "Cancelled.";
