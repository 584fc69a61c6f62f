// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <span>

class CFile;
class CProgress;
class CWavFileWriter;

// The re-timing arithmetic: linear interpolation that stretches the beats from
// firstFrame on (framesPerBeat frames each) to n frames each, into out.size() / 2
// frames. Output frame i lies at source position i * framesPerBeat / n, taken
// exactly from integers, so output frame j * n is source beat j however long
// the sample; the weights are double precision and each result is truncated
// toward zero, so that a given sample is always re-timed to the same bytes.
// Neighbours past the last source frame are the last frame.
void RetimeFrames(std::span<const std::int16_t> source, std::int32_t firstFrame, std::int32_t framesPerBeat,
                  std::int32_t n, std::span<std::int16_t> out);

// Where re-timing takes its source frames from, a stretch at a time.
class CRetimeSource {
public:
    virtual ~CRetimeSource() = default;
    // The frames from frame first on (interleaved, in the host's byte order):
    // at least min(want, frames left from first) of them, which is at least
    // one. count says how many the pointer holds; they stay valid until the
    // next call.
    virtual const std::int16_t* Frames(std::int64_t first, std::int64_t want, std::int64_t& count) = 0;
};

// The frames of a file (4 bytes each, little-endian, frameCount of them from
// byte offset on), read through a window of a quarter of a mebibyte. A read
// that fails throws the file's error.
class CFileFrames : public CRetimeSource {
public:
    CFileFrames(CFile& file, std::uint64_t offset, std::int64_t frameCount);
    const std::int16_t* Frames(std::int64_t first, std::int64_t want, std::int64_t& count) override;

private:
    CFile& file;
    std::uint64_t offset;
    std::int64_t frameCount;
    std::unique_ptr<std::int16_t[]> window;
    std::int64_t windowFirst = 0, windowEnd = 0; // the frames [windowFirst, windowEnd) it holds
};

// The same arithmetic as RetimeFrames, streamed: sourceFrames frames from
// source, outFrames frames to out, a block at a time, so that memory holds a
// few blocks whatever the sample's length and no output frame is written
// twice. The bytes are those RetimeFrames makes. Progress is reported after
// each block; a cancel throws the cancelled refusal before the writer is
// finished.
void RetimeInto(CRetimeSource& source, std::int64_t sourceFrames, std::int32_t firstFrame,
                std::int32_t framesPerBeat, std::int32_t n, std::int64_t outFrames, CWavFileWriter& out,
                CProgress* progress);
