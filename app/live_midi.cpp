// SPDX-License-Identifier: MIT
#include "app/live_midi.h"

#include <cmath>
#include <utility>

#include "model/project.h"
#include "platform/sound_device.h"
#include "sound/mixer.h"

// Turns MIDI notes into sounding fragments. An input calls the target, which posts the note to the
// owner thread; there Play finds the key's fragment and hands its frames to the voices. The device
// voices keep the started sounds in a ring, so that a deleted fragment can sound on. A posted note
// holds only a weak pointer, so one that runs after the destructor does nothing.
CDeviceVoices::CDeviceVoices(CSoundDevice& soundDevice, const CAmplification& amp)
    : device(soundDevice), amplification(amp)
{
}

void CDeviceVoices::PlayOnce(const CFrames& frames, int frameCount, double level)
{
    if (frameCount <= 0) return;
    // Manual amplification lowers every sound by its shift, a voice too.
    const double gain = std::ldexp(level, -CMixer::AmplificationShift(amplification, 1));
    // Stored before the start, because the device is given a pointer into this copy. A refused
    // start empties the slot again and leaves nextKept on it for the next note.
    kept[nextKept] = frames;
    // Read through a const view: writing access would copy the shared sound.
    if (device.StartVoice(std::as_const(kept[nextKept]).data(), std::uint32_t(frameCount), float(gain)))
        nextKept = (nextKept + 1) % kept.size();
    else
        kept[nextKept] = CFrames{};
}

CLiveMidi::CLiveMidi(CProject& p, CFragmentVoices& v, OwnerPost owner)
    : project(p), voices(v), post(std::move(owner)), self(std::make_shared<CLiveMidi*>(this))
{
}

CLiveMidi::~CLiveMidi()
{
    Close();
    *self = nullptr;
}

MidiNoteTarget CLiveMidi::Target()
{
    // On an input's thread: only the hand-over to the owner thread.
    return [weak = std::weak_ptr<CLiveMidi*>(self), owner = post](CMidiNoteOn note) {
        owner([weak, note] {
            if (const auto alive = weak.lock(); alive && *alive) (*alive)->Play(note);
        });
    };
}

bool CLiveMidi::Open(std::string* why)
{
    Close();
    inputs = OpenMidiInputs(Target(), why);
    return !inputs.empty();
}

bool CLiveMidi::Open(std::vector<std::unique_ptr<CMidiInput>> given)
{
    Close();
    // An input that does not open stays in given and is not kept.
    for (auto& input : given)
        if (input->Open(Target())) inputs.push_back(std::move(input));
    return !inputs.empty();
}

void CLiveMidi::Close()
{
    for (auto& input : inputs)
        input->Close();
    inputs.clear();
}

std::vector<std::string> CLiveMidi::Where() const
{
    std::vector<std::string> where;
    for (const auto& input : inputs)
        where.push_back(input->Where());
    return where;
}

bool CLiveMidi::Play(CMidiNoteOn note)
{
    const bool heard = PlayFragmentKey(project, note.key, note.velocity, voices);
    if (heard) ++played;
    return heard;
}
