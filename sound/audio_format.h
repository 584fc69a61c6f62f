// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/frame_rate.h"

// The kinds of sound file a render or an export can be written as. Our own
// sound is always 44 100 Hz 16-bit stereo; every other kind is made from it on
// the way out.
enum class CSampleEncoding { Wav16, Wav24, WavFloat, Flac16, Flac24, OggVorbis };

inline constexpr std::array<int, 3> kExportRates = {kFramesPerSecond, 48000, 96000};

struct CAudioFormat {
    CSampleEncoding encoding = CSampleEncoding::Wav16;
    int rate = kFramesPerSecond; // one of kExportRates
    // A `smpl` chunk looping the whole file, for samplers (WAV kinds only).
    bool loopChunk = false;

    // Our own 46-byte WAV layout, written as it always was.
    bool IsOwnWav() const
    {
        return encoding == CSampleEncoding::Wav16 && rate == kFramesPerSecond && !loopChunk;
    }
    bool operator==(const CAudioFormat&) const = default;
};

// The names the command line and the help use ("wav16", "flac24", ...).
const char* EncodingName(CSampleEncoding encoding);
std::optional<CSampleEncoding> EncodingNamed(const std::string& name);
// "wav", "flac" or "ogg", without the dot.
const char* FileExtension(CSampleEncoding encoding);
bool IsWav(CSampleEncoding encoding);
bool IsExportRate(int rate);

// The most frames of our own sound a file of this format can be made from: a
// WAV file counts its bytes in 32 bits, whatever its samples; the others are
// held to what our own WAV file can hold, which is more than a day.
std::uint64_t MaxSourceFrames(const CAudioFormat& format);
