// SPDX-License-Identifier: MIT
#pragma once

#include <string>

class CProject;

// What a render or an export must never write over: the files the project is
// made of. Writing there would turn a recording (or the project file) into
// the render while the editor goes on playing the old sound from memory, and
// the project would then no longer open.
//
// Those files are the project's own file (CProject::filePath), every slot's
// data file and previous path (the recording a side file was made from),
// every data file and previous path a step of the undo history names (an undo
// brings them back), and the data files named by a project file saved or read
// since the program started (that project still needs them). Paths are
// compared by where they lead, links and ".." resolved, so that another name
// for the same file is caught; a target that does not exist yet is compared
// by the folder it would be made in.
//
// Every render and export here writes beside the target and renames into its
// place, so whatever stands at the target (a named pipe too) is replaced:
// only the path counts. A writer that writes into a pipe front to back
// (tamborillo-cli's standard output and named pipes) replaces nothing and
// needs no guard.

// Whether writing target would replace one of the project's files.
bool WouldOverwriteSource(const CProject& project, const std::string& target);

// The render's guard: throws a refusal naming target when writing it would
// replace one of the project's files. Every render into a file goes through
// it (the editor's render buttons, tamborillo-cli render), before anything
// is opened or stopped.
void CheckRenderTarget(const CProject& project, const std::string& target);

// The refusal's text for a file an export would write, which names target.
std::string ExportOverSourceText(const std::string& target);
