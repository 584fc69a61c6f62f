// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "sound/sound_output.h"
#include "tests/support/recording_services.h"
#include "tests/support/scripted_device.h"

// A source of a fixed number of beats, each filled with its own values: left
// sample (beat + 1) * step, right the negative, so every buffer says which beat
// of which source it came from.
class CBeatSource : public CSoundSource {
public:
    CBeatSource(int beats, int frames, std::int16_t step) : beatCount(beats), beatFrames(frames)
    {
        sound.resize(std::size_t(beats) * std::size_t(frames) * 2);
        for (int b = 0; b < beats; ++b)
            for (int f = 0; f < frames; ++f) {
                sound[(std::size_t(b) * std::size_t(frames) + std::size_t(f)) * 2] =
                    std::int16_t((b + 1) * step);
                sound[(std::size_t(b) * std::size_t(frames) + std::size_t(f)) * 2 + 1] =
                    std::int16_t(-(b + 1) * step);
            }
        silence.assign(std::size_t(frames) * 2, 0);
    }

    int NextBuffer(const std::int16_t*& frames) override
    {
        ++calls;
        if (cursor >= beatCount) {
            frames = silence.data();
            return 0;
        }
        frames = sound.data() + std::size_t(cursor) * std::size_t(beatFrames) * 2;
        ++cursor;
        return 1;
    }

    int beatCount, beatFrames;
    int cursor = 0;
    int calls = 0;
    std::vector<std::int16_t> sound, silence;
};

// Collects what a render writes; remembers that it was finished and destroyed.
class CRecordingSink : public CSoundSink {
public:
    struct CLog {
        std::vector<std::vector<std::int16_t>> buffers;
        bool finished = false;
        bool destroyed = false;
    };
    explicit CRecordingSink(CLog& l) : log(l) {}
    ~CRecordingSink() override { log.destroyed = true; }
    void WriteFrames(int frameCount, const std::int16_t* frames) override
    {
        log.buffers.emplace_back(frames, frames + std::size_t(frameCount) * 2);
    }
    void Finish() override { log.finished = true; }
    CLog& log;
};

// An engine on the scripted device whose notices run as soon as the device
// delivers them, with a report recorder installed.
class EngineTest : public testing::Test {
protected:
    void SetUp() override { engine = std::make_unique<CSoundOutput>(device, Immediate(), amp); }

    static CSoundOutput::OwnerPost Immediate()
    {
        return [](std::function<void()> task) { task(); };
    }

    // The left sample of the first frame of each recorded write.
    std::vector<int> FirstLeftSamples() const
    {
        std::vector<int> values;
        for (const auto& w : device.writes)
            values.push_back(w.frames.empty() ? 0 : w.frames[0]);
        return values;
    }

    CScopedRecorder rec;
    CScriptedDevice device;
    CAmplification amp;
    std::unique_ptr<CSoundOutput> engine;
};
