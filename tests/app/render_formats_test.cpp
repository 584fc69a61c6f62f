// SPDX-License-Identifier: MIT
#include <cmath>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/export_commands.h"
#include "platform/refusal.h"
#include "tests/app/export_fixture.h"
#include "tests/import/wav_bytes.h"
#include "tests/support/export_readers.h"

namespace fs = std::filesystem;

namespace {

// The loop of a WAV file's `smpl` chunk: first and last frame; none when the
// file has no such chunk.
std::optional<std::pair<std::uint32_t, std::uint32_t>> SamplerLoop(const std::vector<std::uint8_t>& b)
{
    // Puts a number together from its lowest byte up, the order RIFF files use, whatever the order
    // of the machine.
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
               std::uint32_t(b[at + 3]) << 24;
    };
    // Starts behind the 12-byte RIFF header and goes from chunk to chunk: 8 bytes of name and
    // size, the contents, and a pad byte when the size is odd. A chunk of 5 bytes thus takes 8 + 5
    // + 1 = 14.
    for (std::size_t at = 12; at + 8 <= b.size(); at += 8 + u32(at + 4) + (u32(at + 4) & 1)) {
        if (std::memcmp(&b[at], "smpl", 4) != 0) continue;
        // Within the chunk the number of loops is at 28 and the first loop record at 36, with its
        // start and end 8 and 12 bytes further on, at 44 and 48. The end is the last frame played,
        // not one past it.
        if (u32(at + 8 + 28) != 1) return std::nullopt; // one loop
        return std::make_pair(u32(at + 8 + 44), u32(at + 8 + 48));
    }
    return std::nullopt;
}

// The frequency of a sine from its upward zero crossings, away from the
// ends, and its level as root mean square, of the left channel.
struct CSine {
    double frequency = 0, rms = 0;
};

// Takes interleaved stereo. The frequency stays 0 when fewer than two crossings are found.
CSine Measure(const std::vector<float>& samples, int rate)
{
    const std::size_t frames = samples.size() / 2;
    // Leaves out a tenth at each end. With ten frames or more, from is at least 1, which the look
    // at frame i - 1 below needs.
    const std::size_t from = frames / 10, to = frames - frames / 10;
    std::size_t first = 0, last = 0, crossings = 0;
    double squares = 0;
    for (std::size_t i = from; i < to; ++i) {
        squares += double(samples[2 * i]) * samples[2 * i];
        if (samples[2 * (i - 1)] < 0 && samples[2 * i] >= 0) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    CSine sine;
    // n crossings enclose n - 1 periods. For 1000 Hz at 48000, 160 crossings lie 159 * 48 = 7632
    // frames apart, and 159 * 48000 / 7632 is 1000.
    if (crossings > 1) sine.frequency = double(crossings - 1) * rate / double(last - first);
    sine.rms = std::sqrt(squares / double(to - from));
    return sine;
}

class RenderFormatsTest : public ExportTest {
protected:
    // The name depends on the encoding alone, so a second render with the same extension replaces
    // the first. A test has to read the file before it renders again.
    std::string Render(const CAudioFormat& format)
    {
        const std::string path = dir.File(std::string("render.") + FileExtension(format.encoding));
        RenderPatternsAs({&project.patterns.Current()}, kBeat, amp, path, format);
        return path;
    }
};

TEST_F(RenderFormatsTest, LosslessFilesAt44100HoldTheRenderExactly)
{
    AddSound(2, 1);
    AddSound(1, 2);
    // A sound of two beats, one of a single beat, an empty beat and the short sound again, so the
    // reference has both sound and silence in it.
    CPattern& p = AddPattern({1, -1, 2, 0, 2});
    p.SetFlag(2, 0);
    p.SetLoop(2, 0, 2);
    const std::vector<std::int16_t> reference = RenderedFrames({&p}, amp);
    // RenderedFrames has just written this file. Its bytes are kept for the last check, which
    // compares whole files and not just samples.
    const std::vector<std::uint8_t> ownBytes = ReadBytes(dir.File("reference.wav"));
    struct Case {
        const char* name;
        CSampleEncoding encoding;
        int subtype;
        bool loopChunk;
    };
    const Case cases[] = {
        {"16-bit WAV with a loop", CSampleEncoding::Wav16, SF_FORMAT_PCM_16, true},
        {"24-bit WAV", CSampleEncoding::Wav24, SF_FORMAT_PCM_24, false},
        {"24-bit WAV with a loop", CSampleEncoding::Wav24, SF_FORMAT_PCM_24, true},
        {"32-bit float WAV", CSampleEncoding::WavFloat, SF_FORMAT_FLOAT, false},
        {"16-bit FLAC", CSampleEncoding::Flac16, SF_FORMAT_PCM_16, false},
        {"24-bit FLAC", CSampleEncoding::Flac24, SF_FORMAT_PCM_24, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAudioFormat format{c.encoding, 44100, c.loopChunk};
        const std::string path = Render(format);
        const CSoundFile file = ReadSoundFile(path);
        ASSERT_EQ(file.error, "");
        EXPECT_EQ(file.rate, 44100);
        EXPECT_EQ(file.channels, 2);
        EXPECT_EQ(file.format & SF_FORMAT_SUBMASK, c.subtype);
        EXPECT_EQ((file.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV, IsWav(c.encoding));
        // Fatal, because the loop below indexes the file by the size of the reference.
        ASSERT_EQ(file.ints.size(), reference.size());
        // Gathers the result in one flag that also ends the loop, so a wrong file gives one
        // failure and not one for each sample.
        bool same = true;
        // A float file is read as floats: the library's reading of it as
        // integers scales by one less than a power of two.
        for (std::size_t i = 0; i < reference.size() && same; ++i)
            same = c.encoding == CSampleEncoding::WavFloat
                       ? file.floats[i] == float(reference[i]) / 32768
                       : file.ints[i] == std::int32_t(reference[i]) * 65536;
        EXPECT_TRUE(same) << "every sample, up to the bit depth";
        // Looked for in every file, so a loop chunk that was not asked for fails as well.
        const auto loop = SamplerLoop(ReadBytes(path));
        EXPECT_EQ(loop.has_value(), c.loopChunk);
        if (loop) {
            // The reference counts both channels, so half its size is the number of frames, and
            // the last frame is one less.
            EXPECT_EQ(*loop, std::make_pair(0u, std::uint32_t(reference.size() / 2 - 1))) << "the whole file";
        }
    }
    // A default CAudioFormat must go the same way as the ordinary render, header included.
    EXPECT_EQ(ReadBytes(Render(CAudioFormat{})), ownBytes)
        << "the plain format is our own file, byte for byte";
}

TEST_F(RenderFormatsTest, OtherRatesAndOggKeepASinesPitchAndLevel)
{
    AddSine(20, 1000, 0.5); // 20 beats of 10 ms: 0.2 s
    CPattern& p = AddPattern({});
    p.PlaceFragment(0, 1);
    // The sine peaks at half of the 16-bit full scale, 0.5 * 32767 / 32768, and the root mean
    // square of a sine is its peak divided by the square root of 2: about 0.3535.
    const double expectedRms = 0.5 * 32767 / 32768 / std::sqrt(2.0);
    struct Case {
        const char* name;
        CSampleEncoding encoding;
        int rate;
        bool loopChunk;
    };
    const Case cases[] = {
        {"16-bit WAV at 48 kHz", CSampleEncoding::Wav16, 48000, false},
        {"24-bit WAV at 96 kHz with a loop", CSampleEncoding::Wav24, 96000, true},
        {"float WAV at 48 kHz", CSampleEncoding::WavFloat, 48000, false},
        {"16-bit FLAC at 96 kHz", CSampleEncoding::Flac16, 96000, false},
        {"24-bit FLAC at 48 kHz", CSampleEncoding::Flac24, 48000, false},
        {"Ogg at 44.1 kHz", CSampleEncoding::OggVorbis, 44100, false},
        {"Ogg at 96 kHz", CSampleEncoding::OggVorbis, 96000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Render(CAudioFormat{c.encoding, c.rate, c.loopChunk});
        const CSoundFile file = ReadSoundFile(path);
        ASSERT_EQ(file.error, "");
        EXPECT_EQ(file.rate, c.rate);
        // The same 0.2 s at the new rate: 8820 frames become 9600 at 48 kHz and 19200 at 96 kHz.
        const std::int64_t expectedFrames = std::int64_t(20 * kBeat) * c.rate / 44100;
        EXPECT_NEAR(double(file.frames), double(expectedFrames), 2.0) << "as long as the render";
        const CSine sine = Measure(file.floats, c.rate);
        EXPECT_NEAR(sine.frequency, 1000, 2);
        // Ogg Vorbis is lossy and may be off by 2 percent; for the others only conversion and
        // rounding come in, so 0.2 percent is enough.
        EXPECT_NEAR(sine.rms, expectedRms,
                    expectedRms * (c.encoding == CSampleEncoding::OggVorbis ? 0.02 : 0.002));
        if (c.loopChunk) {
            const auto loop = SamplerLoop(ReadBytes(path));
            ASSERT_TRUE(loop);
            // The loop counts frames at the rate of the file, so its end comes from the converted
            // length and not from the render at 44100.
            EXPECT_EQ(*loop, std::make_pair(0u, std::uint32_t(file.frames - 1)));
        }
    }
}

// A loop converted to another rate goes on across its seam as in its middle:
// a sine of whole periods stays that sine from the first frame to the last.
TEST_F(RenderFormatsTest, ALoopAtAnotherRateIsSeamless)
{
    AddSine(20, 1000, 0.5); // 200 whole periods
    AddPattern({}).PlaceFragment(0, 1);
    for (const int rate : {48000, 96000}) {
        SCOPED_TRACE(rate);
        const std::string path = Render(CAudioFormat{CSampleEncoding::WavFloat, rate, true});
        const CSoundFile file = ReadSoundFile(path);
        // Allows no tolerance, unlike the test above: one frame more or less would be heard as a
        // jump each time the loop comes round.
        ASSERT_EQ(file.frames, std::int64_t(20 * kBeat) * rate / 44100) << "one pass, exactly";
        double worst = 0;
        std::int64_t where = 0;
        for (std::int64_t k = 0; k < file.frames; ++k) {
            // The phase is fixed to 0 at frame 0, so a shift in time counts as an error just as a
            // wrong level does.
            const double ideal = 0.5 * 32767 / 32768 * std::sin(2 * M_PI * 1000 * double(k) / rate);
            const double error = std::abs(file.floats[std::size_t(2 * k)] - ideal);
            // Keeps the place of the largest error. One near frame 0 or near the end points to the
            // seam, one in the middle to the conversion itself.
            if (error > worst) worst = error, where = k;
        }
        EXPECT_LT(worst, 1e-4) << "at frame " << where << " of " << file.frames;
        EXPECT_EQ(SamplerLoop(ReadBytes(path)), std::make_pair(0u, std::uint32_t(file.frames - 1)));
    }
}

TEST_F(RenderFormatsTest, AFileThatCannotBeWrittenIsRefusedAndLeftOut)
{
    AddSound(1, 1);
    CPattern& p = AddPattern({});
    // Forty beats of sound make the file many times larger than the limits below, so the write has
    // to fail on the way.
    for (int b = 0; b < 40; ++b)
        p.PlaceFragment(b, 1);
    struct Case {
        const char* name;
        std::string path;
        rlim_t sizeLimit;
        CAudioFormat format;
        const char* text;
    };
    // The first case fails when the file is created, the others while it is being written, and
    // each stage has its own text. The limited cases cover a 24-bit file, a converted one and an
    // Ogg file.
    const Case cases[] = {
        {"a folder that is not there", dir.File("missing/out.flac"), RLIM_INFINITY,
         CAudioFormat{CSampleEncoding::Flac16}, "Couldn't create the rendered data file."},
        {"a full disk, 24-bit", dir.File("out.wav"), 4000, CAudioFormat{CSampleEncoding::Wav24},
         "Problem in writing rendered data file. Check disk space."},
        {"a full disk, at another rate", dir.File("out.wav"), 4000,
         CAudioFormat{CSampleEncoding::Wav16, 48000},
         "Problem in writing rendered data file. Check disk space."},
        {"a full disk, Ogg", dir.File("out.ogg"), 2000, CAudioFormat{CSampleEncoding::OggVorbis},
         "Problem in writing rendered data file. Check disk space."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Lives inside the try block, so it is destroyed before the handler and the checks
            // after it run.
            CFileSizeLimit disk(c.sizeLimit);
            RenderPatternsAs({&p}, kBeat, amp, c.path, c.format);
            // Reached only when the render did not throw; without it a missing refusal would pass
            // unnoticed.
            ADD_FAILURE() << "not refused";
        } catch (const CRefusal& refusal) {
            EXPECT_EQ(refusal.Kind(), RefusalKind::WriteFailed);
            EXPECT_STREQ(refusal.what(), c.text);
            // rfind with position 0 asks whether the detail begins with the path; what follows the
            // colon is left open.
            EXPECT_EQ(refusal.Detail().rfind(c.path + ": ", 0), 0u) << refusal.Detail();
        }
        EXPECT_FALSE(fs::exists(c.path));
        // Looks for leftovers under another name: a refused render must leave neither the target
        // nor a temporary file.
        for (const auto& entry : fs::directory_iterator(dir.path))
            EXPECT_NE(entry.path().filename().string().rfind(".tamborillo-", 0), 0u) << entry.path();
    }
}

} // namespace
