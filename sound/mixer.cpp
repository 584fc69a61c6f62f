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

// A sum past what 16 bits hold is held at full scale: a wrapped sum jumps
// from one end of the scale to the other, a harsh crackle, where a clipped one
// only flattens the peak. A sum that fits is stored unchanged.
inline std::int16_t Saturated(std::int32_t value)
{
    return std::int16_t(std::clamp(value, std::int32_t(-32768), std::int32_t(32767)));
}

// Samples base .. base + n of the buffer: the sum of every source's (null:
// nothing to add), shifted, held to 16 bits. The first source sets the sums and
// the last one is added on the way out, so the sums are gone through once per
// source and no more. One body for every instruction set (below), so that each
// gives the same samples.
[[gnu::always_inline]] inline void MixStretchBody(const std::int16_t* const* frames, int count,
                                                  std::size_t base, std::size_t n, int shift,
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
            target[base + i] = std::int16_t(std::int32_t(a[i]) >> shift); // one source always fits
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
        target[base + i] = Saturated((sums[i] + z[i]) >> shift);
}

using MixStretchFunction = void (*)(const std::int16_t* const*, int, std::size_t, std::size_t, int,
                                    std::int32_t*, std::int16_t*);

void MixStretchBaseline(const std::int16_t* const* frames, int count, std::size_t base, std::size_t n,
                        int shift, std::int32_t* sums, std::int16_t* target)
{
    MixStretchBody(frames, count, base, n, shift, sums, target);
}

// Where the processor has them, the wider registers of AVX2 (chosen once, at
// load time); the baseline instructions everywhere else.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TAMBORILLO_HAS_WIDE_PATH 1
[[gnu::target("avx2")]] void MixStretchWide(const std::int16_t* const* frames, int count, std::size_t base,
                                            std::size_t n, int shift, std::int32_t* sums,
                                            std::int16_t* target)
{
    MixStretchBody(frames, count, base, n, shift, sums, target);
}
#endif

MixStretchFunction StretchFunction(CMixPath path)
{
#ifdef TAMBORILLO_HAS_WIDE_PATH
    if (path == CMixPath::Wide) return MixPathAvailable(CMixPath::Wide) ? MixStretchWide : nullptr;
#else
    if (path == CMixPath::Wide) return nullptr;
#endif
    return MixStretchBaseline;
}

} // namespace

bool MixPathAvailable(CMixPath path)
{
    if (path == CMixPath::Baseline) return true;
#ifdef TAMBORILLO_HAS_WIDE_PATH
    __builtin_cpu_init(); // may run before the library's own constructors have
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

bool MixStretchBy(CMixPath path, const std::int16_t* const* frames, int count, std::size_t samples, int shift,
                  std::int16_t* target)
{
    const MixStretchFunction mix = StretchFunction(path);
    if (!mix) return false;
    std::vector<std::int32_t> sums(samples);
    mix(frames, count, 0, samples, ClampShift(shift), sums.data(), target);
    return true;
}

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

bool CMixer::CanTakeBack(int count) const
{
    if (count < 0) return false;
    for (int s = 0; s < sourceCount; ++s)
        if (sources[s]->TakeBackLimit() < count) return false;
    return true;
}

bool CMixer::TakeBack(int count)
{
    if (!CanTakeBack(count)) return false;
    for (int s = 0; s < sourceCount; ++s)
        sources[s]->TakeBack(count);
    if (count > 0) playing = true; // an ending taken back plays on
    return true;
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
    static const MixStretchFunction mix =
        StretchFunction(MixPathAvailable(CMixPath::Wide) ? CMixPath::Wide : CMixPath::Baseline);
    for (std::size_t base = 0; base < samples; base += sums.size())
        mix(sourceFrames.data(), sourceCount, base, std::min(sums.size(), samples - base), shift, sums.data(),
            target);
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
