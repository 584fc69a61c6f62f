// SPDX-License-Identifier: MIT
// This side of the signal libraries' modules: whether they are there (without
// loading them, so that a start that asks pays nothing), and the calls, which
// load them on first use and keep them.
#include "sound/signal_modules.h"

#include <mutex>
#include <string>

#include "platform/progress.h"
#include "platform/refusal.h"
#include "platform/sound_backends.h"
#include "sound/pitch_stretch.h"
#include "sound/texts.h"

// The build says which it has; a copy of this layer built without saying
// (the fuzz programs') has neither.
#ifndef TAMBORILLO_WITH_AUBIO
#define TAMBORILLO_WITH_AUBIO 0
#endif
#ifndef TAMBORILLO_WITH_RUBBERBAND
#define TAMBORILLO_WITH_RUBBERBAND 0
#endif

namespace {

template <typename Module> struct CLoadedModule {
    std::once_flag once;
    const Module* module = nullptr;
    std::string why;
};

template <typename Module>
const Module& Loaded(CLoadedModule<Module>& slot, const char* file, const char* entryName, int version,
                     const char* failureText)
{
    std::call_once(slot.once,
                   [&] { slot.module = LoadModuleTable<Module>(file, entryName, version, slot.why); });
    if (!slot.module) throw CRefusal(failureText + slot.why);
    return *slot.module;
}

} // namespace

bool HitAnalysisAvailable()
{
    return TAMBORILLO_WITH_AUBIO && ModuleInstalled(kHitAnalysisModuleFile);
}

CHeardHits HearHits(std::span<const float> mono)
{
    static CLoadedModule<CHitAnalysisModule> slot;
    if (!TAMBORILLO_WITH_AUBIO) throw CRefusal(kNoDetectorText);
    return Loaded(slot, kHitAnalysisModuleFile, kHitAnalysisModuleEntry, kHitAnalysisModuleVersion,
                  kDetectorNotLoadedText)
        .hear(mono);
}

bool KeepPitchAvailable()
{
    return TAMBORILLO_WITH_RUBBERBAND && ModuleInstalled(kPitchStretchModuleFile);
}

void StretchKeepingPitch(std::span<const std::int16_t> source, std::int32_t firstFrame,
                         std::int32_t framesPerBeat, std::int32_t n, std::span<std::int16_t> out)
{
    StretchKeepingPitchShowingProgress(source, firstFrame, framesPerBeat, n, out, nullptr);
}

void StretchKeepingPitchShowingProgress(std::span<const std::int16_t> source, std::int32_t firstFrame,
                                        std::int32_t framesPerBeat, std::int32_t n,
                                        std::span<std::int16_t> out, CProgress* progress)
{
    static CLoadedModule<CPitchStretchModule> slot;
    if (!TAMBORILLO_WITH_RUBBERBAND) throw CRefusal(kNoStretcherText);
    const CPitchStretchModule& module = Loaded(slot, kPitchStretchModuleFile, kPitchStretchModuleEntry,
                                               kPitchStretchModuleVersion, kStretcherNotLoadedText);
    if (!module.stretch(source, firstFrame, framesPerBeat, n, out, progress)) ThrowCancelled();
}
