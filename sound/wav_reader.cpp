// SPDX-License-Identifier: MIT
#include "sound/wav_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/byte_reader.h"
#include "platform/refusal.h"
#include "sound/texts.h"

namespace {

constexpr std::size_t kChunkHeaderSize = 8;
constexpr std::size_t kFormatSize = 18;

struct CChunk {
    std::uint64_t dataOffset = 0; // first content byte
    std::uint32_t size = 0;
};

[[noreturn]] void RefuseCorrupt()
{
    throw CRefusal(kCorruptWavText);
}

bool TagIs(const std::uint8_t* bytes, const char* tag)
{
    return std::memcmp(bytes, tag, 4) == 0;
}

// Searches the chunks that follow one another from `from` for the first one
// with this id (and, when given, this form type in its first 4 content bytes).
// A search inside a parent must begin inside it; from there it runs on to the
// end of the file. Each step moves on by at least a chunk header, so the walk
// ends within the file.
std::optional<CChunk> FindChunk(CByteSource& file, std::uint64_t from, const CChunk* parent, const char* id,
                                const char* formType = nullptr)
{
    if (parent && (from < parent->dataOffset || from >= parent->dataOffset + parent->size))
        return std::nullopt;
    std::uint64_t at = from;
    for (;;) {
        std::array<std::uint8_t, kChunkHeaderSize + 4> raw{};
        const std::size_t got = file.ReadAt(at, raw);
        if (got < kChunkHeaderSize) return std::nullopt;
        const CChunk chunk{at + kChunkHeaderSize, std::uint32_t(raw[4]) | std::uint32_t(raw[5]) << 8 |
                                                      std::uint32_t(raw[6]) << 16 |
                                                      std::uint32_t(raw[7]) << 24};
        if (TagIs(raw.data(), id) && (!formType || (got == raw.size() && TagIs(raw.data() + 8, formType))))
            return chunk;
        // Chunks are padded to even sizes.
        at = chunk.dataOffset + ((std::uint64_t(chunk.size) + 1) & ~std::uint64_t(1));
    }
}

} // namespace

CWavFileSource::CWavFileSource(const std::string& path)
{
    try {
        *this = CWavFileSource(CFile::OpenRead(path));
    } catch (const CFileError&) {
        file = CFile();
    }
}

CWavFileSource::CWavFileSource(CFile opened) : file(std::move(opened))
{
    const CFileStatus status = file.Status();
    if (!status.regular) {
        file = CFile();
        return;
    }
    size = status.size;
}

std::size_t CWavFileSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into)
{
    if (into.size() > window.size()) return ReadThrough(offset, into);
    if (offset < windowStart || offset + into.size() > windowStart + windowSize) {
        windowStart = offset;
        windowSize = ReadThrough(offset, window);
    }
    const std::size_t n =
        std::size_t(std::min<std::uint64_t>(into.size(), windowStart + windowSize - offset));
    std::memcpy(into.data(), window.data() + (offset - windowStart), n);
    return n;
}

std::size_t CWavFileSource::ReadThrough(std::uint64_t offset, std::span<std::uint8_t> into)
{
    if (offset >= size) return 0;
    const std::size_t wanted = std::size_t(std::min<std::uint64_t>(into.size(), size - offset));
    try {
        return file.ReadAt(offset, into.data(), wanted);
    } catch (const CFileError& error) {
        readFailure = error.Reason();
        return 0; // what cannot be read is not there
    }
}

CWavHeader ReadWavHeader(CByteSource& file)
{
    const auto riff = FindChunk(file, 0, nullptr, "RIFF", "WAVE");
    if (!riff) RefuseCorrupt();
    const auto fmt = FindChunk(file, riff->dataOffset + 4, &*riff, "fmt ");
    if (!fmt) RefuseCorrupt();

    // Always 18 bytes: what follows a 16-byte `fmt ` fills the last two, unused.
    std::array<std::uint8_t, kFormatSize> format{};
    if (file.ReadAt(fmt->dataOffset, format) < kFormatSize) RefuseCorrupt();
    CByteReader in(format, kCorruptWavText);
    CWavHeader header;
    header.formatTag = in.ReadUInt16();
    header.channels = in.ReadUInt16();
    header.samplesPerSec = in.ReadUInt32();
    header.avgBytesPerSec = in.ReadUInt32();
    header.blockAlign = in.ReadUInt16();
    header.bitsPerSample = in.ReadUInt16();
    header.extraFormatSize = in.ReadUInt16();

    const std::uint64_t afterFormat = fmt->dataOffset + ((std::uint64_t(fmt->size) + 1) & ~std::uint64_t(1));
    const auto data = FindChunk(file, afterFormat, &*riff, "data");
    if (!data) RefuseCorrupt();
    header.dataOffset = data->dataOffset;
    header.dataSize = data->size;
    return header;
}

CWavFrames CheckWavFormat(const CWavHeader& header, std::uint64_t fileSize)
{
    if (header.formatTag != 1) throw CRefusal(kCompressedWavText);
    if (header.channels != 2 || header.bitsPerSample != 16) throw CRefusal(kNotStereoWavText);
    // A data chunk that claims more than the file holds (a cut-off recording)
    // gives only the whole frames that are there; reading on would fail later.
    const std::uint64_t present = fileSize > header.dataOffset ? fileSize - header.dataOffset : 0;
    const std::uint64_t frames = std::min<std::uint64_t>(header.dataSize, present) / 4;
    // Fewer than 2 frames leave nothing to mark or divide by; an offset past
    // what a sample record can hold cannot be a file we can use either.
    if (frames < 2 || header.dataOffset > std::uint64_t(std::numeric_limits<std::int32_t>::max()))
        RefuseCorrupt();
    CWavFrames result;
    result.dataOffset = std::int32_t(header.dataOffset);
    result.frameCount = std::int32_t(frames);
    return result;
}

void FramesFromLittleEndian(std::int16_t* samples, std::size_t count)
{
    if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t i = 0; i < count; ++i) {
            const auto v = static_cast<std::uint16_t>(samples[i]);
            samples[i] = static_cast<std::int16_t>(std::uint16_t(v >> 8 | v << 8));
        }
    } else {
        (void)samples, (void)count;
    }
}
