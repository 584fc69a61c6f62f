// SPDX-License-Identifier: MIT
#include "sound/audio_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/frame_rate.h"
#include "platform/refusal.h"
#include "sound/codec_libraries.h"
#include "sound/sound_file.h"

namespace {

// Our own layout, through the writer every render has always used.
class COwnWavFile : public CAudioFileSink {
public:
    COwnWavFile(const std::string& path, const CWavFileTexts& texts, CReplacingFile::Durability durability)
        : file(path, texts, durability)
    {
    }
    void WriteFrames(int frameCount, const std::int16_t* frames) override
    {
        if (frameCount > 0) file.Append(frames, std::uint64_t(frameCount));
    }
    std::int16_t* Space(int frameCount) override
    {
        return frameCount > 0 ? file.Space(std::uint64_t(frameCount)) : nullptr;
    }
    void Finish() override { file.Finish(); }
    std::unique_ptr<CReplacingFile> FinishUnplaced() override { return file.FinishUnplaced(); }

private:
    CWavFileWriter file;
};

// Our own layout into a pipe: the header first, with the length known.
class COwnWavStream : public CSoundSink {
public:
    COwnWavStream(CByteOutput& output, std::uint64_t frameCount, const CWavFileTexts& texts)
        : writer(output, frameCount, texts)
    {
    }
    void WriteFrames(int frameCount, const std::int16_t* frames) override
    {
        if (frameCount > 0) writer.Append(frames, std::uint64_t(frameCount));
    }
    void Finish() override { writer.Finish(); }

private:
    CWavStreamWriter writer;
};

int LibraryFormat(CSampleEncoding encoding)
{
    switch (encoding) {
    case CSampleEncoding::Wav16:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case CSampleEncoding::Wav24:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    case CSampleEncoding::WavFloat:
        return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    case CSampleEncoding::Flac16:
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case CSampleEncoding::Flac24:
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    case CSampleEncoding::OggVorbis:
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    }
    return 0;
}

// The sound library writes through these into the temporary file of our
// atomic writer, or into a pipe, so every byte goes through the file layer.
// The library's C code between cannot carry an exception: a failure of the
// file layer is kept here and told to the user after the library's call. The
// library is never told: its own handling of a failed write loses the coder's
// memory (Ogg), and the file is thrown away anyway, so from the failure on
// writes are dropped.
struct CLibraryFile {
    CFile* file = nullptr;
    CByteOutput* stream = nullptr; // a pipe instead of a file: bytes only in order
    sf_count_t position = 0;
    sf_count_t length = 0;
    std::optional<std::string> failure;

    static CLibraryFile& Of(void* user) { return *static_cast<CLibraryFile*>(user); }
    static sf_count_t Length(void* user) { return Of(user).length; }
    static sf_count_t Seek(sf_count_t offset, int whence, void* user)
    {
        CLibraryFile& f = Of(user);
        const sf_count_t base = whence == SEEK_CUR ? f.position : whence == SEEK_END ? f.length : 0;
        if (base + offset < 0) return -1;
        f.position = base + offset;
        return f.position;
    }
    static sf_count_t Read(void* into, sf_count_t count, void* user)
    {
        CLibraryFile& f = Of(user);
        if (count <= 0 || !f.file) return 0;
        try {
            const std::size_t got = f.file->ReadAt(std::uint64_t(f.position), into, std::size_t(count));
            f.position += sf_count_t(got);
            return sf_count_t(got);
        } catch (const CFileError& error) {
            f.failure = error.Reason();
            return 0;
        }
    }
    static sf_count_t Write(const void* bytes, sf_count_t count, void* user)
    {
        CLibraryFile& f = Of(user);
        if (count <= 0) return 0;
        if (!f.failure && f.stream && f.position != f.length) {
            f.failure = "the sound library went back over what it had written, which a pipe cannot take";
        } else if (!f.failure) {
            try {
                if (f.stream)
                    f.stream->Write(bytes, std::size_t(count));
                else
                    f.file->WriteAt(std::uint64_t(f.position), bytes, std::size_t(count));
            } catch (const CFileError& error) {
                f.failure = error.Reason();
            }
        }
        f.position += count;
        f.length = std::max(f.length, f.position);
        return count;
    }
    static sf_count_t Tell(void* user) { return Of(user).position; }
};

// A rate change is made once, offline: the converter's best quality costs
// little next to the writing.
constexpr unsigned long kConverterQuality = SOXR_VHQ;

// The quality the musician gets from an Ogg file: about 224 kbit/s for
// stereo, where drums' attacks survive the coding.
constexpr double kOggQuality = 0.7;

class CEncodedFile : public CAudioFileSink {
public:
    CEncodedFile(const std::string& filePath, const CAudioFormat& fileFormat, const CWavFileTexts& fileTexts,
                 CReplacingFile::Durability whenFinished)
        : texts(fileTexts), path(filePath), format(fileFormat), durability(whenFinished),
          maxFrames(MaxSourceFrames(fileFormat))
    {
        out = CreateReplacing(path, texts.create, replacing);
        io.file = &out->File();
        Open();
    }

    // Into a pipe, for a format that StreamsIntoPipe.
    CEncodedFile(CByteOutput& stream, const CAudioFormat& fileFormat, const CWavFileTexts& fileTexts)
        : texts(fileTexts), path(stream.Name()), format(fileFormat),
          durability(CReplacingFile::Durability::Cached), maxFrames(MaxSourceFrames(fileFormat))
    {
        io.stream = &stream;
        Open();
    }

    ~CEncodedFile() override
    {
        // Closing the library writes the end of the sound: an unfinished
        // stream must not pass for a complete one.
        if (io.stream && !io.failure) io.failure = "unfinished";
        Close();
    }

    void WriteFrames(int frameCount, const std::int16_t* frames) override
    {
        if (frameCount <= 0) return;
        if (std::uint64_t(frameCount) > maxFrames - framesIn)
            Fail(texts.write, "more than a WAV file can hold");
        framesIn += std::uint64_t(frameCount);
        if (HoldsForLoop()) {
            held.insert(held.end(), frames, frames + std::size_t(frameCount) * 2);
        } else if (resampler) {
            Resample(frames, std::size_t(frameCount));
        } else if (IsFloat()) {
            // The library would store 16-bit values in a float file unscaled:
            // a float file's full scale is 1.
            const std::size_t samples = std::size_t(frameCount) * 2;
            if (converted.size() < samples) converted.resize(samples);
            for (std::size_t i = 0; i < samples; ++i)
                converted[i] = float(frames[i]) / 32768.0f;
            Put(converted.data(), std::size_t(frameCount));
        } else {
            if (Codecs().sf_writef_short(sound, frames, frameCount) != frameCount || io.failure) FailWrite();
            framesOut += std::uint64_t(frameCount);
        }
    }

    void Finish() override
    {
        if (io.stream)
            FinishUnplaced();
        else
            PutInPlace(FinishUnplaced(), durability, texts.close, path, replacing);
    }

    // Null for a pipe, which has no file to put in place.
    std::unique_ptr<CReplacingFile> FinishUnplaced() override
    {
        if (HoldsForLoop())
            ResampleAround();
        else if (resampler)
            Resample(nullptr, 0); // what the converter still holds
        if (Codecs().sf_close(std::exchange(sound, nullptr)) != 0 || io.failure) FailWrite();
        if (io.stream) return nullptr;
        if (format.loopChunk && IsWav(format.encoding)) PlaceLoopEnd();
        try {
            out->Complete(durability);
        } catch (const CFileError& error) {
            Fail(texts.close, error.Reason());
        }
        return std::move(out);
    }

private:
    void Open()
    {
        SF_VIRTUAL_IO calls{CLibraryFile::Length, CLibraryFile::Seek, CLibraryFile::Read, CLibraryFile::Write,
                            CLibraryFile::Tell};
        SF_INFO info{};
        info.samplerate = format.rate;
        info.channels = 2;
        info.format = LibraryFormat(format.encoding);
        // A library that cannot be loaded is the file's failure to be made.
        try {
            (void)Codecs();
        } catch (const CSoundFileError& error) {
            Fail(texts.create, error.what());
        }
        sound = Codecs().sf_open_virtual(&calls, SFM_WRITE, &info, &io);
        if (!sound || io.failure)
            Fail(texts.create, io.failure ? *io.failure : Codecs().sf_strerror(nullptr));
        if (format.encoding == CSampleEncoding::OggVorbis) {
            double quality = kOggQuality;
            Codecs().sf_command(sound, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
        }
        // The library writes the loop chunk only with the header it writes
        // first; its end is set once the length is known (see PlaceLoopEnd).
        if (format.loopChunk && IsWav(format.encoding)) {
            SF_INSTRUMENT instrument{};
            instrument.gain = 1;
            instrument.basenote = 60;
            instrument.key_hi = 127;
            instrument.velocity_hi = 127;
            instrument.loop_count = 1;
            instrument.loops[0].mode = SF_LOOP_FORWARD;
            instrument.loops[0].start = 0;
            instrument.loops[0].end = 1;
            if (Codecs().sf_command(sound, SFC_SET_INSTRUMENT, &instrument, sizeof instrument) != SF_TRUE)
                Fail(texts.create, "the loop could not be set");
        }
        if (format.rate != kFramesPerSecond) {
            soxr_error_t error = nullptr;
            const soxr_io_spec_t ioSpec = Codecs().soxr_io_spec(SOXR_INT16_I, SOXR_FLOAT32_I);
            const soxr_quality_spec_t quality = Codecs().soxr_quality_spec(kConverterQuality, 0);
            resampler =
                Codecs().soxr_create(kFramesPerSecond, format.rate, 2, &error, &ioSpec, &quality, nullptr);
            if (error) Fail(texts.create, error);
        }
    }

    // A loop at another rate is converted only once all of it is there (see
    // ResampleAround).
    bool HoldsForLoop() const { return resampler && format.loopChunk && IsWav(format.encoding); }

    bool IsFloat() const
    {
        return format.encoding == CSampleEncoding::WavFloat || format.encoding == CSampleEncoding::OggVorbis;
    }

    void Close()
    {
        if (sound) Codecs().sf_close(std::exchange(sound, nullptr));
        if (resampler) Codecs().soxr_delete(std::exchange(resampler, nullptr));
    }

    [[noreturn]] void Fail(const char* text, const std::string& reason)
    {
        // What went into a pipe has gone; closing the library sends no more.
        if (io.stream && !io.failure) io.failure = reason;
        Close();
        out.reset(); // the unfinished file goes at once
        if (io.stream) throw CRefusal(text, RefusalKind::WriteFailed, path + ": " + reason);
        FailWriting(text, path, reason, replacing);
    }

    [[noreturn]] void FailWrite()
    {
        Fail(texts.write, io.failure ? *io.failure : std::string(Codecs().sf_strerror(sound)));
    }

    // Null input: the end of the sound, and the converter gives what it holds.
    void Resample(const std::int16_t* frames, std::size_t count)
    {
        const std::size_t room = count * std::size_t(format.rate) / kFramesPerSecond + 1024;
        if (converted.size() < room * 2) converted.resize(room * 2);
        for (;;) {
            std::size_t used = 0;
            std::size_t made = 0;
            if (const soxr_error_t error =
                    Codecs().soxr_process(resampler, frames, count, &used, converted.data(), room, &made))
                Fail(texts.write, error);
            Put(converted.data(), made);
            if (frames) {
                frames += used * 2;
                count -= used;
                if (count == 0) return;
            } else if (made == 0) {
                return;
            }
        }
    }

    // A loop is converted as it is heard, round and round: the converter hears
    // its end before its start and its start after its end, so that the seam
    // sounds as the middle does, and one pass is kept. Its start is then where
    // a whole number of converted frames begins at every rate we write.
    void ResampleAround()
    {
        const std::size_t n = held.size() / 2;
        if (n == 0) return;
        constexpr std::size_t kAround = 147 * 32; // about 0.1 s, more than the converter reaches
        skip = kAround / 147 * std::size_t(format.rate) / 300;
        keep = std::size_t(std::llround(double(n) * format.rate / double(kFramesPerSecond)));
        const std::size_t total = n + 2 * kAround;
        const std::size_t offset = n - kAround % n; // frame 0 of the stream is frame -kAround of the loop
        std::vector<std::int16_t> piece;
        for (std::size_t at = 0; at < total;) {
            const std::size_t count = std::min<std::size_t>(total - at, 1 << 14);
            piece.resize(count * 2);
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t from = (at + i + offset) % n;
                piece[2 * i] = held[2 * from];
                piece[2 * i + 1] = held[2 * from + 1];
            }
            Resample(piece.data(), count);
            at += count;
        }
        Resample(nullptr, 0);
        held = {};
    }

    // Converted frames at full scale 1: rounded to the file's samples here, so
    // that a value at the very top clips instead of wrapping round. Frames
    // before skip, and after keep when set, are not part of the file.
    void Put(const float* frames, std::size_t count)
    {
        const std::size_t skipped = std::min(skip, count);
        frames += skipped * 2;
        count -= skipped;
        skip -= skipped;
        if (keep) {
            count = std::min(count, *keep);
            *keep -= count;
        }
        if (count == 0) return;
        framesOut += count;
        const std::size_t samples = count * 2;
        sf_count_t written = 0;
        switch (format.encoding) {
        case CSampleEncoding::Wav16:
        case CSampleEncoding::Flac16: {
            shorts.resize(samples);
            for (std::size_t i = 0; i < samples; ++i)
                shorts[i] =
                    std::int16_t(std::clamp(std::lrint(double(frames[i]) * 32768.0), -32768L, 32767L));
            written = Codecs().sf_writef_short(sound, shorts.data(), sf_count_t(count));
            break;
        }
        case CSampleEncoding::Wav24:
        case CSampleEncoding::Flac24: {
            // The library takes the top 24 bits of a 32-bit sample.
            ints.resize(samples);
            for (std::size_t i = 0; i < samples; ++i)
                ints[i] =
                    std::int32_t(std::clamp(std::lrint(double(frames[i]) * 8388608.0), -8388608L, 8388607L)) *
                    256;
            written = Codecs().sf_writef_int(sound, ints.data(), sf_count_t(count));
            break;
        }
        case CSampleEncoding::WavFloat:
        case CSampleEncoding::OggVorbis:
            written = Codecs().sf_writef_float(sound, frames, sf_count_t(count));
            break;
        }
        if (written != sf_count_t(count) || io.failure) FailWrite();
    }

    // The last frame of the file is the loop's end, as samplers count it.
    void PlaceLoopEnd()
    {
        CFile& file = out->File();
        try {
            std::uint8_t head[8];
            std::uint64_t at = 12;
            while (file.ReadAt(at, head, 8) == 8) {
                const std::uint32_t size = std::uint32_t(head[4]) | std::uint32_t(head[5]) << 8 |
                                           std::uint32_t(head[6]) << 16 | std::uint32_t(head[7]) << 24;
                if (std::memcmp(head, "smpl", 4) == 0 && size >= 60) {
                    const std::uint32_t end = framesOut > 0 ? std::uint32_t(framesOut - 1) : 0;
                    const std::uint8_t bytes[4] = {std::uint8_t(end), std::uint8_t(end >> 8),
                                                   std::uint8_t(end >> 16), std::uint8_t(end >> 24)};
                    file.WriteAt(at + 8 + 48, bytes, 4);
                    return;
                }
                at += 8 + size + (size & 1);
            }
        } catch (const CFileError& error) {
            Fail(texts.write, error.Reason());
        }
        Fail(texts.write, "the loop could not be written");
    }

    const CWavFileTexts& texts;
    std::string path;
    CAudioFormat format;
    CReplacingFile::Durability durability;
    bool replacing = false;
    std::unique_ptr<CReplacingFile> out;
    CLibraryFile io;
    SNDFILE* sound = nullptr;
    soxr_t resampler = nullptr;
    std::uint64_t maxFrames;
    std::uint64_t framesIn = 0;
    std::uint64_t framesOut = 0;
    std::vector<float> converted;
    std::vector<std::int16_t> held; // a loop, until it is converted
    std::size_t skip = 0;
    std::optional<std::size_t> keep;
    std::vector<std::int16_t> shorts;
    std::vector<std::int32_t> ints;
};

} // namespace

bool StreamsIntoPipe(const CAudioFormat& format)
{
    return format.IsOwnWav() || (format.encoding == CSampleEncoding::OggVorbis && !format.loopChunk);
}

std::unique_ptr<CSoundSink> OpenAudioStream(CByteOutput& output, const CAudioFormat& format,
                                            std::uint64_t frameCount, const CWavFileTexts& texts)
{
    if (format.IsOwnWav()) return std::make_unique<COwnWavStream>(output, frameCount, texts);
    if (!StreamsIntoPipe(format))
        throw CRefusal(texts.create, RefusalKind::WriteFailed,
                       output.Name() + ": not a kind of file for a pipe");
    return std::make_unique<CEncodedFile>(output, format, texts);
}

std::unique_ptr<CAudioFileSink> OpenAudioFile(const std::string& path, const CAudioFormat& format,
                                              const CWavFileTexts& texts,
                                              CReplacingFile::Durability durability)
{
    if (format.IsOwnWav()) return std::make_unique<COwnWavFile>(path, texts, durability);
    return std::make_unique<CEncodedFile>(path, format, texts, durability);
}
