// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/frame_rate.h"
#include "sound/retimer.h"

class CFile;
class CProject;
class CSoundOutput;
struct CRecording;

// Where a sample's frames lie: what WAV import learns from a file's header.
struct CSampleDescriptor {
    std::string dataPath;
    std::int32_t dataOffset = 0;
    std::int32_t frameCount = 0;
    std::int32_t colour = 0;
};

// The fields of a sample that a project file stores and the undo history
// keeps, as a value.
struct CSampleRecord {
    std::string dataPath;
    std::string previousPath;       // data path before the last re-timing, else empty
    std::int32_t dataOffset = 0;    // byte offset of frame 0 in the data file
    std::int32_t firstFrame = -1;   // -1: no grid
    std::int32_t framesPerBeat = 0; // meaningful only with a grid
    std::int32_t beatCount = 0;     // meaningful only with a grid
    std::int32_t frameCount = 0;
    std::int32_t colour = 0;       // red in the low byte, then green, then blue
    std::int32_t ownsDataFile = 0; // 1: the data file is our side file

    bool operator==(const CSampleRecord&) const = default;
};

// Calls visit(name, field) for every field of the record, in the order of a
// project file, by the names of the description that tamborillo-cli build
// takes and info prints.
template <typename Record, typename Visit> void VisitSampleFields(Record& record, Visit&& visit)
{
    visit("dataPath", record.dataPath);
    visit("previousPath", record.previousPath);
    visit("dataOffset", record.dataOffset);
    visit("firstFrame", record.firstFrame);
    visit("framesPerBeat", record.framesPerBeat);
    visit("beatCount", record.beatCount);
    visit("frameCount", record.frameCount);
    visit("colour", record.colour);
    visit("ownsDataFile", record.ownsDataFile);
}

// One recording in a slot. Its sound stays in its data file (the user's WAV file,
// or a re-timed side file the program wrote) and is read when needed; the beat
// grid divides the frames from firstFrame on into whole beats.
class CSample : public CSampleRecord {
public:
    CSample() = default; // for reading a record: every field comes from the file
    explicit CSample(const CSampleDescriptor& descriptor);
    // The record's sample, with no frames cached.
    explicit CSample(const CSampleRecord& record) : CSampleRecord(record) {}

    const CSampleRecord& Record() const { return *this; }

    std::vector<std::int16_t> cachedFrames; // whole frame block, interleaved; empty when not loaded

    // True once a project file has been saved naming this sample's data file, or
    // the sample was read from one: such a side file may be needed again and is
    // never deleted.
    bool namedByProjectFile = false;

    bool HasGrid() const { return firstFrame != -1; }

    void SetGrid(std::int32_t newFramesPerBeat, std::int32_t newFirstFrame);
    // Copies count whole beats from the data file; destination has room for
    // them. A data file that cannot be read ends the program (the sample's
    // sound is in doubt); the second form throws a refusal of kind SampleData
    // instead, naming the file, for a caller that can refuse the whole step.
    void ReadBeats(std::int32_t firstBeat, std::int32_t count, std::int16_t* destination) const;
    void ReadBeatsOrRefuse(std::int32_t firstBeat, std::int32_t count, std::int16_t* destination) const;
    // Reads the whole frame block into the sample's cache, once. The same two
    // forms: a data file that cannot be read ends the program, or in the
    // second is a refusal of kind SampleData naming the file (the cache left
    // empty).
    void LoadFrames();
    void LoadFramesOrRefuse();
    // Re-times the sample to n frames per beat into a new side file, by the
    // re-timer given (the classic interpolation unless told otherwise; it
    // streams through in blocks). A side file that cannot be written throws
    // a refusal of kind WriteFailed (its text, and the file and reason as
    // detail), a cancel the cancelled refusal, a re-timer that this build
    // lacks its refusal, a recording that cannot be read (gone, or failing
    // part-way) the refusal of kind SampleData naming it; each leaves no file
    // behind and the sample as it was. A converted sample keeps the recording it was converted from as its
    // previous path.
    void ResampleTo(std::int32_t n, CRetimer retimer = RetimeFrames);

    // Auditions. A data file that cannot be read is a refusal of kind
    // SampleData naming the file; nothing is played then.
    void PlayAll(CSoundOutput& engine);
    void PlayFrames(CSoundOutput& engine, std::int32_t startFrame, std::int32_t count);
    void PlayBeats(CSoundOutput& engine, std::int32_t firstBeat, std::int32_t count);

    const std::string& DisplayPath() const { return ownsDataFile == 1 ? previousPath : dataPath; }
    void DeleteOwnedDataFile();
};

// Opens a sample's data file to read its frames up to endByte: only a regular
// WAV file whose data chunk begins at the sample's data offset and holds those
// bytes. Throws a refusal of kind SampleData (the open text with the path, or
// readText with the path and what is wrong as its detail).
CFile OpenSampleData(const CSample& sample, std::uint64_t endByte, const char* readText);

// The four slot colours, as colour values (red in the low byte).
constexpr std::array<std::int32_t, 4> kSlotColours = {
    0 | 112 << 8 | 156 << 16,
    156 | 44 << 8 | 0 << 16,
    124 | 147 << 8 | 156 << 16,
    156 | 100 << 8 | 78 << 16,
};

constexpr int kSlotCount = 4;
// A set of slots, bit s for slot s.
using CSlotSet = std::bitset<kSlotCount>;

// The longest beat the program takes on: one minute of sound (one beat per
// minute). A longer one can only be a mistake, and every stream buffer is a beat.
constexpr std::int32_t kMaxBeatLength = kFramesPerSecond * 60;

// The four slots, the selection and the project beat length.
class CSampleSlots {
public:
    explicit CSampleSlots(CProject& owner) : project(owner) {}

    std::array<std::unique_ptr<CSample>, kSlotCount> slots;
    std::int32_t selectedSlot = -1;
    std::int32_t beatLength = -1; // frames per beat of the project; -1 until the first grid
    // How grids of another beat length are re-timed: the user's preference,
    // not part of the project.
    CRetimer retimer = RetimeFrames;

    CSample* Sample(int slot) const
    {
        return slot >= 0 && slot < kSlotCount ? slots[std::size_t(slot)].get() : nullptr;
    }
    int FindSlotByPath(const std::string& path) const;
    // Fills the empty slot from the recording at path: a 16-bit stereo WAV
    // at 44 100 Hz as it lies, any other format converted into a side file
    // that the sample owns (see ConvertIntoSideFile).
    void ImportWav(int slot, const std::string& path);
    // Throws what ImportWav (slot, path) would throw if the slot were empty,
    // and changes nothing: the sample in the slot itself does not count as
    // holding the path. For a reload that must not lose the sample first.
    void CheckImport(int slot, const std::string& path) const;
    // Loads the slot anew from path (the sample's DisplayPath: a re-timed or
    // converted sample's recording): the new sample is made first, so that a
    // refusal or a cancel leaves the slot as it was; then the old one leaves
    // its slot as RemoveSample takes it out.
    void ReloadSample(int slot, const std::string& path);
    // Gives the slot's sample the grid of the marks; the first grid of the
    // project sets its beat length, a later one of another beat length is
    // re-timed to it. Refusals (the marks, a side file that cannot be written)
    // leave the sample as it was.
    void ApplyGridMarks(int slot, std::int32_t startMark, std::int32_t endMark, std::int32_t beats);
    void RemoveSample(int slot);
    void Clear();

private:
    // The recording, checked and open, or the import's refusal; a slot holding
    // the path is a refusal unless it is ignoredSlot.
    CRecording ReadImport(int slot, const std::string& path, int ignoredSlot) const;
    // The slot's new sample of the recording, converted where it must be.
    static std::unique_ptr<CSample> MakeSample(int slot, const std::string& path, CRecording& recording);

    CProject& project;
};

// The slot other than ignoredSlot whose sample's data file is the one at
// path, also when another path (a link, "..") leads to it; -1 for none.
int SlotHoldingFile(const CSampleSlots& slots, const std::string& path, int ignoredSlot);
