// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

#include "sound/hit_analysis.h"

class CProgress;

// Beat detection (aubio) and the stretch that keeps the pitch (Rubber Band)
// live in modules of their own, loaded the first time a musician uses them:
// the two libraries bring in the video codecs and more (a hundred shared
// libraries), which every start of every program paid for before, though
// most starts never find a beat or stretch a sound.

struct CHitAnalysisModule {
    int version;
    // HearHits, as hit_analysis.h says.
    CHeardHits (*hear)(std::span<const float> mono);
};
inline constexpr int kHitAnalysisModuleVersion = 1;
inline constexpr const char* kHitAnalysisModuleFile = "libtamborillo-aubio.so";
inline constexpr const char* kHitAnalysisModuleEntry = "TamborilloHitAnalysis";

struct CPitchStretchModule {
    int version;
    // StretchKeepingPitchShowingProgress, as pitch_stretch.h says, except
    // that a cancel is an answer of false (out left unfinished) rather than a
    // throw: the refusal is thrown on this side of the module.
    bool (*stretch)(std::span<const std::int16_t> source, std::int32_t firstFrame, std::int32_t framesPerBeat,
                    std::int32_t n, std::span<std::int16_t> out, CProgress* progress);
};
inline constexpr int kPitchStretchModuleVersion = 1;
inline constexpr const char* kPitchStretchModuleFile = "libtamborillo-rubberband.so";
inline constexpr const char* kPitchStretchModuleEntry = "TamborilloPitchStretch";
