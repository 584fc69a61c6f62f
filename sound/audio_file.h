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

// Whether a file of the format can be written front to back into a pipe:
// our own WAV layout, whose header holds the length a render knows before it
// starts, and Ogg Vorbis, whose pages never look back. The sound library
// finishes its WAV files, and FLAC its summary of the sound, by going back to
// the header once the sound is complete.
bool StreamsIntoPipe(const CAudioFormat& format);

// A sink writing a file of the format into output, for exactly frameCount
// frames of our own sound (those a render of that length writes); only for
// a format that StreamsIntoPipe. Each failure throws a refusal of kind
// WriteFailed with the text of its step, and the output's name and the
// reason as its detail.
std::unique_ptr<CSoundSink> OpenAudioStream(CByteOutput& output, const CAudioFormat& format,
                                            std::uint64_t frameCount, const CWavFileTexts& texts);
