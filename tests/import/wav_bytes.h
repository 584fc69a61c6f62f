// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "tests/support/recording_services.h"
#include "tests/support/temp_dir.h"

// A WAV file in memory, built field by field so that a test can override one
// field and see what import makes of it.
struct CWavLayout {
    std::string riffTag = "RIFF";
    std::optional<std::uint32_t> riffSize; // default: what the chunks take
    std::string formType = "WAVE";
    std::vector<std::uint8_t> before; // whole chunks between the form type and `fmt `
    std::string fmtTag = "fmt ";
    std::uint32_t fmtSize = 18;
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 2;
    std::uint32_t samplesPerSec = 44100;
    std::uint16_t bitsPerSample = 16;
    std::vector<std::uint8_t> between; // whole chunks between `fmt ` and `data`
    bool hasData = true;
    std::string dataTag = "data";
    std::optional<std::uint32_t> dataSize; // default: the size of the contents
    std::vector<std::uint8_t> data = std::vector<std::uint8_t>(40, 0x11);
};

inline void PutU16(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}

inline void PutU32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    PutU16(b, v & 0xFFFF);
    PutU16(b, v >> 16);
}

inline void PutTag(std::vector<std::uint8_t>& b, const std::string& tag)
{
    b.insert(b.end(), tag.begin(), tag.begin() + 4);
}

inline std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t(b.at(at)) | std::uint32_t(b.at(at + 1)) << 8 | std::uint32_t(b.at(at + 2)) << 16 |
           std::uint32_t(b.at(at + 3)) << 24;
}

inline std::uint16_t U16At(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint16_t(b.at(at) | b.at(at + 1) << 8);
}

// A whole chunk, padded to an even size.
inline std::vector<std::uint8_t> Chunk(const std::string& tag, const std::vector<std::uint8_t>& contents)
{
    std::vector<std::uint8_t> b;
    PutTag(b, tag);
    PutU32(b, std::uint32_t(contents.size()));
    b.insert(b.end(), contents.begin(), contents.end());
    if (contents.size() % 2) b.push_back(0);
    return b;
}

// Interleaved frames as the bytes of a data chunk.
inline std::vector<std::uint8_t> FrameBytes(const std::vector<std::int16_t>& samples)
{
    std::vector<std::uint8_t> b;
    for (std::int16_t s : samples)
        PutU16(b, std::uint16_t(s));
    return b;
}

inline std::vector<std::uint8_t> WavBytes(const CWavLayout& w)
{
    std::vector<std::uint8_t> format;
    PutU16(format, w.formatTag);
    PutU16(format, w.channels);
    PutU32(format, w.samplesPerSec);
    PutU32(format, w.samplesPerSec * w.channels * w.bitsPerSample / 8);
    PutU16(format, std::uint32_t(w.channels * w.bitsPerSample / 8));
    PutU16(format, w.bitsPerSample);
    PutU16(format, 0);
    format.resize(w.fmtSize, 0);

    std::vector<std::uint8_t> body;
    PutTag(body, w.formType);
    body.insert(body.end(), w.before.begin(), w.before.end());
    PutTag(body, w.fmtTag);
    PutU32(body, w.fmtSize);
    body.insert(body.end(), format.begin(), format.end());
    if (format.size() % 2) body.push_back(0);
    body.insert(body.end(), w.between.begin(), w.between.end());
    if (w.hasData) {
        PutTag(body, w.dataTag);
        PutU32(body, w.dataSize.value_or(std::uint32_t(w.data.size())));
        body.insert(body.end(), w.data.begin(), w.data.end());
    }

    std::vector<std::uint8_t> file;
    PutTag(file, w.riffTag);
    PutU32(file, w.riffSize.value_or(std::uint32_t(body.size())));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// The stderr pattern of a fatal report of text, as the recorder prints it.
inline std::string FatalPattern(const std::string& text)
{
    std::string pattern = "FATAL\\[Tamborillo error\\]: ";
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// Files cannot grow past limit bytes while it exists, so that writes beyond it
// fail as on a full disk (even for root).
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t limit)
    {
        std::signal(SIGXFSZ, SIG_IGN); // a failed write instead of a signal
        getrlimit(RLIMIT_FSIZE, &saved);
        Set(limit);
    }
    ~CFileSizeLimit() { Lift(); }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

    void Lift() { setrlimit(RLIMIT_FSIZE, &saved); }

private:
    void Set(rlim_t limit)
    {
        rlimit r = saved;
        r.rlim_cur = r.rlim_max == RLIM_INFINITY ? limit : std::min(limit, r.rlim_max);
        setrlimit(RLIMIT_FSIZE, &r);
    }
    rlimit saved{};
};

// For a death test's child: a full disk (see CFileSizeLimit). The fatal report
// lifts the limit before it is printed, so that its text reaches the death test.
class CFullDiskServices : public CRecordingServices {
public:
    explicit CFullDiskServices(rlim_t limit) : fileSizeLimit(limit) { InstallAppServices(this); }
    void Fatal(const char* caption, const char* text) override
    {
        fileSizeLimit.Lift();
        CRecordingServices::Fatal(caption, text);
    }

private:
    CFileSizeLimit fileSizeLimit;
};
