// SPDX-License-Identifier: MIT
#include "sound/sound_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>

#include "platform/file.h"
#include "platform/frame_rate.h"
#include "sound/codec_libraries.h"
#include "sound/wav_reader.h"

namespace {

// Our short names for the common containers and encodings; the library's own
// for the rest.
struct CName {
    int format;
    const char* name;
};

constexpr CName kContainers[] = {
    {SF_FORMAT_WAV, "WAV"},   {SF_FORMAT_WAVEX, "WAV (extensible)"},
    {SF_FORMAT_RF64, "RF64"}, {SF_FORMAT_W64, "Wave64"},
    {SF_FORMAT_AIFF, "AIFF"}, {SF_FORMAT_FLAC, "FLAC"},
    {SF_FORMAT_OGG, "Ogg"},   {SF_FORMAT_MPEG, "MPEG audio"},
    {SF_FORMAT_CAF, "CAF"},
};

constexpr CName kEncodings[] = {
    {SF_FORMAT_PCM_S8, "8-bit"},        {SF_FORMAT_PCM_U8, "8-bit"},        {SF_FORMAT_PCM_16, "16-bit"},
    {SF_FORMAT_PCM_24, "24-bit"},       {SF_FORMAT_PCM_32, "32-bit"},       {SF_FORMAT_FLOAT, "32-bit float"},
    {SF_FORMAT_DOUBLE, "64-bit float"}, {SF_FORMAT_VORBIS, "Vorbis"},       {SF_FORMAT_OPUS, "Opus"},
    {SF_FORMAT_MPEG_LAYER_III, "MP3"},  {SF_FORMAT_MPEG_LAYER_II, "MP2"},   {SF_FORMAT_MPEG_LAYER_I, "MP1"},
    {SF_FORMAT_ALAC_16, "ALAC 16-bit"}, {SF_FORMAT_ALAC_24, "ALAC 24-bit"},
};

// Encodings whose decoded samples are whole numbers of at most 16 bits.
constexpr int kSixteenBitsOrFewer[] = {
    SF_FORMAT_PCM_S8,  SF_FORMAT_PCM_U8,    SF_FORMAT_PCM_16,   SF_FORMAT_ULAW,
    SF_FORMAT_ALAW,    SF_FORMAT_IMA_ADPCM, SF_FORMAT_MS_ADPCM, SF_FORMAT_GSM610,
    SF_FORMAT_DWVW_12, SF_FORMAT_DWVW_16,   SF_FORMAT_ALAC_16,
};

std::string LibraryName(SNDFILE* file, int format)
{
    SF_FORMAT_INFO info{};
    info.format = format;
    if (Codecs().sf_command(file, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || !info.name)
        return "unknown";
    std::string name = info.name;
    // "AU (Sun/NeXT)": the part before the explanation.
    if (const auto open = name.find(" ("); open != std::string::npos) name.erase(open);
    return name;
}

std::string NameOf(SNDFILE* file, int format, std::span<const CName> names)
{
    for (const CName& n : names)
        if (n.format == format) return n.name;
    return LibraryName(file, format);
}

// "48 000", as the program writes its numbers of frames per second.
std::string Grouped(int value)
{
    std::string digits = std::to_string(value), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return out;
}

} // namespace

// The library reads through these, so that the file is ours: opened without
// blocking, regular, and read through a window in large steps.
struct CSoundFileState {
    explicit CSoundFileState(CFile opened) : source(std::make_unique<CWavFileSource>(std::move(opened))) {}
    ~CSoundFileState()
    {
        if (file) Codecs().sf_close(file);
    }
    CSoundFileState(const CSoundFileState&) = delete;
    CSoundFileState& operator=(const CSoundFileState&) = delete;

    std::unique_ptr<CWavFileSource> source;
    sf_count_t position = 0;
    SNDFILE* file = nullptr;
};

namespace {

CSoundFileState& StateOf(void* user)
{
    return *static_cast<CSoundFileState*>(user);
}

sf_count_t FileLength(void* user)
{
    return sf_count_t(StateOf(user).source->Size());
}

sf_count_t Seek(sf_count_t offset, int whence, void* user)
{
    CSoundFileState& state = StateOf(user);
    const auto size = sf_count_t(state.source->Size());
    const sf_count_t from = whence == SEEK_CUR ? state.position : whence == SEEK_END ? size : 0;
    if ((offset > 0 && from > std::numeric_limits<sf_count_t>::max() - offset) || from + offset < 0)
        return -1;
    state.position = from + offset;
    return state.position;
}

sf_count_t Read(void* into, sf_count_t count, void* user)
{
    CSoundFileState& state = StateOf(user);
    if (count <= 0 || state.position < 0) return 0;
    const std::size_t n = state.source->ReadAt(std::uint64_t(state.position),
                                               {static_cast<std::uint8_t*>(into), std::size_t(count)});
    state.position += sf_count_t(n);
    return sf_count_t(n);
}

sf_count_t Write(const void*, sf_count_t, void*)
{
    return 0; // read only
}

sf_count_t Tell(void* user)
{
    return StateOf(user).position;
}

SF_VIRTUAL_IO kVirtualIo = {FileLength, Seek, Read, Write, Tell};

std::uint32_t LittleEndian32(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

// The library's WAV reader can spin for ever inside sf_open on a LIST chunk
// whose size, or the size of a part of it, runs past what holds it (a crafted
// 269-byte file held it for good). The chunks before the sound are walked
// here first, and such a file is refused before the library sees it. Chunks
// that run past the end after the sound (a recording cut short) are left to
// the library, which reads what is there.
const char* RiffTrouble(CWavFileSource& source)
{
    const std::uint64_t size = source.Size();
    std::uint8_t head[12];
    if (source.ReadAt(0, head) != sizeof head || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return nullptr;
    std::uint64_t at = 12;
    for (int chunks = 0; at + 8 <= size && chunks < 4096; ++chunks) {
        std::uint8_t chunk[12];
        const std::size_t got = source.ReadAt(at, chunk);
        if (got < 8 || std::memcmp(chunk, "data", 4) == 0) return nullptr;
        const std::uint64_t length = LittleEndian32(chunk + 4), end = at + 8 + length;
        if (std::memcmp(chunk, "LIST", 4) == 0) {
            if (end > size) return "a LIST chunk is longer than the file";
            for (std::uint64_t part = at + 12; part + 8 <= end;) {
                std::uint8_t header[8];
                if (source.ReadAt(part, header) != sizeof header) return nullptr;
                const std::uint64_t partEnd = part + 8 + LittleEndian32(header + 4);
                if (partEnd > end) return "a part of a LIST chunk is longer than the chunk";
                part = partEnd + (partEnd & 1);
            }
        }
        at = end + (length & 1);
    }
    return nullptr;
}

} // namespace

std::string CSoundFileFormat::Describe() const
{
    std::string text = container;
    if (!encoding.empty()) text += ", " + encoding;
    text += ", " + Grouped(rate) + " Hz, ";
    text += channels == 1 ? "mono" : channels == 2 ? "stereo" : std::to_string(channels) + " channels";
    return text;
}

CSoundFileReader::CSoundFileReader(const std::string& path)
{
    CFile file;
    try {
        file = CFile::OpenRead(path);
    } catch (const CFileError& error) {
        throw CSoundFileError(error.Reason());
    }
    state = std::make_unique<CSoundFileState>(std::move(file));
    if (!state->source->IsOpen()) throw CSoundFileError("not a file");
    if (const char* trouble = RiffTrouble(*state->source)) throw CSoundFileError(trouble);
    SF_INFO info{};
    state->file = Codecs().sf_open_virtual(&kVirtualIo, SFM_READ, &info, state.get());
    if (!state->file) {
        const std::string& failure = state->source->ReadFailure();
        throw CSoundFileError(failure.empty() ? Codecs().sf_strerror(nullptr) : failure);
    }
    if (info.samplerate < 1 || info.channels < 1) throw CSoundFileError("no sound in it");
    const int container = info.format & SF_FORMAT_TYPEMASK, encoding = info.format & SF_FORMAT_SUBMASK;
    format.container = NameOf(state->file, container, kContainers);
    format.encoding = NameOf(state->file, encoding, kEncodings);
    if (container == SF_FORMAT_MPEG) {
        format.container = format.encoding; // "MP3"
        format.encoding.clear();
    }
    format.rate = info.samplerate;
    format.channels = info.channels;
    // Some streams do not say how long they are; the library then gives the
    // largest count there is.
    format.frames = info.frames >= 0 && info.frames < SF_COUNT_MAX ? std::int64_t(info.frames) : -1;
    format.wholeSixteenBits = std::find(std::begin(kSixteenBitsOrFewer), std::end(kSixteenBitsOrFewer),
                                        encoding) != std::end(kSixteenBitsOrFewer);
    format.plainSixteenBitStereo = container == SF_FORMAT_WAV && encoding == SF_FORMAT_PCM_16 &&
                                   format.channels == 2 && format.rate == kFramesPerSecond;
    // Float files are scaled as they are, however loud; integers to -1..1.
    Codecs().sf_command(state->file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
}

CSoundFileReader::~CSoundFileReader() = default;

template <typename ReadFrames> std::size_t CSoundFileReader::ReadWith(ReadFrames&& read, std::size_t count)
{
    const sf_count_t got = read(state->file, sf_count_t(count));
    if (!state->source->ReadFailure().empty()) throw CSoundFileError(state->source->ReadFailure());
    if (got < 0 || Codecs().sf_error(state->file) != SF_ERR_NO_ERROR)
        throw CSoundFileError(Codecs().sf_strerror(state->file));
    return std::size_t(got);
}

std::size_t CSoundFileReader::ReadFloat(float* into, std::size_t count)
{
    return ReadWith([into](SNDFILE* file, sf_count_t n) { return Codecs().sf_readf_float(file, into, n); },
                    count);
}

std::size_t CSoundFileReader::ReadShort(std::int16_t* into, std::size_t count)
{
    return ReadWith([into](SNDFILE* file, sf_count_t n) { return Codecs().sf_readf_short(file, into, n); },
                    count);
}

std::optional<CSoundFileFormat> ReadSoundFileFormat(const std::string& path)
{
    try {
        return CSoundFileReader(path).Format();
    } catch (const CSoundFileError&) {
        return std::nullopt;
    }
}
