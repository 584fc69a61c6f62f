// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/byte_output.h"
#include "platform/file.h"
#include "platform/frame_rate.h"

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
        for (int i = 0; i < 4; ++i)
            h[at++] = std::uint8_t(t[i]);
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
    u16(1);                    // PCM
    u16(2);                    // channels
    u32(kFramesPerSecond);     // frames per second
    u32(kFramesPerSecond * 4); // bytes per second
    u16(4);                    // bytes per frame
    u16(16);                   // bits per sample
    u16(0);                    // no extra format bytes
    tag("data");
    u32(dataSize);
    return h;
}

// True only for a file that has exactly our header layout for its size, as a
// file we wrote has.
bool HasOwnWavLayout(const std::string& path);

// What to say when a step of writing one kind of WAV file fails.
struct CWavFileTexts {
    const char* create; // the file cannot be created
    const char* riff;   // the RIFF header cannot be written
    const char* write;  // the format, the data header, frames or a size
    const char* close;  // closing the file
};

// The refusal of a file that could not be written: the text of the step, and
// the file with the reason and whether the file that was there is unchanged.
[[noreturn]] void FailWriting(const char* text, const std::string& path, const std::string& reason,
                              bool replacing);
// The replacing file (see CReplacingFile) for writing path, or the refusal
// with createText where none can be made: a folder of that name, a name the
// file system refuses. Sets replacing when a file is there now.
std::unique_ptr<CReplacingFile> CreateReplacing(const std::string& path, const char* createText,
                                                bool& replacing);
// Puts a file finished beside its target in place, or refuses with closeText
// (the temporary file is gone then).
void PutInPlace(std::unique_ptr<CReplacingFile> file, CReplacingFile::Durability durability,
                const char* closeText, const std::string& path, bool replacing);

// Writes a WAV file of our own layout: the header at construction (sizes 0),
// frames after it, the two sizes at Finish. The file is written beside its
// target under a name of its own and put in the target's place only by Finish,
// so a failure (a full disk) never leaves a broken file where the target was,
// nor touches the file that was there; a link at the target is replaced, never
// followed. Each failure throws a refusal of kind WriteFailed with the text of
// its step (and the file and reason as its detail), for the caller to report.
// A writer destroyed before Finish removes its unfinished file.
class CWavFileWriter {
public:
    // A file the user can make again (a render) need not wait for the disk
    // when it is finished; sample data does.
    CWavFileWriter(const std::string& path, const CWavFileTexts& texts,
                   CReplacingFile::Durability durability = CReplacingFile::Durability::Synced);
    CWavFileWriter(const CWavFileWriter&) = delete;
    CWavFileWriter& operator=(const CWavFileWriter&) = delete;

    // Appends frameCount interleaved stereo frames.
    void Append(const std::int16_t* frames, std::uint64_t frameCount);
    // Room for the next frameCount frames, to be filled and then appended from
    // that same place without a copy; null when they would not fit one block
    // (or the frames must be swapped to little-endian on the way).
    std::int16_t* Space(std::uint64_t frameCount);
    // Writes the data size, then the RIFF size, and puts the file in place.
    void Finish();
    // The same, but the closed file stays beside its target, for a set of
    // files that go in place together (each by its Commit).
    std::unique_ptr<CReplacingFile> FinishUnplaced();

private:
    [[noreturn]] void Fail(const char* text, const std::string& reason);
    void Write(const void* bytes, std::size_t count);
    void Flush();
    // count bytes went to the file after those before them.
    void Written(std::size_t count);
    std::int16_t* Frames() const { return static_cast<std::int16_t*>(block.get()); }

    const CWavFileTexts& texts;
    std::string path;
    bool replacing = false; // a file was there before
    CReplacingFile::Durability durability;
    std::unique_ptr<CReplacingFile> out;
    std::uint64_t framesWritten = 0;
    // Frames gather here and go to the file a mebibyte at a time: one write
    // per beat would be thousands of small system calls for a long render.
    // The block serves the next writer when this one goes, so that rendering
    // again does not set up fresh pages.
    std::shared_ptr<void> block;
    std::size_t pendingBytes = 0;
    std::uint64_t flushedBytes = kOwnWavHeaderSize; // where the next block lands
};

// Writes a WAV file of our own layout front to back, for a pipe: the header
// with the sizes of the frames announced (a render knows its length before
// it starts), then the frames, which must be exactly as many. Each failure
// throws a refusal of kind WriteFailed with the text of its step and the
// output's name and the reason as its detail.
class CWavStreamWriter {
public:
    CWavStreamWriter(CByteOutput& output, std::uint64_t frameCount, const CWavFileTexts& texts);
    CWavStreamWriter(const CWavStreamWriter&) = delete;
    CWavStreamWriter& operator=(const CWavStreamWriter&) = delete;

    void Append(const std::int16_t* frames, std::uint64_t frameCount);
    // Writes what is still held; refuses when fewer frames came than announced.
    void Finish();

private:
    [[noreturn]] void Fail(const char* text, const std::string& reason);
    void Flush(const char* text);

    CByteOutput& out;
    const CWavFileTexts& texts;
    std::uint64_t framesLeft;
    // Frames gather here and go out a block at a time, small enough that a
    // program reading the pipe has sound early.
    std::vector<std::uint8_t> pending;
};
