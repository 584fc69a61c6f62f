// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/settings.h"
#include "sound/sound_source.h"

// The instruction sets the mixer's arithmetic is built for; the fastest one the
// processor has is chosen at load time.
enum class CMixPath { Baseline, Wide };
bool MixPathAvailable(CMixPath path);
// One stretch of samples (interleaved, the same count from every source; a
// null source adds nothing) mixed by the given path, for tests that hold every
// path to the same samples. False when the processor lacks the path.
bool MixStretchBy(CMixPath path, const std::int16_t* const* frames, int count, std::size_t samples, int shift,
                  std::int16_t* target);

// Turns sound sources into equal buffers, one beat of each source mixed into
// one buffer at a time: for the engine's ring of device buffers, or to the end
// into a sink. It needs no device, so a render can be made anywhere.
//
// Sources are not owned and must outlive the stream. Everything runs on the
// owner thread.
class CMixer {
public:
    explicit CMixer(const CAmplification& amplification);

    // The collection: sources gathered to start together. The first source
    // sets the buffer size.
    void BeginCollection();
    void AddSource(int bufferFrames, CSoundSource* source);
    int CollectedCount() const { return int(collected.size()); }
    CSoundSource** CollectedSources() { return collected.data(); }

    // Takes these sources (the array must stay valid while they play).
    void Start(int bufferFrames, int count, CSoundSource** sources);
    // Mixes the next buffer of BufferFrames() frames into target; IsPlaying is
    // false afterwards when every source had finished, and that buffer is not
    // part of the piece.
    void MixNext(std::int16_t* target);
    void Stop() { playing = false; }
    // Whether every source can take back its last count beats; and taking
    // them back, so that they are mixed again (all sources, or none).
    bool CanTakeBack(int count) const;
    bool TakeBack(int count);

    // Mixes the started sources to their end into the sink, then finishes it.
    void Render(CSoundSink& sink);
    // Starts the collection and renders it.
    void RenderCollection(CSoundSink& sink);

    bool IsPlaying() const { return playing; }
    int BufferFrames() const { return bufferFrames; }
    // Whether the source is one of those the last Start took.
    bool HasSource(const CSoundSource* source) const;

    // The shift applied to a block mixed from sourceCount sources.
    static int AmplificationShift(const CAmplification& amplification, int sourceCount);

private:
    const CAmplification& amplification;
    CSoundSource** sources = nullptr;
    int sourceCount = 0;
    int bufferFrames = 0; // of the stream, or gathered by the collection
    bool playing = false;
    std::vector<CSoundSource*> collected;

    // The beat each source handed out for the buffer being mixed; grown only
    // when a stream of more sources starts, so steady play allocates nothing.
    std::vector<const std::int16_t*> sourceFrames;
    // The 32-bit sums of one stretch of a buffer (left, right alternating).
    std::array<std::int32_t, 2048> sums{};
};
