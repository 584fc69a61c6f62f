// SPDX-License-Identifier: MIT
#include "model/side_file.h"

#include <limits>
#include <set>
#include <string_view>

#include "model/texts.h"
#include "platform/app_services.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "sound/wav_writer.h"

namespace {

bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (b[i] == '\0') return false;
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return b[a.size()] == '\0';
}

// The name without its extension: "loop.flac" is "loop"; a name without one
// (or only a leading dot, as a hidden file has) stays whole.
std::string WithoutExtension(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// True when the name ends in stem, decimal digits and ".wav".
bool HasSideFileName(const std::string& path, std::string_view stem)
{
    static constexpr std::string_view kExtension = ".wav";
    if (path.size() < stem.size() + 1 + kExtension.size() || !path.ends_with(kExtension)) return false;
    const std::size_t digitsEnd = path.size() - kExtension.size();
    std::size_t digitsBegin = digitsEnd;
    while (digitsBegin > 0 && path[digitsBegin - 1] >= '0' && path[digitsBegin - 1] <= '9')
        --digitsBegin;
    return digitsBegin != digitsEnd && digitsBegin >= stem.size() &&
           path.compare(digitsBegin - stem.size(), stem.size(), stem) == 0;
}

} // namespace

const CWavFileTexts kSideFileTexts = {
    kSideFileCreateText, kSideFileRiffText, kSideFileWriteText,
    kSideFileWriteText, // closing counts as writing
};

std::string SideFileName(const std::string& dataPath, const char* stem)
{
    // Only a real ".wav" (in any letter case) gives way to the new ending: the
    // last four characters of any other name are part of it.
    const bool wav = dataPath.size() >= 4 && EqualsIgnoringCase(dataPath.substr(dataPath.size() - 4), ".wav");
    const std::string base = wav ? dataPath.substr(0, dataPath.size() - 4) : dataPath;
    for (int i = 0; i < std::numeric_limits<int>::max(); ++i) {
        std::string name = base + stem + std::to_string(i) + ".wav";
        // Free only where nothing at all is: an empty file or a link to
        // nothing is the user's, and a side file put there would be deleted
        // with its sample. A name that cannot be asked about is taken as it
        // is, so that writing it says why.
        if (!EntryStatus(name).exists) return name;
    }
    return base + stem + std::to_string(std::numeric_limits<int>::max()) + ".wav";
}

std::string SideFilePath(const std::string& dataPath, SideFileKind kind)
{
    const std::size_t slash = dataPath.rfind('/');
    const std::string folder = FolderOf(dataPath);
    const std::string prefix = slash == std::string::npos ? "" : dataPath.substr(0, slash + 1);
    const std::string name = dataPath.substr(prefix.size());
    // What SideFileName takes the name from: a converted recording's name
    // without its extension, as though it ended in ".wav".
    const bool retimed = kind == SideFileKind::Retimed;
    const std::string base = retimed ? name : WithoutExtension(name) + ".wav";
    const char* stem = retimed ? kRetimedStem : kConvertedStem;
    if (CanWriteInFolder(folder)) return SideFileName(prefix + base, stem);

    const std::string elsewhere = UserDataFolder() + "/tamborillo/side-files";
    try {
        MakeFolders(elsewhere, true);
    } catch (const CFileError&) {
        // Where even that cannot be had, the writer says why the file beside
        // the recording cannot be made.
    }
    if (!CanWriteInFolder(elsewhere)) return SideFileName(prefix + base, stem);
    static std::set<std::string> told;
    if (told.insert(folder).second)
        ShowNote((kElsewhereNoteText + folder + kElsewhereNoteMiddleText + elsewhere + "/.").c_str());
    return SideFileName(elsewhere + "/" + base, stem);
}

std::string ShownName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool HasConvertedName(const std::string& path)
{
    return HasSideFileName(path, kConvertedStem);
}

bool IsOwnSideFile(const std::string& path)
{
    if (!HasSideFileName(path, kRetimedStem) && !HasConvertedName(path)) return false;
    return HasOwnWavLayout(path);
}
