// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "model/fragment.h"
#include "model/pattern.h"
#include "model/sample.h"

class CByteStream;
class CDataFileSearch;
class CEditHistory;

// The most frames the fragments of a project may hold together, about six and
// a half hours of sound: more is refused as too much for memory.
inline constexpr std::uint64_t kMaxFragmentFrames = std::uint64_t(1) << 30;

// The 16 bytes every project file begins with.
inline constexpr char kProjectMagic[16] = "Quorvantix 1.0-";
inline constexpr const char* kProjectExtension = ".Tamborillo";

// What loading reads of the fragments' sound. Fragments left without it have
// no frames and play as silence; the file is checked all the same.
enum class FragmentSound {
    Read, // every fragment's frames
    // Inline frames only: no sample data file is opened (for showing what a
    // project holds when a recording has gone).
    Skip,
    // No frames, but each fragment tied to a sample must find its beats in the
    // sample's data file, refused as Read would refuse it (for showing what a
    // project holds without its sound).
    Check,
    None, // no frames, and no sample data file opened
};

// A whole project: the fragment counter and the three containers. The windows
// (or the command-line tool, or the player library) reach everything through it.
class CProject {
public:
    CProject();
    CProject(const CProject&) = delete;
    CProject& operator=(const CProject&) = delete;

    std::int32_t fragmentCounter = 0; // as the file holds it: at least every fragment's id
    CSampleSlots slots;
    CFragmentList fragments;
    CPatternList patterns;

    // A new fragment id. Ids are never issued twice in a project, also when an
    // undo has lowered the counter again (a redo could bring their fragments
    // back). When the largest id has been issued (a file may hold a counter
    // there), throws a refusal with kNoFragmentIdLeftText and changes nothing.
    std::int32_t NewFragmentId()
    {
        CheckFragmentIdLeft();
        issued = std::max(issued, fragmentCounter) + 1;
        fragmentCounter = issued;
        return issued;
    }
    // The refusal of NewFragmentId, for a maker of fragments that must refuse
    // before it does any work.
    void CheckFragmentIdLeft() const;

    // The project file it was last opened from or saved to, as named then;
    // empty for a new project and one that came from a pipe.
    std::string filePath;

    // The project's undo history, when it has one (the editor's); the reader
    // and the tools have none.
    CEditHistory* history = nullptr;
    // Data files named by a project file saved or read since the program
    // started: a side file named there may be needed again and is never deleted.
    std::set<std::string> namedDataFiles;
    // Whether the data file at path may go when its sample leaves its slot: a
    // re-timed sample's own side file that no saved project and no step of the
    // history names.
    bool MayDeleteDataFile(const std::string& path) const;
    std::int32_t BeatLength() const { return slots.beatLength; }

    // The silent beat at the current beat length, made anew when it changes.
    const std::int16_t* SilentBeat();

    // Items 2 to 10 of the file: everything after the magic.
    std::vector<std::uint8_t> Save();
    // Replaces the whole project from the bytes after the magic. Throws a
    // refusal of kind DamagedFile (with the invalid-file text) for anything the
    // editor could not have written, TooBig for fragments of more sound than
    // kMaxFragmentFrames, SampleData for a sample data file that cannot be
    // read; and replaces nothing then. Bytes after the last pattern are not
    // read. With a search, the samples whose data files are not in place are
    // looked for (and skipped ones left out) before any sound is read.
    void Load(std::span<const std::uint8_t> bytes, FragmentSound sound = FragmentSound::Read,
              CDataFileSearch* search = nullptr);
    // The same from a stream (a project file read as it goes, so that memory
    // holds the project and no copy of the file).
    void Load(CByteStream& in, FragmentSound sound = FragmentSound::Read, CDataFileSearch* search = nullptr);
    void Clear();

private:
    std::int32_t issued = 0; // the highest id ever handed out by NewFragmentId
    std::vector<std::int16_t> silentBeat;
};

// The part of a project file that can be read without any sample data file:
// the counter, the beat length and the sample records, as they stand.
struct CProjectHead {
    std::int32_t fragmentCounter = 0;
    std::int32_t beatLength = -1;
    std::array<std::unique_ptr<CSample>, kSlotCount> slots;
};

// Reads the head from the bytes after the magic without checking its values
// (Load checks them against the rest of the file). Throws the reader's refusal
// when the bytes end early or a slot is marked neither empty nor filled.
CProjectHead ReadProjectHead(CByteStream& in);
