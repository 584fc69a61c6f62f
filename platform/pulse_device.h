// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/sound_device.h"

// A native PulseAudio stream on libpulse's threaded main loop (which also
// serves PipeWire through pipewire-pulse). The main loop's thread is the audio
// thread: it writes queued frames into the server as the server asks for
// them. With nothing queued the stream ends once its last frames have played,
// so that the sink can suspend; the next buffer begins a new one.
class CPulseDevice : public CSoundDevice {
public:
    // sink: a sink's name, or empty for the server's default. In a process of
    // our own the connection carries the program's name and icon; in a host's
    // it is the host's, and only the stream says it is Tamborillo's music.
    explicit CPulseDevice(std::string sink = {}, CProcessKind process = CProcessKind::Own);
    ~CPulseDevice() override;

    [[nodiscard]] DeviceResult Open(const CWaveFormat& format, BufferDoneTarget target,
                                    DeviceLostTarget lost = {}) override;
    [[nodiscard]] DeviceResult Close() override;
    bool IsOpen() const override { return shared != nullptr; }
    [[nodiscard]] DeviceResult Write(CWaveHeader& header) override;
    [[nodiscard]] DeviceResult Reset() override;
    [[nodiscard]] DeviceResult Recall() override;
    bool StartVoice(const std::int16_t* frames, std::uint32_t frameCount, float gain) override;
    void StopVoices() override;
    std::uint32_t LatencyFrames() const override;
    std::uint32_t QueueAheadFrames() const override;

    // True while no stream is open on the server (for tests and the idle figure).
    bool Idle() const;

    struct CShared; // state the main loop's thread sees

private:
    std::string sink;
    CProcessKind process;
    std::unique_ptr<CShared> shared;
};

// The server's sinks (name, description), default first; empty when no server
// can be reached. Connects and disconnects on its own.
struct CPulseSink {
    std::string name, description;
};
std::vector<CPulseSink> ListPulseSinks();
// Whether a PulseAudio server (or pipewire-pulse) answers, without starting one.
bool PulseServerAnswers();
