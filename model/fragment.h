// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/frames.h"

class CProject;
class CSoundOutput;

// A picture owned by a fragment, made on first use by the graphics layer; the
// model only keeps and drops it.
class CFragmentPictureBase {
public:
    virtual ~CFragmentPictureBase() = default;
};

// A whole number of beats of sound with a project-unique id. It always holds its
// frames; while its sample is in a slot only the reference goes into the
// project file, otherwise (inline) the frames do. Patterns keep pointers into
// frames, valid until the fragment is destroyed.
class CFragment {
public:
    CFragment() = default;
    // A copy shares the sound (see CFrames) but not the picture, which is made
    // again on first use.
    CFragment(const CFragment& other)
        : id(other.id), lengthBeats(other.lengthBeats), sourcePath(other.sourcePath),
          firstBeat(other.firstBeat), frames(other.frames)
    {
    }
    CFragment& operator=(const CFragment& other)
    {
        if (this != &other) {
            id = other.id, lengthBeats = other.lengthBeats, sourcePath = other.sourcePath;
            firstBeat = other.firstBeat, frames = other.frames;
            picture.reset();
        }
        return *this;
    }

    std::int32_t id = 0;
    std::int32_t lengthBeats = 0;
    std::string sourcePath;                        // empty exactly when inline
    std::int32_t firstBeat = -1;                   // -1: inline
    CFrames frames;                                // interleaved; lengthBeats * beat length frames
    std::unique_ptr<CFragmentPictureBase> picture; // made on first use

    bool IsInline() const { return firstBeat == -1; }
    // The first frame of beat n, for a project beat length of beatLength frames.
    const std::int16_t* FramesOfBeat(std::int32_t n, std::int32_t beatLength) const
    {
        return frames.data() + std::size_t(n) * std::size_t(beatLength) * 2;
    }
    void MakeInline();
    void Play(CSoundOutput& engine) const;
    // Black for an inline fragment, else the colour of its sample's slot.
    std::int32_t PictureColour(const CProject& project) const;
};

// Every fragment of the project, in the order the fragment window shows them.
class CFragmentList {
public:
    explicit CFragmentList(CProject& owner) : project(owner) {}

    int Count() const { return int(items.size()); }
    CFragment* At(int index) const { return items[std::size_t(index)].get(); }
    // The first fragment of the list with that id; nullptr when absent. Looked
    // up in an index (playing asks for every beat), so a fragment's id must
    // not change once it is in the list.
    CFragment* FindById(std::int32_t id) const;

    // The beats firstBeat .. endBeat - 1 of the slot's gridded sample, with the
    // next id; null for beats the sample does not have. A data file that cannot
    // be read ends the program; the second form throws the refusal instead
    // (kind SampleData, naming the file), for a caller that can go on without
    // the fragment, and takes no id then; it also lets through std::bad_alloc
    // for the fragment object (none for its frames is fatal in both).
    // Each of these makers throws the refusal of NewFragmentId when no id is
    // left, before it does anything.
    std::unique_ptr<CFragment> CutFromSlot(int slot, std::int32_t firstBeat, std::int32_t endBeat);
    std::unique_ptr<CFragment> CutFromSlotOrRefuse(int slot, std::int32_t firstBeat, std::int32_t endBeat);
    std::unique_ptr<CFragment> ReversedCopy(const CFragment& fragment);
    std::unique_ptr<CFragment> InvertedCopy(const CFragment& fragment);

    void Append(std::unique_ptr<CFragment> fragment);
    void RemoveAt(int index);
    void DetachFromSource(const std::string& path);
    void Clear();

    // For the project reader, which fills the list in one go.
    std::vector<std::unique_ptr<CFragment>>& Items()
    {
        indexed = false;
        return items;
    }

private:
    CProject& project;
    std::vector<std::unique_ptr<CFragment>> items; // growing never moves a fragment
    // Ids to the first fragment of each, made on the first look-up after the
    // list was changed other than by appending.
    mutable std::unordered_map<std::int32_t, CFragment*> byId;
    mutable bool indexed = false;
};
