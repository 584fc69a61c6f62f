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
    std::call_once(once, [] {
        using Entry = const CCodecLibraries* (*)();
        const auto entry = reinterpret_cast<Entry>(LoadModuleEntry(kCodecModuleFile, kCodecModuleEntry, why));
        const CCodecLibraries* found = entry ? entry() : nullptr;
        if (entry && (!found || found->version != kCodecLibrariesVersion))
            why = std::string(kCodecModuleFile) + " is of another version";
        else
            libraries = found;
    });
    if (!libraries) throw CSoundFileError("the sound file library cannot be loaded: " + why);
    return *libraries;
}
