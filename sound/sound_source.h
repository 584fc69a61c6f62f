// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Where the engine takes its sound from, one beat (one buffer) at a time.
class CSoundSource {
public:
    virtual ~CSoundSource() = default;
    // Points frames at at least one buffer of PCM frames. Nonzero: the buffer is
    // part of the piece and the source will be asked again. Zero: the source has
    // finished; the frames are silence, and every further call says the same.
    // The frames need stay valid only until the next call on any source.
    virtual int NextBuffer(const std::int16_t*& frames) = 0;
};

// Where a render goes.
class CSoundSink {
public:
    virtual ~CSoundSink() = default;
    virtual void WriteFrames(int frameCount, const std::int16_t* frames) = 0;
    // Completes the output once the last frames are in. It may throw; a sink
    // destroyed without it leaves no half-made output behind.
    virtual void Finish() = 0;
};
