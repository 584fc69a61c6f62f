// SPDX-License-Identifier: MIT
#pragma once

// Drum loops made in the test, whose beats are known to the frame: hits of
// drum-like synthesised sounds, or of real drum recordings (Debian's
// hydrogen-drumkits), placed so that each hit's attack falls on its time.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace drum_loops {

constexpr double kRate = 44100;

// A loop and the truth about it.
struct CLoop {
    std::vector<std::int16_t> frames; // interleaved stereo
    double bpm = 0;
    double firstBeat = 0; // frame of the first downbeat
};

// One sound, mono, from -1 to 1, and where in it the hit begins.
struct CVoice {
    std::vector<double> samples;
    std::size_t attack = 0;
};

// The first sample at a tenth of the voice's peak: where its hit begins.
inline std::size_t AttackOf(const std::vector<double>& samples)
{
    double peak = 0;
    for (double v : samples)
        peak = std::max(peak, std::abs(v));
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::abs(samples[i]) >= 0.1 * peak) return i;
    return 0;
}

// A loop being mixed: hits are added with their attack on the frame given.
class CMix {
public:
    CMix(double bpm, int beats, double leadSeconds)
        : beat(60 * kRate / bpm), lead(leadSeconds * kRate),
          samples(std::size_t(lead + beats * beat + kRate / 10), 0.0)
    {
    }

    double Beat(double b) const { return lead + b * beat; }
    void Add(const CVoice& voice, double at, double gain)
    {
        const std::int64_t start = std::llround(at) - std::int64_t(voice.attack);
        for (std::size_t i = 0; i < voice.samples.size(); ++i) {
            const std::int64_t to = start + std::int64_t(i);
            if (to >= 0 && to < std::int64_t(samples.size()))
                samples[std::size_t(to)] += gain * voice.samples[i];
        }
    }
    // The same in both channels, at a level that leaves headroom.
    CLoop Loop(double bpm) const
    {
        CLoop loop;
        loop.bpm = bpm;
        loop.firstBeat = lead;
        for (double v : samples) {
            const auto s = std::int16_t(std::clamp(std::lround(v * 20000), -32768L, 32767L));
            loop.frames.push_back(s);
            loop.frames.push_back(s);
        }
        return loop;
    }

private:
    double beat, lead;
    std::vector<double> samples;
};

// --- synthesised hits ---------------------------------------------------------

enum class Drum { Kick, Snare, Hat };

// A third of a second of a kick (a falling sine), a snare (noise over a
// tone) or a hi-hat (bright noise), each struck at its first sample.
inline CVoice Synth(Drum drum, std::uint32_t seed)
{
    CVoice voice;
    std::uint32_t state = seed * 2654435761u + 1;
    double previous = 0;
    for (std::size_t i = 0; i < std::size_t(kRate / 3); ++i) {
        const double t = double(i) / kRate;
        state = state * 1664525u + 1013904223u;
        const double noise = double(std::int32_t(state)) / 2147483648.0;
        double v = 0;
        switch (drum) {
        case Drum::Kick:
            v = std::sin(2 * std::numbers::pi * (50 * t + 3 * (1 - std::exp(-t * 30)))) * std::exp(-t * 9);
            break;
        case Drum::Snare:
            v = (0.6 * noise + 0.5 * std::sin(2 * std::numbers::pi * 190 * t)) * std::exp(-t * 22);
            break;
        case Drum::Hat:
            v = (noise - previous) * 0.5 * std::exp(-t * 70);
            break;
        }
        previous = noise;
        voice.samples.push_back(v);
    }
    return voice;
}

struct CSynthSpec {
    const char* name;
    double bpm;
    int bars;                     // of four beats
    double swing = 0.5;           // where the off-beat eighth lies in its beat
    double leadSeconds = 0;       // silence before the first beat
    bool missingDownbeat = false; // nothing at all on the first beat
    bool sixteenths = false;      // soft hi-hats on the sixteenths too
};

// Kick on beats 1 and 3, snare on 2 and 4, a hi-hat on every eighth (swung
// by the loop's swing) and a pick-up kick before each bar's end.
inline CLoop SynthLoop(const CSynthSpec& spec)
{
    const int beats = 4 * spec.bars;
    CMix mix(spec.bpm, beats, spec.leadSeconds);
    std::uint32_t seed = 1;
    for (int b = 0; b < beats; ++b) {
        if (!(spec.missingDownbeat && b == 0)) {
            mix.Add(Synth(b % 2 == 0 ? Drum::Kick : Drum::Snare, seed++), mix.Beat(b), 0.8);
            mix.Add(Synth(Drum::Hat, seed++), mix.Beat(b), 0.25);
        }
        mix.Add(Synth(Drum::Hat, seed++), mix.Beat(b + spec.swing), 0.18);
        if (spec.sixteenths) {
            mix.Add(Synth(Drum::Hat, seed++), mix.Beat(b + 0.25), 0.1);
            mix.Add(Synth(Drum::Hat, seed++), mix.Beat(b + 0.75), 0.1);
        }
        if (b % 4 == 3) mix.Add(Synth(Drum::Kick, seed++), mix.Beat(b + 0.5), 0.5);
    }
    return mix.Loop(spec.bpm);
}

// --- real drum hits -------------------------------------------------------------

inline const char* const kDrumKits = "/usr/share/hydrogen/data/drumkits/";

// A 16-bit PCM WAV file of one or two channels, as mono; empty when it is
// not there or not such a file.
inline CVoice ReadVoice(const std::string& kitFile)
{
    std::ifstream in(std::string(kDrumKits) + kitFile, std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
    const auto u16 = [&](std::size_t at) { return unsigned(b[at] | b[at + 1] << 8); };
    const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    CVoice voice;
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF") return voice;
    unsigned channels = 0, bits = 0;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string tag(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + 4));
        const std::size_t size = u32(at + 4);
        if (tag == "fmt " && at + 24 <= b.size()) channels = u16(at + 10), bits = u16(at + 22);
        if (tag == "data" && bits == 16 && (channels == 1 || channels == 2)) {
            const std::size_t end = std::min(b.size(), at + 8 + size);
            for (std::size_t i = at + 8; i + 2 * channels <= end; i += 2 * channels) {
                double v = 0;
                for (unsigned c = 0; c < channels; ++c)
                    v += double(std::int16_t(u16(i + 2 * c))) / 32768.0;
                voice.samples.push_back(v / channels);
            }
        }
        at += 8 + size + (size & 1);
    }
    voice.attack = AttackOf(voice.samples);
    return voice;
}

inline bool DrumKitsInstalled()
{
    std::error_code ignored;
    return std::filesystem::is_directory(kDrumKits, ignored);
}

struct CRealLoop {
    const char* name;
    CLoop loop;
};

// Five loops of real hits: a rock beat, a funk beat of sixteenths with ghost
// notes, a shuffle on the ride, djembes after a lead of silence, and a cajon
// groove whose first beat is missing. Empty when a kit's file is missing.
inline std::vector<CRealLoop> RealLoops()
{
    const std::string pearl = "The Black Pearl 1.0/", africa = "circAfrique v4/", hand = "Gimme A Hand 1.0/";
    const CVoice kick = ReadVoice(pearl + "PearlKick-Hard.wav"),
                 snare = ReadVoice(pearl + "PearlSnare-Hard.wav"),
                 ghost = ReadVoice(pearl + "PearlSnare-Softest.wav"),
                 hat = ReadVoice(pearl + "SabianHatClosed-Med.wav"),
                 softHat = ReadVoice(pearl + "SabianHatClosed-Soft.wav"),
                 ride = ReadVoice(pearl + "PaisteRide-Med.wav"),
                 bass = ReadVoice(africa + "Djembe1 Bass.wav"), tone = ReadVoice(africa + "Djembe1 Tone.wav"),
                 slap = ReadVoice(africa + "Djembe1 Slap.wav"),
                 thump = ReadVoice(hand + "CajonThumps-Hard.wav"),
                 cajonSlap = ReadVoice(hand + "CajonSlaps-Hard.wav"),
                 tambourine = ReadVoice(hand + "Tambourine-Med.wav");
    for (const CVoice* v :
         {&kick, &snare, &ghost, &hat, &softHat, &ride, &bass, &tone, &slap, &thump, &cajonSlap, &tambourine})
        if (v->samples.empty()) return {};
    constexpr int kBeats = 16;
    std::vector<CRealLoop> loops;
    {
        CMix m(96, kBeats, 0);
        for (int b = 0; b < kBeats; ++b) {
            m.Add(b % 2 ? snare : kick, m.Beat(b), 0.9);
            m.Add(hat, m.Beat(b), 0.5);
            m.Add(hat, m.Beat(b + 0.5), 0.4);
        }
        loops.push_back({"rock at 96", m.Loop(96)});
    }
    {
        CMix m(104, kBeats, 0);
        for (int b = 0; b < kBeats; ++b) {
            m.Add(b % 2 ? snare : kick, m.Beat(b), 0.9);
            for (int q = 0; q < 4; ++q)
                m.Add(q % 2 ? softHat : hat, m.Beat(b + q / 4.0), 0.4);
            m.Add(b % 2 ? ghost : kick, m.Beat(b + 0.75), b % 2 ? 0.5 : 0.6);
        }
        loops.push_back({"funk sixteenths at 104", m.Loop(104)});
    }
    {
        CMix m(132, kBeats, 0.2);
        for (int b = 0; b < kBeats; ++b) {
            m.Add(b % 2 ? snare : kick, m.Beat(b), 0.9);
            m.Add(ride, m.Beat(b), 0.4);
            m.Add(ride, m.Beat(b + 2.0 / 3), 0.3);
        }
        loops.push_back({"shuffle at 132 after 0.2 s", m.Loop(132)});
    }
    {
        CMix m(118, kBeats, 0.35);
        for (int b = 0; b < kBeats; ++b) {
            m.Add(b % 2 ? tone : bass, m.Beat(b), 0.9);
            m.Add(slap, m.Beat(b + 0.5), 0.5);
        }
        loops.push_back({"djembes at 118 after 0.35 s", m.Loop(118)});
    }
    {
        CMix m(88, kBeats, 0);
        for (int b = 0; b < kBeats; ++b) {
            if (b > 0) {
                m.Add(b % 2 ? cajonSlap : thump, m.Beat(b), 0.9);
                m.Add(tambourine, m.Beat(b), 0.4);
            }
            m.Add(tambourine, m.Beat(b + 0.5), 0.3);
        }
        loops.push_back({"cajon at 88, first beat missing", m.Loop(88)});
    }
    return loops;
}

} // namespace drum_loops
