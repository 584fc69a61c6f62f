// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/project_commands.h"
#include "model/project.h"
#include "tests/support/model_fixture.h"
#include "tests/support/monitor_recorder.h"

// What the tests of a host need: a project to play, and what a render of its
// group writes, which the host must be heard to play.

// A group of two patterns of noise beats (inline fragments), saved as a project.
inline std::string WriteNoiseProject(const CTempDir& dir, std::int32_t beatLength)
{
    CProject p;
    p.slots.beatLength = beatLength;
    std::uint32_t state = 99;
    for (int i = 0; i < 4; ++i) {
        auto f = std::make_unique<CFragment>();
        f->id = p.NewFragmentId();
        f->lengthBeats = 1;
        f->frames.resize(std::size_t(beatLength) * 2);
        for (auto& s : f->frames) {
            state = state * 1664525u + 1013904223u;
            s = std::int16_t((state >> 18) | 0x100); // never silent, even halved
        }
        p.fragments.Append(std::move(f));
    }
    for (int b = 0; b < 4; ++b)
        p.patterns.Current().PlaceFragment(b, 1 + b);
    p.patterns.Current().SetFlag(1, 0);
    p.patterns.Current().SetLoop(2, 0, 2);
    p.patterns.InsertNew();
    p.patterns.Current().PlaceFragment(1, 4);
    const std::string file = dir.File("noise.Tamborillo");
    EXPECT_TRUE(SaveProjectFile(p, file));
    return file;
}

// What `tamborillo-cli render --group 1` writes: the frames the library must play.
inline std::vector<std::int16_t> RenderedGroup(const std::string& projectFile, const CTempDir& dir)
{
    const std::string out = dir.File("group.wav");
    const std::string command =
        std::string(CLI_PROGRAM) + " render '" + projectFile + "' '" + out + "' --group 1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<std::uint8_t> bytes = ReadBytes(out);
    if (bytes.size() < 46) return {};
    std::vector<std::int16_t> frames((bytes.size() - 46) / 2);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = std::int16_t(bytes[46 + 2 * i] | bytes[47 + 2 * i] << 8);
    return frames;
}
