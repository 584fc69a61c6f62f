// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sound/wav_reader.h"

class CSample;
class CSoundFileReader;

// A recording chosen for a slot, checked and open: either a WAV file of the
// one format the program plays (16-bit stereo PCM at 44 100 Hz), whose frames
// are used where they lie, or a file in any other format the sound-file
// library reads, which is converted once into a side file.
struct CRecording {
    CRecording();
    CRecording(CRecording&&) noexcept;
    CRecording& operator=(CRecording&&) noexcept;
    ~CRecording();

    CWavFrames frames;                        // where the frames lie, when they are used as they are
    std::unique_ptr<CSoundFileReader> reader; // otherwise, the file to convert
};

// Opens the recording at path. Throws the import's refusals, with the file
// and what is wrong as their detail: a 16-bit stereo 44.1 kHz PCM WAV gets
// today's checks and texts; a file the library cannot read either keeps the
// text its WAV header earns ("File is corrupted or not a valid .WAV.") with
// the library's reason; one longer than a side file can hold is refused
// before anything is written.
CRecording OpenRecording(const std::string& path);

// Converts the recording into a side file of the program's own layout (see
// SideFilePath) and returns the sample of the slot colour that owns it, its
// previous path the recording, so that a reload converts it again. A file
// damaged on the way, a side file that cannot be written, or a cancel, is a
// refusal that leaves no file behind. Extra channels left out are said in one
// note.
std::unique_ptr<CSample> ConvertIntoSideFile(CSoundFileReader& reader, const std::string& path,
                                             std::int32_t colour);

// The format of a recording that is converted on its way in ("FLAC, 24-bit,
// 48 000 Hz, mono"); nothing for one used as it is, or one that cannot be read.
std::optional<std::string> ConvertedFormat(const std::string& path);
