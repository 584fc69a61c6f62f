// SPDX-License-Identifier: MIT
// Recordings in every format a musician has come in through the slots'
// import, converted once into a side file the sample owns: checked against an
// independent conversion, taken back to the recording by a reload, and heard
// again after a save, an open and a render.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/pattern_commands.h"
#include "app/project_commands.h"
#include "model/project.h"
#include "model/side_file.h"
#include "platform/refusal.h"
#include "sound/pitch_stretch.h"
#include "sound/texts.h"
#include "sound/wav_writer.h"
#include "tests/import/sound_files.h"
#include "tests/support/recording_services.h"

// libsndfile 1.2.0 keeps the Vorbis state of an Ogg file that it refuses as
// malformed: the library's leak, not ours, which the damaged-file cases meet.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:vorbis_info_init\n";
}

namespace {

// What the side file is checked against.
enum class Check {
    AsItLies,      // a 16-bit stereo 44.1 kHz WAV: no side file at all
    Exact,         // no rate change, no dither: the samples themselves
    WithinOneStep, // dithered to 16 bits: the nearest step or one beside it
    Tone,          // another rate: each channel's tone at its pitch and level
};

struct FormatCase {
    const char* name;
    const char* file;
    int format;
    int channels;
    int rate;
    Check check;
    double levelDecibels = 0.01; // how far a tone's level may be off
    double cleanness = 84;       // how far below the tone all else must lie, in decibels
};

const FormatCase kFormatCases[] = {
    {"16-bit stereo WAV at 44 100 Hz", "plain.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100,
     Check::AsItLies},
    {"8-bit WAV", "eight.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, 44100, Check::Exact},
    {"16-bit mono WAV", "mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, Check::Exact},
    {"16-bit WAV of six channels", "six.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, 44100, Check::Exact},
    {"16-bit extensible WAV", "extensible.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, 44100, Check::Exact},
    {"16-bit RF64", "long.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 2, 44100, Check::Exact},
    {"16-bit AIFF", "loop.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 44100, Check::Exact},
    {"16-bit FLAC", "loop.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, Check::Exact},
    {"24-bit WAV", "deep.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100, Check::WithinOneStep},
    {"32-bit WAV", "deeper.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, 44100, Check::WithinOneStep},
    {"32-bit float WAV", "float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, Check::WithinOneStep},
    {"64-bit float mono WAV", "double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 44100, Check::WithinOneStep},
    {"16-bit WAV at 48 000 Hz", "dat.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, Check::Tone},
    {"16-bit WAV at 22 050 Hz", "half.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 22050, Check::Tone},
    {"8-bit mono WAV at 22 050 Hz", "old.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 22050, Check::Tone, 0.1,
     40},
    {"24-bit extensible WAV at 96 000 Hz", "studio.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 2, 96000,
     Check::Tone},
    {"32-bit WAV at 48 000 Hz", "wide.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, 48000, Check::Tone},
    {"32-bit float WAV of six channels at 48 000 Hz", "surround.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 6,
     48000, Check::Tone},
    {"64-bit float mono WAV at 22 050 Hz", "fine.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 22050,
     Check::Tone},
    {"24-bit mono AIFF at 96 000 Hz", "take.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, 96000, Check::Tone},
    {"24-bit FLAC at 48 000 Hz", "master.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 48000, Check::Tone},
    {"Ogg Vorbis", "loop.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, Check::Tone, 0.2, 35},
    {"Ogg Vorbis at 48 000 Hz", "take.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 48000, Check::Tone, 0.2, 35},
    {"Opus", "voice.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 2, 48000, Check::Tone, 0.2, 35},
    {"MP3", "loop.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 44100, Check::Tone, 0.2, 35},
};

bool IsEightBits(int format)
{
    const int encoding = format & SF_FORMAT_SUBMASK;
    return encoding == SF_FORMAT_PCM_U8 || encoding == SF_FORMAT_PCM_S8;
}

// Samples whose neighbours differ widely, different on every channel, that
// the format holds exactly.
std::vector<std::int16_t> WholeSamples(int channels, int frames, bool eightBits)
{
    std::vector<std::int16_t> samples;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const std::int64_t n = std::int64_t(i);
            const auto v = std::int16_t((n * 7919 + c * 104729 + n * n * 31) % 65536 - 32768);
            samples.push_back(eightBits ? std::int16_t(v & 0xFF00) : v);
        }
    return samples;
}

// Values with parts below 16 bits, so that dither has something to do.
std::vector<double> FineSamples(int channels, int frames)
{
    std::vector<double> samples;
    std::uint32_t state = 12345;
    for (int i = 0; i < frames * channels; ++i) {
        state = state * 1664525u + 1013904223u;
        samples.push_back(0.9 * (double(state) / 4294967296.0 * 2 - 1));
    }
    return samples;
}

// The independent conversion where no rate changes: the file's first two
// channels (a mono one twice) to the nearest 16-bit step.
std::vector<std::int16_t> NearestSteps(const std::string& path)
{
    int channels = 0;
    const std::vector<double> samples = ReadSoundFile(path, channels);
    std::vector<std::int16_t> stereo;
    for (std::size_t i = 0; i < samples.size(); i += std::size_t(channels))
        for (int c = 0; c < 2; ++c) {
            const double v = std::round(samples[i + std::size_t(channels > 1 ? c : 0)] * 32768);
            stereo.push_back(std::int16_t(std::clamp(v, -32768.0, 32767.0)));
        }
    return stereo;
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class RecordingFormats : public testing::Test {
protected:
    // Makes the case's recording in the folder and returns its path.
    std::string MakeRecording(const FormatCase& c)
    {
        const std::string path = *dir / c.file;
        if (c.check == Check::Tone)
            WriteSoundFile(path, c.format, c.channels, c.rate, Tones(c.channels, c.rate, 1.5));
        else if (c.check == Check::WithinOneStep)
            WriteSoundFile(path, c.format, c.channels, c.rate, FineSamples(c.channels, 20000));
        else
            WriteSoundFile(path, c.format, c.channels, c.rate,
                           WholeSamples(c.channels, 20000, IsEightBits(c.format)));
        return path;
    }

    void CheckSound(const FormatCase& c, const std::string& path, const CSample& sample)
    {
        const std::vector<std::int16_t> side = WavFrames(sample.dataPath, std::size_t(sample.dataOffset));
        ASSERT_EQ(side.size(), std::size_t(sample.frameCount) * 2);
        switch (c.check) {
        case Check::AsItLies:
        case Check::Exact:
            EXPECT_TRUE(side == NearestSteps(path)) << "the samples themselves";
            break;
        case Check::WithinOneStep: {
            const std::vector<std::int16_t> nearest = NearestSteps(path);
            ASSERT_EQ(side.size(), nearest.size());
            std::int64_t sum = 0, changed = 0, far = 0;
            for (std::size_t i = 0; i < side.size(); ++i) {
                const int d = side[i] - nearest[i];
                sum += d, changed += d != 0, far += std::abs(d) > 1;
            }
            EXPECT_EQ(far, 0) << "samples more than a step from the nearest";
            EXPECT_GT(changed, std::int64_t(side.size() / 10)) << "dither moves a good part of the samples";
            EXPECT_LT(std::abs(double(sum) / double(side.size())), 0.02) << "dither without a bias";
            break;
        }
        case Check::Tone: {
            const double frames = 1.5 * c.rate * 44100.0 / c.rate;
            EXPECT_NEAR(sample.frameCount, frames, 2) << "as long as the recording";
            for (int channel = 0; channel < 2; ++channel) {
                SCOPED_TRACE(channel == 0 ? "left" : "right");
                const double tone = ToneOf(c.channels == 1 ? 0 : channel);
                EXPECT_NEAR(ToneFrequency(side, channel), tone, tone * 1e-5) << "at its pitch";
                EXPECT_NEAR(20 * std::log10(TonePeak(side, channel) / kTonePeak), 0, c.levelDecibels)
                    << "at its level, in decibels";
                EXPECT_GT(ToneCleanness(side, channel, tone), c.cleanness)
                    << "nothing else with it, in decibels";
            }
            break;
        }
        }
    }

    // Gives the slot a grid of four beats, cuts its middle two beats, places
    // them on the first pattern, saves, opens the file again in a new
    // project and renders the pattern: the render is the side file's beats.
    void CheckRoundTrip(int slot)
    {
        CSample& sample = *project.slots.Sample(slot);
        const std::int32_t beat = sample.frameCount / 4;
        project.slots.ApplyGridMarks(slot, 0, 4 * beat, 4);
        auto fragment = project.fragments.CutFromSlot(slot, 1, 3);
        ASSERT_TRUE(fragment);
        const std::int32_t id = fragment->id;
        project.fragments.Append(std::move(fragment));
        project.patterns.Current().Grow(2);
        project.patterns.Current().PlaceFragment(0, id);
        const std::string song = *dir / "song.Tamborillo", render = *dir / "song.wav";
        ASSERT_TRUE(SaveProjectFile(project, song));

        CProject opened;
        ReadProjectFile(opened, song);
        RenderPatterns({&opened.patterns.Current()}, opened.BeatLength(), CAmplification{1, 0}, render);
        const std::vector<std::int16_t> side = WavFrames(sample.dataPath, std::size_t(sample.dataOffset));
        const std::vector<std::int16_t> heard = WavFrames(render);
        const std::vector<std::int16_t> beats(side.begin() + 2 * beat, side.begin() + 6 * beat);
        EXPECT_TRUE(heard == beats) << "the render is the recording's two beats";
    }

    std::unique_ptr<CTempDir> dir = std::make_unique<CTempDir>();
    CScopedRecorder rec;
    CProject project;
};

TEST_F(RecordingFormats, EachIsConvertedOnceIntoASideFileThatIsTheRecording)
{
    for (const auto& c : kFormatCases) {
        SCOPED_TRACE(c.name);
        dir = std::make_unique<CTempDir>();
        project.Clear();
        rec->reports.clear();
        rec->progressTitles.clear();
        rec->progressReports.clear();
        const std::string path = MakeRecording(c);
        const std::vector<std::uint8_t> recording = ReadBytes(path);

        ASSERT_NO_THROW(project.slots.ImportWav(0, path));
        const CSample& sample = *project.slots.Sample(0);
        EXPECT_FALSE(sample.HasGrid());
        EXPECT_EQ(sample.DisplayPath(), path);
        if (c.check == Check::AsItLies) {
            EXPECT_EQ(sample.dataPath, path);
            EXPECT_EQ(sample.ownsDataFile, 0);
            EXPECT_EQ(FilesIn(dir->path).size(), 1u) << "no side file";
        } else {
            const std::string stem = std::filesystem::path(c.file).stem().string();
            EXPECT_EQ(sample.dataPath, *dir / (stem + ".converted0.wav"));
            EXPECT_EQ(sample.ownsDataFile, 1);
            EXPECT_EQ(sample.previousPath, path);
            EXPECT_EQ(sample.dataOffset, 46);
            EXPECT_TRUE(IsOwnSideFile(sample.dataPath));
            ASSERT_FALSE(rec->progressTitles.empty());
            EXPECT_EQ(rec->progressTitles[0], std::string("Converting ") + c.file);
            EXPECT_TRUE(std::is_sorted(rec->progressReports.begin(), rec->progressReports.end()));
            EXPECT_EQ(rec->progressReports.back(), 1.0);
        }
        EXPECT_EQ(ReadBytes(path), recording) << "the recording is never touched";
        CheckSound(c, path, sample);
        const std::vector<std::string> notes = rec->Notes();
        if (c.channels > 2) {
            ASSERT_EQ(notes.size(), 1u) << "one note for the channels left out";
            EXPECT_EQ(notes[0], path + " has 6 channels; Tamborillo takes the first two, as left and right.");
        } else {
            EXPECT_TRUE(notes.empty());
        }
        EXPECT_TRUE(rec->Warnings().empty());

        // Reset: the recording converts again, to the same bytes, and the
        // side file it replaces goes.
        const std::vector<std::uint8_t> side = ReadBytes(sample.dataPath);
        const std::vector<std::string> before = FilesIn(dir->path);
        project.slots.ReloadSample(0, project.slots.Sample(0)->DisplayPath());
        EXPECT_EQ(ReadBytes(project.slots.Sample(0)->dataPath), side);
        EXPECT_EQ(FilesIn(dir->path).size(), before.size());

        CheckRoundTrip(0);
    }
}

TEST_F(RecordingFormats, TheSameRecordingAlwaysConvertsToTheSameBytes)
{
    // Resampling and dither: a tone at 48 000 Hz in 24 bits. The bytes are
    // pinned, so that a change of machine, of run or of block size that
    // changed them shows here (soxr takes the same SIMD path on every x86-64).
    const std::string path = *dir / "take.wav";
    WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000, Tones(2, 48000, 1));
    project.slots.ImportWav(0, path);
    const std::vector<std::uint8_t> side = ReadBytes(project.slots.Sample(0)->dataPath);
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (std::uint8_t b : side)
        hash = (hash ^ b) * 1099511628211ull;
    EXPECT_EQ(side.size(), 46u + 4 * 44100);
#if defined(__x86_64__)
    EXPECT_EQ(hash, 2362313967987119307ull) << hash;
#endif
    project.slots.ImportWav(1, path);
    EXPECT_EQ(ReadBytes(project.slots.Sample(1)->dataPath), side);
}

// Damage as it happens to files: cut off while being copied, bytes gone bad
// inside, or no more than a header.
// Puts bytes in front of the data chunk of a WAV file.
void InsertBeforeData(std::vector<std::uint8_t>& b, std::initializer_list<std::uint8_t> bytes)
{
    const std::uint8_t tag[] = {'d', 'a', 't', 'a'};
    const auto data = std::search(b.begin() + 12, b.end(), std::begin(tag), std::end(tag));
    ASSERT_NE(data, b.end());
    b.insert(data, bytes);
}

struct DamageCase {
    const char* name;
    const char* file;
    int format;
    std::function<void(std::vector<std::uint8_t>&)> damage;
};

void CutInHalf(std::vector<std::uint8_t>& b)
{
    b.resize(b.size() / 2);
}

void SpoilTheMiddle(std::vector<std::uint8_t>& b)
{
    for (std::size_t i = b.size() / 3; i < b.size() / 3 + 2000 && i < b.size(); ++i)
        b[i] ^= 0x5A;
}

const DamageCase kDamageCases[] = {
    {"FLAC cut short", "cut.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, CutInHalf},
    {"FLAC spoilt inside", "bad.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, SpoilTheMiddle},
    {"FLAC header only", "head.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, [](auto& b) { b.resize(30); }},
    {"Ogg Vorbis cut short", "cut.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, CutInHalf},
    {"Ogg Vorbis spoilt inside", "bad.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, SpoilTheMiddle},
    // MP3 is made to play on over a few bad bytes: it takes a stretch gone.
    {"MP3 with a stretch gone inside", "bad.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
     [](auto& b) {
         std::fill(b.begin() + std::ptrdiff_t(b.size() / 3), b.begin() + std::ptrdiff_t(b.size() / 3 + 2000),
                   0);
     }},
    {"AIFF header only", "head.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, [](auto& b) { b.resize(20); }},
    {"float WAV without its data", "head.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT,
     [](auto& b) { b.resize(30); }},
    // The sound library's reader could spin for ever on such a LIST chunk.
    {"a LIST chunk longer than the file", "list.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24,
     [](auto& b) {
         InsertBeforeData(b, {'L', 'I', 'S', 'T', 3, 0, 0, 0xff, 'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M'});
     }},
    {"a rate of one frame a second", "slow.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24,
     [](auto& b) {
         // The fmt chunk comes first: its rate and its bytes a second.
         const std::uint8_t one[8] = {1, 0, 0, 0, 6, 0, 0, 0};
         std::copy(std::begin(one), std::end(one), b.begin() + 24);
     }},
    {"not sound at all", "notes.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
     [](auto& b) { b.assign(300, std::uint8_t('x')); }},
};

TEST_F(RecordingFormats, ADamagedFileIsRefusedNamingItAndLeavesNothingBehind)
{
    for (const auto& c : kDamageCases) {
        SCOPED_TRACE(c.name);
        CTempDir caseDir;
        const std::string path = caseDir / c.file;
        WriteSoundFile(path, c.format, 2, 44100, Tones(2, 44100, 2));
        std::vector<std::uint8_t> bytes = ReadBytes(path);
        c.damage(bytes);
        WriteBytes(path, bytes);
        try {
            project.slots.ImportWav(0, path);
            ADD_FAILURE() << "taken";
        } catch (const CRefusal& refusal) {
            EXPECT_STREQ(refusal.what(), kCorruptWavText);
            EXPECT_EQ(refusal.Detail().rfind(path + ": ", 0), 0u) << refusal.Detail();
            EXPECT_GT(refusal.Detail().size(), path.size() + 2) << "with the library's reason";
        }
        EXPECT_EQ(project.slots.Sample(0), nullptr);
        EXPECT_EQ(FilesIn(caseDir.path), std::vector<std::string>{c.file})
            << "no side file, whole or in part";
    }
}

TEST_F(RecordingFormats, ACancelledConversionOrRetimingLeavesNothingAndTheSlotAsItWas)
{
    const std::string flac = *dir / "long.flac";
    WriteSoundFile(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 48000, Tones(2, 48000, 3));
    rec->cancelAt = 0.5;
    try {
        project.slots.ImportWav(0, flac);
        ADD_FAILURE() << "not cancelled";
    } catch (const CRefusal& refusal) {
        EXPECT_EQ(refusal.Kind(), RefusalKind::Cancelled);
    }
    EXPECT_EQ(project.slots.Sample(0), nullptr);
    EXPECT_EQ(FilesIn(dir->path), std::vector<std::string>{"long.flac"});

    // A re-timing stopped half way: the sample keeps no grid and no side file.
    rec->cancelAt = 2;
    std::vector<std::int16_t> frames(2 * 200000, 1000);
    const std::string wav = dir->Write("loop.wav", WavBytes(frames));
    project.slots.ImportWav(1, wav);
    project.slots.beatLength = 30000;
    rec->cancelAt = 0.5;
    try {
        project.slots.ApplyGridMarks(1, 0, 200000, 4);
        ADD_FAILURE() << "not cancelled";
    } catch (const CRefusal& refusal) {
        EXPECT_EQ(refusal.Kind(), RefusalKind::Cancelled);
    }
    EXPECT_FALSE(project.slots.Sample(1)->HasGrid());
    EXPECT_EQ(project.slots.Sample(1)->dataPath, wav);
    EXPECT_EQ(FilesIn(dir->path), (std::vector<std::string>{"long.flac", "loop.wav"}));

    // The same with the stretch that keeps the pitch, which hears the whole
    // recording before it writes.
    if (!KeepPitchAvailable()) return;
    project.slots.retimer = StretchKeepingPitch;
    try {
        project.slots.ApplyGridMarks(1, 0, 200000, 4);
        ADD_FAILURE() << "keeping the pitch, not cancelled";
    } catch (const CRefusal& refusal) {
        EXPECT_EQ(refusal.Kind(), RefusalKind::Cancelled);
    }
    EXPECT_FALSE(project.slots.Sample(1)->HasGrid());
    EXPECT_EQ(project.slots.Sample(1)->dataPath, wav);
    EXPECT_EQ(FilesIn(dir->path), (std::vector<std::string>{"long.flac", "loop.wav"}));
}

TEST_F(RecordingFormats, AConvertedSampleReTimedKeepsItsRecordingAndLetsTheConvertedFileGo)
{
    const std::string path = *dir / "take.flac";
    WriteSoundFile(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 48000, Tones(2, 48000, 1));
    project.slots.ImportWav(0, path);
    const std::string converted = project.slots.Sample(0)->dataPath;
    project.slots.beatLength = 10000;
    project.slots.ApplyGridMarks(0, 0, 44100, 4); // beats of 11 025 frames, re-timed to 10 000
    const CSample& sample = *project.slots.Sample(0);
    EXPECT_EQ(sample.dataPath, *dir / "take.converted0.resampled0.wav");
    EXPECT_EQ(sample.previousPath, path) << "a reload converts the recording again";
    EXPECT_EQ(sample.frameCount, 40000);
    EXPECT_FALSE(std::filesystem::exists(converted)) << "no sample has it any more";

    // Named by a saved project, a side file stays when its sample goes.
    const std::string song = *dir / "song.Tamborillo";
    ASSERT_TRUE(SaveProjectFile(project, song));
    const std::string retimed = sample.dataPath;
    project.slots.RemoveSample(0);
    EXPECT_TRUE(std::filesystem::exists(retimed));
    project.slots.ImportWav(0, path);
    const std::string again = project.slots.Sample(0)->dataPath;
    project.slots.RemoveSample(0);
    EXPECT_FALSE(std::filesystem::exists(again)) << "one no project names goes with its sample";
    EXPECT_TRUE(std::filesystem::exists(path));
}

} // namespace
