// SPDX-License-Identifier: MIT
#include "app/fragment_keys.h"

#include <algorithm>

#include "model/project.h"

namespace {

// Links places in the fragment window with MIDI keys and plays the fragment of a key. A note-on
// goes from key to position, its velocity becomes a level, and the fragment's frames reach the
// voices only if the project has a beat length and the sound is there.
constexpr int kKeysFromC1 = 128 - kFirstFragmentKey;

} // namespace

std::optional<int> FragmentKey(int position)
{
    if (position < 0 || position >= kKeyedFragments) return std::nullopt;
    // Position 91 gives key 127; position 92 wraps to key 0.
    return position < kKeysFromC1 ? kFirstFragmentKey + position : position - kKeysFromC1;
}

std::optional<int> FragmentPositionOfKey(int key)
{
    if (key < 0 || key > 127) return std::nullopt;
    return key >= kFirstFragmentKey ? key - kFirstFragmentKey : key + kKeysFromC1;
}

double VelocityLevel(int velocity)
{
    const double v = std::clamp(velocity, 0, 127) / 127.0;
    // Velocity 64 gives a level of about 0.254.
    return v * v;
}

bool AuditionFragment(const CProject& project, int position, double level, CFragmentVoices& voices)
{
    if (position < 0 || position >= project.fragments.Count()) return false;
    const CFragment& fragment = *project.fragments.At(position);
    const std::int32_t beatLength = project.BeatLength();
    if (beatLength < 1) return false;
    const std::size_t frames = std::size_t(fragment.lengthBeats) * std::size_t(beatLength);
    // Each frame takes two values: 4 beats of 1000 frames need 8000.
    if (fragment.frames.size() < frames * 2) return false; // read without its sound
    voices.PlayOnce(fragment.frames, int(frames), std::clamp(level, 0.0, 1.0));
    return true;
}

bool PlayFragmentKey(const CProject& project, int key, int velocity, CFragmentVoices& voices)
{
    const auto position = FragmentPositionOfKey(key);
    if (!position || velocity <= 0) return false;
    return AuditionFragment(project, *position, VelocityLevel(velocity), voices);
}
