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
    // The frames must stay valid until the next call on the same source: the
    // mixer asks every source for its beat before it adds them up.
    virtual int NextBuffer(const std::int16_t*& frames) = 0;
    // Takes back the last count calls of NextBuffer, so that the next calls
    // hand out those beats again, from the source as it stands then: the
    // engine mixes a little ahead of what is heard, and mixes again what is
    // not yet heard after an edit. False, changing nothing, when it cannot.
    virtual bool TakeBack(int count) { return count == 0; }
    // How many calls TakeBack can take back at most now.
    virtual int TakeBackLimit() const { return 0; }
};

// Where a render goes.
class CSoundSink {
public:
    virtual ~CSoundSink() = default;
    virtual void WriteFrames(int frameCount, const std::int16_t* frames) = 0;
    // Room of the sink's own for the next frameCount frames, or null: the mixer
    // mixes into it and passes that same pointer to WriteFrames, which then
    // copies nothing.
    virtual std::int16_t* Space(int) { return nullptr; }
    // Completes the output once the last frames are in. It may throw; a sink
    // destroyed without it leaves no half-made output behind.
    virtual void Finish() = 0;
};
