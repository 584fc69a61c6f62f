// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/rate_converter.h"
#include "platform/sound_device.h"

// A JACK client named "Tamborillo" with the ports out_left and out_right,
// connected to the system's playback ports unless someone else connected them
// first. The process callback copies queued frames into the ports (through a
// rate converter when the server does not run at 44 100 Hz); with nothing
// queued it writes silence and does nothing else.
class CJackDevice : public CSoundDevice {
public:
    // ports: "left,right" port names to connect to instead of the system's,
    // or empty.
    CJackDevice(std::string ports, CProcessKind process, RateConverterFactory converters);
    ~CJackDevice() override;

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

    // The server's rate, while open.
    std::uint32_t ServerRate() const;

    struct CShared; // state the process callback sees

private:
    std::string ports;
    CProcessKind process;
    RateConverterFactory converters;
    std::unique_ptr<CShared> shared;
};

// The playback ports a JACK server offers (physical ones first); empty when
// none runs. Used to list JACK's "devices".
std::vector<std::string> ListJackPlaybackPorts();
bool JackAnswers();
