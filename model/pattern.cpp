// SPDX-License-Identifier: MIT
#include "model/pattern.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "model/project.h"
#include "platform/app_services.h"
#include "platform/texts.h"
#include "sound/sound_output.h"

namespace {

// Edits one pattern's fragments, flags and loop marks, answers mouse hits on them and plays the
// pattern beat by beat. In beats, a fragment's first entry is its id, its further entries are the
// negated id, and 0 is an empty beat. Edits give the pattern a new stamp, which makes PlayIndex
// rebuild its lists at the next use. Playing starts with Rewind; NextBuffer then hands out one
// beat of sound and lets SkipBuffer move on through the loops, recording steps that TakeBack can
// reverse. CPatternList keeps the patterns in order, and StreamBeats measures their playing length
// by a dry run.
std::uint64_t NewStamp()
{
    static std::atomic<std::uint64_t> issued{0};
    // Relaxed order is enough, since the number only has to be unique and guards no other data.
    // The first stamp given is 1.
    return issued.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

CPattern::CPattern(CProject& owner) : project(owner), stamp(NewStamp()) {}

// Must be called for a change to flags or beats, or playing goes on with the old index.
void CPattern::Edited()
{
    stamp = NewStamp();
}

// Lists, in rising order, the beats with a flag for each track and the beats where a run of
// negative entries begins. For beats 7 -7 -7 0 5 -5 the run starts are 1 and 5.
const CPattern::CPlayIndex& CPattern::PlayIndex()
{
    if (playIndex.stamp == stamp) return playIndex;
    // Made anew in the vectors it had, so that an edit while playing seldom
    // asks for memory.
    const std::size_t n = std::size_t(std::max(length, 0));
    for (int t = 0; t < kTrackCount; ++t) {
        const Track& track = flags[std::size_t(t)];
        std::vector<std::int32_t>& at = playIndex.flagBeats[std::size_t(t)];
        at.clear();
        for (std::size_t b = 0; b < std::min(n, track.size()); ++b)
            if (track[b]) at.push_back(std::int32_t(b));
    }
    playIndex.runStarts.clear();
    for (std::size_t b = 0; b < std::min(n, beats.size()); ++b)
        if (beats[b] < 0 && (b == 0 || beats[b - 1] >= 0)) playIndex.runStarts.push_back(std::int32_t(b));
    playIndex.stamp = stamp;
    return playIndex;
}

// Gives the last flag at or before the beat, or -1. With flags at 2 and 8, beat 5 gives 2, beat 8
// gives 8 and beat 1 gives -1.
std::int32_t CPattern::NearestFlag(int track, std::int32_t beat)
{
    const std::vector<std::int32_t>& at = PlayIndex().flagBeats[std::size_t(track)];
    const auto after = std::upper_bound(at.begin(), at.end(), beat);
    return after == at.begin() ? -1 : *(after - 1);
}

// Does the work of FragmentStart by binary search, for a beat whose entry is negative; NextBuffer
// calls it for no other. In 7 -7 -7, beat 2 finds the run start 1 and so the fragment start 0.
std::int32_t CPattern::PlayedFragmentStart(std::int32_t beat)
{
    // The run of continuation entries that holds the beat begins at the last
    // run start at or before it; the fragment starts one beat earlier.
    const std::vector<std::int32_t>& runs = PlayIndex().runStarts;
    const auto after = std::upper_bound(runs.begin(), runs.end(), beat);
    if (after == runs.begin()) return beat;
    const std::int32_t run = *(after - 1);
    // A run at beat 0 has no first entry before it, so 0 itself is the start.
    return run == 0 ? 0 : run - 1;
}

// Lengthens all the arrays together, since the other methods index them by any beat below length.
// It never shortens, and new beats are empty.
void CPattern::Grow(std::int32_t newLength)
{
    if (newLength <= length) return;
    Edited();
    const std::size_t n = std::size_t(newLength);
    beats.resize(n, 0);
    shownTrack.resize(n, 0);
    for (int t = 0; t < kTrackCount; ++t) {
        flags[std::size_t(t)].resize(n, 0);
        loopCounts[std::size_t(t)].resize(n, 0);
    }
    length = newLength;
}

// Walks back over the negative entries to the id. Two copies of a fragment side by side stay
// apart, because the second begins with its own positive entry.
std::int32_t CPattern::FragmentStart(std::int32_t beat) const
{
    while (beat > 0 && beats[std::size_t(beat)] < 0)
        --beat;
    return beat;
}

// A fragment that the new one overlaps is removed whole, so no half of one remains. Placing id 3
// of two beats at beat 1 of 5 -5 -5 -5 gives 0 3 -3 0. An unknown id or a negative beat changes
// nothing.
void CPattern::PlaceFragment(std::int32_t beat, std::int32_t id)
{
    const CFragment* fragment = project.fragments.FindById(id);
    if (!fragment || beat < 0) return;
    const std::int32_t n = fragment->lengthBeats;
    Grow(beat + n);
    // Needed even after Grow, which gives a new stamp only when the pattern really gets longer.
    Edited();
    if (beats[std::size_t(beat)] < 0) {
        // Inside another fragment: that fragment goes, from its start up to here.
        std::int32_t b = beat;
        while (b > 0 && beats[std::size_t(b)] < 0)
            beats[std::size_t(b--)] = 0;
        beats[std::size_t(b)] = 0;
    }
    beats[std::size_t(beat)] = id;
    for (std::int32_t b = beat + 1; b < beat + n; ++b)
        beats[std::size_t(b)] = -id;
    // The rest of any fragment that the new one cut into goes too.
    for (std::int32_t b = beat + n; b < length && beats[std::size_t(b)] < 0; ++b)
        beats[std::size_t(b)] = 0;
}

// Any beat of the fragment will do. The result is its id, or -1 for a beat that is empty or
// outside the pattern; the length stays as it was.
std::int32_t CPattern::TakeFragment(std::int32_t beat)
{
    if (beat < 0 || beat >= length) return -1;
    const std::int32_t s = FragmentStart(beat);
    const std::int32_t id = beats[std::size_t(s)];
    if (id <= 0) return -1;
    Edited();
    beats[std::size_t(s)] = 0;
    // Stops at the first entry that is not -id, so a following copy of the same fragment is kept.
    for (std::int32_t b = s + 1; b < length && beats[std::size_t(b)] == -id; ++b)
        beats[std::size_t(b)] = 0;
    return id;
}

// Empties every placing of the fragment, first entries and continuations alike. The stamp changes
// only when something was found, so otherwise the play index stays valid.
void CPattern::RemoveFragment(std::int32_t id)
{
    bool removed = false;
    for (auto& e : beats)
        if (e == id || e == -id) {
            e = 0;
            removed = true;
        }
    if (removed) Edited();
}

// A flag past the end lengthens the pattern just enough: beat 9 gives a length of at least 10.
void CPattern::SetFlag(std::int32_t beat, int track)
{
    if (beat < 0 || track < 0 || track >= kTrackCount) return;
    Grow(beat + 1);
    Edited();
    flags[std::size_t(track)][std::size_t(beat)] = 1;
}

void CPattern::ClearFlag(std::int32_t beat, int track)
{
    if (beat < 0 || beat >= length || track < 0 || track >= kTrackCount) return;
    Edited();
    flags[std::size_t(track)][std::size_t(beat)] = 0;
}

void CPattern::SetLoop(std::int32_t beat, int track, std::int32_t count)
{
    if (beat < 0 || track < 0 || track >= kTrackCount) return;
    Grow(beat + 1);
    Edited();
    loopCounts[std::size_t(track)][std::size_t(beat)] = count;
    // The mark set last is the one shown, and the one RaiseLoopCount and LowerLoopCount work on.
    shownTrack[std::size_t(beat)] = track;
}

std::int32_t CPattern::TakeLoop(std::int32_t beat, int track)
{
    if (beat < 0 || beat >= length || track < 0 || track >= kTrackCount) return 0;
    Edited();
    const std::int32_t count = loopCounts[std::size_t(track)][std::size_t(beat)];
    loopCounts[std::size_t(track)][std::size_t(beat)] = 0;
    // The lowest track that still has a mark on this beat becomes the shown one. With none left,
    // shownTrack keeps its value.
    for (int t = 0; t < kTrackCount; ++t)
        if (loopCounts[std::size_t(t)][std::size_t(beat)] != 0) {
            shownTrack[std::size_t(beat)] = t;
            break;
        }
    return count;
}

void CPattern::RaiseLoopCount(std::int32_t beat)
{
    if (beat < 0 || beat >= length) return;
    Edited();
    std::int32_t& count = loopCounts[std::size_t(shownTrack[std::size_t(beat)])][std::size_t(beat)];
    // Stops at 9: a count of 9 stays 9.
    count = std::clamp(count + 1, 1, 9);
}

void CPattern::LowerLoopCount(std::int32_t beat)
{
    if (beat < 0 || beat >= length) return;
    Edited();
    std::int32_t& count = loopCounts[std::size_t(shownTrack[std::size_t(beat)])][std::size_t(beat)];
    // Stops at 1, because 0 means no mark; TakeLoop is the way to remove one.
    count = std::clamp(count - 1, 1, 9);
}

// Keeps one snapshot, with the stamp that belongs to it; a new one replaces the last. Running out
// of memory here is reported as a fatal error.
void CPattern::SaveSnapshot()
{
    try {
        snapshot = std::make_unique<CArrangement>(Arrangement());
        snapshotStamp = stamp;
    } catch (const std::bad_alloc&) {
        ShowFatalError(kOutOfMemoryText);
    }
}

void CPattern::RestoreSnapshot()
{
    if (!snapshot) return;
    // This gives the pattern a new stamp, so the old one can be put back only afterwards. The
    // snapshot is used up, and a second restore does nothing.
    SetArrangement(std::move(*snapshot));
    snapshot.reset();
    // The arrays are again those the stamp was given to: what was made of
    // them (the play index, while the pattern plays) holds again.
    stamp = snapshotStamp;
}

// Replaces the arrays alone; the play position and the loop counters of a running playback are not
// touched.
void CPattern::SetArrangement(CArrangement arrangement)
{
    Edited();
    CPatternArrays::operator=(std::move(arrangement));
}

// Four rows of pixels to a track, with track 3 on top: y 5 to 8 gives 3, y 17 to 20 gives 0, and
// anything outside gives -1.
int CPattern::TrackAt(int y)
{
    if (y - 5 < 0 || y - 5 > 15) return -1;
    return 3 - (y - 5) / 4;
}

// Any entry other than 0 counts, so a hit on a continuation beat is a hit on the fragment.
bool CPattern::HitFragment(int x, int y, std::int32_t scrollOffset) const
{
    const std::int32_t beat = BeatAt(x, scrollOffset);
    return y >= 21 && y <= 44 && beat >= 0 && beat < length && beats[std::size_t(beat)] != 0;
}

// Flags take the first seven columns of a beat, 0 to 6. A miss and a beat without a flag both give
// 0.
std::int32_t CPattern::HitFlag(int x, int y, std::int32_t scrollOffset) const
{
    const int track = TrackAt(y);
    const std::int32_t beat = BeatAt(x, scrollOffset);
    if (track == -1 || x % kBeatColumns > 6 || beat < 0 || beat >= length) return 0;
    return flags[std::size_t(track)][std::size_t(beat)];
}

// Loop marks take the columns of a beat from 26 on. The result is the loop count, 0 for a miss.
std::int32_t CPattern::HitLoop(int x, int y, std::int32_t scrollOffset) const
{
    const int track = TrackAt(y);
    const std::int32_t beat = BeatAt(x, scrollOffset);
    if (track == -1 || x % kBeatColumns < 26 || beat < 0 || beat >= length) return 0;
    return loopCounts[std::size_t(track)][std::size_t(beat)];
}

// The box lies in columns 6 to 18 and is there only when some track has a loop mark on the beat.
bool CPattern::HitBox(int x, int y, std::int32_t scrollOffset) const
{
    const std::int32_t beat = BeatAt(x, scrollOffset);
    if (y < 6 || y > 21 || x % kBeatColumns < 6 || x % kBeatColumns > 18 || beat < 0 || beat >= length)
        return false;
    for (int t = 0; t < kTrackCount; ++t)
        if (loopCounts[std::size_t(t)][std::size_t(beat)] != 0) return true;
    return false;
}

void CPattern::Rewind(std::int32_t fromBeat)
{
    // The arrays may have been written without an edit (a reader fills them):
    // the index is made anew from them.
    Edited();
    // Playing counts down in this copy, so the loop counts of the pattern itself stay as they were
    // set.
    loopCounters = loopCounts;
    playBeat = fromBeat;
    handedOutCount = 0;
    stepCount = 0;
    // Made once and then reused. TakeBackLimit gives 0 until it exists.
    if (!steps) steps = std::make_unique<std::array<CStep, kStepsKept>>();
}

void CPattern::StartPlayback(CSoundOutput& engine, std::int32_t fromBeat)
{
    // Stopped first, so that no playing source uses the position and counters while Rewind resets
    // them.
    engine.Stop();
    Rewind(fromBeat);
    if (project.BeatLength() != -1) engine.AddSource(project.BeatLength(), this);
}

// Gives one beat of frames and returns 0 once the position is outside the pattern, with silence as
// the frames.
int CPattern::NextBuffer(const std::int16_t*& frames)
{
    if (steps) {
        // The steps form a ring: a new one overwrites the oldest when kStepsKept are held.
        step = &(*steps)[std::size_t(stepCount++ % kStepsKept)];
        step->playBeat = playBeat;
        step->changed = 0;
    }
    frames = project.SilentBeat();
    const bool inside = playBeat >= 0 && playBeat < length;
    // Silence after the end is recorded too, as -1, so serial numbers keep pace with the buffers
    // handed out.
    handedOut[std::size_t(handedOutCount++ % kHandedOutKept)] = inside ? playBeat : -1;
    if (!inside) {
        step = nullptr; // a SkipBuffer of its own (StreamBeats) records nothing
        return 0;
    }
    const std::int32_t e = beats[std::size_t(playBeat)];
    if (e != 0) {
        const std::int32_t start = e > 0 ? playBeat : PlayedFragmentStart(playBeat);
        const CFragment* fragment = project.fragments.FindById(e > 0 ? e : -e);
        const std::int32_t beatInFragment = playBeat - start;
        // An id that no fragment has (only a damaged file could hold one), or a
        // fragment read without its sound, plays as silence.
        if (fragment && beatInFragment < fragment->lengthBeats &&
            fragment->frames.size() >=
                std::size_t(beatInFragment + 1) * std::size_t(project.BeatLength()) * 2)
            frames = fragment->FramesOfBeat(beatInFragment, project.BeatLength());
    }
    // The frames are chosen before this call, which moves playBeat to the beat that follows.
    const int more = SkipBuffer();
    step = nullptr;
    return more;
}

// Refuses a count beyond TakeBackLimit and then changes nothing. Steps are undone newest first, as
// one counter may have changed in several: one that went 3, 2, 1 is set to 2 and then back to 3.
bool CPattern::TakeBack(int count)
{
    if (count < 0 || count > TakeBackLimit()) return false;
    for (int i = 0; i < count; ++i) {
        const CStep& s = (*steps)[std::size_t(--stepCount % kStepsKept)];
        for (std::int32_t c = s.changed - 1; c >= 0; --c) {
            const auto t = std::size_t(s.track[std::size_t(c)]);
            const auto b = std::size_t(s.beat[std::size_t(c)]);
            if (loopCounters && b < (*loopCounters)[t].size())
                (*loopCounters)[t][b] = s.counter[std::size_t(c)];
        }
        playBeat = s.playBeat;
        --handedOutCount;
    }
    return true;
}

int CPattern::TakeBackLimit() const
{
    if (!steps) return 0;
    return int(std::min<std::int64_t>({stepCount, kStepsKept, handedOutCount}));
}

// Gives -1 for a serial not yet handed out, one too old to be still in the ring, or a buffer that
// lay outside the pattern.
std::int32_t CPattern::HandedOutBeat(std::int64_t serial) const
{
    if (serial < 0 || serial >= handedOutCount || serial < handedOutCount - kHandedOutKept) return -1;
    return handedOut[std::size_t(serial % kHandedOutKept)];
}

// Tracks are tried from 0 up and the first that jumps ends the call, so marks on higher tracks
// keep their counters until the lower loop is done.
int CPattern::SkipBuffer()
{
    if (playBeat < 0 || playBeat >= length) return 0;
    // A pattern that grew while it plays: its new loop marks count from their
    // own loop count.
    if (!loopCounters) loopCounters = loopCounts;
    for (int t = 0; t < kTrackCount; ++t) {
        Track& counters = (*loopCounters)[std::size_t(t)];
        const Track& counts = loopCounts[std::size_t(t)];
        for (std::size_t b = counters.size(); b < counts.size(); ++b)
            counters.push_back(counts[b]);
    }
    for (int t = 0; t < kTrackCount; ++t) {
        const std::int32_t k = loopCounts[std::size_t(t)][std::size_t(playBeat)];
        if (k == 0) continue;
        std::int32_t& c = (*loopCounters)[std::size_t(t)][std::size_t(playBeat)];
        // Recorded before the counter changes, at most once for each track. Calls from outside
        // NextBuffer have no step and record nothing.
        if (step) {
            const auto n = std::size_t(step->changed++);
            step->track[n] = t;
            step->beat[n] = playBeat;
            step->counter[n] = c;
        }
        // The count is the number of passes. A mark of 3 on beat 3 with a flag on beat 0 jumps
        // back at counters 3 and 2, then goes on at 1, so the four beats play three times, 12 in
        // all.
        if (c <= 1) {
            c = k; // last pass done: armed again for the next arrival
            continue;
        }
        --c;
        // Without a flag at or before the mark there is nowhere to jump, and the next track is
        // tried.
        if (const std::int32_t f = NearestFlag(t, playBeat); f >= 0) {
            playBeat = f;
            return 1;
        }
    }
    // This may reach length; the next call then returns 0.
    ++playBeat;
    return 1;
}

// Starts with one pattern; DeleteCurrent and Clear also leave at least one, so that there is a
// current pattern.
CPatternList::CPatternList(CProject& owner) : project(owner)
{
    patterns.push_back(std::make_unique<CPattern>(project));
}

// The new pattern goes in front of the current one and takes its index, so it becomes the current
// one.
void CPatternList::InsertNew()
{
    patterns.insert(patterns.begin() + currentPattern, std::make_unique<CPattern>(project));
}

void CPatternList::DeleteCurrent()
{
    patterns.erase(patterns.begin() + currentPattern);
    if (patterns.empty()) {
        currentPattern = 0;
        InsertNew();
    } else {
        // The pattern before the deleted one becomes current. When the first was deleted, the
        // index stays 0 and its follower is current.
        currentPattern = std::max(currentPattern - 1, 0);
    }
}

void CPatternList::SelectPrevious()
{
    if (currentPattern > 0) --currentPattern;
}

void CPatternList::SelectNext()
{
    if (currentPattern < Count() - 1) ++currentPattern;
}

void CPatternList::CycleBarLength()
{
    // Runs 2, 3, 4, 5 and back to 2.
    barLength = barLength > 4 ? 2 : barLength + 1;
}

void CPatternList::RemoveFragmentEverywhere(std::int32_t id)
{
    for (auto& p : patterns)
        p->RemoveFragment(id);
}

// Destroys the old patterns, so pointers from Group are invalid afterwards.
void CPatternList::Clear()
{
    patterns.clear();
    patterns.push_back(std::make_unique<CPattern>(project));
    currentPattern = 0;
    barLength = 4;
}

// The list still owns the patterns. They come in list order, and a number that no pattern has
// gives an empty result.
std::vector<CPattern*> CPatternList::Group(std::int32_t groupNumber) const
{
    std::vector<CPattern*> group;
    for (const auto& p : patterns)
        if (p->groupNumber == groupNumber) group.push_back(p.get());
    return group;
}

std::vector<CPattern*> CPatternList::CurrentGroup() const
{
    return Group(Current().groupNumber);
}

// The longest pattern decides the result, and limit bounds the count for each. The loops are
// counted as played, and every pattern is left at beat 0, so a position it was playing from is
// lost.
std::int64_t StreamBeats(const std::vector<CPattern*>& patterns, std::int64_t limit)
{
    std::int64_t longest = 0;
    for (CPattern* p : patterns) {
        // A dry run through the loops; playing rewinds the pattern again.
        p->Rewind(0);
        std::int64_t beats = 0;
        while (beats < limit && p->SkipBuffer())
            ++beats;
        p->Rewind(0);
        longest = std::max(longest, beats);
    }
    return longest;
}
