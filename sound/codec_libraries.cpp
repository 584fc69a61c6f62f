// SPDX-License-Identifier: MIT
#include "sound/codec_libraries.h"

#include <mutex>
#include <string>

#include "platform/sound_backends.h"
#include "sound/sound_file.h"

const CCodecLibraries& Codecs()
{
    static std::once_flag once;
    static const CCodecLibraries* libraries = nullptr;
    static std::string why;
    // Threads calling at once wait here for one load. A load that returns null is not tried again:
    // later calls throw with the same text kept in why.
    std::call_once(once, [] {
        libraries = LoadModuleTable<CCodecLibraries>(kCodecModuleFile, kCodecModuleEntry,
                                                     kCodecLibrariesVersion, why);
    });
    if (!libraries) throw CSoundFileError("the sound file library cannot be loaded: " + why);
    return *libraries;
}
