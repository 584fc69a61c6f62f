// SPDX-License-Identifier: MIT
#include "app/recovery.h"

#include <algorithm>
#include <random>

#include "model/project.h"
#include "platform/file.h"
#include "platform/folder.h"

namespace {

// Keeps a copy of unsaved project work in a folder under the user's state, and finds copies that
// ended editors left there. A session picks a free id and takes its lock file; Write and Remove
// then touch only files named after that id. FindLeftCopies lists a copy only when its lock can be
// taken, which a living session prevents. RestoreCopy opens such a copy without locking it, while
// Adopt and DiscardCopy take the lock again first, since another editor may have got there in
// between.
constexpr const char* kCopyExtension = ".Tamborillo";
constexpr const char* kOriginExtension = ".origin";
constexpr const char* kLockExtension = ".lock";

// Gives ids shaped like "4711-k3x9a0bz": the process id, a dash and eight random characters. The
// random part keeps a reused process id from usually meeting old files.
std::string NewId()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    // The upper bound is inclusive: 36 characters plus the terminator make sizeof 37, so 35 is the
    // last valid index.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string id = std::to_string(ProcessId()) + "-";
    for (int i = 0; i < 8; ++i)
        id += kLetters[pick(random)];
    return id;
}

// Recovery copies are written often, after edit steps: they are not waited
// onto the disk. A killed or crashed editor loses nothing by it (what it wrote
// is in the system's cache); the rename still keeps the copy before whole.
void WriteWhole(const std::string& path, const void* bytes, std::size_t count)
{
    CReplacingFile file(path);
    file.File().WriteAll(bytes, count);
    file.Commit(CReplacingFile::Durability::Cached);
}

// An unreadable file gives the same empty text as an empty one, so a copy without its origin file
// counts as never saved.
std::string ReadText(const std::string& path)
{
    try {
        CFile file = CFile::OpenRead(path);
        const std::vector<std::uint8_t> bytes = file.ReadAll();
        return std::string(bytes.begin(), bytes.end());
    } catch (const CFileError&) {
        return {};
    }
}

} // namespace

std::string RecoveryFolder()
{
    return UserStateFolder() + "/tamborillo/recovery";
}

CRecoverySession::CRecoverySession(const std::string& recoveryFolder) : folder(recoveryFolder)
{
    MakeFolders(folder, true);
    // An id some other session holds (a process id used again) is passed by.
    for (int attempt = 0; !lock && attempt < 100; ++attempt) {
        id = NewId();
        // A copy under this id was left by another session, and Write would replace it, even if
        // its lock is free.
        if (FileStatus(Path(kCopyExtension)).exists) continue;
        lock = CFileLock::TryTake(Path(kLockExtension));
    }
    if (!lock) throw CFileError("lock", Path(kLockExtension), 0);
    lock->WriteNote("editor process " + std::to_string(ProcessId()) + "\n");
}

CRecoverySession::~CRecoverySession()
{
    // The copy goes while the lock is still held, so no other editor can offer it meanwhile.
    Remove();
    RemoveLockFile();
}

std::string CRecoverySession::Path(const char* extension) const
{
    return folder + "/" + id + extension;
}

std::string CRecoverySession::CopyPath() const
{
    return Path(kCopyExtension);
}

std::unique_ptr<CRecoverySession> OpenRecoverySession()
{
    try {
        return std::make_unique<CRecoverySession>();
    } catch (const CFileError&) {
        return nullptr;
    }
}

bool WriteRecoveryCopy(CRecoverySession& session, CProject& project, const std::string& origin)
{
    try {
        session.Write(project, origin);
        return true;
    } catch (const CFileError&) {
    } catch (const std::bad_alloc&) {
    }
    return false;
}

void CRecoverySession::Write(CProject& project, const std::string& origin)
{
    // The bytes are built before a file is touched, so running out of memory here leaves the
    // earlier copy and origin alone. The origin is rewritten only when it changes; an unset
    // writtenOrigin differs even from an empty origin, so a first Write makes the file.
    const std::vector<std::uint8_t> bytes = ProjectFileBytes(project);
    // The origin first: a copy is never there without what it is an edit of.
    if (writtenOrigin != origin) {
        WriteWhole(Path(kOriginExtension), origin.data(), origin.size());
        writtenOrigin = origin;
    }
    WriteWhole(CopyPath(), bytes.data(), bytes.size());
    hasCopy = true;
}

void CRecoverySession::Remove()
{
    RemoveFile(CopyPath());
    RemoveFile(Path(kOriginExtension));
    hasCopy = false;
    // Forgotten along with the file, so that the next Write creates it again. The lock stays, and
    // the session can go on writing.
    writtenOrigin.reset();
}

void CRecoverySession::RemoveLockFile()
{
    // Unlinked while still held, so that nobody takes a lock on a file that
    // is going.
    if (lock) RemoveFile(lock->Path());
    lock.reset();
}

bool CRecoverySession::Adopt(const CRecoveryCopy& copy)
{
    // The new lock is taken before the session's own files go, so a false return leaves this
    // session as it was.
    std::optional<CFileLock> taken = CFileLock::TryTake(folder + "/" + copy.id + kLockExtension);
    if (!taken || !FileStatus(copy.path).exists) return false;
    Remove();
    RemoveLockFile();
    id = copy.id;
    lock = std::move(taken);
    lock->WriteNote("editor process " + std::to_string(ProcessId()) + "\n");
    hasCopy = true;
    writtenOrigin = copy.origin;
    return true;
}

std::vector<CRecoveryCopy> FindLeftCopies(const std::string& folder)
{
    std::vector<CRecoveryCopy> copies;
    std::vector<std::string> names;
    try {
        names = FolderEntries(folder);
    } catch (const CFileError&) {
        return copies;
    }
    // Gives "12-ab" for "12-ab.lock" with ".lock", and nothing for another ending or a bare
    // ".lock".
    const auto stem = [](const std::string& name, const std::string& extension) {
        return name.size() > extension.size() && name.ends_with(extension)
                   ? name.substr(0, name.size() - extension.size())
                   : std::string();
    };
    for (const std::string& name : names) {
        const std::string copyId = stem(name, kCopyExtension), lockId = stem(name, kLockExtension);
        const std::string base = folder + "/" + (copyId.empty() ? lockId : copyId);
        if (copyId.empty() && lockId.empty()) continue;
        if (!lockId.empty() && FileStatus(base + kCopyExtension).exists) continue; // seen with its copy
        try {
            const std::optional<CFileLock> held = CFileLock::TryTake(base + kLockExtension);
            if (!held) continue; // its editor is running
            // Asked again under the lock, as the folder listing may be out of date by now.
            if (!FileStatus(base + kCopyExtension).exists) {
                // Killed before it wrote a copy, or ended just now.
                RemoveFile(base + kLockExtension);
                continue;
            }
            CRecoveryCopy copy;
            copy.id = copyId;
            copy.path = base + kCopyExtension;
            copy.origin = ReadText(base + kOriginExtension);
            // A copy whose time cannot be read gets 0 and so sorts last.
            copy.writtenAt = ModifiedAt(copy.path).value_or(0);
            copies.push_back(copy);
        } catch (const CFileError&) {
            // A lock that cannot be asked for: not offered, not touched.
        }
    }
    std::sort(copies.begin(), copies.end(),
              [](const CRecoveryCopy& a, const CRecoveryCopy& b) { return a.writtenAt > b.writtenAt; });
    return copies;
}

bool DiscardCopy(const CRecoveryCopy& copy)
{
    const std::string base = FolderOf(copy.path) + "/" + copy.id;
    std::optional<CFileLock> held;
    try {
        held = CFileLock::TryTake(base + kLockExtension);
    } catch (const CFileError&) {
        return false;
    }
    if (!held) return false;
    // The lock file goes last, after the files it guards.
    RemoveFile(copy.path);
    RemoveFile(base + kOriginExtension);
    RemoveFile(base + kLockExtension);
    return true;
}

std::string RecoverySearchFolder(const CRecoveryCopy& copy)
{
    return FolderOf(copy.origin.empty() ? copy.path : AbsolutePath(copy.origin));
}

COpenResult RestoreCopy(CProject& project, const CRecoveryCopy& copy, CDataFileSearch* search)
{
    CDataFileSearch own(RecoverySearchFolder(copy));
    // Once opened, the project has copy.path as its filePath, not copy.origin.
    return OpenProjectFile(project, copy.path, kEditorOpenTexts, search ? search : &own);
}
