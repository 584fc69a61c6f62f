// SPDX-License-Identifier: MIT
#include "model/side_file.h"

#include <limits>
#include <string_view>

#include "platform/file.h"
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

} // namespace

std::string SideFileName(const std::string& dataPath)
{
    // Only a real ".wav" (in any letter case) gives way to the new ending: the
    // last four characters of any other name are part of it.
    const bool wav = dataPath.size() >= 4 && EqualsIgnoringCase(dataPath.substr(dataPath.size() - 4), ".wav");
    const std::string base = wav ? dataPath.substr(0, dataPath.size() - 4) : dataPath;
    for (int i = 0; i < std::numeric_limits<int>::max(); ++i) {
        std::string name = base + ".resampled" + std::to_string(i) + ".wav";
        // Free only where nothing at all is: an empty file or a link to
        // nothing is the user's, and a side file put there would be deleted
        // with its sample. A name that cannot be asked about is taken as it
        // is, so that writing it says why.
        if (!EntryStatus(name).exists) return name;
    }
    return base + ".resampled" + std::to_string(std::numeric_limits<int>::max()) + ".wav";
}

bool IsOwnSideFile(const std::string& path)
{
    static constexpr std::string_view kStem = ".resampled", kExtension = ".wav";
    if (path.size() < kStem.size() + 1 + kExtension.size() || !path.ends_with(kExtension)) return false;
    const std::size_t digitsEnd = path.size() - kExtension.size();
    std::size_t digitsBegin = digitsEnd;
    while (digitsBegin > 0 && path[digitsBegin - 1] >= '0' && path[digitsBegin - 1] <= '9')
        --digitsBegin;
    if (digitsBegin == digitsEnd || digitsBegin < kStem.size() ||
        path.compare(digitsBegin - kStem.size(), kStem.size(), kStem) != 0)
        return false;
    return HasOwnWavLayout(path);
}
