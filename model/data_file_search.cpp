// SPDX-License-Identifier: MIT
#include "model/data_file_search.h"

#include <algorithm>

#include "model/fragment.h"
#include "model/pattern.h"
#include "model/side_file.h"
#include "model/texts.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "platform/refusal.h"
#include "sound/wav_reader.h"
#include "sound/wav_writer.h"

namespace {

// The names along a path; slashes and backslashes both divide, and empty and
// "." parts say nothing.
std::vector<std::string> PartsOf(const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find_first_of("/\\", start), path.size());
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

std::string Joined(const std::string& folder, const std::vector<std::string>& parts, std::size_t from)
{
    std::string path = folder;
    for (std::size_t i = from; i < parts.size(); ++i)
        path += (path.empty() || path.ends_with('/') ? "" : "/") + parts[i];
    return path;
}

// Where other would be now if it moved as stored did to found: the parts the
// two share at their ends are what stayed, what comes before them is the
// folder that moved. Empty when the move says nothing about other.
std::string FollowMove(const std::string& stored, const std::string& found, const std::string& other)
{
    const std::vector<std::string> from = PartsOf(stored), to = PartsOf(found), parts = PartsOf(other);
    std::size_t kept = 0;
    while (kept < from.size() && kept < to.size() && from[from.size() - 1 - kept] == to[to.size() - 1 - kept])
        ++kept;
    if (kept == 0) return {};
    const std::size_t oldRoot = from.size() - kept, newRoot = to.size() - kept;
    if (parts.size() <= oldRoot ||
        !std::equal(from.begin(), from.begin() + std::ptrdiff_t(oldRoot), parts.begin()))
        return {};
    std::vector<std::string> moved(to.begin(), to.begin() + std::ptrdiff_t(newRoot));
    moved.insert(moved.end(), parts.begin() + std::ptrdiff_t(oldRoot), parts.end());
    return Joined(found.starts_with('/') ? "/" : "", moved, 0);
}

bool IsWavFile(const std::string& path)
{
    CWavFileSource source(path);
    if (!source.IsOpen()) return false;
    try {
        CheckWavFormat(ReadWavHeader(source), source.Size());
        return true;
    } catch (const CRefusal&) {
        return false;
    }
}

// Gives the sample, and the fragments cut from it, the data file found. Its
// previous path (the recording a side file was made from) follows when the
// same move explains it and the file is there.
void Relocate(CSample& sample, const std::string& found, std::int32_t dataOffset,
              std::vector<std::unique_ptr<CFragment>>& fragments)
{
    const std::string stored = sample.dataPath;
    if (!sample.previousPath.empty() && !FileStatus(sample.previousPath).regular) {
        const std::string previous = FollowMove(stored, found, sample.previousPath);
        // A converted side file's recording is in another format, which the
        // import reads when the slot is reloaded.
        const bool taken = HasConvertedName(stored) ? FileStatus(previous).regular : IsWavFile(previous);
        if (!previous.empty() && taken) sample.previousPath = previous;
    }
    sample.dataPath = found;
    sample.dataOffset = dataOffset;
    for (auto& f : fragments)
        if (!f->IsInline() && f->sourcePath == stored) f->sourcePath = found;
}

} // namespace

std::string WhyNotDataFile(const CSample& sample, const std::string& path, std::int32_t& dataOffset)
{
    CWavFileSource source(path);
    if (!source.IsOpen()) {
        const CFileStatus status = FileStatus(path);
        return status.exists ? "not a file" : SystemReason(status.error);
    }
    CWavFrames frames;
    try {
        frames = CheckWavFormat(ReadWavHeader(source), source.Size());
    } catch (const CRefusal& refusal) {
        return refusal.what(); // the import's own words for what is wrong with it
    }
    if (frames.frameCount != sample.frameCount)
        return "it holds " + std::to_string(frames.frameCount) + " frames, the recording " +
               std::to_string(sample.frameCount);
    if (sample.ownsDataFile == 1 && !HasOwnWavLayout(path))
        return "it is not a side file as Tamborillo writes them";
    dataOffset = frames.dataOffset;
    return {};
}

bool DataFileInPlace(const CSample& sample)
{
    if (sample.dataOffset < 0 || sample.frameCount < 0) return false;
    try {
        OpenSampleData(sample, std::uint64_t(sample.dataOffset) + 4 * std::uint64_t(sample.frameCount),
                       kReadFramesFailedText);
        return true;
    } catch (const CRefusal&) {
        return false;
    }
}

std::vector<std::string> TailsUnder(const std::string& path, const std::string& folder)
{
    const std::vector<std::string> parts = PartsOf(path);
    // A tail holding ".." could reach out of the folder.
    std::size_t first = 0;
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i] == "..") first = i + 1;
    // No file has a longer path than the system takes: a crafted path of
    // thousands of parts must not make as many long candidates. The longest
    // tail that fits comes first.
    constexpr std::size_t kLongestPath = 4096;
    std::size_t start = parts.size(), length = folder.size();
    while (start > first && length + 1 + parts[start - 1].size() <= kLongestPath)
        length += 1 + parts[--start].size();
    std::vector<std::string> tails;
    for (std::size_t i = start; i < parts.size(); ++i)
        tails.push_back(Joined(folder, parts, i));
    return tails;
}

CSkipCount DropFragmentsOf(const std::string& path, std::vector<std::unique_ptr<CFragment>>& fragments,
                           std::vector<std::unique_ptr<CPattern>>& patterns)
{
    CSkipCount count;
    std::set<std::int32_t> ids;
    std::erase_if(fragments, [&](const std::unique_ptr<CFragment>& f) {
        if (f->IsInline() || f->sourcePath != path) return false;
        ids.insert(f->id);
        return true;
    });
    count.fragments = int(ids.size());
    for (auto& p : patterns)
        for (std::int32_t& beat : p->beats)
            if (beat != 0 && ids.contains(beat < 0 ? -beat : beat)) {
                beat = 0;
                ++count.beats;
            }
    return count;
}

std::string CDataFileSearch::FirstFitting(const CSample& sample, const std::vector<std::string>& candidates,
                                          std::int32_t& dataOffset) const
{
    // A file the user (or a search beside it) chose for another sample is that one's.
    const auto chosenForOther = [&](const std::string& path) {
        return std::any_of(located.begin(), located.end(),
                           [&](const auto& l) { return l.second == path && l.first != sample.dataPath; });
    };
    for (const std::string& candidate : candidates) {
        if (candidate.empty() || taken.contains(candidate) || chosenForOther(candidate)) continue;
        if (WhyNotDataFile(sample, candidate, dataOffset).empty()) return candidate;
    }
    return {};
}

void CDataFileSearch::Locate(const std::string& storedPath, const std::string& file)
{
    const auto isIt = [&](const CMissingDataFile& m) { return m.sample.dataPath == storedPath; };
    const auto it = std::find_if(missing.begin(), missing.end(), isIt);
    if (it == missing.end()) return;
    std::int32_t dataOffset = 0;
    if (taken.contains(file))
        throw CRefusal(kNotThatRecordingText, RefusalKind::Plain,
                       file + ": another slot's recording already");
    if (const std::string why = WhyNotDataFile(it->sample, file, dataOffset); !why.empty())
        throw CRefusal(kNotThatRecordingText, RefusalKind::Plain, file + ": " + why);
    located[storedPath] = file;
    missing.erase(it);
    // Recordings that lay together mostly moved together.
    for (auto other = missing.begin(); other != missing.end();) {
        const std::string& stored = other->sample.dataPath;
        std::vector<std::string> candidates = {FollowMove(storedPath, file, stored)};
        const std::vector<std::string> beside = TailsUnder(stored, FolderOf(file));
        candidates.insert(candidates.end(), beside.begin(), beside.end());
        const std::string found = FirstFitting(other->sample, candidates, dataOffset);
        if (found.empty()) {
            ++other;
            continue;
        }
        located[stored] = found;
        other = missing.erase(other);
    }
}

void CDataFileSearch::Skip(const std::string& storedPath)
{
    skipped.insert(storedPath);
    std::erase_if(missing, [&](const CMissingDataFile& m) { return m.sample.dataPath == storedPath; });
}

void CDataFileSearch::Resolve(std::array<std::unique_ptr<CSample>, kSlotCount>& slots,
                              std::vector<std::unique_ptr<CFragment>>& fragments,
                              std::vector<std::unique_ptr<CPattern>>& patterns)
{
    moved.clear();
    missing.clear();
    taken.clear();
    skipCount = {};
    std::array<bool, kSlotCount> inPlace{};
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (slots[i] && DataFileInPlace(*slots[i])) {
            inPlace[i] = true;
            taken.insert(slots[i]->dataPath);
        }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        std::unique_ptr<CSample>& sample = slots[i];
        if (!sample || inPlace[i]) continue;
        const std::string stored = sample->dataPath;
        if (skipped.contains(stored)) {
            const CSkipCount dropped = DropFragmentsOf(stored, fragments, patterns);
            ++skipCount.samples;
            skipCount.fragments += dropped.fragments;
            skipCount.beats += dropped.beats;
            sample.reset();
            continue;
        }
        std::vector<std::string> candidates;
        if (const auto chosen = located.find(stored); chosen != located.end())
            candidates.push_back(chosen->second);
        // The stored path itself is one of its tails when the project's folder
        // holds it: what is there was found wanting, under any offset.
        for (const std::string& tail : TailsUnder(stored, folder))
            if (tail != stored) candidates.push_back(tail);
        std::int32_t dataOffset = 0;
        const std::string found = FirstFitting(*sample, candidates, dataOffset);
        if (found.empty()) {
            missing.push_back({int(i), *sample});
            continue;
        }
        Relocate(*sample, found, dataOffset, fragments);
        taken.insert(found);
        moved.push_back({int(i), stored, found});
    }
}
