// SPDX-License-Identifier: MIT
#include "model/project.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <set>

#include "platform/app_services.h"
#include "platform/byte_reader.h"
#include "platform/refusal.h"
#include "sound/sound_output.h"

namespace {

constexpr const char* kWrongMagicText =
    "The file isn't a valid Tamborillo 1.0 format file. It may have been corrupted in some way.";
constexpr const char* kOpenNoMemoryText =
    "The file could not be opened due to lack of memory. Free up some memory and then try again.";
constexpr const char* kSaveNoMemoryText =
    "The file could not be saved due to lack of memory. Free up some memory and then try again.";
constexpr const char* kSaveFailedText = "The file could not be saved. Make sure you have sufficient disk space.";
constexpr const char* kFilter = "Tamborillo files (*.Tamborillo)|*.Tamborillo||";

// The smallest records the reader can meet: a count that needs more bytes than
// are left is refused before anything is allocated for it.
constexpr std::size_t kMinFragmentRecord = 3 * 4;
constexpr std::size_t kMinPatternRecord = 2 * 4;

void Check(bool condition, const CByteReader& in)
{
    if (!condition) in.Refuse();
}

std::unique_ptr<CSample> ReadSample(CByteReader& in, std::int32_t beatLength)
{
    auto s = ReadSampleRecord(in);
    s->namedByProjectFile = true;
    Check(!s->dataPath.empty() && s->dataOffset >= 0 && s->frameCount >= 2, in);
    Check(s->ownsDataFile == 0 || s->ownsDataFile == 1, in);
    Check(s->firstFrame >= -1, in);
    if (s->HasGrid()) {
        // Every gridded sample is measured in the project beat length, and its
        // beats lie inside its frames.
        Check(s->framesPerBeat >= 1 && s->framesPerBeat == beatLength && s->beatCount >= 0, in);
        Check(std::int64_t(s->firstFrame) + std::int64_t(s->beatCount) * s->framesPerBeat <= s->frameCount, in);
    }
    return s;
}

// The placement invariants of a pattern's beats: every fragment starts with its
// +id, continues with exactly lengthBeats - 1 entries of -id, and lies inside.
void CheckBeats(const CPattern& p, const std::vector<std::unique_ptr<CFragment>>& fragments, const CByteReader& in)
{
    const auto find = [&](std::int32_t id) -> const CFragment* {
        for (const auto& f : fragments)
            if (f->id == id) return f.get();
        return nullptr;
    };
    for (std::int32_t b = 0; b < p.length;) {
        const std::int32_t e = p.beats[std::size_t(b)];
        if (e == 0) {
            ++b;
            continue;
        }
        Check(e > 0, in);
        const CFragment* f = find(e);
        Check(f != nullptr && std::int64_t(b) + f->lengthBeats <= p.length, in);
        for (std::int32_t i = 1; i < f->lengthBeats; ++i) Check(p.beats[std::size_t(b + i)] == -e, in);
        b += f->lengthBeats;
    }
}

std::unique_ptr<CPattern> ReadPattern(CByteReader& in, CProject& project)
{
    auto p = std::make_unique<CPattern>(project);
    p->groupNumber = in.ReadInt32();
    const std::int32_t length = in.ReadInt32();
    Check(p->groupNumber >= 1 && p->groupNumber <= 9 && length >= 0, in);
    Check(std::uint64_t(length) * 40 <= in.Remaining(), in);
    p->Grow(length);
    const auto readArray = [&](std::vector<std::int32_t>& values, std::int32_t low, std::int32_t high) {
        for (auto& v : values) {
            v = in.ReadInt32();
            Check(v >= low && v <= high, in);
        }
    };
    constexpr std::int32_t kAny = std::numeric_limits<std::int32_t>::max();
    readArray(p->beats, -kAny, kAny);
    readArray(p->shownTrack, 0, kTrackCount - 1);
    for (int t = 0; t < kTrackCount; ++t) {
        readArray(p->flags[std::size_t(t)], 0, 1);
        readArray(p->loopCounts[std::size_t(t)], 0, 9);
    }
    return p;
}

// Ends the program, as reading them would, when the beats are not in the
// sample's data file.
void CheckBeatsPresent(const CSample& sample, std::int32_t firstBeat, std::int32_t count)
{
    const int fd = open(sample.dataPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ShowFatalError("Couldn't open a required sample data file: ");
    struct stat info {};
    const bool ok = fstat(fd, &info) == 0;
    close(fd);
    const std::int64_t end = std::int64_t(sample.dataOffset) +
                             4 * (std::int64_t(firstBeat + count) * sample.framesPerBeat + sample.firstFrame);
    if (!ok || std::int64_t(info.st_size) < end)
        ShowFatalError("Problem reading a sample data file  - perhaps the file has become corrupted?");
}

// Reads the whole file at path; nullopt when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::vector<std::uint8_t> bytes;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        bytes.resize(std::size_t(info.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
            if (got <= 0) break;
            done += std::size_t(got);
        }
        ok = done == bytes.size();
    }
    close(fd);
    if (!ok) return std::nullopt;
    return bytes;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t count)
{
    while (count > 0) {
        const ssize_t put = write(fd, data, count);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        count -= std::size_t(put);
    }
    return true;
}

} // namespace

std::unique_ptr<CSample> ReadSampleRecord(CByteReader& in)
{
    auto s = std::make_unique<CSample>();
    s->dataPath = in.ReadString();
    s->previousPath = in.ReadString();
    s->dataOffset = in.ReadInt32();
    s->firstFrame = in.ReadInt32();
    s->framesPerBeat = in.ReadInt32();
    s->beatCount = in.ReadInt32();
    s->frameCount = in.ReadInt32();
    s->colour = in.ReadInt32();
    s->ownsDataFile = in.ReadInt32();
    return s;
}

CProject::CProject() : slots(*this), fragments(*this), patterns(*this), view(&defaultView) {}

const std::int16_t* CProject::SilentBeat()
{
    const std::size_t samples = BeatLength() > 0 ? std::size_t(BeatLength()) * 2 : 2;
    if (silentBeat.size() != samples) {
        try {
            silentBeat.assign(samples, 0);
        } catch (const std::bad_alloc&) {
            ShowFatalError("Out of memory in a critical state.");
        }
    }
    return silentBeat.data();
}

std::vector<std::uint8_t> CProject::Save()
{
    CBusyCursor busy;
    CByteWriter out;
    out.WriteInt32(fragmentCounter);
    out.WriteInt32(slots.beatLength);
    for (const auto& s : slots.slots) {
        out.WriteInt32(s ? 1 : 0);
        if (!s) continue;
        out.WriteString(s->dataPath);
        out.WriteString(s->previousPath);
        out.WriteInt32(s->dataOffset);
        out.WriteInt32(s->firstFrame);
        out.WriteInt32(s->framesPerBeat);
        out.WriteInt32(s->beatCount);
        out.WriteInt32(s->frameCount);
        out.WriteInt32(s->colour);
        out.WriteInt32(s->ownsDataFile);
    }
    out.WriteInt32(fragments.Count());
    for (int i = 0; i < fragments.Count(); ++i) {
        const CFragment& f = *fragments.At(i);
        out.WriteInt32(f.id);
        out.WriteInt32(f.lengthBeats);
        out.WriteInt32(f.firstBeat);
        if (f.IsInline()) {
            for (std::int16_t v : f.frames) out.WriteUInt16(static_cast<std::uint16_t>(v));
        } else {
            out.WriteString(f.sourcePath);
        }
    }
    out.WriteInt32(patterns.barLength);
    out.WriteInt32(patterns.currentPattern);
    out.WriteInt32(patterns.Count());
    for (const auto& p : patterns.patterns) {
        out.WriteInt32(p->groupNumber);
        out.WriteInt32(p->length);
        const auto writeArray = [&](const std::vector<std::int32_t>& values) {
            for (std::int32_t v : values) out.WriteInt32(v);
        };
        writeArray(p->beats);
        writeArray(p->shownTrack);
        for (int t = 0; t < kTrackCount; ++t) {
            writeArray(p->flags[std::size_t(t)]);
            writeArray(p->loopCounts[std::size_t(t)]);
        }
    }
    return std::move(out.bytes);
}

void CProject::Load(std::span<const std::uint8_t> bytes)
{
    CBusyCursor busy;
    CByteReader in(bytes, kInvalidProjectText);

    // Everything is read and checked before anything is replaced, so a refused
    // file leaves no half-loaded project behind.
    const std::int32_t counter = in.ReadInt32();
    const std::int32_t beatLength = in.ReadInt32();
    Check(counter >= 0 && (beatLength == -1 || beatLength >= 1), in);

    std::array<std::unique_ptr<CSample>, kSlotCount> samples;
    for (auto& slot : samples) {
        const std::int32_t present = in.ReadInt32();
        Check(present == 0 || present == 1, in);
        if (present) slot = ReadSample(in, beatLength);
    }
    const auto findSlot = [&](const std::string& path) -> const CSample* {
        for (const auto& s : samples)
            if (s && s->dataPath == path) return s.get();
        return nullptr;
    };

    const std::int32_t fragmentCount = in.ReadInt32();
    Check(fragmentCount >= 0 && std::uint64_t(fragmentCount) * kMinFragmentRecord <= in.Remaining(), in);
    Check(fragmentCount == 0 || beatLength >= 1, in);
    std::vector<std::unique_ptr<CFragment>> loaded;
    std::set<std::int32_t> ids;
    for (std::int32_t i = 0; i < fragmentCount; ++i) {
        auto f = std::make_unique<CFragment>();
        f->id = in.ReadInt32();
        f->lengthBeats = in.ReadInt32();
        f->firstBeat = in.ReadInt32();
        Check(f->id >= 1 && f->id <= counter && ids.insert(f->id).second, in);
        Check(f->lengthBeats >= 1 && f->firstBeat >= -1, in);
        const std::uint64_t frameBytes = std::uint64_t(f->lengthBeats) * std::uint64_t(beatLength) * 4;
        if (f->IsInline()) {
            Check(frameBytes <= in.Remaining(), in);
            f->frames.resize(std::size_t(frameBytes / 2));
            for (auto& v : f->frames) v = static_cast<std::int16_t>(in.ReadUInt16());
        } else {
            f->sourcePath = in.ReadString();
            const CSample* source = findSlot(f->sourcePath);
            Check(source && source->HasGrid(), in);
            Check(std::int64_t(f->firstBeat) + f->lengthBeats <= source->beatCount, in);
            loaded.push_back(std::move(f));
            continue;
        }
        loaded.push_back(std::move(f));
    }

    const std::int32_t barLength = in.ReadInt32();
    const std::int32_t current = in.ReadInt32();
    const std::int32_t patternCount = in.ReadInt32();
    Check(barLength >= 2 && barLength <= 5, in);
    Check(patternCount >= 1 && std::uint64_t(patternCount) * kMinPatternRecord <= in.Remaining(), in);
    Check(current >= 0 && current < patternCount, in);
    std::vector<std::unique_ptr<CPattern>> loadedPatterns;
    for (std::int32_t i = 0; i < patternCount; ++i) {
        loadedPatterns.push_back(ReadPattern(in, *this));
        CheckBeats(*loadedPatterns.back(), loaded, in);
    }
    Check(in.AtEnd(), in); // nothing follows the pattern section

    // The file is sound: now the frames of fragments tied to a sample are read
    // from its data file (a missing data file ends the program, as the user's
    // data is then in doubt).
    for (auto& f : loaded) {
        if (f->IsInline()) continue;
        const CSample* source = findSlot(f->sourcePath);
        // The counts come from the project file; the data file must hold the
        // beats before a buffer is made for them.
        CheckBeatsPresent(*source, f->firstBeat, f->lengthBeats);
        f->frames.resize(std::size_t(f->lengthBeats) * std::size_t(beatLength) * 2);
        source->ReadBeats(f->firstBeat, f->lengthBeats, f->frames.data());
    }

    fragmentCounter = counter;
    for (int i = 0; i < kSlotCount; ++i) {
        const bool had = slots.slots[std::size_t(i)] != nullptr;
        slots.slots[std::size_t(i)] = std::move(samples[std::size_t(i)]);
        if (had || slots.slots[std::size_t(i)]) view->SlotChanged(i);
    }
    slots.selectedSlot = -1;
    slots.beatLength = beatLength;
    view->ShowSlot(-1);
    view->RedrawSampleSlots();
    fragments.Items() = std::move(loaded);
    view->RedrawFragments();
    patterns.patterns = std::move(loadedPatterns);
    patterns.barLength = barLength;
    patterns.currentPattern = current;
    view->RedrawPatterns();
}

void CProject::Clear()
{
    fragmentCounter = 0;
    slots.Clear();
    fragments.Clear();
    patterns.Clear();
    view->RedrawSampleSlots();
    view->RedrawFragments();
    view->RedrawPatterns();
}

std::string ForceProjectExtension(const std::string& path)
{
    const std::string extension = kProjectExtension;
    if (path.size() >= extension.size()) {
        const std::string tail = path.substr(path.size() - extension.size());
        if (std::equal(tail.begin(), tail.end(), extension.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return path;
    }
    std::string base = path;
    const std::size_t slash = base.find_last_of("/\\");
    const std::size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.erase(dot);
    return base + extension;
}

bool OpenProjectFile(CProject& project, const std::string& path)
{
    const char* failure = nullptr;
    try {
        const auto bytes = ReadWholeFile(path);
        if (!bytes) throw CRefusal(kInvalidProjectText);
        if (bytes->size() < sizeof kProjectMagic ||
            std::memcmp(bytes->data(), kProjectMagic, sizeof kProjectMagic) != 0)
            throw CRefusal(kWrongMagicText);
        project.Load(std::span<const std::uint8_t>(*bytes).subspan(sizeof kProjectMagic));
        return true;
    } catch (const CRefusal& refusal) {
        failure = std::strcmp(refusal.what(), kWrongMagicText) == 0 ? kWrongMagicText : kInvalidProjectText;
    } catch (const std::bad_alloc&) {
        failure = kOpenNoMemoryText;
    } catch (const std::exception&) {
        failure = kInvalidProjectText;
    }
    ShowWarning(failure);
    project.Clear();
    return false;
}

bool SaveProjectFile(CProject& project, const std::string& path)
{
    std::string temporary;
    int fd = -1;
    try {
        std::vector<std::uint8_t> bytes(kProjectMagic, kProjectMagic + sizeof kProjectMagic);
        const std::vector<std::uint8_t> body = project.Save();
        bytes.insert(bytes.end(), body.begin(), body.end());

        // Written beside the old file and renamed over it only when complete, so
        // a failed save (a full disk) never destroys the project saved before.
        temporary = path + ".saving-XXXXXX";
        fd = mkstemp(temporary.data());
        if (fd < 0) throw CRefusal(kSaveFailedText);
        struct stat old {};
        mode_t mode = 0;
        if (stat(path.c_str(), &old) == 0) {
            mode = old.st_mode & 07777;
        } else {
            const mode_t mask = umask(0);
            umask(mask);
            mode = 0666 & ~mask;
        }
        fchmod(fd, mode);
        const bool written = WriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
        const bool closed = close(fd) == 0;
        fd = -1;
        if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) throw CRefusal(kSaveFailedText);
        temporary.clear();
        for (auto& s : project.slots.slots)
            if (s) s->namedByProjectFile = true;
        return true;
    } catch (const std::bad_alloc&) {
        ShowWarning(kSaveNoMemoryText);
    } catch (const std::exception&) {
        ShowWarning(kSaveFailedText);
    }
    if (fd >= 0) close(fd);
    if (!temporary.empty()) unlink(temporary.c_str());
    return false;
}

void OnFileNew(CProject& project, CSoundOutput* engine)
{
    if (engine) engine->Stop();
    if (!AskConfirmation("This will clear from memory all the currently-loaded samples, fragments, and "
                         "patterns.\n\nAre you sure you want to continue?"))
        return;
    try {
        project.Clear();
    } catch (const std::exception&) {
        ShowFatalError("An error - probably lack of memory - occured while trying to clear the program's data.");
    }
}

void OnFileOpen(CProject& project, CSoundOutput* engine)
{
    if (engine) engine->Stop();
    if (!AskConfirmation("Opening a new file will remove from memory any already-loaded samples, fragments, and "
                         "patterns.\n\nAre you sure you want to continue?"))
        return;
    CFileDialogRequest request;
    request.defaultExtension = "Tamborillo";
    request.filter = kFilter;
    request.mustExist = true;
    const auto path = AskFilePath(request);
    if (!path) return;
    OpenProjectFile(project, ForceProjectExtension(*path));
}

void OnFileSave(CProject& project, CSoundOutput* engine)
{
    if (engine) engine->Stop();
    CFileDialogRequest request;
    request.save = true;
    request.defaultExtension = "Tamborillo";
    request.filter = kFilter;
    request.overwritePrompt = true;
    const auto path = AskFilePath(request);
    if (!path) return;
    SaveProjectFile(project, ForceProjectExtension(*path));
}
