// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// A folder of one fuzzing process's own, removed when the process ends, so
// that parallel jobs share no files.
class CFuzzFolder {
public:
    CFuzzFolder()
    {
        std::random_device random;
        path = std::filesystem::temp_directory_path() /
               ("tamborillo-fuzz-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(path);
    }
    ~CFuzzFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    CFuzzFolder(const CFuzzFolder&) = delete;
    CFuzzFolder& operator=(const CFuzzFolder&) = delete;

    std::string File(const std::string& name) const { return (path / name).string(); }
    void Write(const std::string& name, const std::uint8_t* data, std::size_t size) const
    {
        std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }

    std::filesystem::path path;
};

// The recording the project seeds name as "sample.wav": 8 beats of 400 frames
// in our own 46-byte layout, each frame telling where it came from. Other
// seeds ask for recordings of other lengths.
inline std::vector<std::uint8_t> SeedSampleWav(std::uint32_t beats = 8, std::uint32_t framesPerBeat = 400)
{
    const std::uint32_t frames = beats * framesPerBeat;
    std::vector<std::uint8_t> b;
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(std::uint8_t(v >> (8 * i)));
    };
    const auto u16 = [&](std::uint32_t v) {
        b.push_back(std::uint8_t(v));
        b.push_back(std::uint8_t(v >> 8));
    };
    const auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    tag("RIFF"), u32(38 + 4 * frames), tag("WAVE"), tag("fmt "), u32(18);
    u16(1), u16(2), u32(44100), u32(176400), u16(4), u16(16), u16(0);
    tag("data"), u32(4 * frames);
    for (std::uint32_t i = 0; i < frames; ++i)
        u16(i * 7), u16(0x10000 - i);
    return b;
}

// Where the project seeds name their recording: a fixed path, since a project
// names its sample data files by path. Every fuzzing process writes the same
// bytes there, through a file of its own renamed into place, so parallel jobs
// never see half a file. Returns the path.
inline const std::string& SeedSamplePath()
{
    static const std::string path = [] {
        const std::filesystem::path folder = "/tmp/tamborillo-fuzz";
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        const CFuzzFolder own;
        const auto wav = SeedSampleWav();
        own.Write("sample.wav", wav.data(), wav.size());
        std::filesystem::rename(own.File("sample.wav"), folder / "sample.wav", ignored);
        return (folder / "sample.wav").string();
    }();
    return path;
}
