// SPDX-License-Identifier: MIT
#include "model/project.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "model/data_file_search.h"
#include "model/history.h"
#include "model/texts.h"
#include "platform/app_services.h"
#include "platform/bulk_memory.h"
#include "platform/byte_reader.h"
#include "platform/byte_stream.h"
#include "platform/file.h"
#include "platform/refusal.h"
#include "platform/texts.h"

namespace {

// The smallest records the reader can meet: a count that needs more bytes than
// are left is refused before anything is allocated for it.
constexpr std::size_t kMinFragmentRecord = 3 * 4;
constexpr std::size_t kMinPatternRecord = 2 * 4;

// Frames in the file are little-endian; on such hosts they are already as
// they are in memory.
void FromLittleEndian(CFrames& samples)
{
    if constexpr (std::endian::native == std::endian::big) {
        for (auto& v : samples) {
            const auto u = static_cast<std::uint16_t>(v);
            v = static_cast<std::int16_t>(std::uint16_t(u >> 8 | u << 8));
        }
    } else {
        (void)samples;
    }
}

// count samples carved from the arena, which the caller writes at once.
CFrames FramesFrom(CBulkArena& arena, std::size_t count)
{
    std::shared_ptr<void> storage = arena.Allocate(count * sizeof(std::int16_t));
    auto* samples = static_cast<std::int16_t*>(storage.get());
    return CFrames(std::shared_ptr<std::int16_t>(std::move(storage), samples), count);
}

void Check(bool condition, const CByteStream& in)
{
    if (!condition) in.Refuse();
}

void CheckSample(CSample* s, std::int32_t beatLength, const CByteStream& in)
{
    s->namedByProjectFile = true;
    Check(!s->dataPath.empty() && s->dataOffset >= 0 && s->frameCount >= 2, in);
    Check(s->ownsDataFile == 0 || s->ownsDataFile == 1, in);
    Check(s->firstFrame >= -1, in);
    if (s->HasGrid()) {
        // Every gridded sample is measured in the project beat length, and its
        // beats lie inside its frames.
        Check(s->framesPerBeat >= 1 && s->framesPerBeat == beatLength && s->beatCount >= 0, in);
        Check(std::int64_t(s->firstFrame) + std::int64_t(s->beatCount) * s->framesPerBeat <= s->frameCount,
              in);
    }
}

std::unique_ptr<CSample> ReadSampleRecord(CByteStream& in)
{
    auto s = std::make_unique<CSample>();
    VisitSampleFields(*s, [&](const char*, auto& field) {
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>)
            field = in.ReadString();
        else
            field = in.ReadInt32();
    });
    return s;
}

// Each fragment's length in beats, by id.
using FragmentLengths = std::unordered_map<std::int32_t, std::int32_t>;

// The placement invariants of a pattern's beats: every fragment starts with its
// +id, continues with exactly lengthBeats - 1 entries of -id, and lies inside.
void CheckBeats(const CPattern& p, const FragmentLengths& lengths, const CByteStream& in)
{
    for (std::int32_t b = 0; b < p.length;) {
        const std::int32_t e = p.beats[std::size_t(b)];
        if (e == 0) {
            ++b;
            continue;
        }
        Check(e > 0, in);
        const auto found = lengths.find(e);
        Check(found != lengths.end() && std::int64_t(b) + found->second <= p.length, in);
        for (std::int32_t i = 1; i < found->second; ++i)
            Check(p.beats[std::size_t(b + i)] == -e, in);
        b += found->second;
    }
}

std::unique_ptr<CPattern> ReadPattern(CByteStream& in, CProject& project)
{
    auto p = std::make_unique<CPattern>(project);
    p->groupNumber = in.ReadInt32();
    const std::int32_t length = in.ReadInt32();
    Check(p->groupNumber >= 1 && p->groupNumber <= 9 && length >= 0, in);
    Check(std::uint64_t(length) * 40 <= in.Remaining(), in);
    p->Grow(length);
    VisitPatternArrays(*p, [&](std::vector<std::int32_t>& values, std::int32_t low, std::int32_t high) {
        for (auto& v : values) {
            v = in.ReadInt32();
            Check(v >= low && v <= high, in);
        }
    });
    return p;
}

// Refuses, before a buffer is made for them, beats that the sample's data file
// does not hold: the counts come from the project file.
void CheckBeatsPresent(const CSample& sample, std::int32_t firstBeat, std::int32_t count)
{
    const std::int64_t end = std::int64_t(sample.dataOffset) +
                             4 * (std::int64_t(firstBeat + count) * sample.framesPerBeat + sample.firstFrame);
    OpenSampleData(sample, std::uint64_t(end), kReadBeatsFailedText);
}

} // namespace

CProjectHead ReadProjectHead(CByteStream& in)
{
    CProjectHead head;
    head.fragmentCounter = in.ReadInt32();
    head.beatLength = in.ReadInt32();
    for (auto& slot : head.slots) {
        const std::int32_t present = in.ReadInt32();
        Check(present == 0 || present == 1, in);
        if (present) slot = ReadSampleRecord(in);
    }
    return head;
}

CProject::CProject() : slots(*this), fragments(*this), patterns(*this) {}

const std::int16_t* CProject::SilentBeat()
{
    const std::size_t samples = BeatLength() > 0 ? std::size_t(BeatLength()) * 2 : 2;
    if (silentBeat.size() != samples) {
        try {
            silentBeat.assign(samples, 0);
        } catch (const std::bad_alloc&) {
            ShowFatalError(kOutOfMemoryText);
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
        VisitSampleFields(s->Record(), [&](const char*, const auto& field) {
            if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>)
                out.WriteString(field);
            else
                out.WriteInt32(field);
        });
    }
    out.WriteInt32(fragments.Count());
    for (int i = 0; i < fragments.Count(); ++i) {
        const CFragment& f = *fragments.At(i);
        out.WriteInt32(f.id);
        out.WriteInt32(f.lengthBeats);
        out.WriteInt32(f.firstBeat);
        if (f.IsInline()) {
            for (std::int16_t v : f.frames)
                out.WriteUInt16(static_cast<std::uint16_t>(v));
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
        VisitPatternArrays(p->Arrangement(),
                           [&](const std::vector<std::int32_t>& values, std::int32_t, std::int32_t) {
                               for (std::int32_t v : values)
                                   out.WriteInt32(v);
                           });
    }
    return std::move(out.bytes);
}

namespace {

// Everything a project file holds, read and checked, before any of it replaces
// the project.
struct CReadProject {
    CProjectHead head;
    std::int32_t fragmentCounter = 0; // the file's, raised to its highest id
    std::vector<std::unique_ptr<CFragment>> fragments;
    std::int32_t barLength = 4;
    std::int32_t currentPattern = 0;
    std::vector<std::unique_ptr<CPattern>> patterns;

    const CSample* FindSample(const std::string& path) const
    {
        for (const auto& s : head.slots)
            if (s && s->dataPath == path) return s.get();
        return nullptr;
    }
};

void ReadCheckedHead(CByteStream& in, CReadProject& file)
{
    file.head = ReadProjectHead(in);
    file.fragmentCounter = file.head.fragmentCounter;
    const std::int32_t beatLength = file.head.beatLength;
    Check(file.head.fragmentCounter >= 0 &&
              (beatLength == -1 || (beatLength >= 1 && beatLength <= kMaxBeatLength)),
          in);
    for (auto& slot : file.head.slots)
        if (slot) CheckSample(slot.get(), beatLength, in);
}

void ReadFragments(CByteStream& in, CReadProject& file, bool inlineSound)
{
    const std::int32_t beatLength = file.head.beatLength;
    const std::int32_t fragmentCount = in.ReadInt32();
    Check(fragmentCount >= 0 && std::uint64_t(fragmentCount) * kMinFragmentRecord <= in.Remaining(), in);
    Check(fragmentCount == 0 || beatLength >= 1, in);
    std::set<std::int32_t> ids;
    std::uint64_t totalFrames = 0;
    // Inline frames all come from one reservation: they can be no more than
    // the bytes left in the file.
    std::optional<CBulkArena> inlineFrames;
    for (std::int32_t i = 0; i < fragmentCount; ++i) {
        auto f = std::make_unique<CFragment>();
        f->id = in.ReadInt32();
        f->lengthBeats = in.ReadInt32();
        f->firstBeat = in.ReadInt32();
        // An id above the counter is no damage (a script may leave the counter
        // at 0): the counter is raised to it below, so no id is issued twice.
        Check(f->id >= 1 && ids.insert(f->id).second, in);
        Check(f->lengthBeats >= 1 && f->firstBeat >= -1, in);
        // Fragments tied to a sample cost memory that the file's size does not
        // bound; a project that would take more than we hold is refused before
        // any of it is allocated.
        totalFrames += std::uint64_t(f->lengthBeats) * std::uint64_t(beatLength);
        if (totalFrames > kMaxFragmentFrames) throw CRefusal(kOpenNoMemoryText, RefusalKind::TooBig);
        if (f->IsInline()) {
            const std::uint64_t frameBytes = std::uint64_t(f->lengthBeats) * std::uint64_t(beatLength) * 4;
            Check(frameBytes <= in.Remaining(), in);
            if (inlineSound) {
                // Straight into the fragment's own block: no copy of the file
                // in between, and no clearing of what is overwritten at once.
                if (!inlineFrames) inlineFrames.emplace(std::size_t(in.Remaining()));
                f->frames = FramesFrom(*inlineFrames, std::size_t(frameBytes / 2));
                in.Read(f->frames.data(), std::size_t(frameBytes));
                FromLittleEndian(f->frames);
            } else {
                in.Skip(frameBytes);
            }
        } else {
            f->sourcePath = in.ReadString();
            const CSample* source = file.FindSample(f->sourcePath);
            Check(source && source->HasGrid(), in);
            Check(std::int64_t(f->firstBeat) + f->lengthBeats <= source->beatCount, in);
        }
        file.fragmentCounter = std::max(file.fragmentCounter, f->id);
        file.fragments.push_back(std::move(f));
    }
}

void ReadPatterns(CByteStream& in, CReadProject& file, CProject& owner)
{
    file.barLength = in.ReadInt32();
    file.currentPattern = in.ReadInt32();
    const std::int32_t patternCount = in.ReadInt32();
    Check(file.barLength >= 2 && file.barLength <= 5, in);
    Check(patternCount >= 1 && std::uint64_t(patternCount) * kMinPatternRecord <= in.Remaining(), in);
    Check(file.currentPattern >= 0 && file.currentPattern < patternCount, in);
    FragmentLengths lengths;
    lengths.reserve(file.fragments.size());
    for (const auto& f : file.fragments)
        lengths.emplace(f->id, f->lengthBeats);
    for (std::int32_t i = 0; i < patternCount; ++i) {
        file.patterns.push_back(ReadPattern(in, owner));
        CheckBeats(*file.patterns.back(), lengths, in);
    }
    // The format ends with the patterns; whatever follows is not ours to read.
}

// The frames of fragments tied to a sample, from its data file; one that cannot
// be read refuses the whole file.
void ReadFragmentFrames(CReadProject& file)
{
    const auto samplesOf = [&](const CFragment& f) {
        return std::size_t(f.lengthBeats) * std::size_t(file.head.beatLength) * 2;
    };
    std::size_t total = 0;
    for (const auto& f : file.fragments)
        if (!f->IsInline()) total += samplesOf(*f);
    CBulkArena arena(total * sizeof(std::int16_t));
    for (auto& f : file.fragments) {
        if (f->IsInline()) continue;
        const CSample* source = file.FindSample(f->sourcePath);
        // The counts come from the project file; the data file must hold the
        // beats before a buffer is made for them.
        CheckBeatsPresent(*source, f->firstBeat, f->lengthBeats);
        f->frames = FramesFrom(arena, samplesOf(*f));
        source->ReadBeatsOrRefuse(f->firstBeat, f->lengthBeats, f->frames.data());
    }
}

// The refusals of ReadFragmentFrames, in the same order, without reading: a
// data file is looked at again only for beats beyond those it was seen to hold.
void CheckFragmentSources(const CReadProject& file)
{
    std::map<const CSample*, std::int64_t> heldBeats;
    for (const auto& f : file.fragments) {
        if (f->IsInline()) continue;
        const CSample* source = file.FindSample(f->sourcePath);
        const std::int64_t end = std::int64_t(f->firstBeat) + f->lengthBeats;
        auto held = heldBeats.find(source);
        if (held != heldBeats.end() && end <= held->second) continue;
        CheckBeatsPresent(*source, f->firstBeat, f->lengthBeats);
        heldBeats[source] = end;
    }
}

} // namespace

void CProject::Load(std::span<const std::uint8_t> bytes, FragmentSound sound, CDataFileSearch* search)
{
    CSpanStream in(bytes, kInvalidProjectText);
    Load(in, sound, search);
}

void CProject::Load(CByteStream& in, FragmentSound sound, CDataFileSearch* search)
{
    CBusyCursor busy;

    // Everything is read and checked before anything is replaced, so a refused
    // file leaves no half-loaded project behind.
    CReadProject file;
    ReadCheckedHead(in, file);
    ReadFragments(in, file, sound == FragmentSound::Read || sound == FragmentSound::Skip);
    ReadPatterns(in, file, *this);
    if (search) search->Resolve(file.head.slots, file.fragments, file.patterns);
    if (sound == FragmentSound::Read) ReadFragmentFrames(file);
    if (sound == FragmentSound::Check) CheckFragmentSources(file);

    fragmentCounter = file.fragmentCounter;
    issued = fragmentCounter;
    for (int i = 0; i < kSlotCount; ++i) {
        slots.slots[std::size_t(i)] = std::move(file.head.slots[std::size_t(i)]);
        if (slots.slots[std::size_t(i)]) namedDataFiles.insert(slots.slots[std::size_t(i)]->dataPath);
    }
    slots.selectedSlot = -1;
    slots.beatLength = file.head.beatLength;
    fragments.Items() = std::move(file.fragments);
    patterns.patterns = std::move(file.patterns);
    patterns.barLength = file.barLength;
    patterns.currentPattern = file.currentPattern;
}

void CProject::CheckFragmentIdLeft() const
{
    if (std::max(issued, fragmentCounter) == std::numeric_limits<std::int32_t>::max())
        throw CRefusal(kNoFragmentIdLeftText);
}

bool CProject::MayDeleteDataFile(const std::string& path) const
{
    if (namedDataFiles.contains(path)) return false;
    return !history || !history->NamesDataFile(path);
}

void CProject::Clear()
{
    fragmentCounter = 0;
    issued = 0;
    slots.Clear();
    fragments.Clear();
    patterns.Clear();
}
