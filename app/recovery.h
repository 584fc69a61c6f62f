// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/project_commands.h"
#include "platform/file_lock.h"

class CProject;

// The recovery copy of unsaved work: the editor writes the project (debounced,
// after its edit steps) into a folder of the user's state, and a later start
// finds a copy whose editor is no longer running and offers to restore it.
//
// Each running editor is a session with files of its own in the folder, by
// its session id: ID.Tamborillo, the copy (a project file, written as a save
// writes it); ID.origin, the path of the project file the work is an edit of;
// ID.lock, locked for as long as the session lives. The system drops the lock
// when the process ends in any way, so a copy whose lock can be taken was left
// by an editor that has gone, even one killed or crashed.

// $XDG_STATE_HOME/tamborillo/recovery, by default ~/.local/state/tamborillo/recovery.
std::string RecoveryFolder();

// A copy found in the folder.
struct CRecoveryCopy {
    std::string id;
    std::string path;           // the copy, a project file
    std::string origin;         // the file the work was an edit of; empty for a project never saved
    std::int64_t writtenAt = 0; // seconds since 1970: when the copy was last written
};

class CRecoverySession {
public:
    // A session of its own in folder (made, private to the user, when
    // missing). Throws CFileError when the folder or the lock cannot be had.
    explicit CRecoverySession(const std::string& folder = RecoveryFolder());
    // A clean end (the user saved or discarded what the copy held): the copy
    // goes with the session. A killed editor never comes here.
    ~CRecoverySession();
    CRecoverySession(const CRecoverySession&) = delete;
    CRecoverySession& operator=(const CRecoverySession&) = delete;

    // Writes the project as the session's copy through the atomic writer, with
    // the file it is an edit of (empty for none): a copy half written never
    // replaces the one before. Throws CFileError or bad_alloc.
    void Write(CProject& project, const std::string& origin);
    // The copy goes: the work was saved, or given up (New, Open).
    void Remove();
    // Takes over a copy left by an editor that has gone, once restored, so
    // that it stays until the restored work is saved or discarded, and no
    // other editor offers it meanwhile: Write and Remove then act on it. False
    // when another editor took it first.
    bool Adopt(const CRecoveryCopy& copy);

    const std::string& Id() const { return id; }
    std::string CopyPath() const;
    bool HasCopy() const { return hasCopy; }

private:
    std::string Path(const char* extension) const;
    void RemoveLockFile();

    std::string folder;
    std::string id;
    std::optional<CFileLock> lock;
    bool hasCopy = false;
    std::optional<std::string> writtenOrigin; // what ID.origin holds
};

// The editor's session, or null when its folder or lock cannot be had (a
// read-only home): the editor then works on without copies.
std::unique_ptr<CRecoverySession> OpenRecoverySession();
// Writes the session's copy; a full disk or no memory keeps the copy before
// (the next edit tries again), and gives false.
bool WriteRecoveryCopy(CRecoverySession& session, CProject& project, const std::string& origin);

// The copies left by editors no longer running, newest first. A lock file
// left by an editor that was killed before it wrote any copy is removed.
// Never throws: a folder that cannot be read holds nothing to offer.
std::vector<CRecoveryCopy> FindLeftCopies(const std::string& folder = RecoveryFolder());

// Removes a left copy the user does not want. False when an editor has taken
// it over meanwhile (it is then that one's).
bool DiscardCopy(const CRecoveryCopy& copy);

// Opens the copy as the project, looking for recordings that moved under the
// folder of the file it was an edit of (where it has one), or with the search
// given (LookForDataFiles (copy.path, that folder), with the user's answers).
// The restored project has unsaved edits: it is not its origin's file.
COpenResult RestoreCopy(CProject& project, const CRecoveryCopy& copy, CDataFileSearch* search = nullptr);
// The folder a copy's recordings are looked for in, when they moved.
std::string RecoverySearchFolder(const CRecoveryCopy& copy);
