// SPDX-License-Identifier: MIT
#pragma once

// Readers of what an export writes, of our own and as small as will do: a
// standard MIDI file, an SFZ instrument's regions, any sound file (through
// libsndfile), and a player that plays the MIDI file's notes on the SFZ's
// regions as a sampler would, to hold the export against the render.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sndfile.h>

#include "sound/midi_file.h"
#include "tests/support/temp_dir.h"

struct CReadMidiTrack {
    std::string name;
    std::vector<CMidiNote> notes; // in the order they start
    std::int64_t endTick = 0;
    int channel = -1; // of its notes
};

struct CReadMidi {
    int type = -1;
    int ticksPerBeat = 0;
    std::int64_t beatMicroseconds = 0; // 0: no tempo event
    int beatsPerBar = 0;
    std::vector<CReadMidiTrack> tracks;
};

inline CReadMidi ReadMidi(const std::vector<std::uint8_t>& b)
{
    std::size_t at = 0;
    const auto need = [&](std::size_t n) {
        if (at + n > b.size()) throw std::runtime_error("the MIDI file ends early");
    };
    const auto big = [&](int n) {
        need(std::size_t(n));
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | b[at++];
        return v;
    };
    const auto tag = [&](const char* t) {
        need(4);
        if (std::string(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at) + 4) != t)
            throw std::runtime_error(std::string("no ") + t);
        at += 4;
    };
    const auto quantity = [&] {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            need(1);
            const std::uint8_t c = b[at++];
            v = v << 7 | (c & 0x7F);
            if (!(c & 0x80)) return v;
        }
        throw std::runtime_error("a quantity of more than four bytes");
    };
    CReadMidi midi;
    tag("MThd");
    if (big(4) != 6) throw std::runtime_error("a header not of 6 bytes");
    midi.type = int(big(2));
    const std::uint32_t count = big(2);
    midi.ticksPerBeat = int(big(2));
    for (std::uint32_t t = 0; t < count; ++t) {
        tag("MTrk");
        const std::size_t end = at + big(4);
        if (end > b.size()) throw std::runtime_error("a track longer than the file");
        CReadMidiTrack track;
        std::map<int, CMidiNote> sounding; // by key
        std::int64_t tick = 0;
        std::uint8_t status = 0;
        bool ended = false;
        while (at < end && !ended) {
            tick += quantity();
            need(1);
            if (b[at] & 0x80) status = b[at++];
            if (status == 0xFF) {
                need(1);
                const int type = b[at++];
                const std::uint32_t length = quantity();
                need(length);
                const auto data = std::vector<std::uint8_t>(b.begin() + std::ptrdiff_t(at),
                                                            b.begin() + std::ptrdiff_t(at + length));
                at += length;
                if (type == 0x03) track.name.assign(data.begin(), data.end());
                if (type == 0x51 && length == 3)
                    midi.beatMicroseconds = data[0] << 16 | data[1] << 8 | data[2];
                if (type == 0x58 && length >= 1) midi.beatsPerBar = data[0];
                if (type == 0x2F) ended = true, track.endTick = tick;
                continue;
            }
            const int kind = status & 0xF0;
            need(2);
            const int key = b[at], velocity = b[at + 1];
            at += 2;
            if (kind == 0x90 && velocity > 0) {
                track.channel = status & 0x0F;
                sounding[key] = CMidiNote{tick, 0, key, velocity};
            } else if (kind == 0x80 || kind == 0x90) {
                auto on = sounding.find(key);
                if (on == sounding.end()) throw std::runtime_error("a note-off of a key not sounding");
                on->second.length = tick - on->second.tick;
                track.notes.push_back(on->second);
                sounding.erase(on);
            }
        }
        if (!ended || !sounding.empty())
            throw std::runtime_error("a track without its end, or a note never ended");
        std::stable_sort(track.notes.begin(), track.notes.end(),
                         [](const CMidiNote& x, const CMidiNote& y) { return x.tick < y.tick; });
        at = end;
        midi.tracks.push_back(std::move(track));
    }
    return midi;
}

struct CSfzRegion {
    std::string sample;
    int lokey = -1, hikey = -1, keycenter = -1;
    std::string loopMode;
};

struct CSfz {
    std::string defaultPath;
    std::vector<CSfzRegion> regions;
};

// Headers and key=value opcodes; a sample's name runs to the next opcode, as
// SFZ players read it.
inline CSfz ReadSfz(const std::string& text)
{
    CSfz sfz;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (const auto comment = line.find("//"); comment != std::string::npos) line.erase(comment);
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string w; words >> w;) {
            if (w.find('=') == std::string::npos && w[0] != '<' && !tokens.empty())
                tokens.back() += " " + w;
            else
                tokens.push_back(w);
        }
        for (const std::string& t : tokens) {
            if (t == "<region>") {
                sfz.regions.emplace_back();
                continue;
            }
            if (t[0] == '<') continue;
            const std::string name = t.substr(0, t.find('=')), value = t.substr(t.find('=') + 1);
            if (name == "default_path") sfz.defaultPath = value;
            if (sfz.regions.empty()) continue;
            CSfzRegion& r = sfz.regions.back();
            if (name == "sample") r.sample = value;
            if (name == "lokey") r.lokey = std::stoi(value);
            if (name == "hikey") r.hikey = std::stoi(value);
            if (name == "key") r.lokey = r.hikey = r.keycenter = std::stoi(value);
            if (name == "pitch_keycenter") r.keycenter = std::stoi(value);
            if (name == "loop_mode") r.loopMode = value;
        }
    }
    return sfz;
}

// Any sound file, read by the sound library; the samples as 32-bit values
// (a 16-bit sample v reads as v * 65536) and as floats at full scale 1.
struct CSoundFile {
    int rate = 0, channels = 0, format = 0;
    std::int64_t frames = 0;
    std::vector<std::int32_t> ints;
    std::vector<float> floats;
    std::string error;
};

inline CSoundFile ReadSoundFile(const std::string& path)
{
    CSoundFile file;
    SF_INFO info{};
    SNDFILE* in = sf_open(path.c_str(), SFM_READ, &info);
    if (!in) {
        file.error = sf_strerror(nullptr);
        return file;
    }
    file.rate = info.samplerate, file.channels = info.channels, file.format = info.format;
    file.frames = info.frames;
    file.ints.resize(std::size_t(info.frames * info.channels));
    file.floats.resize(file.ints.size());
    file.frames = sf_readf_int(in, file.ints.data(), info.frames);
    sf_seek(in, 0, SEEK_SET);
    sf_readf_float(in, file.floats.data(), info.frames);
    sf_close(in);
    return file;
}

// The 16-bit samples of a sound file of 16 bits.
inline std::vector<std::int16_t> Samples16(const CSoundFile& file)
{
    std::vector<std::int16_t> samples;
    for (std::int32_t v : file.ints)
        samples.push_back(std::int16_t(v >> 16));
    return samples;
}

// What a sampler loaded with the instrument plays for the MIDI file's tracks,
// every note's region heard whole from its start (one-shot), all tracks
// summed, each sum shifted right and kept to its low 16 bits as our mixer
// keeps them. Needs a tempo of a whole number of frames per beat; empty
// (with a failure in error) when a note has no region or a region no file.
inline std::vector<std::int16_t> PlayOnSampler(const CSfz& sfz, const std::string& folder,
                                               const CReadMidi& midi, int shift, std::string& error)
{
    const std::int64_t perBeatTimes1e6 = midi.beatMicroseconds * 44100;
    if (perBeatTimes1e6 % 1000000 != 0) {
        error = "the tempo is not a whole number of frames per beat";
        return {};
    }
    const std::int64_t beatFrames = perBeatTimes1e6 / 1000000;
    std::map<std::string, std::vector<std::int16_t>> samples;
    std::vector<std::int64_t> sums;
    std::int64_t length = 0;
    for (const auto& track : midi.tracks) {
        length = std::max(length, track.endTick * beatFrames / midi.ticksPerBeat);
        for (const CMidiNote& note : track.notes) {
            const auto region =
                std::find_if(sfz.regions.begin(), sfz.regions.end(),
                             [&](const CSfzRegion& r) { return note.key >= r.lokey && note.key <= r.hikey; });
            if (region == sfz.regions.end()) {
                error = "no region for key " + std::to_string(note.key);
                return {};
            }
            auto& sound = samples[region->sample];
            if (sound.empty()) {
                const CSoundFile file = ReadSoundFile(folder + "/" + sfz.defaultPath + region->sample);
                if (!file.error.empty() || file.channels != 2) {
                    error = region->sample + ": " + file.error;
                    return {};
                }
                sound = Samples16(file);
            }
            const std::int64_t start = note.tick * beatFrames / midi.ticksPerBeat * 2;
            if (sums.size() < std::size_t(start) + sound.size())
                sums.resize(std::size_t(start) + sound.size());
            for (std::size_t i = 0; i < sound.size(); ++i)
                sums[std::size_t(start) + i] += sound[i];
        }
    }
    // The render lasts as long as the tracks; a sound still ringing past
    // their end is not part of it.
    sums.resize(std::size_t(length) * 2);
    std::vector<std::int16_t> out;
    for (std::int64_t s : sums)
        out.push_back(std::int16_t(s >> shift));
    return out;
}
