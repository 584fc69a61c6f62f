// SPDX-License-Identifier: MIT
#include "sound/conversion.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/frame_rate.h"
#include "platform/progress.h"
#include "sound/codec_libraries.h"
#include "sound/sound_file.h"
#include "sound/wav_writer.h"

namespace {

// Samples read at a time, over all channels: a few hundred kilobytes of
// buffers whatever the recording's length or its number of channels.
constexpr std::size_t kBlockSamples = 1 << 16;
// The most frames the resampler hands back per call.
constexpr std::size_t kResampledFrames = 1 << 15;

// TPDF dither: the difference of two uniform values, one step of 16 bits
// wide each, from one draw of a xorshift generator with a fixed seed. Integer
// steps and float arithmetic without rounding choices make the same
// recording give the same bytes on every run and every machine.
class CDither {
public:
    float Next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        const std::uint64_t x = state * 0x2545F4914F6CDD1Dull;
        constexpr float kUnit = 1.0f / float(1 << 24);
        return float(x >> 40) * kUnit - float((x >> 16) & 0xFFFFFF) * kUnit;
    }

private:
    std::uint64_t state = 0x74616D626F72696Cull;
};

std::int16_t Quantised(float sample, CDither& dither)
{
    const float v = sample * 32768.0f + dither.Next();
    if (!(v == v)) return 0; // a NaN in a float file is silence
    if (v >= 32766.5f) return 32767;
    if (v <= -32767.5f) return -32768;
    // To the nearest step, halves away from zero, whatever the rounding mode.
    return static_cast<std::int16_t>(static_cast<std::int32_t>(v >= 0 ? v + 0.5f : v - 0.5f));
}

// Where the frames go: the writer's own room where it has one, else a block
// of ours that it copies.
class CFrameOutput {
public:
    explicit CFrameOutput(CWavFileWriter& writer) : out(writer) {}

    std::int16_t* Room(std::size_t frames)
    {
        if (std::int16_t* room = out.Space(frames)) return room;
        if (own.size() < 2 * frames) own.resize(2 * frames);
        return own.data();
    }
    void Put(const std::int16_t* frames, std::size_t count)
    {
        out.Append(frames, count);
        written += count;
    }
    std::uint64_t Written() const { return written; }

private:
    CWavFileWriter& out;
    std::vector<std::int16_t> own;
    std::uint64_t written = 0;
};

// Frames as stereo: the first two channels, or a mono channel twice.
template <typename T> void ToStereo(const T* in, std::size_t frames, int channels, T* stereo)
{
    const std::size_t step = std::size_t(channels);
    const std::size_t right = channels > 1 ? 1 : 0;
    for (std::size_t i = 0; i < frames; ++i) {
        stereo[2 * i] = in[i * step];
        stereo[2 * i + 1] = in[i * step + right];
    }
}

void Dither(const float* stereo, std::size_t frames, CDither& dither, CFrameOutput& out)
{
    std::int16_t* room = out.Room(frames);
    for (std::size_t i = 0; i < 2 * frames; ++i)
        room[i] = Quantised(stereo[i], dither);
    out.Put(room, frames);
}

double Done(std::uint64_t read, std::int64_t total)
{
    return total > 0 ? std::min(1.0, double(read) / double(total)) : 0.0;
}

std::uint64_t CopyExactly(CSoundFileReader& in, CFrameOutput& out, CProgress* progress)
{
    const CSoundFileFormat& format = in.Format();
    const std::size_t block = std::max<std::size_t>(1, kBlockSamples / std::size_t(format.channels));
    const auto samples = std::make_unique_for_overwrite<std::int16_t[]>(block * std::size_t(format.channels));
    std::uint64_t read = 0;
    while (const std::size_t frames = in.ReadShort(samples.get(), block)) {
        std::int16_t* room = out.Room(frames);
        ToStereo(samples.get(), frames, format.channels, room);
        out.Put(room, frames);
        read += frames;
        ReportProgress(progress, Done(read, format.frames));
    }
    return out.Written();
}

// The resampling library's converter for two channels of floats.
class CResampler {
public:
    explicit CResampler(int rate)
    {
        const soxr_io_spec_t io = Codecs().soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = Codecs().soxr_quality_spec(SOXR_HQ, 0);
        // One thread: the output must not depend on how work was shared out.
        // On every x86-64 the library takes the same SIMD engine (cr32s), so
        // a recording converts to the same bytes on any such machine, unless
        // the library's own SOXR_* environment variables choose otherwise.
        const soxr_runtime_spec_t runtime = Codecs().soxr_runtime_spec(1);
        soxr_error_t error = nullptr;
        resampler =
            Codecs().soxr_create(double(rate), double(kFramesPerSecond), 2, &error, &io, &quality, &runtime);
        if (!resampler || error)
            throw CSoundFileError(std::string("resampling: ") + (error ? error : "failed"));
    }
    ~CResampler() { Codecs().soxr_delete(resampler); }
    CResampler(const CResampler&) = delete;
    CResampler& operator=(const CResampler&) = delete;

    // Feeds frames (null: the end, which flushes what the filter holds back)
    // and dithers all that comes out.
    void Feed(const float* stereo, std::size_t frames, CDither& dither, CFrameOutput& out)
    {
        for (;;) {
            std::size_t taken = 0, made = 0;
            const soxr_error_t error = Codecs().soxr_process(
                resampler, stereo, frames, stereo ? &taken : nullptr, output.get(), kResampledFrames, &made);
            if (error) throw CSoundFileError(std::string("resampling: ") + error);
            if (made > 0) Dither(output.get(), made, dither, out);
            if (!stereo) {
                if (made == 0) return;
                continue;
            }
            stereo += 2 * taken;
            frames -= taken;
            // Done when all is taken and the output had room to spare.
            if ((frames == 0 && made < kResampledFrames) || (taken == 0 && made == 0)) return;
        }
    }

private:
    soxr_t resampler = nullptr;
    std::unique_ptr<float[]> output = std::make_unique_for_overwrite<float[]>(2 * kResampledFrames);
};

std::uint64_t ConvertThroughFloats(CSoundFileReader& in, CFrameOutput& out, CProgress* progress)
{
    const CSoundFileFormat& format = in.Format();
    const std::size_t block = std::max<std::size_t>(1, kBlockSamples / std::size_t(format.channels));
    const auto samples = std::make_unique_for_overwrite<float[]>(block * std::size_t(format.channels));
    const auto stereo = std::make_unique_for_overwrite<float[]>(2 * block);
    std::unique_ptr<CResampler> resampler;
    if (format.rate != kFramesPerSecond) resampler = std::make_unique<CResampler>(format.rate);
    CDither dither;
    std::uint64_t read = 0;
    while (const std::size_t frames = in.ReadFloat(samples.get(), block)) {
        const float* pair = samples.get();
        if (format.channels != 2) {
            ToStereo(samples.get(), frames, format.channels, stereo.get());
            pair = stereo.get();
        }
        if (resampler)
            resampler->Feed(pair, frames, dither, out);
        else
            Dither(pair, frames, dither, out);
        read += frames;
        ReportProgress(progress, Done(read, format.frames));
    }
    if (resampler) resampler->Feed(nullptr, 0, dither, out);
    return out.Written();
}

} // namespace

std::uint64_t ConvertRecording(CSoundFileReader& in, CWavFileWriter& out, CProgress* progress)
{
    CFrameOutput frames(out);
    const CSoundFileFormat& format = in.Format();
    if (format.wholeSixteenBits && format.rate == kFramesPerSecond) return CopyExactly(in, frames, progress);
    return ConvertThroughFloats(in, frames, progress);
}
