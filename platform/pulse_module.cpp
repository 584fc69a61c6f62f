// SPDX-License-Identifier: MIT
// The PulseAudio backend's module: loaded only when PulseAudio (or PipeWire
// through pipewire-pulse) is chosen, so that only then libpulse is loaded.
#include "platform/pulse_device.h"
#include "platform/sound_backends.h"

namespace {

std::vector<CDeviceName> Devices()
{
    std::vector<CDeviceName> names;
    for (const CPulseSink& sink : ListPulseSinks())
        names.push_back({sink.name, sink.description});
    return names;
}

std::unique_ptr<CSoundDevice> Make(const std::string& device, CProcessKind process)
{
    return std::make_unique<CPulseDevice>(device, process);
}

const CSoundBackendModule kModule = {kSoundBackendModuleVersion, PulseServerAnswers, Devices, Make};

} // namespace

extern "C" __attribute__((visibility("default"))) const CSoundBackendModule* TamborilloSoundBackend()
{
    return &kModule;
}
