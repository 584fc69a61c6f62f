// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file.h"
#include "sound/audio_format.h"
#include "sound/sound_source.h"
#include "sound/wav_writer.h"

// A sound file being written from our own sound (44 100 Hz, 16-bit stereo
// frames), in any of the export formats. Like every file we write it is made
// beside its target and put in place only when complete; each failure throws
// a refusal of kind WriteFailed with the text of its step and the file and
// reason as detail, and an unfinished file is removed.
class CAudioFileSink : public CSoundSink {
public:
    // Completes the file but leaves it closed beside its target, for a set of
    // files that go in place together (each by its Commit).
    virtual std::unique_ptr<CReplacingFile> FinishUnplaced() = 0;
};

// Our own WAV layout for the format that is it (the bytes every render always
// had), the sound library's writer (and a rate converter) for the others.
std::unique_ptr<CAudioFileSink> OpenAudioFile(const std::string& path, const CAudioFormat& format,
                                              const CWavFileTexts& texts,
                                              CReplacingFile::Durability durability);
