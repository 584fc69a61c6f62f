// SPDX-License-Identifier: MIT
// The library's four exports, as the public header declares them. Their C++
// signatures are the interface: hosts bind them by their decorated names, so
// they are not extern "C".
#include <memory>

#include "include/tamborillo/player.h"
#include "platform/sound_backends.h"
#include "player/player.h"

#define TAMBORILLO_EXPORT __attribute__((visibility("default")))

namespace {

// Created when the library is loaded, destroyed when it is unloaded.
struct CLibrary {
    // The sound system the host's environment names (TAMBORILLO_AUDIO), else
    // the first that answers.
    CPlayer player{
        [] { return std::make_unique<CChosenSoundDevice>(WithEnvironment({}), CProcessKind::Host); }};
};

CLibrary library;

} // namespace

TAMBORILLO_EXPORT int qvLoad(char* path)
{
    try {
        return library.player.Load(path);
    } catch (...) {
        return 0;
    }
}

TAMBORILLO_EXPORT void qvPlay(int group)
{
    try {
        library.player.Play(group);
    } catch (...) {
    }
}

TAMBORILLO_EXPORT void qvSetAmp(int automatic, int level)
{
    try {
        library.player.SetAmp(automatic, level);
    } catch (...) {
    }
}

TAMBORILLO_EXPORT void qvStop()
{
    try {
        library.player.Stop();
    } catch (...) {
    }
}
