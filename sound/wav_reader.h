// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/file.h"

// What a WAV file's header says: the first 18 bytes of the `fmt ` chunk (a
// 16-byte chunk is read as 18 all the same) and where the `data` chunk lies.
struct CWavHeader {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0; // never tested: every frame plays at 44 100 Hz
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t extraFormatSize = 0;
    std::uint64_t dataOffset = 0; // first content byte of `data`
    std::uint32_t dataSize = 0;   // as the chunk header claims, which may be more than the file holds
};

// Where the frames of a usable WAV file lie.
struct CWavFrames {
    std::int32_t dataOffset = 0; // byte offset of frame 0
    std::int32_t frameCount = 0; // whole frames the file really holds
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

// A file on disk as a byte source. Only a regular file is taken, so that a pipe
// or a device can neither block a reader nor feed it without end. Reads go
// through a window of the file, so that walking many small chunks stays cheap.
class CWavFileSource : public CByteSource {
public:
    explicit CWavFileSource(const std::string& path);
    // Takes a file already open (a file that is not regular is closed).
    explicit CWavFileSource(CFile opened);

    bool IsOpen() const { return file.IsOpen(); }
    // The file itself, to read frames from once the header has been read.
    CFile& File() { return file; }
    std::uint64_t Size() const override { return size; }
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override;
    // The system's reason when a read failed (such bytes read as not there),
    // else empty: for a reader that must tell a damaged disk from a short file.
    const std::string& ReadFailure() const { return readFailure; }

private:
    std::size_t ReadThrough(std::uint64_t offset, std::span<std::uint8_t> into);

    CFile file;
    std::uint64_t size = 0;
    std::array<std::uint8_t, 64 * 1024> window{};
    std::uint64_t windowStart = 0;
    std::size_t windowSize = 0;
    std::string readFailure;
};

// Walks RIFF/WAVE, `fmt ` and then `data` (searched on from the end of `fmt `).
// Throws the corrupted-file refusal when a chunk is missing or the format is cut short.
CWavHeader ReadWavHeader(CByteSource& file);

// Checks the format in the refusal order (compressed, then not 16-bit stereo)
// and says where the frames lie in a file of fileSize bytes. Only the whole
// frames that the file really holds are counted; fewer than 2 frames are
// refused as corrupted.
CWavFrames CheckWavFormat(const CWavHeader& header, std::uint64_t fileSize);

// Samples as a file holds them (little-endian) turned into the host's order,
// in place: nothing to do on a little-endian host, where a frame on disk is
// the frame in memory.
void FramesFromLittleEndian(std::int16_t* samples, std::size_t count);
