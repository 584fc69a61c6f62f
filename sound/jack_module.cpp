// SPDX-License-Identifier: MIT
// The JACK backend's module: loaded only when JACK is chosen or a JACK server
// runs, so that only then libjack (and the rate converter) is loaded. It lives
// with the sound layer because it gives the backend the layer's converter.
#include "platform/jack_device.h"
#include "platform/sound_backends.h"
#include "sound/rate_converter.h"

namespace {

// The order of choice only comes here when the server's socket is there.
bool Answers()
{
    return true;
}

// A device is a pair of playback ports, "left,right".
std::vector<CDeviceName> Devices()
{
    const std::vector<std::string> ports = ListJackPlaybackPorts();
    std::vector<CDeviceName> names;
    for (std::size_t i = 0; i + 1 < ports.size(); i += 2)
        names.push_back({ports[i] + "," + ports[i + 1], ports[i] + " and " + ports[i + 1]});
    if (ports.size() % 2 == 1) names.push_back({ports.back(), ports.back()});
    return names;
}

std::unique_ptr<CSoundDevice> Make(const std::string& device, CProcessKind process)
{
    return std::make_unique<CJackDevice>(device, process, MakeRateConverter);
}

const CSoundBackendModule kModule = {kSoundBackendModuleVersion, Answers, Devices, Make};

} // namespace

extern "C" __attribute__((visibility("default"))) const CSoundBackendModule* TamborilloSoundBackend()
{
    return &kModule;
}
