// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "sound/sound_source.h"

// What to report when a step of writing one kind of WAV file fails. Every one
// of them ends the program: the file is left in doubt.
struct CWavFileTexts {
    const char* create; // the file cannot be created
    const char* riff;   // the RIFF header cannot be written
    const char* write;  // the format, the data header, frames or a size
    const char* close;  // closing the file
};

// Writes a WAV file of our own fixed 46-byte header layout: the header at
// construction (sizes 0), frames after it, the two sizes at Finish. Unbuffered,
// so that each failure is met where it happens and gets the text of its step.
class CWavFileWriter {
public:
    CWavFileWriter(const std::string& path, const CWavFileTexts& texts);
    ~CWavFileWriter(); // closes without sizes when Finish was never reached
    CWavFileWriter(const CWavFileWriter&) = delete;
    CWavFileWriter& operator=(const CWavFileWriter&) = delete;

    // Appends frameCount interleaved stereo frames.
    void Append(const std::int16_t* frames, std::uint64_t frameCount);
    // Writes the data size, then the RIFF size, and closes the file.
    void Finish();

private:
    void WriteAll(const void* bytes, std::size_t count, const char* failure);

    const CWavFileTexts& texts;
    int fd = -1;
    std::uint64_t framesWritten = 0;
};

// A render's output file. The engine owns it and deletes it when the render
// ends, which writes the sizes and closes the file.
class CRenderedDataFile : public CSoundSink {
public:
    explicit CRenderedDataFile(const std::string& path);
    ~CRenderedDataFile() override;
    void WriteFrames(int frameCount, const std::int16_t* frames) override;

private:
    CWavFileWriter file;
};

extern const CWavFileTexts kRenderedDataFileTexts;
