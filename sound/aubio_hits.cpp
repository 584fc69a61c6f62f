// SPDX-License-Identifier: MIT
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include <aubio/aubio.h>

#include "sound/signal_modules.h"

// The beat finder's module: aubio hears where hits begin and guesses the tempo.

namespace {

// The analysis runs at half the rate, on the mean of each pair of samples:
// it needs only where hits begin to within a hop, which beat_detection.cpp
// then finds to the frame at the full rate, and it takes half the time.
constexpr uint_t kRate = 22050;
constexpr std::size_t kDecimation = 2;
// Hops of 11.6 ms for the onsets and the tempo.
constexpr uint_t kOnsetWindow = 512, kOnsetHop = 256;
constexpr uint_t kTempoWindow = 512, kTempoHop = 256;
// The tempo tracker looks at about six seconds at a time. It hears the first
// half minute, going round a shorter loop as it would be played: enough for a
// first guess, which the refinement makes exact over the whole loop.
constexpr std::size_t kTempoListening = 30 * kRate;

struct CAubioDeleter {
    void operator()(aubio_onset_t* o) const { del_aubio_onset(o); }
    void operator()(aubio_tempo_t* o) const { del_aubio_tempo(o); }
    void operator()(fvec_t* v) const { del_fvec(v); }
};
template <typename T> using CAubio = std::unique_ptr<T, CAubioDeleter>;

template <typename T> CAubio<T> Made(T* made)
{
    if (!made) throw std::bad_alloc();
    return CAubio<T>(made);
}

std::vector<float> HalfRate(std::span<const float> mono)
{
    std::vector<float> half(mono.size() / kDecimation);
    for (std::size_t i = 0; i < half.size(); ++i)
        half[i] = 0.5f * (mono[2 * i] + mono[2 * i + 1]);
    return half;
}

CHeardHits HearHits(std::span<const float> mono)
{
    CHeardHits heard;
    const std::vector<float> half = HalfRate(mono);
    if (half.empty()) return heard;
    const auto out = Made(new_fvec(1));
    {
        const auto onset = Made(new_aubio_onset("hfc", kOnsetWindow, kOnsetHop, kRate));
        aubio_onset_set_minioi_ms(onset.get(), 20);
        const auto block = Made(new_fvec(kOnsetHop));
        for (std::size_t at = 0; at < half.size(); at += kOnsetHop) {
            for (uint_t i = 0; i < kOnsetHop; ++i)
                block->data[i] = at + i < half.size() ? half[at + i] : 0.0f;
            aubio_onset_do(onset.get(), block.get(), out.get());
            if (out->data[0] != 0)
                heard.onsets.push_back(std::int64_t(aubio_onset_get_last(onset.get()) * kDecimation));
        }
    }
    {
        const auto tempo = Made(new_aubio_tempo("default", kTempoWindow, kTempoHop, kRate));
        const auto block = Made(new_fvec(kTempoHop));
        for (std::size_t at = 0; at < kTempoListening; at += kTempoHop) {
            for (uint_t i = 0; i < kTempoHop; ++i)
                block->data[i] = half[(at + i) % half.size()];
            aubio_tempo_do(tempo.get(), block.get(), out.get());
        }
        heard.bpm = aubio_tempo_get_bpm(tempo.get());
    }
    std::sort(heard.onsets.begin(), heard.onsets.end());
    heard.onsets.erase(std::unique(heard.onsets.begin(), heard.onsets.end()), heard.onsets.end());
    return heard;
}

const CHitAnalysisModule kModule = {kHitAnalysisModuleVersion, HearHits};

} // namespace

extern "C" __attribute__((visibility("default"))) const CHitAnalysisModule* TamborilloHitAnalysis()
{
    return &kModule;
}
