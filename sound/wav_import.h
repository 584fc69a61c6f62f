// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "model/sample.h"

// The refusals of WAV import, in the order in which the checks are made.
inline constexpr const char* kSameFileText = "You can't load the same file twice.";
inline constexpr const char* kCannotOpenWavText = "Couldn't open the requested file.";
inline constexpr const char* kCorruptWavText = "File is corrupted or not a valid .WAV.";
inline constexpr const char* kCompressedWavText =
    "File is compressed or in an unsupported format. Use standard uncompressed files.";
inline constexpr const char* kNotStereoWavText = "File isn't 16-bit stereo. Sorry, but only 16-bit stereo files are "
                                                 "supported. You can convert files using Sound Recorder.";

// What import learns from a WAV file: the first 18 bytes of the `fmt ` chunk
// (a 16-byte chunk is read as 18 all the same) and where the `data` chunk lies.
struct CWavHeader {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;  // never tested: every frame plays at 44 100 Hz
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t extraFormatSize = 0;
    std::uint64_t dataOffset = 0; // first content byte of `data`
    std::uint32_t dataSize = 0;   // as the chunk header claims, which may be more than the file holds
};

// Random access to the bytes of a file, so that the chunk walk reads only chunk
// headers and never more than the file holds.
class CByteSource {
public:
    virtual ~CByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Copies into.size() bytes from offset; fewer only where the bytes end.
    virtual std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
};

// Walks RIFF/WAVE, `fmt ` and then `data` (searched on from the end of `fmt `).
// Throws the corrupted-file refusal when a chunk is missing or the format is cut short.
CWavHeader ReadWavHeader(CByteSource& file);

// Checks the format in the refusal order and describes the sample that the
// header points at, in a file of fileSize bytes. Only the whole frames that the
// file really holds are counted, and fewer than 2 frames are refused as corrupted.
CSampleDescriptor DescribeWav(const CWavHeader& header, std::uint64_t fileSize, const std::string& path,
                              std::int32_t colour);

// The one header layout of every WAV file we write: PCM, 2 channels, 44 100 Hz,
// 16 bits, an 18-byte `fmt ` and the frames from byte 46 on.
inline constexpr std::size_t kOwnWavHeaderSize = 46;
inline constexpr std::size_t kOwnWavRiffSizeOffset = 4;
inline constexpr std::size_t kOwnWavDataSizeOffset = 42;
// The most frames whose byte count still fits the RIFF size field.
inline constexpr std::uint64_t kOwnWavMaxFrames = (0xFFFFFFFFull - 38) / 4;

constexpr std::array<std::uint8_t, kOwnWavHeaderSize> OwnWavHeader(std::uint32_t frameCount)
{
    std::array<std::uint8_t, kOwnWavHeaderSize> h{};
    std::size_t at = 0;
    const auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) h[at++] = std::uint8_t(t[i]);
    };
    const auto u16 = [&](std::uint32_t v) {
        h[at++] = std::uint8_t(v);
        h[at++] = std::uint8_t(v >> 8);
    };
    const auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const std::uint32_t dataSize = 4 * frameCount;
    tag("RIFF");
    u32(38 + dataSize);
    tag("WAVE");
    tag("fmt ");
    u32(18);
    u16(1);      // PCM
    u16(2);      // channels
    u32(44100);  // frames per second
    u32(176400); // bytes per second
    u16(4);      // bytes per frame
    u16(16);     // bits per sample
    u16(0);      // no extra format bytes
    tag("data");
    u32(dataSize);
    return h;
}

// The first free side-file name for a sample whose data file is dataPath: the
// path less its last 4 characters, then ".resampled", an index and ".wav". A name
// is free when nothing is there or only an empty file (or its status cannot be had).
std::string SideFileName(const std::string& dataPath);

// True only for a file we could have written as a side file: its name follows
// the side-file rule and it has exactly our header layout for its size.
bool IsOwnSideFile(const std::string& path);

// The re-timing arithmetic. The position and its fractions are single precision
// and are rounded at every step exactly as written, so that a given sample is
// always re-timed to the same bytes. Writes out.size() / 2 frames that
// stretch the beats from firstFrame on (framesPerBeat frames each) to n frames
// each. Neighbours past the last source frame are the last frame.
void RetimeFrames(std::span<const std::int16_t> source, std::int32_t firstFrame, std::int32_t framesPerBeat,
                  std::int32_t n, std::span<std::int16_t> out);
