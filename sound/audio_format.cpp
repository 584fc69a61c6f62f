// SPDX-License-Identifier: MIT
#include "sound/audio_format.h"

#include <algorithm>
#include <string_view>

#include "platform/frame_rate.h"
#include "sound/wav_writer.h"

namespace {

struct CEncodingName {
    CSampleEncoding encoding;
    const char* name;
};

// Both lookups below scan this table, so an encoding without a row has an empty name and cannot be
// chosen by name.
constexpr CEncodingName kEncodingNames[] = {
    {CSampleEncoding::Wav16, "wav16"},    {CSampleEncoding::Wav24, "wav24"},
    {CSampleEncoding::WavFloat, "float"}, {CSampleEncoding::Flac16, "flac16"},
    {CSampleEncoding::Flac24, "flac24"},  {CSampleEncoding::OggVorbis, "ogg"},
};

// Two channels of 3, 4 or 2 bytes each; the default would also take FLAC and Ogg, for which
// MaxSourceFrames returns before calling this.
int BytesPerWavFrame(CSampleEncoding encoding)
{
    switch (encoding) {
    case CSampleEncoding::Wav24:
        return 6;
    case CSampleEncoding::WavFloat:
        return 8;
    default:
        return 4;
    }
}

} // namespace

const char* EncodingName(CSampleEncoding encoding)
{
    for (const auto& e : kEncodingNames)
        if (e.encoding == encoding) return e.name;
    return "";
}

std::optional<CSampleEncoding> EncodingNamed(const std::string& name)
{
    for (const auto& e : kEncodingNames)
        if (name == e.name) return e.encoding;
    return std::nullopt;
}

const char* FileExtension(CSampleEncoding encoding)
{
    switch (encoding) {
    case CSampleEncoding::Flac16:
    case CSampleEncoding::Flac24:
        return "flac";
    case CSampleEncoding::OggVorbis:
        return "ogg";
    // IsWav rests on this default: a new encoding without its own case counts as WAV.
    default:
        return "wav";
    }
}

bool IsWav(CSampleEncoding encoding)
{
    // The view compares characters; two bare pointers would compare addresses.
    return std::string_view(FileExtension(encoding)) == "wav";
}

bool IsExportRate(int rate)
{
    return std::find(kExportRates.begin(), kExportRates.end(), rate) != kExportRates.end();
}

std::uint64_t MaxSourceFrames(const CAudioFormat& format)
{
    if (format.IsOwnWav() || !IsWav(format.encoding)) return kOwnWavMaxFrames;
    // Room for the header and the loop chunk, and for the frames a rate
    // change adds at the end.
    constexpr std::uint64_t kHeaderRoom = 4096;
    const std::uint64_t outFrames =
        (0xFFFFFFFFull - kHeaderRoom) / std::uint64_t(BytesPerWavFrame(format.encoding));
    // Raised to 1 before the cast, since a negative rate would become a huge unsigned divisor.
    const std::uint64_t rate = std::uint64_t(std::max(format.rate, 1));
    // At 96000, wav24 has room for 715827199 output frames, made from 328833119 of ours; a rate
    // below ours earns no larger limit.
    return std::min(kOwnWavMaxFrames,
                    outFrames * kFramesPerSecond / std::max<std::uint64_t>(rate, kFramesPerSecond));
}
