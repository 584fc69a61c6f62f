// SPDX-License-Identifier: MIT
// The ALSA backend's module, through PortAudio: loaded (and PortAudio
// initialised) only when ALSA is chosen or nothing else answers.
#include "platform/portaudio_device.h"
#include "platform/sound_backends.h"

namespace {

// ALSA has no server to ask: whether it plays shows when it opens.
bool Answers()
{
    return true;
}

std::vector<CDeviceName> Devices()
{
    std::vector<CDeviceName> names;
    for (const CAlsaOutput& output : ListAlsaOutputs(CProcessKind::Own))
        names.push_back({output.name, output.description});
    return names;
}

std::unique_ptr<CSoundDevice> Make(const std::string& device, CProcessKind process)
{
    return std::make_unique<CPortAudioDevice>(process, device);
}

const CSoundBackendModule kModule = {kSoundBackendModuleVersion, Answers, Devices, Make};

} // namespace

extern "C" __attribute__((visibility("default"))) const CSoundBackendModule* TamborilloSoundBackend()
{
    return &kModule;
}
