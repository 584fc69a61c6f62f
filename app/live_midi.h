// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/fragment_keys.h"
#include "model/frames.h"
#include "platform/live_voices.h"
#include "platform/midi_input.h"
#include "platform/settings.h"

class CProject;
class CSoundDevice;

// The fragments played from MIDI notes, on the device's live voices: each
// note on a voice of its own, mixed by the audio side over whatever plays
// (a pattern, an audition), up to eight at once, the oldest giving way. The
// level is the note's velocity, lowered as every sound is in manual
// amplification. Owner thread only.
class CDeviceVoices : public CFragmentVoices {
public:
    CDeviceVoices(CSoundDevice& device, const CAmplification& amplification);
    void PlayOnce(const CFrames& frames, int frameCount, double level) override;

private:
    CSoundDevice& device;
    const CAmplification& amplification;
    // The sound of the latest starts, kept alive while the audio side may
    // still play it (the fragment may be deleted meanwhile): no more than
    // the voices and the starts waiting can be in use.
    std::array<CFrames, CLiveVoices::kVoices + CLiveVoices::kPendingStarts + 1> kept;
    std::size_t nextKept = 0;
};

// A program's live MIDI: its inputs open ("Tamborillo MIDI in"), every
// note-on handed to the owner thread and played there as the fragment of
// its key (fragment_keys.h); unknown keys and everything else are let go.
class CLiveMidi {
public:
    using OwnerPost = std::function<void(std::function<void()>)>;

    CLiveMidi(CProject& project, CFragmentVoices& voices, OwnerPost post);
    ~CLiveMidi();
    CLiveMidi(const CLiveMidi&) = delete;
    CLiveMidi& operator=(const CLiveMidi&) = delete;

    // Opens the system's inputs (OpenMidiInputs); false, with the reason,
    // when none opens.
    bool Open(std::string* why = nullptr);
    // Opens the given inputs instead (a test's).
    bool Open(std::vector<std::unique_ptr<CMidiInput>> given);
    void Close();
    // Where the notes come in, one line each.
    std::vector<std::string> Where() const;
    // A note-on, on the owner thread: true when a fragment was played.
    bool Play(CMidiNoteOn note);
    int NotesPlayed() const { return played; }

private:
    MidiNoteTarget Target();

    CProject& project;
    CFragmentVoices& voices;
    OwnerPost post;
    std::vector<std::unique_ptr<CMidiInput>> inputs;
    // Lets notes posted before the end find nothing once this has gone.
    std::shared_ptr<CLiveMidi*> self;
    int played = 0;
};
