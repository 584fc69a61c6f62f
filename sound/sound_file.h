// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

// Recordings in every format the sound-file library reads (WAV of any depth,
// float and double, extensible headers, RF64, AIFF, FLAC, Ogg Vorbis, Opus,
// MP3, ...), read in blocks. Nothing above this layer sees the library.

// What a recording's file says it holds.
struct CSoundFileFormat {
    std::string container; // "FLAC", "WAV (extensible)", "Ogg", "MP3", ...
    std::string encoding;  // "24-bit", "32-bit float", "Vorbis", ...; empty when the container says it
    int rate = 0;          // frames per second
    int channels = 0;
    std::int64_t frames = -1; // as the file claims; -1 when it does not say
    // Its samples are whole numbers of at most 16 bits, which 16-bit samples
    // hold exactly: read as such they need no dither.
    bool wholeSixteenBits = false;
    // A plain WAV file of 16-bit stereo PCM at 44 100 Hz: the one format the
    // program reads itself, by rules of its own.
    bool plainSixteenBitStereo = false;

    // "FLAC, 24-bit, 48 000 Hz, mono"
    std::string Describe() const;
};

// Why a recording cannot be read: the library's reason ("Format not
// recognised.", "flac decoder lost sync.") or the system's.
class CSoundFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CSoundFileState;

// One recording opened for reading from its start. Only a regular file is
// taken (a pipe or a device could block the reader or feed it without end),
// and it is read through the file layer.
class CSoundFileReader {
public:
    // Throws CSoundFileError when the file cannot be opened or the library
    // does not read it.
    explicit CSoundFileReader(const std::string& path);
    ~CSoundFileReader();
    CSoundFileReader(const CSoundFileReader&) = delete;
    CSoundFileReader& operator=(const CSoundFileReader&) = delete;

    const CSoundFileFormat& Format() const { return format; }

    // Reads up to count frames, every channel of each frame in turn; returns
    // the frames read, fewer only at the end of the sound. A file damaged on
    // the way (or a disk that fails) throws CSoundFileError. Floats run from
    // -1 to 1 at full scale (a float file may go beyond); 16-bit values are
    // exact for a file whose samples have at most 16 bits.
    std::size_t ReadFloat(float* into, std::size_t count);
    std::size_t ReadShort(std::int16_t* into, std::size_t count);

private:
    template <typename Read> std::size_t ReadWith(Read&& read, std::size_t count);

    std::unique_ptr<CSoundFileState> state;
    CSoundFileFormat format;
};

// The format of the recording at path, or nothing when it cannot be read.
std::optional<CSoundFileFormat> ReadSoundFileFormat(const std::string& path);
