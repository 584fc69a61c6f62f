// SPDX-License-Identifier: MIT
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include <rubberband/RubberBandStretcher.h>

#include "platform/frame_rate.h"
#include "platform/progress.h"
#include "sound/signal_modules.h"

// The stretch's module, loaded when the pitch is first kept.
//
// The stretcher keeps the pitch, but it places each point of the sound only
// to within its hop: beat starts land up to a few hundred frames off (8 ms at
// 174 to 90 beats per minute), key frames at every beat start or not. So a
// third channel goes through the stretch with the sound, holding a
// single marker frame at each source beat start; where each marker comes out
// is where that beat start went. The stereo result is then read again along
// that map (cubic interpolation, by at most a few tenths of a per cent in
// speed), so that every beat start lands on its frame exactly. The stretch
// takes in a little of the recording before the first beat and after the
// last (or silence where there is none), so that the stretcher's own start
// and end, where it fades in and settles, fall outside the beats.

namespace {

using RubberBand::RubberBandStretcher;

constexpr std::size_t kChunk = 16384;  // frames handed over at a time
constexpr int kChannels = 3;           // left, right, the beat markers
constexpr std::int64_t kMargin = 8192; // frames of context either side of the beats

// The finer (R3) engine offline, which studies the whole sound before it
// stretches it; one thread, so that the result never depends on timing; the
// channels together, so that the stereo picture stays.
constexpr RubberBandStretcher::Options kOptions =
    RubberBandStretcher::OptionProcessOffline | RubberBandStretcher::OptionEngineFiner |
    RubberBandStretcher::OptionThreadingNever | RubberBandStretcher::OptionChannelsTogether;

// The library's own reports would go to standard error, which belongs to the
// programs (and to their users); there is nothing in them for either.
class CSilentLog : public RubberBandStretcher::Logger {
public:
    void log(const char*) override {}
    void log(const char*, double) override {}
    void log(const char*, double, double) override {}
};

// Feeds the beats from firstFrame on with kMargin frames either side, and a
// marker at each beat start and at the end of the last beat.
class CBeatSource {
public:
    CBeatSource(std::span<const std::int16_t> frames, std::int64_t first, std::int64_t beatFrames,
                std::int64_t beatCount)
        : source(frames), start(first - kMargin), framesPerBeat(beatFrames), beats(beatCount)
    {
    }

    std::size_t Frames() const { return std::size_t(beats * framesPerBeat + 2 * kMargin); }

    // Frames at..at+count of what is fed; outside the source, silence.
    std::array<const float*, kChannels> Read(std::size_t at, std::size_t count)
    {
        const std::int64_t sourceFrames = std::int64_t(source.size() / 2);
        for (auto& c : channels)
            c.assign(count, 0.0f);
        for (std::size_t i = 0; i < count; ++i) {
            const std::int64_t frame = start + std::int64_t(at + i);
            if (frame >= 0 && frame < sourceFrames) {
                channels[0][i] = float(source[std::size_t(2 * frame)]) / 32768.0f;
                channels[1][i] = float(source[std::size_t(2 * frame + 1)]) / 32768.0f;
            }
            const std::int64_t intoBeats = std::int64_t(at + i) - kMargin;
            if (intoBeats >= 0 && intoBeats <= beats * framesPerBeat && intoBeats % framesPerBeat == 0)
                channels[2][i] = 1.0f;
        }
        return {channels[0].data(), channels[1].data(), channels[2].data()};
    }

private:
    std::span<const std::int16_t> source;
    std::int64_t start, framesPerBeat, beats;
    std::array<std::vector<float>, kChannels> channels;
};

std::int16_t ToSample(double v)
{
    return std::int16_t(std::clamp<long>(std::lround(v * 32768.0), -32768, 32767));
}

// The stretched sound as it comes, beat by beat laid onto the output.
class CBeatLayer {
public:
    // lead: where the first beat start belongs in the stretched sound.
    CBeatLayer(std::span<std::int16_t> target, std::int64_t beatFrames, std::int64_t beatCount, double lead)
        : out(target), n(beatFrames), beats(beatCount), offset(lead),
          reach(std::max<std::int64_t>(1, std::min<std::int64_t>(n / 4, 8192)))
    {
    }

    void Take(const std::array<std::vector<float>, kChannels>& got, std::size_t count)
    {
        for (int c = 0; c < kChannels; ++c)
            kept[std::size_t(c)].insert(kept[std::size_t(c)].end(), got[std::size_t(c)].begin(),
                                        got[std::size_t(c)].begin() + std::ptrdiff_t(count));
        // A beat can be laid once the marker of the next one has surely come.
        while (laid < beats && double(End()) >= Expected(laid + 1) + double(reach) + 2)
            Lay();
    }

    // The rest, once the stretcher has given everything.
    void Finish()
    {
        while (laid < beats)
            Lay();
    }

private:
    std::int64_t End() const { return base + std::int64_t(kept[0].size()); }
    double Expected(std::int64_t j) const { return offset + double(j * n); }

    // Where the marker of beat j came out: the loudest marker frame near
    // where it belongs (the place it belongs if none came).
    double Marker(std::int64_t j) const
    {
        const auto expected = std::int64_t(std::llround(Expected(j)));
        double best = double(expected), loudest = 0;
        for (std::int64_t at = std::max(expected - reach, base); at <= expected + reach && at < End(); ++at) {
            const float v = std::abs(kept[2][std::size_t(at - base)]);
            if (v > loudest) loudest = v, best = double(at);
        }
        return best;
    }

    // The stretched channel at a position, by cubic (Catmull-Rom)
    // interpolation; silence outside what came.
    double At(int c, double position) const
    {
        const auto sample = [&](std::int64_t i) {
            return i >= base && i < End() ? double(kept[std::size_t(c)][std::size_t(i - base)]) : 0.0;
        };
        const auto i = std::int64_t(std::floor(position));
        const double t = position - double(i);
        const double p0 = sample(i - 1), p1 = sample(i), p2 = sample(i + 1), p3 = sample(i + 2);
        return p1 + 0.5 * t * (p2 - p0 + t * (2 * p0 - 5 * p1 + 4 * p2 - p3 + t * (3 * (p1 - p2) + p3 - p0)));
    }

    // Output beat `laid` from the stretched sound between its marker and
    // the next one's.
    void Lay()
    {
        if (laid == 0) start = Marker(0);
        const double next = Marker(laid + 1);
        const std::size_t outFrames = out.size() / 2;
        const double step = (next - start) / double(n);
        for (std::int64_t i = 0; i < n; ++i) {
            const std::size_t frame = std::size_t(laid * n + i);
            if (frame >= outFrames) break;
            const double position = start + double(i) * step;
            out[2 * frame] = ToSample(At(0, position));
            out[2 * frame + 1] = ToSample(At(1, position));
        }
        ++laid;
        start = next;
        // What lies well before the next beat's start is no longer needed.
        const std::int64_t drop = std::int64_t(std::floor(start)) - reach - 4 - base;
        if (drop > std::int64_t(kChunk)) {
            for (auto& k : kept)
                k.erase(k.begin(), k.begin() + std::ptrdiff_t(drop));
            base += drop;
        }
    }

    std::span<std::int16_t> out;
    std::int64_t n, beats;
    double offset;
    std::int64_t reach;
    std::array<std::vector<float>, kChannels> kept;
    std::int64_t base = 0; // stretched frame of kept[..][0]
    std::int64_t laid = 0; // beats laid so far
    double start = 0;      // where the beat being laid starts in the stretched sound
};

// Going on while the user wants it to: false once a report says stop.
bool GoOn(CProgress* progress, double done)
{
    return !progress || progress->Report(done);
}

bool Stretch(std::span<const std::int16_t> source, std::int32_t firstFrame, std::int32_t framesPerBeat,
             std::int32_t n, std::span<std::int16_t> out, CProgress* progress)
{
    const std::size_t outFrames = out.size() / 2;
    std::fill(out.begin(), out.end(), std::int16_t(0));
    if (framesPerBeat < 1 || n < 1 || outFrames == 0) return true;
    const std::int64_t beats = std::int64_t((outFrames + std::size_t(n) - 1) / std::size_t(n));
    const double ratio = double(n) / double(framesPerBeat);

    CBeatSource beatSource(source, firstFrame, framesPerBeat, beats);
    const std::size_t inFrames = beatSource.Frames();
    RubberBandStretcher stretcher(kFramesPerSecond, kChannels, std::make_shared<CSilentLog>(), kOptions,
                                  ratio);
    stretcher.setExpectedInputDuration(inFrames);
    stretcher.setMaxProcessSize(kChunk);
    for (std::size_t at = 0; at < inFrames; at += kChunk) {
        const std::size_t count = std::min(kChunk, inFrames - at);
        stretcher.study(beatSource.Read(at, count).data(), count, at + count == inFrames);
        if (!GoOn(progress, 0.5 * double(at + count) / double(inFrames))) return false;
    }

    CBeatLayer layer(out, n, beats, double(kMargin) * ratio);
    std::array<std::vector<float>, kChannels> got;
    const auto collect = [&] {
        for (int available = stretcher.available(); available > 0; available = stretcher.available()) {
            const std::size_t count = std::min<std::size_t>(std::size_t(available), kChunk);
            for (auto& g : got)
                g.resize(count);
            float* targets[kChannels] = {got[0].data(), got[1].data(), got[2].data()};
            layer.Take(got, stretcher.retrieve(targets, count));
        }
    };
    for (std::size_t at = 0; at < inFrames; at += kChunk) {
        const std::size_t count = std::min(kChunk, inFrames - at);
        stretcher.process(beatSource.Read(at, count).data(), count, at + count == inFrames);
        collect();
        if (!GoOn(progress, 0.5 + 0.5 * double(at + count) / double(inFrames))) return false;
    }
    collect();
    layer.Finish();
    return true;
}

const CPitchStretchModule kModule = {kPitchStretchModuleVersion, Stretch};

} // namespace

extern "C" __attribute__((visibility("default"))) const CPitchStretchModule* TamborilloPitchStretch()
{
    return &kModule;
}
