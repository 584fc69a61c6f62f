// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "app/pattern_commands.h"
#include "tests/support/model_fixture.h"

// A project whose beat is 441 frames (10 ms), a whole number of microseconds,
// so that a MIDI file's tempo gives back the beat exactly; its fragments carry
// sound that differs in every frame, reaching both ends of the 16-bit range.
class ExportTest : public ModelTest {
protected:
    static constexpr std::int32_t kBeat = 441;

    void SetUp() override
    {
        ModelTest::SetUp();
        project.slots.beatLength = kBeat;
    }

    // An inline fragment of lengthBeats beats of the seed's own sound.
    CFragment& AddSound(std::int32_t lengthBeats, int seed)
    {
        CFragment& f = AddFragment(lengthBeats, 0);
        for (std::size_t i = 0; i < f.frames.size(); ++i) {
            const int v = int((i * 7919 + std::size_t(seed) * 104729) % 65536) - 32768;
            f.frames[i] = std::int16_t(i % 97 == 0 ? (seed % 2 ? 32767 : -32768) : v / 3);
        }
        return f;
    }

    // A fragment of a sine of the frequency at the level (of full scale).
    CFragment& AddSine(std::int32_t lengthBeats, double frequency, double level)
    {
        CFragment& f = AddFragment(lengthBeats, 0);
        for (std::size_t i = 0; i < f.frames.size() / 2; ++i) {
            const auto v =
                std::int16_t(std::lrint(level * 32767 * std::sin(2 * M_PI * frequency * double(i) / 44100)));
            f.frames[2 * i] = v;
            f.frames[2 * i + 1] = std::int16_t(-v);
        }
        return f;
    }

    // A pattern with these beats (as the file holds them), appended to the list.
    CPattern& AddPattern(std::vector<std::int32_t> beats, std::int32_t group = 1)
    {
        CPatternList& list = project.patterns;
        CPattern* p = nullptr;
        if (list.Count() == 1 && list.Current().length == 0 && !usedFirst) {
            p = &list.Current();
            usedFirst = true;
        } else {
            list.patterns.push_back(std::make_unique<CPattern>(project));
            p = list.patterns.back().get();
        }
        p->groupNumber = group;
        p->Grow(std::int32_t(beats.size()));
        p->beats = std::move(beats);
        return *p;
    }

    // Back to one empty pattern, which AddPattern fills first.
    void ClearPatterns()
    {
        project.patterns.Clear();
        usedFirst = false;
    }

    // The frames our own render writes for the patterns.
    std::vector<std::int16_t> RenderedFrames(const std::vector<CPattern*>& patterns,
                                             const CAmplification& level)
    {
        const std::string path = dir.File("reference.wav");
        RenderPatterns(patterns, kBeat, level, path);
        const auto bytes = ReadBytes(path);
        std::vector<std::int16_t> frames((bytes.size() - 46) / 2);
        for (std::size_t i = 0; i < frames.size(); ++i)
            frames[i] = std::int16_t(bytes[46 + 2 * i] | bytes[47 + 2 * i] << 8);
        return frames;
    }

    bool usedFirst = false;
};
