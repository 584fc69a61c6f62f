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

// Where the processor has them, the wider registers of AVX2 (chosen once, at
// load time); the baseline instructions everywhere else. ThreadSanitizer's
// start-up cannot run the resolver that chooses, so its builds take the
// baseline.
#if defined(__x86_64__) && defined(__linux__) && !defined(__SANITIZE_THREAD__)
#define TAMBORILLO_WIDER_WHERE_THERE __attribute__((target_clones("avx2", "default")))
#else
#define TAMBORILLO_WIDER_WHERE_THERE
#endif

// Samples base .. base + n of the buffer: the sum of every source's (null:
// nothing to add), shifted, low 16 bits. The first source sets the sums and
// the last one is added on the way out, so the sums are gone through once per
// source and no more.
TAMBORILLO_WIDER_WHERE_THERE
void MixStretch(const std::int16_t* const* frames, int count, std::size_t base, std::size_t n, int shift,
                std::int32_t* sums, std::int16_t* target)
{
    int first = 0;
    while (first < count && !frames[first])
        ++first;
    int last = count - 1;
    while (last > first && !frames[last])
        --last;
    if (first == count) {
        std::fill(target + base, target + base + n, std::int16_t(0));
        return;
    }
    const std::int16_t* a = frames[first] + base;
    if (first == last) {
        for (std::size_t i = 0; i < n; ++i)
            target[base + i] = std::int16_t(std::int32_t(a[i]) >> shift);
        return;
    }
    for (std::size_t i = 0; i < n; ++i)
        sums[i] = a[i];
    for (int s = first + 1; s < last; ++s) {
        if (!frames[s]) continue;
        const std::int16_t* f = frames[s] + base;
        for (std::size_t i = 0; i < n; ++i)
            sums[i] += f[i];
    }
    const std::int16_t* z = frames[last] + base;
    for (std::size_t i = 0; i < n; ++i)
        target[base + i] = std::int16_t((sums[i] + z[i]) >> shift);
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

bool CMixer::HasSource(const CSoundSource* source) const
{
    for (int s = 0; s < sourceCount; ++s)
        if (sources[s] == source) return true;
    return false;
}

void CMixer::MixNext(std::int16_t* target)
{
    const std::size_t samples = std::size_t(bufferFrames) * 2;
    // Every source's beat first; the sums then go through a small block that
    // stays in the processor's nearest cache, one stretch of the buffer at a
    // time, instead of through a whole beat of sums once per source.
    if (sourceFrames.size() < std::size_t(sourceCount)) {
        try {
            sourceFrames.resize(std::size_t(sourceCount));
        } catch (const std::bad_alloc&) {
            ShowFatalError(kOutOfMemoryText);
        }
    }
    playing = false;
    for (int s = 0; s < sourceCount; ++s) {
        const std::int16_t* frames = nullptr;
        if (sources[s]->NextBuffer(frames)) playing = true;
        sourceFrames[std::size_t(s)] = frames; // finished sources hand back silence, or nothing
    }
    const int shift = AmplificationShift(amplification, sourceCount);
    for (std::size_t base = 0; base < samples; base += sums.size())
        MixStretch(sourceFrames.data(), sourceCount, base, std::min(sums.size(), samples - base), shift,
                   sums.data(), target);
}

void CMixer::Render(CSoundSink& sink)
{
    std::vector<std::int16_t> buffer;
    try {
        for (;;) {
            std::int16_t* target = sink.Space(bufferFrames);
            if (!target) {
                buffer.resize(std::size_t(bufferFrames) * 2);
                target = buffer.data();
            }
            MixNext(target);
            if (!playing) break;
            sink.WriteFrames(bufferFrames, target);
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
