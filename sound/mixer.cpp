// SPDX-License-Identifier: MIT
#include "sound/mixer.h"

#include <algorithm>
#include <new>

#include "platform/app_services.h"
#include "platform/texts.h"

namespace {

// A shift of 32 or more is undefined for 32-bit sums; 31 already gives the floor
// (0 or -1) of any sum, which is what every larger shift means.
int ClampShift(int shift)
{
    return std::clamp(shift, 0, 31);
}

} // namespace

CMixer::CMixer(const CAmplification& amp) : amplification(amp) {}

int CMixer::AmplificationShift(const CAmplification& amp, int sourceCount)
{
    if (amp.manual) return ClampShift(amp.level & 0xff);
    int shift = 0;
    while (shift < 8 && (1 << shift) < sourceCount)
        ++shift;
    return shift;
}

void CMixer::BeginCollection()
{
    bufferFrames = 0;
    collected.clear();
    collected.shrink_to_fit();
}

void CMixer::AddSource(int frames, CSoundSource* source)
{
    collected.push_back(source);
    if (bufferFrames == 0) bufferFrames = frames;
}

void CMixer::Start(int frames, int count, CSoundSource** streamSources)
{
    sources = streamSources;
    sourceCount = count;
    bufferFrames = std::max(frames, 0);
    playing = true;
}

void CMixer::MixNext(std::int16_t* target)
{
    playing = true;
    const std::size_t samples = std::size_t(bufferFrames) * 2;
    if (accumulator.size() != samples) {
        try {
            std::vector<std::int32_t>().swap(accumulator);
            accumulator.resize(samples);
        } catch (const std::bad_alloc&) {
            ShowFatalError(kOutOfMemoryText);
        }
    }
    std::int32_t* acc = accumulator.data();
    std::fill(acc, acc + samples, 0);
    playing = false;
    for (int s = 0; s < sourceCount; ++s) {
        const std::int16_t* frames = nullptr;
        if (sources[s]->NextBuffer(frames)) playing = true;
        // Finished sources hand back silence; adding it changes nothing.
        if (!frames) continue;
        for (std::size_t i = 0; i < samples; ++i)
            acc[i] += frames[i];
    }
    const int shift = AmplificationShift(amplification, sourceCount);
    for (std::size_t i = 0; i < samples; ++i)
        target[i] = std::int16_t(acc[i] >> shift);
}

void CMixer::Render(CSoundSink& sink)
{
    std::vector<std::int16_t> buffer(std::size_t(bufferFrames) * 2);
    try {
        for (;;) {
            MixNext(buffer.data());
            if (!playing) break;
            sink.WriteFrames(bufferFrames, buffer.data());
        }
    } catch (...) {
        playing = false;
        throw;
    }
    sink.Finish();
}

void CMixer::RenderCollection(CSoundSink& sink)
{
    Start(bufferFrames, CollectedCount(), CollectedSources());
    Render(sink);
}
