// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

class CProgress;
class CSoundFileReader;
class CWavFileWriter;

// Converts a recording into the one format the program plays: 44 100 frames
// per second (the resampling library at its high quality), stereo (a mono
// channel doubled; of more channels the first two), 16 bits (TPDF dither from
// a fixed seed, so that a recording always converts to the same bytes).
// Samples of at most 16 bits at 44 100 Hz need neither and are taken exactly.
//
// The sound streams through in blocks: memory holds a few blocks, never the
// recording. The frames go to out, which the caller finishes. Progress is
// reported after each block; a cancel throws the cancelled refusal (and the
// unfinished writer removes its file). Throws CSoundFileError when the
// recording turns out to be damaged. Returns the frames written.
std::uint64_t ConvertRecording(CSoundFileReader& in, CWavFileWriter& out, CProgress* progress);
