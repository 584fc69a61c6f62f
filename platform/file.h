// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Every read and write of a file in the layers above goes through here: the
// project file, sample data files, side files and rendered files. Calls are
// retried when a signal interrupts them, and every failure is one CFileError.

// What went wrong with which file. The message is for developers; the callers
// show their own fixed texts and, where they help, Path() and Reason().
class CFileError : public std::runtime_error {
public:
    CFileError(const std::string& operation, std::string path, int code);

    const std::string& Path() const { return path; }
    // The system's error number; 0 when the file was sound but too short.
    int Code() const { return code; }
    // The system's wording of the error ("No such file or directory").
    std::string Reason() const;

private:
    std::string path;
    int code;
};

struct CFileStatus {
    bool exists = false;
    bool regular = false; // a plain file: not a folder, a pipe or a device
    std::uint64_t size = 0;
    // Why it does not exist: 0 when it does, else the system's error number
    // (no such file, a name too long, a folder on the way that is a file, ...).
    int error = 0;
    // Nothing is there, but a file of that name could be made.
    bool Free() const { return !exists && error == kNoSuchFile; }

    static const int kNoSuchFile;
};

// What is at path now (following links). Never throws: a path that cannot be
// asked about reads as not existing, with its error.
CFileStatus FileStatus(const std::string& path);
// The same for the entry at path itself: a link is there (and not regular)
// even when what it names is not.
CFileStatus EntryStatus(const std::string& path);

// The path with every link followed and every "." and ".." resolved, or the
// path itself when that cannot be had (nothing is there).
std::string CanonicalPath(const std::string& path);

// The system's wording of an error number.
std::string SystemReason(int code);

// An open file. Moves, never copies; closing a file that is still open happens
// in the destructor, whose result is ignored (Close reports it).
class CFile {
public:
    // For reading. Opening never blocks, so a pipe or a device named as a file
    // cannot hang the caller; IsRegular tells whether it is worth reading.
    static CFile OpenRead(const std::string& path);
    // For writing: created, or emptied when it exists.
    static CFile Create(const std::string& path);
    // A new file of a free name beginning with prefix, created exclusively (it
    // never follows a link), for writing.
    static CFile CreateUnique(const std::string& prefix);

    CFile() = default;
    CFile(CFile&& other) noexcept;
    CFile& operator=(CFile&& other) noexcept;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    bool IsOpen() const { return fd >= 0; }
    const std::string& Path() const { return path; }
    CFileStatus Status() const;
    bool IsRegular() const { return Status().regular; }
    std::uint64_t Size() const { return Status().size; }

    // Reads count bytes at offset; fewer only where the file ends.
    std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t count);
    // Reads exactly count bytes at offset, or throws (code 0 when the file ends first).
    void ReadExactlyAt(std::uint64_t offset, void* into, std::size_t count);
    // The whole of a regular file, but never more than its size at the call.
    std::vector<std::uint8_t> ReadAll();

    // Appends at the current end of what was written.
    void WriteAll(const void* bytes, std::size_t count);
    void WriteAt(std::uint64_t offset, const void* bytes, std::size_t count);
    // Gives the file the permission bits a new file of the user's would have,
    // or those of the file at like when one is there.
    void SetModeLike(const std::string& like);
    // Waits until what was written is on the disk.
    void Sync();
    // Asks the system to start putting count bytes from offset on the disk
    // now, without waiting: a Sync later has less left to wait for. Only a
    // hint; where the system has no such call it does nothing.
    void StartWriteback(std::uint64_t offset, std::uint64_t count);
    void Close();

private:
    friend class CReplacingFile;
    CFile(int descriptor, std::string filePath) : fd(descriptor), path(std::move(filePath)) {}

    int fd = -1;
    std::string path;
};

// Removes a file; false when it could not be removed (or was not there).
bool RemoveFile(const std::string& path);
// Puts the file at from in the place of to, in one step: whoever reads to sees
// the old file or the new one, never half of either. A link at to is replaced,
// never its target.
void ReplaceFile(const std::string& from, const std::string& to);

// A file written beside its target and put in its place only when complete,
// so that a failure (a full disk) never leaves a half-written file where the
// old one was. Without Commit the temporary file is removed.
//
// Where the file system can, the temporary has no name until it is complete,
// so a program killed while it writes leaves nothing behind. Elsewhere it is a
// hidden file beside the target whose name holds the writing process's id and
// which that process keeps locked; each new temporary removes, in its folder,
// those whose process has gone.
class CReplacingFile {
public:
    explicit CReplacingFile(const std::string& target);
    ~CReplacingFile();
    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;

    CFile& File() { return file; }
    // Closes and renames into place; with sync, waits first until the bytes
    // are on the disk, so that a crash just after cannot leave the target
    // empty (what the user cannot make again: projects, sample data).
    enum class Durability { Synced, Cached };
    void Commit(Durability durability = Durability::Synced);
    // Closes the finished file beside its target without putting it in place:
    // for a set of files that go in place together, each holding no open
    // descriptor meanwhile. Commit then only renames it.
    void Complete(Durability durability = Durability::Synced);

    // Whether this temporary has no name (false: a named one).
    bool Anonymous() const { return anonymous; }
    // Off, every temporary is named, as on file systems that cannot make them
    // without one: for the tests of that path on a machine whose file systems
    // all can.
    static void AllowAnonymous(bool allow);

private:
    std::string target;
    CFile file;
    // A second descriptor of the temporary that holds its lock until the end,
    // also while the first one is closed before the rename.
    CFile lockHolder;
    bool anonymous = false;
    bool committed = false;
};

// The prefix of every temporary name CReplacingFile gives, in the target's folder.
inline constexpr const char* kTemporaryPrefix = ".tamborillo-";

// Removes the temporaries of CReplacingFile in folder whose process has gone:
// those named with a process id that is no longer running and not locked by
// anyone, and those of the older naming (no process id) untouched for a day.
// Returns how many it removed; never throws.
int RemoveStaleTemporaries(const std::string& folder);
