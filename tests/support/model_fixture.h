// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/project.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/temp_dir.h"

// Frames whose left sample is the frame index (wrapping) and right its negative,
// so any frame read back tells where it came from.
inline std::vector<std::int16_t> CountingFrames(int frameCount, int base = 0)
{
    std::vector<std::int16_t> samples(std::size_t(frameCount) * 2);
    for (int i = 0; i < frameCount; ++i) {
        samples[std::size_t(i) * 2] = std::int16_t(base + i);
        samples[std::size_t(i) * 2 + 1] = std::int16_t(-(base + i));
    }
    return samples;
}

// A project on the scripted engine, with helpers to fill slots from data files
// in a temporary folder and to add fragments of recognisable sound.
class ModelTest : public EngineTest {
protected:
    // Puts a sample of the given frames, written as a WAV file, into a slot.
    CSample& AddSample(int slot, const std::vector<std::int16_t>& samples, const std::string& name = "")
    {
        const std::string file = dir.File(name.empty() ? "slot" + std::to_string(slot) + ".wav" : name);
        WriteBytes(file, WavBytes(samples));
        CSampleDescriptor d{file, 46, std::int32_t(samples.size() / 2), kSlotColours[std::size_t(slot)]};
        project.slots.slots[std::size_t(slot)] = std::make_unique<CSample>(d);
        return *project.slots.slots[std::size_t(slot)];
    }

    // An inline fragment of lengthBeats beats; every sample of beat b is value + b.
    CFragment& AddFragment(std::int32_t lengthBeats, std::int16_t value)
    {
        auto f = std::make_unique<CFragment>();
        f->id = project.NewFragmentId();
        f->lengthBeats = lengthBeats;
        f->frames.resize(std::size_t(lengthBeats) * std::size_t(project.slots.beatLength) * 2);
        for (std::size_t i = 0; i < f->frames.size(); ++i)
            f->frames[i] =
                std::int16_t(value + std::int16_t(i / (std::size_t(project.slots.beatLength) * 2)));
        CFragment& ref = *f;
        project.fragments.Append(std::move(f));
        return ref;
    }

    // The first left sample of every beat the pattern hands out until it ends
    // (at most limit beats).
    static std::vector<int> Play(CPattern& pattern, std::int32_t from = 0, int limit = 200)
    {
        pattern.Rewind(from);
        std::vector<int> heard;
        const std::int16_t* frames = nullptr;
        while (int(heard.size()) < limit && pattern.NextBuffer(frames))
            heard.push_back(frames[0]);
        return heard;
    }

    CTempDir dir;
    CProject project;
};
