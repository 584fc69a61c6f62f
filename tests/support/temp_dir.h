// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

// A folder of its own under the system's temporary folder, removed with
// everything in it.
class CTempDir {
public:
    CTempDir()
    {
        // mkdtemp needs the six X at the end and overwrites them in place, so the pattern has to
        // be a writable string and path is taken from it only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "tamborillo-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        path = pattern;
    }
    ~CTempDir()
    {
        // With an error code passed in, a folder that cannot be removed raises no exception; one
        // leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    std::string File(const std::string& name) const { return (path / name).string(); }
    std::string operator/(const std::string& name) const { return File(name); }
    // Writes the bytes into a file of the folder and returns its path.
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

    std::filesystem::path path;
};

inline void WriteBytes(const std::string& file, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::string CTempDir::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const
{
    const std::string file = File(name);
    WriteBytes(file, bytes);
    return file;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 16-bit stereo WAV file in the program's own 46-byte layout.
inline std::vector<std::uint8_t> WavBytes(const std::vector<std::int16_t>& samples)
{
    std::vector<std::uint8_t> b;
    // Lowest byte first: 44100, which is 0xAC44, becomes 44 AC 00 00.
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(std::uint8_t(v >> (8 * i)));
    };
    const auto u16 = [&](std::uint16_t v) {
        b.push_back(std::uint8_t(v));
        b.push_back(std::uint8_t(v >> 8));
    };
    const auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    // 38 is what follows the RIFF size field apart from the samples: 4 for WAVE, 8 + 18 for fmt
    // and 8 for the data header.
    tag("RIFF"), u32(38 + dataBytes), tag("WAVE"), tag("fmt "), u32(18);
    // 176400 is 44100 frames of 4 bytes; the closing 0 is the extension length that makes fmt 18
    // bytes instead of 16.
    u16(1), u16(2), u32(44100), u32(176400), u16(4), u16(16), u16(0);
    tag("data"), u32(dataBytes);
    for (std::int16_t s : samples)
        u16(std::uint16_t(s));
    return b;
}
