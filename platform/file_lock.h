// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

// An exclusive lock on a file, held while the object lives. The system drops
// it when the holding process ends in any way, a kill included, so a lock that
// can be taken tells that whoever held it has gone.
class CFileLock {
public:
    // Takes the lock of the file at path (made, private to the user, when
    // missing); nothing when someone else holds it. Throws CFileError when the
    // file cannot be opened or the lock asked for.
    static std::optional<CFileLock> TryTake(const std::string& path);

    CFileLock(CFileLock&& other) noexcept;
    CFileLock& operator=(CFileLock&& other) noexcept;
    ~CFileLock();
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    const std::string& Path() const { return path; }
    // Replaces what the file holds (a note for people: who holds it).
    void WriteNote(const std::string& text);

private:
    CFileLock(int descriptor, std::string filePath) : fd(descriptor), path(std::move(filePath)) {}

    int fd = -1;
    std::string path;
};
