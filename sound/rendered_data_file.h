// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "sound/sound_source.h"
#include "sound/wav_writer.h"

// A render's output file: the header at construction, every mixed buffer after
// it, the sizes at Finish. Each failure throws a refusal of kind WriteFailed
// with the rendered file's text of its step; one destroyed unfinished removes
// its file.
class CRenderedDataFile : public CSoundSink {
public:
    explicit CRenderedDataFile(const std::string& path);
    void WriteFrames(int frameCount, const std::int16_t* frames) override;
    std::int16_t* Space(int frameCount) override;
    void Finish() override;

private:
    CWavFileWriter file;
};

extern const CWavFileTexts kRenderedDataFileTexts;
