// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// The folders a program keeps its own files in, and what may be done in a
// folder.

// The folder of the user's own data for the program: $XDG_DATA_HOME/tamborillo,
// or ~/.local/share/tamborillo when that is not set (or not an absolute path).
// Empty when there is no home folder to put it in.
std::string UserDataFolder();

// Makes the folder and the folders on its way to it that are missing (only
// the user may enter new ones). True when a folder is there at the end.
bool MakeFolders(const std::string& path);

// Whether this process may make files in the folder: false for a folder on a
// read-only file system, one whose permissions keep it out, or none at all.
bool CanWriteInFolder(const std::string& folder);
