// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Folders and paths, for the layers that may not ask the system themselves:
// looking for moved recordings, the recovery copies, collecting a project.

// The path made absolute against the working folder (unchanged when it is
// already); nothing else about it is changed.
std::string AbsolutePath(const std::string& path);
// The folder part of a path: "." for a bare name, "/" for a file at the root.
std::string FolderOf(const std::string& path);

// The names in a folder, without "." and "..", in no order. Throws CFileError.
std::vector<std::string> FolderEntries(const std::string& folder);
// Makes the folder and those above it that are missing (mode 0700 for those it
// makes when privateToUser, else as the user's defaults make them). Throws
// CFileError, also when something other than a folder is in the way.
void MakeFolders(const std::string& folder, bool privateToUser);
// Removes a folder when it is empty; false otherwise.
bool RemoveEmptyFolder(const std::string& folder);
// When the file was last written, in seconds since 1970; nothing when it
// cannot be asked about.
std::optional<std::int64_t> ModifiedAt(const std::string& path);

// Where programs keep state that outlives them: $XDG_STATE_HOME when it is an
// absolute path, else ~/.local/state.
std::string UserStateFolder();
// Where programs keep data the user's work needs (side files of recordings
// whose own folder cannot be written): $XDG_DATA_HOME when it is an absolute
// path, else ~/.local/share.
std::string UserDataFolder();
// Whether this process may make files in the folder: false for a folder on a
// read-only file system, one whose permissions keep it out, or none at all.
bool CanWriteInFolder(const std::string& folder);
// This process's id.
int ProcessId();
// Starts the program at path with the arguments (after the program's own
// name) in the current folder, never waiting for it: file names go as the
// bytes they are. False when it cannot be started (missing, not executable).
bool StartProgram(const std::string& path, const std::vector<std::string>& arguments);
