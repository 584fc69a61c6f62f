// SPDX-License-Identifier: MIT
#include "sound/retime.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/file.h"
#include "platform/progress.h"
#include "sound/wav_reader.h"
#include "sound/wav_writer.h"

namespace {

// Source frames read at a time, and output frames made between two looks at
// the progress: a quarter and a sixteenth of a mebibyte.
constexpr std::int64_t kWindowFrames = 1 << 16;
constexpr std::int64_t kBlockFrames = 1 << 14;
// Beats up to this many frames have their weights r / n worked out once (a
// mebibyte at most): a division per frame would take half the time.
constexpr std::int64_t kMaxWeightTable = 1 << 17;

// The low 16 bits of the value truncated toward zero.
std::int16_t Stored(double v)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(std::int64_t(v)));
}

// The interpolation, one output frame after the other. The source position
// i * framesPerBeat / n is kept exactly, from integers: no error builds up
// along the block, so output frame j * n is source beat j to the frame however
// long the sample is. Its whole part k and remainder r move on by the quotient
// and remainder of framesPerBeat / n, with a carry.
class CRetimer {
public:
    CRetimer(CRetimeSource& frames, std::int64_t sourceFrames, std::int32_t firstFrame,
             std::int32_t framesPerBeat, std::int32_t beatLength)
        : source(frames), lastFrame(sourceFrames - 1), first(firstFrame), n(beatLength),
          stepWhole(beatLength > 0 ? framesPerBeat / beatLength : 0),
          stepRest(beatLength > 0 ? framesPerBeat % beatLength : 0)
    {
        if (n < 1 || n > kMaxWeightTable) return;
        // The same quotients the division gives, each worked out once.
        weights = std::make_unique_for_overwrite<double[]>(std::size_t(n));
        for (std::int64_t i = 0; i < n; ++i)
            weights[std::size_t(i)] = double(i) / double(n);
    }

    // The next count output frames; silence when there is nothing to take
    // them from.
    void Next(std::int16_t* out, std::int64_t count)
    {
        if (lastFrame < 0 || n < 1) {
            std::memset(out, 0, std::size_t(count) * 4);
            return;
        }
        for (std::int64_t i = 0; i < count;) {
            // A run of frames whose two neighbours both lie in the window,
            // neither of them the last frame: each step moves on by at most
            // stepWhole + 1 source frames.
            const std::int64_t a = first + k;
            const std::int64_t end = std::min(windowEnd, lastFrame + 1);
            if (a >= windowFirst && a + 1 < end) {
                const std::int64_t run = std::min(count - i, (end - 2 - a) / (stepWhole + 1) + 1);
                Run(out + 2 * i, run);
                i += run;
            } else {
                One(out + 2 * i);
                ++i;
            }
        }
    }

private:
    // One frame where the window must move on, or a neighbour is past the last frame.
    void One(std::int16_t* out)
    {
        const double f = Weight(r);
        const double g = 1.0 - f;
        const std::int64_t a = std::min(first + k, lastFrame);
        const std::int64_t b = std::min(first + k + 1, lastFrame);
        if (a < windowFirst || b >= windowEnd) Load(a);
        const std::int16_t* at = window + 2 * (a - windowFirst);
        const std::int16_t* next = window + 2 * (b - windowFirst);
        out[0] = Stored(f * next[0] + g * at[0]);
        out[1] = Stored(f * next[1] + g * at[1]);
        Step(k, r);
    }

    // count frames, the same arithmetic without the checks.
    void Run(std::int16_t* out, std::int64_t count)
    {
        const std::int64_t offset = first - windowFirst;
        std::int64_t whole = k, rest = r;
        for (std::int64_t i = 0; i < count; ++i) {
            const double f = Weight(rest);
            const double g = 1.0 - f;
            const std::int16_t* at = window + 2 * (whole + offset);
            out[2 * i] = Stored(f * at[2] + g * at[0]);
            out[2 * i + 1] = Stored(f * at[3] + g * at[1]);
            Step(whole, rest);
        }
        k = whole;
        r = rest;
    }

    double Weight(std::int64_t rest) const
    {
        return weights ? weights[std::size_t(rest)] : double(rest) / double(n);
    }

    void Step(std::int64_t& whole, std::int64_t& rest) const
    {
        whole += stepWhole;
        rest += stepRest;
        if (rest >= n) rest -= n, ++whole;
    }

    void Load(std::int64_t from)
    {
        std::int64_t count = 0;
        window = source.Frames(from, kWindowFrames, count);
        windowFirst = from;
        windowEnd = from + count;
    }

    CRetimeSource& source;
    const std::int64_t lastFrame;
    const std::int64_t first;
    const std::int64_t n;
    const std::int64_t stepWhole, stepRest;
    std::unique_ptr<double[]> weights; // r / n for every r, or none
    std::int64_t k = 0, r = 0;
    const std::int16_t* window = nullptr;
    std::int64_t windowFirst = 0, windowEnd = 0;
};

// A block already in memory, all of it at once.
class CSpanFrames : public CRetimeSource {
public:
    explicit CSpanFrames(std::span<const std::int16_t> frames) : samples(frames) {}
    const std::int16_t* Frames(std::int64_t first, std::int64_t, std::int64_t& count) override
    {
        count = std::int64_t(samples.size() / 2) - first;
        return samples.data() + 2 * first;
    }

private:
    std::span<const std::int16_t> samples;
};

} // namespace

void RetimeFrames(std::span<const std::int16_t> source, std::int32_t firstFrame, std::int32_t framesPerBeat,
                  std::int32_t n, std::span<std::int16_t> out)
{
    CSpanFrames frames(source);
    CRetimer(frames, std::int64_t(source.size() / 2), firstFrame, framesPerBeat, n)
        .Next(out.data(), std::int64_t(out.size() / 2));
}

CFileFrames::CFileFrames(CFile& dataFile, std::uint64_t frameOffset, std::int64_t frames)
    : file(dataFile), offset(frameOffset), frameCount(frames)
{
}

const std::int16_t* CFileFrames::Frames(std::int64_t first, std::int64_t want, std::int64_t& count)
{
    if (!window) window = std::make_unique_for_overwrite<std::int16_t[]>(2 * kWindowFrames);
    const std::int64_t left = frameCount - first;
    want = std::min({want, kWindowFrames, left});
    if (first >= windowFirst && first + want <= windowEnd) {
        count = windowEnd - first;
        return window.get() + 2 * (first - windowFirst);
    }
    // The frames still wanted move to the front; the rest is read after them.
    std::int64_t kept = 0;
    if (first >= windowFirst && first < windowEnd) {
        kept = windowEnd - first;
        std::memmove(window.get(), window.get() + 2 * (first - windowFirst), std::size_t(kept) * 4);
    }
    const std::int64_t fill = std::min(kWindowFrames, left) - kept;
    std::int16_t* into = window.get() + 2 * kept;
    file.ReadExactlyAt(offset + 4 * std::uint64_t(first + kept), into, std::size_t(fill) * 4);
    FramesFromLittleEndian(into, std::size_t(fill) * 2);
    windowFirst = first;
    windowEnd = first + kept + fill;
    count = windowEnd - first;
    return window.get();
}

void RetimeInto(CRetimeSource& source, std::int64_t sourceFrames, std::int32_t firstFrame,
                std::int32_t framesPerBeat, std::int32_t n, std::int64_t outFrames, CWavFileWriter& out,
                CProgress* progress)
{
    CRetimer retimer(source, sourceFrames, firstFrame, framesPerBeat, n);
    std::vector<std::int16_t> own; // only where the writer lends no room of its own
    for (std::int64_t done = 0; done < outFrames;) {
        const std::int64_t count = std::min(kBlockFrames, outFrames - done);
        std::int16_t* room = out.Space(std::uint64_t(count));
        if (!room) {
            own.resize(std::size_t(count) * 2);
            room = own.data();
        }
        retimer.Next(room, count);
        out.Append(room, std::uint64_t(count));
        done += count;
        ReportProgress(progress, double(done) / double(outFrames));
    }
}
