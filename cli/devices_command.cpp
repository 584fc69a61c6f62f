// SPDX-License-Identifier: MIT
#include <algorithm>

#include "cli/commands.h"

// Lists the sound systems with their output devices, or with the reason a system has none to show.
// A system is asked for devices once its module has loaded, it stands in play's default order and,
// ALSA apart, its server answers. A system that fails a check gets a note on its line and the loop
// goes on, so the status is 0 even when nothing is available.
int DevicesCommand(CCliContext& context)
{
    // In the order play tries them when nothing is chosen; each system's
    // module is loaded only to ask it.
    const std::vector<CAudioBackend> order = BackendOrder({});
    for (CAudioBackend backend : kAllBackends) {
        std::string why;
        const CSoundBackendModule* module = LoadSoundBackend(backend, &why);
        context.out << BackendName(backend) << ": " << BackendTitle(backend);
        const bool tried = std::find(order.begin(), order.end(), backend) != order.end();
        if (!module) {
            context.out << " (not available: " << why << ")\n";
            continue;
        }
        if (!tried || (backend != CAudioBackend::Alsa && !module->answers())) {
            context.out << " (no server runs)\n";
            continue;
        }
        const std::vector<CDeviceName> devices = module->devices();
        context.out << (devices.empty() ? " (no output device)\n" : "\n");
        for (std::size_t i = 0; i < devices.size(); ++i) {
            context.out << "  " << BackendName(backend) << ':' << devices[i].name;
            if (devices[i].description != devices[i].name) context.out << "  " << devices[i].description;
            // The mark goes by position: the first device listed is taken as the default.
            if (i == 0) context.out << "  (default)";
            context.out << '\n';
        }
    }
    context.out << std::flush;
    return 0;
}
