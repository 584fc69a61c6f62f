// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "sound/sound_source.h"

class CProject;
class CSoundOutput;

constexpr int kTrackCount = 4;

// Every picture of beats (the pattern strip, the cutting window's beat view,
// a fragment's picture) gives a beat this many columns.
constexpr int kBeatColumns = 32;

// The editable arrays of a pattern, as a value: what a project file keeps of
// it besides its group number, what a drag that is cancelled puts back, what
// the preview snapshot holds, and what a step of the undo history keeps
// (shared between steps while it does not change).
struct CPatternArrays {
    using Track = std::vector<std::int32_t>;

    std::int32_t length = 0;                   // beats covered by the arrays
    std::vector<std::int32_t> beats;           // 0 empty, +id starts, -id continues
    std::vector<std::int32_t> shownTrack;      // track whose count the box shows
    std::array<Track, kTrackCount> flags;      // 1: a loop starts here
    std::array<Track, kTrackCount> loopCounts; // 1..9: a loop end; 0 none

    bool operator==(const CPatternArrays&) const = default;
};

// Calls visit(array, low, high) for every array in the order of a project
// file, with the values it may hold.
template <typename Arrays, typename Visit> void VisitPatternArrays(Arrays& arrays, Visit&& visit)
{
    visit(arrays.beats, -0x7fffffff, 0x7fffffff);
    visit(arrays.shownTrack, 0, kTrackCount - 1);
    for (std::size_t t = 0; t < std::size_t(kTrackCount); ++t) {
        visit(arrays.flags[t], 0, 1);
        visit(arrays.loopCounts[t], 0, 9);
    }
}

// An arrangement of fragments on a row of beats, with loop marks on four tracks.
// The engine takes it one beat at a time through NextBuffer.
//
// Edit the arrays through the operations below: playing looks up flags and
// the starts of fragments in an index that they keep up to date. A direct
// write to the arrays (a reader fills them) is seen by playback from the next
// Rewind.
class CPattern : public CSoundSource, public CPatternArrays {
public:
    explicit CPattern(CProject& owner);

    CProject& Project() const { return project; }

    std::int32_t groupNumber = 1; // 1..9
    std::int32_t playBeat = 0;
    std::optional<std::array<Track, kTrackCount>> loopCounters; // made by StartPlayback

    // Editing.
    void Grow(std::int32_t newLength);
    void PlaceFragment(std::int32_t beat, std::int32_t id);
    std::int32_t TakeFragment(std::int32_t beat);
    void RemoveFragment(std::int32_t id);
    void SetFlag(std::int32_t beat, int track);
    void ClearFlag(std::int32_t beat, int track);
    void SetLoop(std::int32_t beat, int track, std::int32_t count);
    std::int32_t TakeLoop(std::int32_t beat, int track);
    void RaiseLoopCount(std::int32_t beat);
    void LowerLoopCount(std::int32_t beat);
    void SaveSnapshot();
    void RestoreSnapshot();
    bool HasSnapshot() const { return snapshot != nullptr; }

    // The editable arrays as they stand, to put the pattern back exactly as it
    // was later (a drag that is cancelled puts back what it picked up). Apart
    // from the preview snapshot, which every drawing of a drag takes anew.
    using CArrangement = CPatternArrays;
    const CArrangement& Arrangement() const { return *this; }
    void SetArrangement(CArrangement arrangement);
    // Whether the arrays are these.
    bool HasArrays(const CPatternArrays& arrays) const { return Arrangement() == arrays; }

    // The first beat of the fragment that covers beat (walking back over its
    // continuation entries).
    std::int32_t FragmentStart(std::int32_t beat) const;

    // Strip queries: x and y relative to the strip's top-left corner.
    static std::int32_t BeatAt(int x, std::int32_t scrollOffset) { return scrollOffset + x / kBeatColumns; }
    static int TrackAt(int y);
    bool HitFragment(int x, int y, std::int32_t scrollOffset) const;
    std::int32_t HitFlag(int x, int y, std::int32_t scrollOffset) const;
    std::int32_t HitLoop(int x, int y, std::int32_t scrollOffset) const;
    bool HitBox(int x, int y, std::int32_t scrollOffset) const;

    // Playing. Rewind readies the pattern to play from a beat with fresh loop
    // counters (for a mixer of one's own); StartPlayback stops the engine,
    // rewinds and hands the pattern to the engine.
    void Rewind(std::int32_t fromBeat);
    void StartPlayback(CSoundOutput& engine, std::int32_t fromBeat);
    int NextBuffer(const std::int16_t*& frames) override;
    // NextBuffer without the sound: moves on by one beat, following the loops.
    int SkipBuffer();
    // The beat whose sound call number serial of NextBuffer (counted from 0
    // since the last Rewind) handed out, for the most recent kHandedOutKept
    // calls; -1 for the silence after the end, or for a call not kept. Lets a
    // window tell which beat the buffer that is heard now holds, loops
    // included, long after the beat was mixed.
    static constexpr int kHandedOutKept = 256;
    std::int32_t HandedOutBeat(std::int64_t serial) const;
    // The engine mixes ahead and, after an edit, mixes again what is not yet
    // heard: the loops' counters and the play cursor go back as they were.
    bool TakeBack(int count) override;
    int TakeBackLimit() const override;

private:
    // What one call of NextBuffer changed, to be undone by TakeBack: the play
    // cursor before it, and the loop counters it changed (at most one per
    // track) with their values before.
    struct CStep {
        std::int32_t playBeat = 0;
        std::int32_t changed = 0;
        std::array<std::int32_t, kTrackCount> track{}, beat{}, counter{};
    };
    static constexpr int kStepsKept = 4096;

    // What playing looks up, made from the arrays as they stood at an edit:
    // the beats at which each track has a flag, and the first beat of each run
    // of continuation entries, both in order.
    struct CPlayIndex {
        std::array<std::vector<std::int32_t>, kTrackCount> flagBeats;
        std::vector<std::int32_t> runStarts;
        std::uint64_t stamp = 0; // of the arrays it was made from; 0 for none
    };

    // Every edit gives the arrays a stamp no other arrays have had.
    void Edited();
    const CPlayIndex& PlayIndex();
    // The nearest beat at or before beat at which the track has a flag; -1 for none.
    std::int32_t NearestFlag(int track, std::int32_t beat);
    // FragmentStart through the index.
    std::int32_t PlayedFragmentStart(std::int32_t beat);

    CProject& project;
    std::unique_ptr<CArrangement> snapshot;
    std::uint64_t snapshotStamp = 0;
    std::uint64_t stamp;
    CPlayIndex playIndex;
    std::array<std::int32_t, kHandedOutKept> handedOut{};
    std::int64_t handedOutCount = 0;
    std::unique_ptr<std::array<CStep, kStepsKept>> steps; // made by Rewind
    std::int64_t stepCount = 0;                           // since the last Rewind
    CStep* step = nullptr;                                // the call being recorded
};

// The patterns in paging order; never empty.
class CPatternList {
public:
    explicit CPatternList(CProject& owner);

    std::vector<std::unique_ptr<CPattern>> patterns;
    std::int32_t currentPattern = 0;
    std::int32_t barLength = 4; // 2..5

    int Count() const { return int(patterns.size()); }
    CPattern& Current() const { return *patterns[std::size_t(currentPattern)]; }
    void InsertNew();
    void DeleteCurrent();
    void SelectPrevious();
    void SelectNext();
    void CycleBarLength();
    void RemoveFragmentEverywhere(std::int32_t id);
    void Clear();
    // Every pattern, in list order, whose group number is the current one's.
    std::vector<CPattern*> CurrentGroup() const;
    std::vector<CPattern*> Group(std::int32_t groupNumber) const;

private:
    CProject& project;
};

// How many beats a stream of these patterns lasts, counted up to limit. Runs
// their loops without mixing; each pattern is left rewound to play again.
std::int64_t StreamBeats(const std::vector<CPattern*>& patterns, std::int64_t limit);
