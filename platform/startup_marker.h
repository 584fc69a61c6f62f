// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// The launcher's sign to the editor that the title is shown: a lock on a file
// in the user's runtime folder, held for exactly as long as the title window
// exists. The kernel drops a lock whose holder ends in any way, so a crashed
// launcher never holds the editor back.
//
// Launchers hold the lock shared, so that two launchers started together both
// count; the editor's look tries it exclusively and lets go at once. The file
// itself is never removed: a launcher may have it open already, and a new file
// of the same name would let that launcher hold a lock nobody looks at.

// The marker file in the runtime folder.
std::string StartUpMarkerPath(const std::string& runtimeFolder);

class CStartUpLock {
public:
    // Takes the lock; Held() says whether that worked (without it the editor
    // simply does not wait, which needs no report).
    explicit CStartUpLock(const std::string& path);
    ~CStartUpLock();
    CStartUpLock(const CStartUpLock&) = delete;
    CStartUpLock& operator=(const CStartUpLock&) = delete;

    bool Held() const { return fd >= 0; }
    void Release();

private:
    int fd = -1;
};

// Whether a launcher holds the marker now. Never blocks and never makes the file.
bool StartUpLockHeld(const std::string& path);
