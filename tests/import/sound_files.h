// SPDX-License-Identifier: MIT
#pragma once

// Recordings in other formats, made in the tests with the sound-file library
// itself, and what the tests measure in the side files they become.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include <sndfile.h>

#include "tests/import/wav_bytes.h"

// Writes interleaved frames of channels channels into a file of the library's
// format at rate frames per second.
template <typename T>
void WriteSoundFile(const std::string& path, int format, int channels, int rate,
                    const std::vector<T>& samples)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) throw std::runtime_error(path + ": " + sf_strerror(nullptr));
    const sf_count_t frames = sf_count_t(samples.size()) / channels;
    sf_count_t written = 0;
    if constexpr (std::is_same_v<T, std::int16_t>)
        written = sf_writef_short(file, samples.data(), frames);
    else
        written = sf_writef_double(file, samples.data(), frames);
    sf_close(file);
    if (written != frames) throw std::runtime_error(path + ": short write");
}

// Every sample of the file as the library reads it, from -1 to 1.
inline std::vector<double> ReadSoundFile(const std::string& path, int& channels)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) throw std::runtime_error(path + ": " + sf_strerror(nullptr));
    std::vector<double> samples(std::size_t(info.frames) * std::size_t(info.channels));
    samples.resize(std::size_t(sf_readf_double(file, samples.data(), info.frames)) *
                   std::size_t(info.channels));
    sf_close(file);
    channels = info.channels;
    return samples;
}

// The frames of a WAV file from byte offset on (46 in our own layout).
inline std::vector<std::int16_t> WavFrames(const std::string& path, std::size_t offset = 46)
{
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    std::vector<std::int16_t> samples;
    for (std::size_t at = offset; at + 1 < bytes.size(); at += 2)
        samples.push_back(std::int16_t(U16At(bytes, at)));
    return samples;
}

// The frequency of the tone on one channel of stereo frames, from its upward
// zero crossings (placed between frames by straight lines) in the middle
// eight tenths, where no filter's start or end reaches.
inline double ToneFrequency(const std::vector<std::int16_t>& stereo, int channel, double rate = 44100)
{
    const std::size_t frames = stereo.size() / 2, from = frames / 10, to = frames - frames / 10;
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        const double a = stereo[2 * (i - 1) + std::size_t(channel)], b = stereo[2 * i + std::size_t(channel)];
        if (a < 0 && b >= 0) {
            const double at = double(i - 1) + a / (a - b);
            if (crossings++ == 0) first = at;
            last = at;
        }
    }
    return crossings < 2 ? 0 : rate * (crossings - 1) / (last - first);
}

// The peak of a sine from the level of one channel over the same middle part,
// as a fraction of full scale.
inline double TonePeak(const std::vector<std::int16_t>& stereo, int channel)
{
    const std::size_t frames = stereo.size() / 2, from = frames / 10, to = frames - frames / 10;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double v = stereo[2 * i + std::size_t(channel)] / 32768.0;
        sum += v * v;
    }
    return std::sqrt(2 * sum / double(to - from));
}

// How far below the tone of that frequency all else on the channel lies
// (noise, distortion, what a poor filter lets through), in decibels: the
// tone is fitted by least squares over the middle part and taken away.
inline double ToneCleanness(const std::vector<std::int16_t>& stereo, int channel, double frequency)
{
    const std::size_t frames = stereo.size() / 2, from = frames / 10, to = frames - frames / 10;
    const double w = 2 * std::numbers::pi * frequency / 44100;
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double x = stereo[2 * i + std::size_t(channel)], si = std::sin(w * double(i)),
                     ci = std::cos(w * double(i));
        ss += si * si, cc += ci * ci, sc += si * ci, xs += x * si, xc += x * ci;
    }
    const double det = ss * cc - sc * sc, a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    double tone = 0, rest = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double fit = a * std::sin(w * double(i)) + b * std::cos(w * double(i));
        const double d = stereo[2 * i + std::size_t(channel)] - fit;
        tone += fit * fit, rest += d * d;
    }
    return 10 * std::log10(tone / std::max(rest, 1e-9));
}

// A tone on each channel: 1000 Hz on the first, 1500 Hz on the second and
// 700 Hz on the others (which conversion leaves out), at half of full scale.
constexpr double kTonePeak = 0.5;
inline double ToneOf(int channel)
{
    return channel == 0 ? 1000 : channel == 1 ? 1500 : 700;
}

inline std::vector<double> Tones(int channels, int rate, double seconds)
{
    const std::size_t frames = std::size_t(seconds * rate);
    std::vector<double> samples;
    samples.reserve(frames * std::size_t(channels));
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples.push_back(kTonePeak * std::sin(2 * std::numbers::pi * ToneOf(c) * double(i) / rate));
    return samples;
}
