// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

class CFrames;
class CProject;

// The one map between MIDI keys and fragments: the fragment window's order on
// consecutive keys from C1, so that the exported instrument, the exported MIDI
// files and a keyboard played into the program all agree on which key plays
// what.
inline constexpr int kFirstFragmentKey = 36;
inline constexpr int kKeyedFragments = 128;

// The key of the fragment at a 0-based position of the fragment window. Keys
// 36 to 127 take the first 92 fragments; the next 36 go below C1, on 0 to 35,
// so that a long fragment list still has every fragment on some key. None
// from the 129th fragment on.
std::optional<int> FragmentKey(int position);
// The position whose fragment the key plays; none for a key out of 0..127.
std::optional<int> FragmentPositionOfKey(int key);

// The level a note's velocity gives its fragment: (velocity / 127) squared,
// the curve SFZ players use unless told otherwise, so that the program and the
// exported instrument sound alike for the same pad.
double VelocityLevel(int velocity);

// Where one-shot fragment voices go. The engine's audition path takes them
// (each note on a voice of its own, mixed over whatever plays); tests record
// them. The frames are handed over as a copy of the fragment's CFrames, which
// shares its sound without copying and keeps it alive while it sounds, also
// when the fragment is deleted meanwhile.
class CFragmentVoices {
public:
    virtual ~CFragmentVoices() = default;
    virtual void PlayOnce(const CFrames& frames, int frameCount, double level) = 0;
};

// Plays the fragment at the position once at level (0 to 1). False when
// there is no such fragment or it has no sound (its recording is missing).
bool AuditionFragment(const CProject& project, int position, double level, CFragmentVoices& voices);
// A note-on: the fragment of the key at the level of the velocity. False (and
// nothing played) for a key that no fragment has and for velocity 0, which
// MIDI sends as a note-off.
bool PlayFragmentKey(const CProject& project, int key, int velocity, CFragmentVoices& voices);
